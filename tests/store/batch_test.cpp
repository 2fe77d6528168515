/*
 * Checks how queued writes to store resources become one batch of change procedures. A test
 * registers procedures with add_proc and queues values with write_no_changeprocs, then
 * make_pending_writes_happen applies the values and calls the procedures; a plain write does both
 * steps unless writes are postponed. The procedures append to a string trace owned by the test, so
 * the order of calls is compared as text. Postponing, loading and the queue itself are static
 * state of base_res_t, shared by the resources of a test.
 */
#include "resources/dq_resource.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"

#include <wx/fileconf.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A change procedure that records its name in a shared trace and may act.
struct traced final : base_functor {
  // The trace is held by reference, so the vector must be declared before the procedure and
  // outlive it; several procedures can then write into one sequence.
  traced(std::vector<std::string> &trace_, std::string name_) : trace(trace_), name(std::move(name_)) {}
  void call() override {
    // The name goes in before the action runs, so whatever the action records, nested calls
    // included, follows it in the trace.
    trace.push_back(name);
    // Calling an empty std::function throws, so a procedure without an action only records its
    // name.
    if (action) action();
  }
  std::vector<std::string> &trace;
  std::string name;
  std::function<void()> action;
};

using batches = store_fixture;
using strings = std::vector<std::string>;

} // namespace

TEST_F(batches, shared_procedure_runs_once_after_all_values) {
  strings trace;
  auto *a = new long_res_t(0, L"A", 0, 1);
  auto *b = new long_res_t(0, L"B", 0, 1);
  traced p(trace, "P");
  p.action = [&] {
    // With 1 and 2 queued this gives "12ab": both values are already applied and both changed
    // marks still set while the procedure runs.
    trace.push_back(std::to_string(a->value) + std::to_string(b->value) + (a->changed ? "a" : "") +
                    (b->changed ? "b" : ""));
  };
  a->add_proc(&p);
  b->add_proc(&p);
  a->write_no_changeprocs(1);
  b->write_no_changeprocs(2);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(trace, (strings{"P", "12ab"}));
}

// B is queued first, so its Q leads; A follows with P2 before P1, because P2 was registered later.
TEST_F(batches, procedures_run_in_order_of_first_queueing_newest_registration_first) {
  strings trace;
  auto *a = new long_res_t(0, L"A", 0, 1);
  auto *b = new long_res_t(0, L"B", 0, 1);
  traced p1(trace, "P1"), p2(trace, "P2"), q(trace, "Q");
  a->add_proc(&p1);
  a->add_proc(&p2);
  b->add_proc(&q);
  strings applied;
  b->write_no_changeprocs(1);
  a->write_no_changeprocs(1);
  b->write_no_changeprocs(2); // already queued: keeps its place
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(trace, (strings{"Q", "P2", "P1"}));
  // The second write replaced the pending 1 without adding another queue entry, so only 2 is
  // applied.
  EXPECT_EQ(b->value, 2);
}

TEST_F(batches, values_are_applied_newest_queued_first) {
  strings trace;
  // Overriding implement_change shows the moment each value is applied. The base version must
  // still be called, or the new value would never reach the resource through this class.
  struct recording_long : long_res_t {
    recording_long(const wchar_t *n, strings &t) : long_res_t(0, n, 0, 1), trace(t) {}
    bool implement_change() override {
      trace.push_back(wxString(name).ToStdString());
      return long_res_t::implement_change();
    }
    strings &trace;
  };
  auto *a = new recording_long(L"A", trace);
  auto *b = new recording_long(L"B", trace);
  b->write_no_changeprocs(1);
  a->write_no_changeprocs(1);
  base_res_t::make_pending_writes_happen();
  // B was queued first but A is applied first, the reverse of the order in which procedures are
  // called. A change procedure sees no difference, since the values are in place before the first
  // call.
  EXPECT_EQ(trace, (strings{"A", "B"}));
}

