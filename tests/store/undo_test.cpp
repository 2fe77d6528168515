// The undo and redo engine on the catalogue: steps per batch, absorption,
// limits, the step bytes, failed replays, unsaved changes, contour steps.

#include "resources/dq_resource.h"
#include "resources/res_catalogue.h"
#include "resources/undo_snapshots.h"
#include "support/contour_section_double.h"
#include "support/contour_shapes.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"

#include <wx/mstream.h>
#include <zlib.h>

#include <string>

namespace {

// The step's text, inflated as a raw deflate stream (no zlib or gzip wrapper).
std::string raw_inflate(const undo_t &u) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::string out;
  z.next_in = const_cast<Bytef *>(u.data.get());
  z.avail_in = (uInt)u.size;
  int rc = Z_OK;
  while (rc == Z_OK) {
    char buffer[4096];
    z.next_out = (Bytef *)buffer;
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  EXPECT_EQ(rc, Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u);
  inflateEnd(&z);
  return out;
}

// A record made by hand from text, deflated raw as the engine does.
undo_t record_of(const std::string &text) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> bytes(deflateBound(&z, text.size()));
  z.next_in = (Bytef *)text.data();
  z.avail_in = (uInt)text.size();
  z.next_out = bytes.data();
  z.avail_out = (uInt)bytes.size();
  deflate(&z, Z_FINISH);
  undo_t u;
  u.size = (int64_t)z.total_out;
  deflateEnd(&z);
  auto *data = new uint8_t[u.size];
  std::copy(bytes.begin(), bytes.begin() + u.size, data);
  u.data.reset(data);
  u.count = 1;
  u.description = "by hand";
  return u;
}

std::vector<wxString> descriptions(const std::vector<undo_t> &list) {
  std::vector<wxString> d;
  for (const undo_t &u : list)
    d.push_back(u.description);
  return d;
}

class undo : public catalogue_fixture {
protected:
  void SetUp() override {
    catalogue_fixture::SetUp();
    base_res_t::enable_undo();
  }
  long_res_t *resolution() { return res->RES_SURFACE_RESOLUTION; } // "Object properties"
};

} // namespace

TEST_F(undo, fifty_writes_of_one_value_make_one_step_and_undo_restores_the_first_old_value) {
  ASSERT_EQ(resolution()->value, 5);
  for (long v = 6; v < 56; ++v)
    resolution()->write(v);
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);
  EXPECT_EQ(base_res_t::undo_list[0].description, "Change RES_SURFACE_RESOLUTION");
  EXPECT_EQ(base_res_t::undo_list[0].count, 1);
  EXPECT_EQ(base_res_t::undo_list[0].groups, 8u);

  EXPECT_TRUE(base_res_t::undo());
  EXPECT_EQ(resolution()->value, 5);
  EXPECT_TRUE(base_res_t::undo_list.empty());
  ASSERT_EQ(base_res_t::redo_list.size(), 1u);
  EXPECT_EQ(base_res_t::undo_list_size, 0);

  // "Position parameters" is not recorded by default: no step, redo kept.
  res->RES_XSCALE->write(0.5);
  EXPECT_TRUE(base_res_t::undo_list.empty());
  EXPECT_EQ(base_res_t::redo_list.size(), 1u);

  EXPECT_TRUE(base_res_t::redo());
  EXPECT_EQ(resolution()->value, 55);
  EXPECT_EQ(base_res_t::undo_list.size(), 1u);
  EXPECT_TRUE(base_res_t::redo_list.empty());
}

TEST_F(undo, step_names_of_value_changes_follow_their_groups) {
  // Applied newest queued first, so the resource queued last names the step.
  struct row {
    base_res_t *a, *b;
    const char *description;
  };
  const row rows[] = {
      {res->RES_THICKNESS_SMOOTH, res->RES_THICKNESS_SMOOTH_FILL,
       "Change RES_THICKNESS_SMOOTH_FILL + thickness display settings"},
      {res->RES_THICKNESS_RECT, res->RES_THICKNESS_SMOOTH, "Change RES_THICKNESS_SMOOTH + other operations"},
  };
  long v = 1;
  for (const row &r : rows) {
    for (base_res_t *x : {r.a, r.b}) {
      if (auto *l = dynamic_cast<long_res_t *>(x)) l->write_no_changeprocs(l->value + v);
      if (auto *d = dynamic_cast<double_res_t *>(x)) d->write_no_changeprocs(d->value + v);
    }
    base_res_t::make_pending_writes_happen();
    ++v;
    EXPECT_EQ(base_res_t::undo_list.back().description, r.description);
    EXPECT_EQ(base_res_t::undo_list.back().count, 2);
  }
}

