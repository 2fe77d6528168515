// The graphics, material, undo and comment dialogs' decisions without a window: slider
// positions and values, the refusals without shader programs, the dragged slider's
// steps, the light's landmark list, the undo memory field and the comment lines.

#include "app/logic/settings_dialog_rules.h"

#include <gtest/gtest.h>

#include <vector>

TEST(settings_sliders, every_position_comes_back_from_its_own_value) {
  // A position is turned into a value and back, so the way back has to round. In doubles 0.29 *
  // 100 is slightly below 29, and cutting it off would move the slider to 28 each time the dialog
  // is opened.
  for (const slider_scale &s : {unit_slider, rotation_slider, half_unit_slider, material_slider})
    for (int p = s.lo; p <= s.hi; ++p)
      EXPECT_EQ(slider_position(s, slider_value(s, p)), p) << s.scale << " " << s.offset;
  // The positions a truncating conversion loses.
  for (int p : {29, 57, 58})
    EXPECT_EQ(slider_position(unit_slider, p / 100.0), p);
}

TEST(settings_sliders, values_map_to_the_dialog_positions_and_stay_in_range) {
  // The offset is added before scaling: rotation 0.25 gives (0.25 + 1) * 100 = 125, half unit -0.5
  // gives (-0.5 + 1) * 50 = 25, and material 0.4 gives 0.4 * 255 = 102. Values beyond the scale
  // end at the nearest limit, as 2.5 does at 100 and -3 at 0.
  const struct {
    slider_scale s;
    double value;
    int position;
  } cases[] = {
      {rotation_slider, 0.25, 125}, {rotation_slider, -1, 0}, {rotation_slider, 1, 200}, {half_unit_slider, -0.5, 25},
      {half_unit_slider, 1.0, 100}, {unit_slider, 0.3, 30},   {unit_slider, 0.75, 75},   {material_slider, 0.4, 102},
      {unit_slider, 2.5, 100},      {unit_slider, -3, 0},     {rotation_slider, 7, 200},
  };
  for (const auto &c : cases)
    EXPECT_EQ(slider_position(c.s, c.value), c.position) << c.value;
  EXPECT_DOUBLE_EQ(slider_value(rotation_slider, 125), 0.25);
  EXPECT_DOUBLE_EQ(slider_value(half_unit_slider, 25), -0.5);
  EXPECT_DOUBLE_EQ(slider_value(material_slider, 255), 1.0);
}

