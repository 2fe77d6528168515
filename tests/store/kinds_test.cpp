/*
 * Checks, for each kind of resource, when a write counts as a change and what a batch of writes
 * leaves behind. write_no_changeprocs only sets a pending value and queues the resource;
 * make_pending_writes_happen then applies the batch, calls the attached procedures and raises
 * needs_save. Kinds that hold a plain value ignore a write of the same value, while flag kinds
 * count every write. For flags the tests also follow the four extents, which merge over the writes
 * of one batch and are reset when it is applied.
 */
#include "resources/dq_resource.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Counts change procedure calls. The tests keep it on the stack, so it must be taken off the
// resource with remove_worry before it goes out of scope.
struct counter final : base_functor {
  int calls = 0;
  void call() override { ++calls; }
};

using kinds = store_fixture;

// The write functions of the kinds take different arguments, so they are wrapped in closures,
// while the state common to all is read through the base pointer.
struct probe {
  base_res_t *res;
  std::function<void()> write_same;  // writes the current value again
  std::function<void()> write_other; // writes a different value
};

// The resource is built by a function rather than stored, so it comes into being only when its
// row's turn comes.
struct kind_row {
  const char *kind;
  std::function<probe()> make;
  bool same_counts; // a write of the current value is a change
};

// Only the addresses matter, as two different pointer values.
int object_a, object_b;

} // namespace

TEST_F(kinds, change_rule_of_every_kind) {
  // NaN compares unequal even to itself, so writing NaN over NaN counts as a change, unlike every
  // other plain double.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<kind_row> rows = {
      {"long",
       [] {
         auto *r = new long_res_t(5, L"K_LONG", MASK_DATA_BODY, 1);
         return probe{r, [r] { r->write_no_changeprocs(5); }, [r] { r->write_no_changeprocs(6); }};
       },
       false},
      {"double",
       [] {
         auto *r = new double_res_t(0.5, L"K_DOUBLE", MASK_DATA_BODY, 1);
         return probe{r, [r] { r->write_no_changeprocs(0.5); }, [r] { r->write_no_changeprocs(0.25); }};
       },
       false},
      {"double holding NaN",
       [nan] {
         auto *r = new double_res_t(nan, L"K_NAN", MASK_DATA_BODY, 1);
         return probe{r, [r, nan] { r->write_no_changeprocs(nan); }, [r] { r->write_no_changeprocs(1.0); }};
       },
       true},
      {"bool",
       [] {
         auto *r = new bool_res_t(true, L"K_BOOL", MASK_DATA_BODY, 1);
         return probe{r, [r] { r->write_no_changeprocs(true); }, [r] { r->write_no_changeprocs(false); }};
       },
       false},
      {"string",
       [] {
         auto *r = new wxString_res_t("abc", L"K_STRING", MASK_DATA_BODY, 1);
         return probe{r, [r] { r->write_no_changeprocs("abc"); }, [r] { r->write_no_changeprocs("abC"); }};
       },
       false},
      {"gen pointer",
       [] {
         auto *r = new gen_res_t<int *>(&object_a, L"K_GEN", MASK_DATA_BODY, 1);
         return probe{r, [r] { r->write_no_changeprocs(&object_a); }, [r] { r->write_no_changeprocs(&object_b); }};
       },
       false},
      {"gen file name",
       [] {
         auto *r = new gen_res_t<wxFileName>(wxFileName("/tmp/a.dq"), L"K_GENFN", MASK_DATA_BODY, 1);
         // The two spellings name the same file, and wxFileName compares them as equal, so this
         // write is no change.
         return probe{r, [r] { r->write_no_changeprocs(wxFileName("/tmp/./a.dq")); },
                      [r] { r->write_no_changeprocs(wxFileName("/tmp/b.dq")); }};
       },
       false},
      {"genflag pointer",
       [] {
         // Unlike the gen row above, a genflag counts a write of the pointer it already holds.
         auto *r = new genflag_res_t<int *>(&object_a, L"K_GENFLAG", MASK_DATA_BODY, 1);
         return probe{r, [r] { r->write_no_changeprocs(&object_a); }, [r] { r->write_no_changeprocs(&object_b); }};
       },
       true},
      {"flag",
       [] {
         // A flag has no value to compare, so both closures make the same call.
         auto *r = new flag_res_t(L"K_FLAG", MASK_DATA_BODY, 1);
         return probe{r, [r] { r->write_no_changeprocs(-1, -2, -2, -2); },
                      [r] { r->write_no_changeprocs(-1, -2, -2, -2); }};
       },
       true},
  };

  for (const kind_row &row : rows) {
    SCOPED_TRACE(row.kind);
    probe p = row.make();
    counter proc;
    p.res->add_proc(&proc);

    // For a kind that ignores equal values this marks the resource as written but does not queue
    // it, so the batch passes it by: no procedure call, no needs_save, and the mark stays.
    p.write_same();
    EXPECT_TRUE(p.res->written);
    EXPECT_EQ(p.res->queued, row.same_counts);
    base_res_t::make_pending_writes_happen();
    EXPECT_EQ(proc.calls, row.same_counts ? 1 : 0);
    EXPECT_EQ(p.res->needs_save, row.same_counts ? 1 : 0);
    // Only an applied batch clears the mark of a write.
    EXPECT_EQ(p.res->written, !row.same_counts);

    p.write_other();
    EXPECT_TRUE(p.res->queued);
    base_res_t::make_pending_writes_happen();
    // The counts run on from the first write: 1 + 1 where that one counted, 0 + 1 where it did
    // not.
    EXPECT_EQ(proc.calls, row.same_counts ? 2 : 1);
    EXPECT_EQ(p.res->needs_save, row.same_counts ? 2 : 1);
    EXPECT_FALSE(p.res->queued);
    EXPECT_FALSE(p.res->changed);
    // The counter dies at the end of this turn while the resource is not deleted here, so it must
    // not keep a pointer to it.
    p.res->remove_worry(&proc);
  }
}