TEST_F(undo, the_201st_step_drops_the_oldest_and_redo_does_not_drop) {
  long_res_t *a = res->RES_THICKNESS_SMOOTH, *b = res->RES_THICKNESS_SMOOTH_FILL;
  const long a0 = a->value;
  for (long i = 1; i <= 201; ++i)
    (i % 2 ? a : b)->write(1000 + i);
  ASSERT_EQ(base_res_t::undo_list.size(), 200u);
  int64_t charged = 0;
  for (const undo_t &u : base_res_t::undo_list)
    charged += u.size + 128;
  EXPECT_EQ(base_res_t::undo_list_size, charged);

  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(base_res_t::undo());
  EXPECT_FALSE(base_res_t::undo());
  // The first step, from a0 to 1001, is gone.
  EXPECT_NE(a->value, a0);
  EXPECT_EQ(a->value, 1001);
  EXPECT_EQ(base_res_t::redo_list.size(), 200u);

  // Redoing appends without emptying the redo list or dropping steps.
  ASSERT_TRUE(base_res_t::redo());
  ASSERT_TRUE(base_res_t::redo());
  EXPECT_EQ(base_res_t::redo_list.size(), 198u);
  EXPECT_EQ(base_res_t::undo_list.size(), 2u);
  // A new user step empties the redo list.
  resolution()->write(9);
  EXPECT_TRUE(base_res_t::redo_list.empty());
  EXPECT_EQ(base_res_t::undo_list.size(), 3u);
}

TEST_F(undo, memory_limit_zero_keeps_the_undo_list_empty) {
  resolution()->write(6);
  ASSERT_TRUE(base_res_t::undo());
  ASSERT_EQ(base_res_t::redo_list.size(), 1u);
  res->RES_UNDO_MAX_MEMORY->write(0); // a preference: never recorded itself
  res->RES_THICKNESS_SMOOTH->write(3);
  EXPECT_TRUE(base_res_t::undo_list.empty());
  EXPECT_TRUE(base_res_t::redo_list.empty());
  EXPECT_EQ(base_res_t::undo_list_size, 0);
}

TEST_F(undo, step_bytes_are_raw_deflate_of_lf_ended_utf8_lines_in_applied_order) {
  const wxString knoechel = wxString::FromUTF8("Kn\xc3\xb6"
                                               "chel");
  res->RES_VOLUME_LANDMARK->write_no_changeprocs(knoechel);
  resolution()->write_no_changeprocs(7);
  res->RES_CMAP_CHANGED->write_no_changeprocs(-1, -2, -2, -2); // a notification flag
  base_res_t::make_pending_writes_happen();
  res->RES_VOLUME_LANDMARK->write(wxString::FromUTF8("H\xc3\xbc"
                                                     "fte"));
  ASSERT_EQ(base_res_t::undo_list.size(), 2u);
  const undo_t &u = base_res_t::undo_list[0];
  EXPECT_EQ(raw_inflate(u), "RES_CMAP_CHANGED\nRES_SURFACE_RESOLUTION 5\nRES_VOLUME_LANDMARK ??\n");
  EXPECT_EQ(u.count, 2);
  EXPECT_EQ(u.others, 1);
  EXPECT_EQ(raw_inflate(base_res_t::undo_list[1]), "RES_VOLUME_LANDMARK Kn\xc3\xb6"
                                                   "chel\n");

  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(res->RES_VOLUME_LANDMARK->value, knoechel);
  // Replaying fires the notification flag again.
  const long fired = res->RES_CMAP_CHANGED->write_count;
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(res->RES_CMAP_CHANGED->write_count, fired + 1);
  EXPECT_EQ(resolution()->value, 5);
  EXPECT_EQ(res->RES_VOLUME_LANDMARK->value, "??");
}

TEST_F(undo, steps_of_nothing_recorded_are_discarded) {
  res->RES_CMAP_CHANGED->write(-1, -2, -2, -2); // notification only
  base_res_t::set_loading_file(true);           // a file being read
  resolution()->write(8);
  base_res_t::set_loading_file(false);
  res->RES_XSCALE->write(2.0); // outside the chosen groups
  EXPECT_TRUE(base_res_t::undo_list.empty());

  // A replay that changes nothing makes no opposite step, yet is consumed.
  base_res_t::undo_list.push_back(record_of("RES_SURFACE_RESOLUTION 8\n"));
  EXPECT_TRUE(base_res_t::undo());
  EXPECT_TRUE(base_res_t::undo_list.empty());
  EXPECT_TRUE(base_res_t::redo_list.empty());
}