TEST_F(batches, a_procedure_that_writes_joins_the_running_batch) {
  strings trace;
  auto *a = new long_res_t(0, L"A", 0, 1);
  auto *b = new long_res_t(0, L"B", 0, 1);
  auto *c = new long_res_t(0, L"C", 0, 1);
  traced q(trace, "Q"), p(trace, "P"), r(trace, "R");
  // Q watches C and B, P watches A and B; R watches C only.
  c->add_proc(&q);
  b->add_proc(&q);
  a->add_proc(&p);
  b->add_proc(&p);
  c->add_proc(&r);
  p.action = [&] {
    // A write from inside a running procedure takes effect before it returns, so the next line
    // already reads 7 and not 0.
    b->write(7);
    trace.push_back("B=" + std::to_string(b->value));
  };
  c->write_no_changeprocs(1);
  a->write_no_changeprocs(1);
  base_res_t::make_pending_writes_happen();
  // Q and R (C first queued), then P, whose write of B applies at once and calls
  // Q once more at the end; P is not called again for its own write.
  EXPECT_EQ(trace, (strings{"R", "Q", "P", "B=7", "Q"}));
  // The queue mark has to be cleared after the nested write too, otherwise a later write would
  // take B for already queued.
  EXPECT_FALSE(b->queued);
}

TEST_F(batches, write_no_changeprocs_in_a_procedure_without_apply_is_reported) {
  log_capture log;
  strings trace;
  auto *a = new long_res_t(0, L"A", 0, 1);
  auto *b = new long_res_t(3, L"RES_B", 0, 1);
  traced p(trace, "P"), q(trace, "Q");
  a->add_proc(&p);
  b->add_proc(&q);
  // This queues 4 on B but nothing applies it, since the batch that called P has already applied
  // its own values.
  p.action = [&] { b->write_no_changeprocs(4); };
  q.action = [&] { trace.push_back("B=" + std::to_string(b->value)); };
  a->write(1);
  // B's procedure is still called, yet it reads the old 3, because the queued 4 is dropped and
  // reported instead of applied.
  EXPECT_EQ(trace, (strings{"P", "Q", "B=3"}));
  EXPECT_EQ(b->value, 3);
  const std::string stars(81, '*');
  const strings expected = {
      stars,
      "* PROBLEM IN RESOURCE MANAGER - YOU HAVE A write_no_changeprocs CALLED POSSIBLY  ",
      "* INDIRECTLY FROM WITHIN A CHANGEPROC WITH NO APPROPRIATE CALL TO write          ",
      "* OR make_pending_writes_happen.  THE RESOURCE IS RES_B                 ",
      stars,
  };
  strings got;
  // Only debug entries are compared, so messages of other levels cannot disturb the exact match;
  // the whole log is shown if it fails.
  for (const auto &e : log.entries())
    if (e.level == wxLOG_Debug) got.push_back(e.text);
  EXPECT_EQ(got, expected) << log.dump();
  // The marks were cleared: a later write applies normally.
  EXPECT_FALSE(b->queued);
  trace.clear();
  b->write(5);
  EXPECT_EQ(b->value, 5);
  EXPECT_EQ(trace, (strings{"Q", "B=5"}));
}

TEST_F(batches, postponed_writes_form_one_batch) {
  strings trace;
  traced p(trace, "P");
  std::vector<long_res_t *> rs;
  static const wchar_t *names[] = {L"R0", L"R1", L"R2", L"R3", L"R4", L"R5", L"R6", L"R7", L"R8", L"R9"};
  for (const wchar_t *n : names) {
    rs.push_back(new long_res_t(0, n, 0, 1));
    rs.back()->add_proc(&p);
  }
  // While writes are postponed, write only queues: no procedure runs and the values stay 0. The
  // explicit make_pending_writes_happen after postponing ends guarantees that the batch has run
  // before the checks.
  base_res_t::set_postpone_writes(true);
  for (long i = 0; i < 10; ++i)
    rs[i]->write(i + 1);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(rs[9]->value, 0);
  base_res_t::set_postpone_writes(false);
  base_res_t::make_pending_writes_happen();
  // Ten resources share one procedure, and it is called once for the batch, not ten times.
  EXPECT_EQ(trace, (strings{"P"}));
  for (long i = 0; i < 10; ++i)
    EXPECT_EQ(rs[i]->value, i + 1);
}

// Three kinds of resource are queued, because each holds its pending data in its own way and has
// to undo it.
TEST_F(batches, cancel_drops_the_batch) {
  strings trace;
  traced p(trace, "P");
  auto *a = new long_res_t(1, L"A", MASK_DATA_BODY, 1);
  auto *b = new wxString_res_t("x", L"B", MASK_DATA_BODY, 1);
  auto *c = new flag_res_t(L"C", MASK_DATA_BODY, 1);
  a->add_proc(&p);
  b->add_proc(&p);
  a->write_no_changeprocs(2);
  b->write_no_changeprocs("y");
  c->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::cancel_all_pending_changes();
  // Cancelling sets the pending value back to the current one, 1 and not 2, so nothing of the
  // dropped write can surface in a later batch.
  EXPECT_EQ(a->pending_value, 1);
  EXPECT_EQ(b->pending_value, "x");
  EXPECT_FALSE(a->queued || b->queued || c->queued || a->written);
  base_res_t::make_pending_writes_happen();
  EXPECT_TRUE(trace.empty());
  // Dropped writes must not count as unsaved changes of the document.
  EXPECT_EQ(a->needs_save + b->needs_save + c->needs_save, 0);
  // The next batch starts empty and works.
  a->write(3);
  EXPECT_EQ(trace, (strings{"P"}));
}