TEST_F(kinds, write_back_within_a_batch_queues_but_changes_nothing) {
  auto *r = new long_res_t(5, L"K", MASK_DATA_BODY, 4);
  counter proc;
  r->add_proc(&proc);
  // The value is 5 and 6 becomes pending, which queues the resource. The next 5 is compared with
  // that 6, not with the value, so the resource stays queued. Applying the batch calls the
  // procedure once, but 5 over 5 leaves needs_save at 0.
  r->write_no_changeprocs(6);
  r->write_no_changeprocs(5); // differs from the pending 6
  EXPECT_TRUE(r->queued);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(proc.calls, 1);
  EXPECT_EQ(r->value, 5);
  EXPECT_EQ(r->needs_save, 0);
  r->remove_worry(&proc);
}

TEST_F(kinds, nan_applied_over_nan_counts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto *r = new double_res_t(nan, L"K", MASK_DATA_BODY, 1);
  // This compares at the moment of applying: 5 over 5 above left needs_save at 0, while NaN over
  // NaN raises it to 1.
  r->write(nan);
  EXPECT_TRUE(std::isnan(r->value));
  EXPECT_EQ(r->needs_save, 1);
}

// An extent left at -2 by the batch's first naming write stands for the
// whole level it names nothing in: a later write naming part of it widens it.
TEST_F(kinds, flag_extents_never_narrow_to_a_part_of_what_was_named_whole) {
  using ext = std::vector<long>;
  // Extents run from the outermost level inwards. In a write, -2 names nothing at that level; in
  // the merged result, -1 means that the level can no longer be narrowed to one index.
  struct merge_case {
    const char *name;
    std::vector<ext> writes;
    ext merged;
  };
  const merge_case cases[] = {
      {"all frames of object 3, then frame 6", {{3, -2, -2, -2}, {3, 6, -2, -2}}, {3, -1, -2, -2}},
      {"frame 6, then all frames of object 3", {{3, 6, -2, -2}, {3, -2, -2, -2}}, {3, -1, -2, -2}},
      {"a whole frame, then one contour of it", {{3, 6, -2, -2}, {3, 6, 1, 2}}, {3, 6, -1, -1}},
      {"the item at index 0 erased twice", {{0, 1, -2, -2}, {0, 0, -2, -2}}, {0, -1, -2, -2}},
      {"nothing named, then a part", {{-2, -2, -2, -2}, {3, 6, 1, 2}}, {3, 6, 1, 2}},
      {"the same part twice", {{3, 6, 1, 2}, {3, 6, 1, 2}}, {3, 6, 1, 2}},
  };
  // One flag serves all cases, because applying the batch at the end of each sets its extents back
  // to -2.
  auto *f = new flag_res_t(L"CONT", MASK_DATA_BODY, 4);
  for (const merge_case &c : cases) {
    SCOPED_TRACE(c.name);
    // Take the whole frame {3, 6, -2, -2} followed by {3, 6, 1, 2}: 3 and 6 agree and stay, but
    // the last two levels were left whole by the first write, so they become -1 instead of 1 and
    // 2. A first write of four -2 names nothing at all and does not widen what follows.
    for (const ext &w : c.writes)
      f->write_no_changeprocs(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(ext(f->extents, f->extents + 4), c.merged);
    base_res_t::make_pending_writes_happen();
  }
}

TEST_F(kinds, flag_extents_merge_and_reset) {
  auto *f = new flag_res_t(L"CONT", MASK_DATA_BODY, 4);
  EXPECT_TRUE(f->undoable);
  f->write_no_changeprocs(3, 7, -2, -2);
  f->write_no_changeprocs(3, 8, -2, -2);
  // Frames 7 and 8 differ, so the second level becomes -1; the levels that neither write named
  // stay at -2.
  EXPECT_EQ((std::vector<long>(f->extents, f->extents + 4)), (std::vector<long>{3, -1, -2, -2}));
  f->write_no_changeprocs(-1, -2, -2, -2);
  // The first level widens from 3 to -1, and the second keeps the -1 it already had.
  EXPECT_EQ((std::vector<long>(f->extents, f->extents + 4)), (std::vector<long>{-1, -1, -2, -2}));
  // write_count rises with each write, three here, while needs_save rises once for the whole
  // batch.
  EXPECT_EQ(f->write_count, 3);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ((std::vector<long>(f->extents, f->extents + 4)), (std::vector<long>{-2, -2, -2, -2}));
  EXPECT_EQ(f->needs_save, 1);
}