TEST_F(undo, a_bad_line_applies_nothing_and_drops_the_step) {
  log_capture log;
  const undo_t bad = record_of("RES_SURFACE_RESOLUTION 9\nNO_SUCH_KEYWORD 1\nRES_THICKNESS_SMOOTH many\n"
                               "RES_THICKNESS_SMOOTH_FILL 3\n");
  base_res_t::undo_list.push_back(bad);
  base_res_t::undo_list_size = bad.size + 128;
  const long smooth_fill = res->RES_THICKNESS_SMOOTH_FILL->value;

  EXPECT_FALSE(base_res_t::undo());
  EXPECT_TRUE(log.has(wxLOG_Error, "Failed when reading 'RES_THICKNESS_SMOOTH many' from settings file")) << log.dump();
  EXPECT_EQ(resolution()->value, 5);
  EXPECT_EQ(res->RES_THICKNESS_SMOOTH_FILL->value, smooth_fill);
  EXPECT_TRUE(base_res_t::undo_list.empty());
  EXPECT_TRUE(base_res_t::redo_list.empty());
  EXPECT_EQ(base_res_t::undo_list_size, 0);
  EXPECT_FALSE(base_res_t::undoing);
  // The store is left idle: the next write applies normally.
  resolution()->write(6);
  EXPECT_EQ(resolution()->value, 6);
}

TEST_F(undo, a_drag_undone_to_the_loaded_value_is_saved_but_a_change_after_a_save_is_not) {
  resolution()->write(6);
  resolution()->write(7); // absorbed: counted once, with its step
  EXPECT_EQ(base_res_t::undo_list.size(), 1u);
  EXPECT_EQ(resolution()->needs_save, 1);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(resolution()->value, 5);
  EXPECT_FALSE(base_res_t::file_needs_save(3, nullptr));
  base_res_t::clear_undo_and_redo();

  wxString groups;
  resolution()->write(6);
  resolution()->write(7);
  base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY); // saved
  EXPECT_FALSE(base_res_t::file_needs_save(3, &groups));
  resolution()->write(8); // joins no step saved since
  EXPECT_EQ(base_res_t::undo_list.size(), 2u);
  EXPECT_TRUE(base_res_t::file_needs_save(3, &groups));
  EXPECT_EQ(groups, " - Object properties\n");

  // Undo goes back to the saved value first, and that is saved.
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(resolution()->value, 7);
  EXPECT_FALSE(base_res_t::file_needs_save(3, nullptr));
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(resolution()->value, 5);
  EXPECT_TRUE(base_res_t::file_needs_save(3, nullptr));
}

// A repeat of the newest step's only change joins that step only when it is
// the whole batch: a batch that changes more is a step of its own, whose undo
// gives back every value it changed.
TEST_F(undo, a_repeated_change_in_a_batch_with_other_changes_is_not_absorbed) {
  long_res_t *smoothing = res->RES_SURFACE_SMOOTHING;
  const long smoothing_before = smoothing->value;
  resolution()->write(6);
  resolution()->write(7);
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);
  for (base_res_t *first : {(base_res_t *)resolution(), (base_res_t *)smoothing}) {
    SCOPED_TRACE(first->name);
    // Either queued first: values are applied newest queued first.
    if (first == resolution()) {
      resolution()->write_no_changeprocs(8);
      smoothing->write_no_changeprocs(smoothing_before + 1);
    } else {
      smoothing->write_no_changeprocs(smoothing_before + 1);
      resolution()->write_no_changeprocs(8);
    }
    base_res_t::make_pending_writes_happen();
    ASSERT_EQ(base_res_t::undo_list.size(), 2u);
    EXPECT_EQ(resolution()->needs_save, 2);
    ASSERT_TRUE(base_res_t::undo());
    EXPECT_EQ(resolution()->value, 7);
    EXPECT_EQ(smoothing->value, smoothing_before);
    EXPECT_EQ(resolution()->needs_save, 1);
    ASSERT_TRUE(base_res_t::undo());
    EXPECT_EQ(resolution()->value, 5);
    ASSERT_TRUE(base_res_t::redo());
    EXPECT_EQ(resolution()->value, 7);
  }
}