TEST_F(batches, removed_procedure_queued_in_the_batch_is_still_called) {
  strings trace;
  auto *a = new long_res_t(0, L"A", 0, 1);
  traced p(trace, "P"), q(trace, "Q");
  a->add_proc(&q);
  a->add_proc(&p); // P runs first (newest registration)
  // Q is already queued when P removes it. Removal changes the registrations of A, not the list of
  // the running batch, so Q is called this once and is gone from the next write on.
  p.action = [&] { a->remove_worry(&q); };
  a->write(1);
  EXPECT_EQ(trace, (strings{"P", "Q"}));
  trace.clear();
  a->write(2);
  EXPECT_EQ(trace, (strings{"P"}));
  a->remove_worry(&q); // not registered: nothing
  EXPECT_EQ(a->worrylist_length, 1);
}

// Passing a procedure to read_worrylist_length returns the length and also registers that
// procedure as a watcher; passing nullptr only reads, which is why the watcher's own action uses
// it.
TEST_F(batches, length_watchers_follow_registrations) {
  strings trace;
  auto *idle = new flag_res_t(L"RES_IDLE_EVENT", 0, 4096);
  traced watcher(trace, "W"), play(trace, "play");
  watcher.action = [&] { trace.push_back(std::to_string(idle->read_worrylist_length(nullptr))); };
  EXPECT_EQ(idle->read_worrylist_length(&watcher), 0);
  idle->add_proc(&play);
  idle->add_proc(&play); // already there: no watcher run
  idle->remove_worry(&play);
  EXPECT_EQ(trace, (strings{"W", "1", "W", "0"}));
  idle->remove_worrylist_length_worry(&watcher);
  idle->add_proc(&play);
  // The trace keeps its four entries from before, as the removed watcher no longer hears of the
  // new registration.
  EXPECT_EQ(trace.size(), 4u);
}

// A script's values are not the user's own (no kept value, no preference
// write), but what it changes in the document is unsaved like any change; only
// a file being read counts nothing.
TEST_F(batches, script_batches_keep_no_values_of_the_users_own_but_count_their_changes) {
  auto *in_script = new bool_res_t(false, L"RES_IN_SCRIPT", 0, 4096);
  auto *pref = new long_res_t(1, L"RES_PREF_BODY", MASK_DATA_BODY | MASK_PREFERENCES, 1);
  auto *template_body = new gen_res_t<int>(0, L"RES_TEMPLATE_BODY", MASK_DATA_BODY | MASK_SETTINGS, 1);
  auto *flag = new flag_res_t(L"RES_FLAG_BODY", MASK_DATA_BODY, 1);
  // From here on the writes count as a script's, until the false written further down.
  in_script->write(true);
  pref->write(9);
  template_body->write(4);
  flag->write(-1, -2, -2, -2);
  EXPECT_EQ(pref->value, 9);
  EXPECT_EQ(pref->kept_value, 1);
  // The fallback of -1 would show a missing entry; reading 1 proves that the entry exists and
  // still holds the starting value, not the script's 9.
  EXPECT_EQ(file_config->ReadLong("RES_PREF_BODY", -1), 1);
  EXPECT_EQ(template_body->kept_value, 0);
  // The list type is spelled out because the three pointers have different classes and no common
  // type could be deduced.
  for (base_res_t *r : std::initializer_list<base_res_t *>{pref, template_body, flag})
    EXPECT_TRUE(r->unsaved()) << r->name;
  EXPECT_FALSE(base_res_t::loading_file);
  EXPECT_FALSE(base_res_t::script_batch);

  // The marks left by the script's writes are cleared first, so that the next check sees only what
  // the writes during loading do.
  base_res_t::clear_needs_save(MASK_DATA_BODY);
  base_res_t::set_loading_file(true);
  pref->write(11);
  template_body->write(5);
  flag->write(-1, -2, -2, -2);
  base_res_t::set_loading_file(false);
  for (base_res_t *r : std::initializer_list<base_res_t *>{pref, template_body, flag})
    EXPECT_FALSE(r->unsaved()) << r->name << ": a file being read";
  EXPECT_EQ(pref->kept_value, 1);

  // With the script over, the same kind of write updates the kept value and the preference entry
  // as well.
  in_script->write(false);
  pref->write(10);
  EXPECT_EQ(pref->kept_value, 10);
  EXPECT_EQ(file_config->ReadLong("RES_PREF_BODY", -1), 10);
  EXPECT_TRUE(pref->unsaved());
}