// An empty string means that the request is allowed, and any other text is the message to show.
// The last argument is zero when there are no shader programs. The varying background works the
// other way round from the other features: 0 is the request that needs programs and 1 the one that
// does not.
TEST(settings_refusals, features_that_need_programs_are_refused_only_without_them) {
  const wxString tail = " not currently available.\nThis feature requires at least OpenGL version 3.0.";
  const struct {
    shader_feature f;
    long on, off; // a request that needs programs, one that does not
    const char *name;
  } cases[] = {
      {shader_feature::translucency, 6, 0, "Correct translucency"},
      {shader_feature::varying_background, 0, 1, "Varying background"},
      {shader_feature::shading, 3, 0, "Shaders"},
      {shader_feature::occlusion, 1, 0, "Ambient occlusion"},
      {shader_feature::radiant_shadows, 1, 0, "Radiant shadows"},
      {shader_feature::ambient_scatter, 1, 0, "Ambient scatter"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(shader_refusal(c.f, c.on, 0), wxString(c.name) + tail);
    EXPECT_EQ(shader_refusal(c.f, c.off, 0), "") << c.name;
    EXPECT_EQ(shader_refusal(c.f, c.on, 0x7fffff), "") << c.name;
  }
  // Shading needs programs at 1 as well as at the 3 used in the table.
  EXPECT_EQ(shader_refusal(shader_feature::shading, 1, 0), "Shaders" + tail);
}

TEST(settings_drag, a_drag_writes_dragging_and_its_release_ends_it_once) {
  struct step {
    bool differs, thumb_track;
    drag_action action;
  };
  const std::vector<std::vector<step>> runs = {
      // Dragged over two positions, then the release and the changed event.
      {{true, true, drag_action::write_dragging},
       {true, true, drag_action::write_dragging},
       {false, false, drag_action::end_drag},
       {false, false, drag_action::nothing}},
      // A click beside the thumb, or a key: written without any drag.
      {{true, false, drag_action::write}, {false, false, drag_action::nothing}},
      // A drag that came back to where it was still ends.
      {{true, true, drag_action::write_dragging}, {false, true, drag_action::end_drag}},
  };
  for (const auto &run : runs) {
    // The flag is the only memory between events, so it starts false for each run. A thumb
    // movement that changes the value sets it; the first event without a change ends the drag and
    // clears it, so a second such event does nothing.
    bool dragged = false;
    for (size_t i = 0; i < run.size(); ++i)
      EXPECT_EQ(dynamic_slider_step(run[i].differs, run[i].thumb_track, &dragged), run[i].action) << i;
    // A flag left set would make the next event without a change end a drag that never took place.
    EXPECT_FALSE(dragged);
  }
}

TEST(settings_light_landmark, lists_data_and_surface_landmarks_and_selects_the_named_one) {
  landmarks marks;
  marks.add(vertex3d(1, 0, 0), "Apex", LMARK_DATA);
  marks.add(vertex3d(2, 0, 0), "Fid", LMARK_FIDUCIAL);
  marks.add(vertex3d(3, 0, 0), vertex3d(0, 0, 1), 2, "Tip");
  marks.add(vertex3d(4, 0, 0), "Flat", LMARK_2D);
  marks.add(vertex3d(5, 0, 0), 1, 3); // a spine landmark
  marks.add(vertex3d(6, 0, 0), "Base", LMARK_DATA);
  // Confirms that all six were added, so an entry absent from the list below was filtered out and
  // not lost on the way in.
  ASSERT_EQ(marks.size(), 6u);

  // The surface landmark is listed as "2:Tip" but is found by "Tip" as well. A name that is
  // unknown, or that belongs to a kind not offered such as "Fid" or "Flat", selects entry 0,
  // "(none)".
  const struct {
    const char *name;
    int selection;
  } cases[] = {{"Apex", 1}, {"2:Tip", 2}, {"Tip", 2}, {"Base", 3}, {"??", 0}, {"Nowhere", 0}, {"Fid", 0}, {"Flat", 0}};
  for (const auto &c : cases) {
    const light_landmark_choice l = light_landmark_list(marks, c.name);
    ASSERT_EQ(l.items.size(), 4u);
    EXPECT_EQ(l.items[0], "(none)");
    EXPECT_EQ(l.items[1], "Apex");
    EXPECT_EQ(l.items[2], "2:Tip");
    EXPECT_EQ(l.items[3], "Base");
    EXPECT_EQ(l.selection, c.selection) << c.name;
    EXPECT_TRUE(l.enabled);
  }
  EXPECT_EQ(light_landmark_value(light_landmark_list(marks, "??").items, 2), "2:Tip");
  EXPECT_EQ(light_landmark_value(light_landmark_list(marks, "??").items, 0), "??");
  EXPECT_EQ(light_landmark_value(light_landmark_list(marks, "??").items, -1), "??");

  // With nothing to offer, the list still holds "(none)" so that index 0 stays valid, but the
  // control is disabled.
  landmarks only_hidden;
  only_hidden.add(vertex3d(), "Fid", LMARK_FIDUCIAL);
  const light_landmark_choice none = light_landmark_list(only_hidden, "Fid");
  ASSERT_EQ(none.items.size(), 1u);
  EXPECT_EQ(none.selection, 0);
  EXPECT_FALSE(none.enabled);
}

TEST(settings_undo, the_memory_field_keeps_or_caps_a_bad_entry) {
  // A negative number, here also with the Unicode minus sign, a fraction, a word or an empty field
  // keeps the old 700. Too large a number is capped at 32768, and the field is rewritten in both
  // situations.
  const struct {
    const wchar_t *text;
    long value;
    const char *reshow;
  } cases[] = {{L"-5", 700, "700"},   {L"\u22125", 700, "700"},   {L"lots", 700, "700"}, {L"", 700, "700"},
               {L"12.5", 700, "700"}, {L"40000", 32768, "32768"}, {L"32768", 32768, ""}, {L"0", 0, ""},
               {L"256", 256, ""}};
  for (const auto &c : cases) {
    // Starts with a wrong text, because an accepted entry has to empty it and not merely leave it
    // alone.
    wxString reshow = "stale";
    EXPECT_EQ(undo_memory_entry(c.text, 700, &reshow), c.value) << wxString(c.text);
    EXPECT_EQ(reshow, c.reshow) << wxString(c.text);
  }
}

TEST(settings_undo, group_boxes_set_and_clear_their_own_bit) {
  // Starting from zero shows which bits the boxes own between them: 2 + 4 + 8 + 64 + 128 + 256 +
  // 512 + 1024 + 2048 = 4046. The bits are not consecutive, so a box index cannot simply be used
  // as a shift: box 1 is 4, but box 8 is 2048.
  long mask = 0;
  for (int i = 0; i < undo_group_boxes; ++i)
    mask = undo_groups_with(mask, i, true);
  EXPECT_EQ(mask, 4046);                                 // every offered group: the default
  EXPECT_EQ(undo_groups_with(4046, 1, false), 4046 - 4); // "Object contour data"
  EXPECT_EQ(undo_groups_with(undo_groups_with(4046, 1, false), 1, true), 4046);
  EXPECT_EQ(undo_groups_with(4046, 9, false), 4046); // no such box
  EXPECT_EQ(undo_groups_with(1, 8, true), 1 + 2048); // other bits are kept
}

TEST(settings_comment, lines_of_the_field_without_a_trailing_empty_one) {
  // A newline ends a line rather than starting another, so "one\ntwo\n" and "one\ntwo" give the
  // same two lines. Only that last end is dropped: "x\n\n" keeps its empty second line, and "\n"
  // is one empty line.
  const struct {
    const char *text;
    std::vector<const char *> lines;
  } cases[] = {{"", {}},
               {"one\ntwo\n", {"one", "two"}},
               {"one\ntwo", {"one", "two"}},
               {"one\n\ntwo\n", {"one", "", "two"}},
               {"\n", {""}},
               {"x\n\n", {"x", ""}}};
  for (const auto &c : cases) {
    const wxArrayString got = comment_lines_of(c.text);
    // Stops the test when the counts differ, since the loop below indexes both lists by the size
    // of one.
    ASSERT_EQ(got.size(), c.lines.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], c.lines[i]) << c.text;
  }
}