// A value confirmed on its own is a step of its own: after the newest step is
// ended, a repeat of its change makes a new step, so that each confirmed value
// is undone alone; later repeats join the new step as before.
TEST_F(undo, a_change_after_the_newest_step_is_ended_is_a_step_of_its_own) {
  resolution()->write(6);
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);
  base_res_t::end_newest_step();
  resolution()->write(7);
  ASSERT_EQ(base_res_t::undo_list.size(), 2u);
  resolution()->write(8); // a drag goes on: it joins the step just made
  ASSERT_EQ(base_res_t::undo_list.size(), 2u);
  EXPECT_EQ(resolution()->needs_save, 2);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(resolution()->value, 6);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(resolution()->value, 5);
  ASSERT_TRUE(base_res_t::redo());
  ASSERT_TRUE(base_res_t::redo());
  EXPECT_EQ(resolution()->value, 8);

  // Ended by a value confirmed unchanged, the step still takes no repeat.
  base_res_t::clear_undo_and_redo();
  resolution()->write(9);
  base_res_t::end_newest_step();
  resolution()->write(9);
  resolution()->write(10);
  resolution()->write(11);
  EXPECT_EQ(base_res_t::undo_list.size(), 2u);
}

// Repeats that bring a value back to where the newest step started from
// leave that step nothing to change: it goes, and the undo before it is next.
TEST_F(undo, a_repeat_that_returns_to_the_value_before_the_step_drops_the_step) {
  long_res_t *frame_step = res->RES_SEGMENT_FRAME, *smoothing = res->RES_SURFACE_SMOOTHING;
  struct path_case {
    const char *name;
    std::vector<long> values; // written one batch each, from the starting value
    bool dropped;
  };
  const path_case cases[] = {
      {"there and back", {2, 1}, true},
      {"through several values and back", {2, 3, 7, 1}, true},
      {"back, then on again", {2, 1, 3}, false},
      {"near but not back", {2, 3}, false},
  };
  for (const path_case &c : cases) {
    SCOPED_TRACE(c.name);
    frame_step->write(1);
    base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY); // as saved
    base_res_t::clear_undo_and_redo();
    smoothing->write(smoothing->value + 1); // an earlier step that stays
    ASSERT_EQ(base_res_t::undo_list.size(), 1u);
    const int64_t size_before = base_res_t::undo_list_size;
    for (long v : c.values)
      frame_step->write(v);
    EXPECT_EQ(base_res_t::undo_list.size(), c.dropped ? 1u : 2u);
    EXPECT_TRUE(base_res_t::redo_list.empty());
    if (!c.dropped) {
      EXPECT_EQ(frame_step->needs_save, 1);
      continue;
    }
    EXPECT_EQ(base_res_t::undo_list_size, size_before);
    EXPECT_EQ(frame_step->needs_save, 0) << "the value is the saved one again";
    EXPECT_EQ(base_res_t::undo_list.back().first, smoothing);
    ASSERT_TRUE(base_res_t::undo());
    EXPECT_EQ(frame_step->value, 1);
    ASSERT_EQ(base_res_t::redo_list.size(), 1u);
    EXPECT_EQ(base_res_t::redo_list.back().first, smoothing);
  }
}

TEST_F(undo, engine_off_records_and_replays_nothing) {
  resolution()->write(6);
  base_res_t::disable_undo();
  EXPECT_TRUE(base_res_t::undo_list.empty());
  EXPECT_EQ(saved_res_object, nullptr);
  resolution()->write(7);
  EXPECT_TRUE(base_res_t::undo_list.empty());
  EXPECT_FALSE(base_res_t::undo());
  EXPECT_FALSE(base_res_t::redo());
  EXPECT_EQ(resolution()->value, 7);
}