// Writing the value a resource already has queues nothing, so no procedure is called and
// nothing_to_change stays true.
TEST_F(batches, nothing_changed_opens_no_batch) {
  strings trace;
  auto *a = new long_res_t(4, L"A", 0, 1);
  traced p(trace, "P");
  a->add_proc(&p);
  a->write(4);
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(base_res_t::nothing_to_change);
}

TEST_F(batches, requeueing_a_called_procedure_keeps_the_running_one_from_repeating) {
  strings trace;
  auto *a = new long_res_t(0, L"A", 0, 1);
  auto *b = new long_res_t(0, L"B", 0, 1);
  auto *c = new long_res_t(0, L"C", 0, 1);
  traced x(trace, "X"), y(trace, "Y");
  a->add_proc(&x);
  b->add_proc(&y);
  c->add_proc(&y);
  // Y, called right after X, changes X's resource and then one of its own.
  y.action = [&] {
    // X has already been called, so this write queues it again behind Y. Y must still be known as
    // the running procedure afterwards, or the write of C below would queue Y too.
    a->write(a->value + 1);
    c->write(c->value + 1);
  };
  a->write_no_changeprocs(1);
  b->write_no_changeprocs(1);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(trace, (strings{"X", "Y", "X"}));
  // A goes from 0 to 1 in the batch and to 2 in Y. A second run of Y would have raised both A and
  // C once more.
  EXPECT_EQ(a->value, 2);
  EXPECT_EQ(c->value, 1);
}

TEST_F(batches, reset_returns_the_store_to_its_start) {
  log_capture log;
  auto *a = new long_res_t(0, L"A", 0, 1);
  // A write is left pending on purpose, and the calls below move further settings off their
  // defaults, so the reset has something to undo in each.
  a->write_no_changeprocs(3);
  base_res_t::set_postpone_writes(true);
  base_res_t::set_loading_file(true);
  base_res_t::set_max_objects(40);
  base_res_t::check_out_hash_table();
  EXPECT_TRUE(log.contains("Hash slot ")) << log.dump();
  base_res_t::reset_store();
  EXPECT_EQ(base_res_t::all_resources, nullptr);
  EXPECT_EQ(base_res_t::hash_table, nullptr);
  EXPECT_EQ(base_res_t::changing_resources, nullptr);
  EXPECT_EQ(base_res_t::worry_changes, nullptr);
  EXPECT_TRUE(base_res_t::nothing_to_change);
  EXPECT_FALSE(base_res_t::postpone_writes || base_res_t::loading_file || base_res_t::undo_enabled);
  EXPECT_EQ(base_res_t::get_max_objects(), 12);
  // A lookup must cope with the hash table being gone and simply find nothing.
  EXPECT_EQ(base_res_t::find_named_resource("A"), nullptr);
}

TEST_F(batches, the_end_of_batch_hook_runs_once_after_the_outermost_batch) {
  strings trace;
  auto *a = new long_res_t(0, L"A", 0, 1);
  auto *b = new long_res_t(0, L"B", 0, 1);
  traced p(trace, "P"), q(trace, "Q");
  // P writes B from inside the batch: the nested call runs no hook of its own.
  p.action = [&] {
    trace.push_back(base_res_t::calling_change_procs() ? "inside" : "outside");
    b->write(5);
  };
  a->add_proc(&p);
  b->add_proc(&q);
  static strings *hook_trace;
  hook_trace = &trace;
  // The hook lambda captures nothing and reaches the local trace through the static pointer. It
  // has to be taken out again before the test returns, because the trace dies with it.
  base_res_t::after_change_procs = [] {
    hook_trace->push_back(base_res_t::calling_change_procs() ? "hook inside" : "hook");
  };
  a->write(1);
  base_res_t::after_change_procs = nullptr;
  // The single "hook" at the end shows that B's nested write ran none, and that the batch no
  // longer counted as running when the hook was called.
  EXPECT_EQ(trace, (strings{"P", "inside", "Q", "hook"}));
  EXPECT_FALSE(base_res_t::calling_change_procs());
}
