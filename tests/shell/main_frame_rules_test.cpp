/*
 * Calls the main window's decision functions with literal values, so that no window has to be
 * opened. The tests share no state and can run in any order; several walk a table whose rows hold
 * the inputs and the expected answers. Playback is tested one decision at a time: the caller
 * passes the current frame, the frame count, the timestamps and the time since Play, and gets back
 * wait, advance or stop. The page tests check the lookup from kind to index and the reverse lookup
 * against each other.
 */
#include "app/logic/main_frame_rules.h"

#include <gtest/gtest.h>
#include <wx/gdicmn.h>

namespace {

// The filter index alone decides the format: 0 is PNG, 1 JPEG, 2 BMP and 3 TIFF. A typed suffix is
// kept even when it disagrees, so "/tmp/picture.jpg" with filter 0 keeps its name and is written
// as PNG. Only a dot in the last part of the path counts: "/tmp/a.b/slice" has one in its folder
// and still gets ".bmp".
TEST(main_frame_rules, grabs_take_the_filter_format_and_its_suffix_only_without_a_dot) {
  const struct {
    const char *path;
    int filter;
    const char *written;
    wxBitmapType type;
  } cases[] = {
      {"/tmp/slice", 1, "/tmp/slice.jpeg", wxBITMAP_TYPE_JPEG},
      {"/tmp/slice", 3, "/tmp/slice.tiff", wxBITMAP_TYPE_TIFF},
      {"/tmp/slice.old", 0, "/tmp/slice.old", wxBITMAP_TYPE_PNG},
      {"/tmp/picture.jpg", 0, "/tmp/picture.jpg", wxBITMAP_TYPE_PNG},
      {"/tmp/a.b/slice", 2, "/tmp/a.b/slice.bmp", wxBITMAP_TYPE_BMP},
  };
  for (const auto &c : cases) {
    const grab_target t = grab_target_for(c.path, c.filter);
    EXPECT_EQ(t.path, c.written) << c.path;
    EXPECT_EQ(t.type, c.type) << c.path;
  }
}

// Opening is offered only while there are no frames, the document items only when there are some.
// The second call passes recorded positions, page 1 and a spacing of 0.5, which would allow both
// exports if there were frames, so it shows that a count of zero overrides the rest.
TEST(main_frame_rules, file_items_follow_the_frames) {
  const frame_items ten = file_items_for(10, true, 0, 0.0);
  EXPECT_FALSE(ten.open);
  EXPECT_TRUE(ten.document);
  EXPECT_TRUE(ten.export_frames);
  const frame_items none = file_items_for(0, true, 1, 0.5);
  EXPECT_TRUE(none.open);
  EXPECT_FALSE(none.document);
  EXPECT_FALSE(none.export_frames);
  EXPECT_FALSE(none.export_voxels);
  EXPECT_FALSE(none.export_data);
}

// Both exports need recorded positions. Voxels further need page 1 or 2 and ignore the spacing, as
// the first row with 0.0 shows; data needs a spacing above zero and ignores the page, as the row
// with page 3 shows.
TEST(main_frame_rules, exports_need_positions_and_the_right_page_or_spacing) {
  struct row {
    bool pos_rec;
    long page;
    double zscale;
    bool voxels, data;
  } rows[] = {
      {true, 1, 0.0, true, false},   {true, 2, 0.1, true, true},   {true, 3, 0.1, false, true},
      {false, 1, 0.1, false, false}, {true, 0, 0.0, false, false},
  };
  for (const row &r : rows) {
    const frame_items f = file_items_for(5, r.pos_rec, r.page, r.zscale);
    EXPECT_EQ(f.export_voxels, r.voxels) << r.page << " " << r.pos_rec;
    EXPECT_EQ(f.export_data, r.data) << r.zscale << " " << r.pos_rec;
  }
}

// The last valid index is one below the count, so 10 frames clamp 12 and 10 to 9. With no frames
// the answer is 0, not -1.
TEST(main_frame_rules, current_frame_stays_inside_the_frames) {
  EXPECT_EQ(clamp_current_frame(12, 10), 9);
  EXPECT_EQ(clamp_current_frame(10, 10), 9);
  EXPECT_EQ(clamp_current_frame(9, 10), 9);
  EXPECT_EQ(clamp_current_frame(3, 10), 3);
  EXPECT_EQ(clamp_current_frame(4, 0), 0);
}

// Frames 40 ms apart: 400000 units of 0.1 us.
std::vector<uint64_t> frames_40ms(int n, uint64_t start = 1000000) {
  std::vector<uint64_t> t;
  for (int i = 0; i < n; ++i)
    t.push_back(start + (uint64_t)i * 400000);
  return t;
}

TEST(main_frame_rules, playback_waits_for_the_gap_then_steps_each_pulse) {
  const auto t = frames_40ms(5);
  EXPECT_EQ(playback_decision(0, 5, t, 0), play_step::wait);
  // The elapsed time is in microseconds and is cut to whole milliseconds before it is compared:
  // 40999 gives 40, which does not exceed the gap of 400000 / 10000 = 40 ms, while 41000 gives 41
  // and does.
  EXPECT_EQ(playback_decision(0, 5, t, 40999), play_step::wait); // 40 ms is not past a 40 ms gap
  EXPECT_EQ(playback_decision(0, 5, t, 41000), play_step::advance);
  // The time counts from Play, not from the last step: later frames follow at once.
  EXPECT_EQ(playback_decision(1, 5, t, 41000), play_step::advance);
  // Stepping from frame 3 to frame 4, the last of five, is still allowed; on frame 4 there is no
  // next frame, so playback stops however much time has passed.
  EXPECT_EQ(playback_decision(3, 5, t, 41000), play_step::advance);
  EXPECT_EQ(playback_decision(4, 5, t, 41000), play_step::stop);
}

TEST(main_frame_rules, playback_stops_rather_than_read_a_missing_timestamp) {
  const auto t = frames_40ms(3);
  EXPECT_EQ(playback_decision(2, 5, t, 100000), play_step::stop); // frame 3 has no timestamp
  // With no frames, or a current frame of -1, the answer is stop before a timestamp is looked up,
  // so neither an empty vector nor a negative index is read.
  EXPECT_EQ(playback_decision(0, 0, {}, 100000), play_step::stop);
  EXPECT_EQ(playback_decision(-1, 5, t, 100000), play_step::stop);
}

// The timestamps are unsigned, so 1000000 - 5000000 would wrap to a huge gap and playback would
// hang on frame 0. The gap counts as zero instead, and the first whole millisecond is already past
// it.
TEST(main_frame_rules, a_timestamp_going_backwards_is_no_gap) {
  const std::vector<uint64_t> t = {5000000, 1000000, 1400000};
  EXPECT_EQ(playback_decision(0, 3, t, 1000), play_step::advance);
  EXPECT_EQ(playback_decision(0, 3, t, 999), play_step::wait); // under a millisecond since Play
}

// The pressure and spine pages are optional, so the index of a page depends on which of them
// exist, and -1 means the page is absent. Pressure puts two pages before the visual spine page,
// moving it from 5 to 7, but only one before the task spine page, moving it from 5 to 6. Code that
// needs a page must therefore look it up by kind rather than keep a fixed number.
TEST(main_frame_rules, pages_are_found_by_what_they_are) {
  struct row {
    bool pressure, spine;
    int visual_spine, visual_panorama, task_spine, task_pressure;
  } rows[] = {
      {false, false, -1, -1, -1, -1},
      {true, false, -1, 6, -1, 5},
      {false, true, 5, -1, 5, -1},
      {true, true, 7, 6, 6, 5},
  };
  for (const row &r : rows) {
    EXPECT_EQ(visual_page_index(VISUAL_SPINE, r.pressure, r.spine), r.visual_spine);
    EXPECT_EQ(visual_page_index(VISUAL_PANORAMA, r.pressure, r.spine), r.visual_panorama);
    EXPECT_EQ(task_page_index(TASK_SPINE, r.pressure, r.spine), r.task_spine);
    EXPECT_EQ(task_page_index(TASK_PRESSURE, r.pressure, r.spine), r.task_pressure);
    EXPECT_EQ(visual_page_index(VISUAL_THICKNESS, r.pressure, r.spine), 4);
    // The reverse lookup must agree with the forward one, but only where the page exists, since -1
    // is no index to look up.
    if (r.task_spine >= 0) EXPECT_EQ(task_page_at(r.task_spine, r.pressure, r.spine), TASK_SPINE);
  }
  EXPECT_EQ(task_page_at(3, false, false), TASK_THICKNESS);
  // Without the optional pages index 5 is past the last task page, which gives -1 rather than a
  // kind.
  EXPECT_EQ(task_page_at(5, false, false), -1);
}

TEST(main_frame_rules, each_visual_page_needs_the_builders_of_its_own_planes) {
  struct row {
    visual_page_kind kind;
    bool planes[4];
  } rows[] = {
      {VISUAL_BLANK, {false, false, false, false}},     {VISUAL_ORTHO, {false, true, true, false}},
      {VISUAL_RESLICE, {true, false, false, false}},    {VISUAL_VOLUME, {false, false, false, false}},
      {VISUAL_THICKNESS, {false, false, false, false}}, {VISUAL_PRESSURE, {false, false, false, true}},
      {VISUAL_PANORAMA, {false, false, false, false}},  {VISUAL_SPINE, {false, false, false, true}},
  };
  for (const row &r : rows) {
    // Left without initial values on purpose of the check below: the function has to write all
    // four entries, the false ones too.
    bool needed[4];
    reslice_planes_of_page(r.kind, needed);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(needed[k], r.planes[k]) << r.kind << " plane " << k;
  }
}

TEST(main_frame_rules, display_switches_follow_lock_tool_and_page) {
  // A lock of 1 forces the switch on and 2 forces it off, whatever the tool and page; with 0 these
  // decide. A false "set" means that the switch keeps its present state, so "shown" has no meaning
  // in those rows. The erase tool, 5, leaves marks and drawings alone but hides the ssm display
  // when another page is open.
  struct row {
    see_switch which;
    long lock, tool;
    int page;
    bool set, shown, locked;
  } rows[] = {
      {see_switch::mark, 1, 0, TASK_DRAW, true, true, true},       // always shown
      {see_switch::mark, 2, 2, TASK_LANDMARKS, true, false, true}, // always hidden
      {see_switch::mark, 0, 2, TASK_DRAW, true, true, false},      // Mark tool shows landmarks
      {see_switch::mark, 0, 5, TASK_DRAW, false, false, false},    // Erase leaves them as they are
      {see_switch::mark, 0, 0, TASK_DRAW, true, false, false},     // Drag on the Draw page hides them
      {see_switch::mark, 0, 0, TASK_SPINE, true, true, false},
      {see_switch::mark, 0, 0, TASK_SSM, true, true, false},
      {see_switch::draw, 0, 0, TASK_THICKNESS, true, true, false},
      {see_switch::draw, 0, 3, TASK_LANDMARKS, true, true, false},
      {see_switch::draw, 0, 5, TASK_LANDMARKS, false, false, false},
      {see_switch::draw, 0, 0, TASK_LANDMARKS, true, false, false},
      {see_switch::ssm, 0, 2, TASK_SSM, true, true, false},
      {see_switch::ssm, 0, 5, TASK_DRAW, true, false, false},
      {see_switch::ssm, 1, 0, TASK_DRAW, true, true, true},
  };
  for (const row &r : rows) {
    const see_outcome o = see_switch_rule(r.which, r.lock, r.tool, r.page);
    EXPECT_EQ(o.set, r.set) << (int)r.which << " " << r.lock << " " << r.tool << " " << r.page;
    // Compared only when the rule sets the switch; otherwise the caller has nothing to take from
    // "shown".
    if (o.set) EXPECT_EQ(o.shown, r.shown) << (int)r.which << " " << r.lock << " " << r.tool << " " << r.page;
    EXPECT_EQ(o.locked, r.locked);
  }
  // Repeated clicks cycle the lock through free, always shown and always hidden, then back to
  // free.
  EXPECT_EQ(next_switch_state(0), 1);
  EXPECT_EQ(next_switch_state(1), 2);
  EXPECT_EQ(next_switch_state(2), 0);
}

TEST(main_frame_rules, tool_clicks) {
  // The second argument tells a newly chosen tool (true) from a click on the one already active
  // (false). A new one is selected; a repeated one is pressed again, and for 7517 and 7519 this
  // also flips the just-current setting, which 7515 leaves alone.
  const tool_click fresh = tool_click_outcome(7516, true);
  EXPECT_TRUE(fresh.select);
  EXPECT_FALSE(fresh.press_again);
  const tool_click draw_again = tool_click_outcome(7517, false);
  EXPECT_TRUE(draw_again.press_again);
  EXPECT_TRUE(draw_again.flip_just_current);
  EXPECT_TRUE(tool_click_outcome(7519, false).flip_just_current);
  const tool_click select_again = tool_click_outcome(7515, false);
  EXPECT_TRUE(select_again.press_again);
  EXPECT_FALSE(select_again.flip_just_current);
  // This id is not selected even when it is passed as newly chosen.
  EXPECT_FALSE(tool_click_outcome(7521, true).select);

  // Tools 1 to 7 are accepted, with 0 and 8 just outside the range. The second argument must be
  // true and the third false, or even a valid tool such as 4 is refused.
  EXPECT_TRUE(set_tool_allowed(1, true, false));
  EXPECT_TRUE(set_tool_allowed(7, true, false));
  EXPECT_FALSE(set_tool_allowed(0, true, false));
  EXPECT_FALSE(set_tool_allowed(8, true, false));
  EXPECT_FALSE(set_tool_allowed(4, false, false));
  EXPECT_FALSE(set_tool_allowed(4, true, true));
}

TEST(main_frame_rules, undo_menu_texts) {
  // Numbers start at 1 and are padded to two places so that 1 and 40 line up in the menu. Only the
  // first entry carries a shortcut, because the key takes a single step: Ctrl+Z for undo, Ctrl+Y
  // for redo.
  EXPECT_EQ(undo_entry_label(0, "Change object", false), " 1: Change object\tCtrl+Z");
  EXPECT_EQ(undo_entry_label(0, "Change object", true), " 1: Change object\tCtrl+Y");
  EXPECT_EQ(undo_entry_label(9, "D", false), "10: D");
  EXPECT_EQ(undo_entry_label(39, "D", true), "40: D");

  const std::vector<wxString> helps = {"newest", "second", "third"};
  // The index is that of the last step to take, inclusive: 0 asks about one step by its own text,
  // and 2 lists three steps.
  EXPECT_EQ(undo_question(0, helps, false), "newest?");
  // Listed in the order the steps are taken: the newest first.
  EXPECT_EQ(undo_question(2, helps, false), "Undo will perform the following:\n newest\n second\n third");
  EXPECT_EQ(undo_question(1, helps, true), "Redo will perform the following:\n newest\n second");

  // An edit typed over steps to redo: what happens and why comes first.
  EXPECT_EQ(pending_edit_ends_redo_question({"Change properties of Part 9"}),
            "Nothing is redone: the text typed in the field is a new change, which ends the steps to redo.\n"
            "This step is lost:\n Change properties of Part 9\n\n"
            "Select OK to enter the text, or Cancel to leave it typed.");
  EXPECT_EQ(pending_edit_ends_redo_question({"newest", "older"}),
            "Nothing is redone: the text typed in the field is a new change, which ends the steps to redo.\n"
            "These steps are lost:\n newest\n older\n\n"
            "Select OK to enter the text, or Cancel to leave it typed.");
}

TEST(main_frame_rules, multi_step_undo_stops_at_the_first_failure) {
  std::vector<bool> results = {true, false, true, true};
  size_t calls = 0;
  // Reads the next prepared result and counts the call. Both variables are captured by reference,
  // so setting calls back to 0 and replacing results below starts a second run with the same
  // lambda.
  auto step = [&] { return results[calls++]; };
  // The return value counts the steps that succeeded, not the calls: true then false gives 1 after
  // two calls.
  EXPECT_EQ(run_undo_steps(4, step), 1);
  EXPECT_EQ(calls, 2u); // nothing after the failed step
  calls = 0;
  results = {true, true, true};
  EXPECT_EQ(run_undo_steps(3, step), 3);
  EXPECT_EQ(calls, 3u);
}

TEST(main_frame_rules, status_field_names_the_source_of_imported_volumes) {
  // The source is named only when there are frames and both flags are true; the three calls after
  // this one each take away one of these conditions and get the bare path.
  EXPECT_EQ(status_file_text("/d/a.dq", 10, true, true, "Analyze"), "Analyze data: /d/a.dq");
  EXPECT_EQ(status_file_text("/d/a.dq", 10, false, true, "Analyze"), "/d/a.dq");
  EXPECT_EQ(status_file_text("/d/a.dq", 10, true, false, "Analyze"), "/d/a.dq");
  EXPECT_EQ(status_file_text("/d/a.dq", 0, true, true, "Analyze"), "/d/a.dq");
}

} // namespace