TEST_F(undo, menus_are_refreshed_with_both_lists_after_every_change) {
  static std::vector<std::pair<size_t, size_t>> calls;
  calls.clear();
  base_res_t::setup_undo_and_redo = [](std::vector<undo_t> *u, std::vector<undo_t> *r) {
    calls.emplace_back(u->size(), r->size());
  };
  resolution()->write(6); // filed
  resolution()->write(7); // absorbed: no list changed
  base_res_t::undo();     // the redo step filed, then the undo step removed
  base_res_t::redo();
  base_res_t::clear_undo_and_redo();
  const std::vector<std::pair<size_t, size_t>> expected = {{1, 0}, {1, 1}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
  EXPECT_EQ(calls, expected);
}

TEST_F(undo, snapshots_follow_the_chosen_groups) {
  EXPECT_NE(saved_res_object, nullptr);
  EXPECT_NE(saved_res_landmark, nullptr);
  EXPECT_NE(saved_res_curve, nullptr);
  EXPECT_NE(saved_res_volume, nullptr);
  EXPECT_NE(saved_res_reslice, nullptr);
  EXPECT_EQ(saved_max_objects, base_res_t::get_max_objects());

  // Only "Object properties": the copy stays but stops following the objects;
  // adding "Object contour data" again takes it afresh.
  res->RES_OBJECT->value[4].name = "Spleen";
  res->RES_UNDO_GROUPS->write(8);
  base_res_t::enable_undo();
  EXPECT_NE(saved_res_object, nullptr);
  EXPECT_EQ(saved_res_landmark, nullptr);
  EXPECT_EQ(saved_res_volume, nullptr);
  EXPECT_EQ(saved_res_reslice, nullptr);
  res->RES_OBJECT->value[4].name = "Kidney";
  res->RES_UNDO_GROUPS->write(4 | 8);
  base_res_t::enable_undo();
  EXPECT_EQ(saved_res_object[4].name, "Kidney");

  res->RES_UNDO_GROUPS->write(0);
  base_res_t::enable_undo();
  EXPECT_EQ(saved_res_object, nullptr);
  EXPECT_EQ(saved_max_objects, 0);
  EXPECT_TRUE(base_res_t::undo_enabled);
  resolution()->write(6);
  EXPECT_TRUE(base_res_t::undo_list.empty());
}

// --- contour steps through a section that keeps the undo-mode contract ---

namespace {

class undo_contours : public undo {
protected:
  void SetUp() override {
    undo::SetUp();
    install_contour_section_double();
    objects = res->RES_OBJECT->value;
    objects[0].name = "Liver";
  }
  // A user adds one contour to frame 3 of object 0, as the drawing code does.
  void add_contour(double at) {
    contour_double::make_set(objects[0], 3).contours.push_back(square(at, at, 4));
    const long n = (long)contour_double::find_set(objects[0], 3)->contours.size();
    res->CONT->write(0, 3, n - 1, n);
  }
  size_t contours_in_frame_3() {
    const contour_set *s = contour_double::find_set(objects[0], 3);
    return s ? s->contours.size() : 0;
  }
  contour_object *objects = nullptr;
};

} // namespace

TEST_F(undo_contours, insertion_undone_and_redone_names_its_steps) {
  add_contour(10);
  add_contour(20); // a contour edit never joins the previous step
  ASSERT_EQ(base_res_t::undo_list.size(), 2u);
  EXPECT_EQ(base_res_t::undo_list[1].description, "Delete contours of Liver, frame 3, number 2 of 2");
  EXPECT_EQ(base_res_t::undo_list[0].description, "Delete contours of Liver, frame 3, number 1 of 1");

  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(contours_in_frame_3(), 1u);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(contours_in_frame_3(), 0u);
  EXPECT_EQ(descriptions(base_res_t::redo_list),
            (std::vector<wxString>{"Insert contours of Liver, frame 3, number 2 of 1",
                                   "Insert contours of Liver, frame 3, number 1 of 0"}));

  ASSERT_TRUE(base_res_t::redo());
  EXPECT_EQ(contours_in_frame_3(), 1u);
  EXPECT_EQ(objects[0].sets[0].contours[0].vertices[1].x, 14.0);
  EXPECT_EQ(base_res_t::redo_list.size(), 1u);
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);
  EXPECT_EQ(base_res_t::undo_list[0].description, "Delete contours of Liver, frame 3, number 1 of 1");
  ASSERT_TRUE(base_res_t::redo());
  EXPECT_EQ(contours_in_frame_3(), 2u);
  EXPECT_EQ(objects[0].sets[0].contours[1].vertices[0].x, 20.0);
}

// A script's edits make no step, yet the data file does not hold them.
TEST_F(undo_contours, an_edit_in_a_script_counts_as_unsaved) {
  res->RES_IN_SCRIPT->write(true);
  add_contour(10);
  res->RES_IN_SCRIPT->write(false);
  EXPECT_TRUE(base_res_t::undo_list.empty());
  EXPECT_EQ(res->CONT->needs_save, 1);
}

TEST_F(undo_contours, a_file_load_refreshes_the_snapshot_without_a_step) {
  base_res_t::set_loading_file(true);
  add_contour(10);
  base_res_t::set_loading_file(false);
  EXPECT_TRUE(base_res_t::undo_list.empty());
  ASSERT_EQ(saved_res_object[0].sets.size(), 1u);
  EXPECT_EQ(saved_res_object[0].sets[0].contours.size(), 1u);
  add_contour(20);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(contours_in_frame_3(), 1u);
}

// --- repeated changes of one volume row, through a small row section ---

namespace {

// "VOLUME <row> <level>" lines and the "VOLUME DAT <row>" marker, in undo mode
// written from the row snapshot; the copy of the named row follows after.
bool parse_rows(const wxString &text) {
  long row, level;
  if (text.StartsWith("DAT ", nullptr)) {
    if (!text.Mid(4).ToLong(&row) || row < -1 || row >= res_volume_rows) return false;
    res->VOLUME->write_no_changeprocs(row, -2, -2, -2);
    return true;
  }
  if (sscanf(text.utf8_str(), "%ld %ld", &row, &level) != 2 || row < 0 || row >= res_volume_rows) return false;
  res->RES_VOLUME->value[row].level = level;
  return true;
}

bool write_rows(wxOutputStream &stream) {
  wxTextOutputStream out(stream, wxEOL_UNIX, wxConvUTF8);
  const long named = res->VOLUME->extents[0];
  const volume_object *rows = res->VOLUME->undo_writing ? saved_res_volume : res->RES_VOLUME->value;
  res->VOLUME->undo_kind = 0;
  if (res->VOLUME->undo_writing && res->VOLUME->undo_step) out << wxString::Format("VOLUME DAT %li\n", named);
  if (!res->VOLUME->undo_writing || res->VOLUME->undo_step)
    for (long r = 0; r < res_volume_rows; ++r)
      if (named < 0 || r == named) out << wxString::Format("VOLUME %li %lli\n", r, (long long)rows[r].level);
  if (res->VOLUME->undo_writing)
    for (long r = 0; r < res_volume_rows; ++r)
      if (named < 0 || r == named) saved_res_volume[r] = res->RES_VOLUME->value[r];
  return stream.IsOk();
}

} // namespace

TEST_F(undo, repeated_changes_of_one_row_join_one_step_and_other_rows_do_not) {
  res->VOLUME->set_parse_proc(parse_rows);
  res->VOLUME->set_write_out_proc(write_rows);
  volume_object *rows = res->RES_VOLUME->value;
  rows[2].level = 10; // as loaded
  base_res_t::enable_undo();
  saved_res_volume[2].level = 10;

  for (long level : {20, 30, 40}) {
    rows[2].level = level;
    res->VOLUME->write(2, -2, -2, -2);
  }
  rows[3].level = 99;
  res->VOLUME->write(3, -2, -2, -2);
  rows[3].level = 98;
  res->VOLUME->write(-1, -2, -2, -2); // every row: never absorbed
  EXPECT_EQ(descriptions(base_res_t::undo_list),
            (std::vector<wxString>{"Change volume colour 2", "Change volume colour 3", "Change volume colours"}));

  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(rows[3].level, 99);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(rows[3].level, 0);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(rows[2].level, 10);
  // The row dragged and undone back, like the other rows, is as it was loaded.
  EXPECT_FALSE(base_res_t::file_needs_save(3, nullptr));
  EXPECT_EQ(descriptions(base_res_t::redo_list),
            (std::vector<wxString>{"Change volume colours", "Change volume colour 3", "Change volume colour 2"}));
}

// The same for one volume row's colour dragged away and back.
TEST_F(undo, a_row_changed_and_changed_back_leaves_no_step) {
  res->VOLUME->set_parse_proc(parse_rows);
  res->VOLUME->set_write_out_proc(write_rows);
  volume_object *rows = res->RES_VOLUME->value;
  rows[2].level = 10;
  base_res_t::enable_undo();
  saved_res_volume[2].level = 10;
  for (long level : {20, 30, 10}) {
    rows[2].level = level;
    res->VOLUME->write(2, -2, -2, -2);
  }
  EXPECT_TRUE(base_res_t::undo_list.empty());
  EXPECT_FALSE(base_res_t::file_needs_save(3, nullptr));
  rows[2].level = 20;
  res->VOLUME->write(2, -2, -2, -2);
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(rows[2].level, 10);
}
