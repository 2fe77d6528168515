// The Thickness task page's decisions: the technique presets, reading and
// showing the model levels, the line conversions, the layer order, the
// surface lists and the names a script gives result files.

#include "app/logic/thickness_task_rules.h"

#include <gtest/gtest.h>

namespace {

constexpr bool T = true, F = false;

TEST(thickness_task_rules, each_technique_writes_its_flags_and_fits_its_levels) {
  struct row {
    long type;
    std::array<bool, 6> flags;
    // In every row enabled is the exact opposite of fitted, so a level is either left to the fit
    // or open for entry: type 4 fits levels 0 and 2 and enables 1, 3 and 4.
    std::array<bool, 5> fitted, enabled;
    bool estimate;
  } rows[] = {
      {1, {T, F, T, F, F, T}, {T, T, T, T, T}, {F, F, F, F, F}, F},
      {2, {T, F, F, F, F, T}, {T, T, T, T, T}, {F, F, F, F, F}, F},
      {3, {F, F, F, F, F, T}, {T, F, T, T, T}, {F, T, F, F, F}, T},
      {4, {F, T, F, F, F, T}, {T, F, T, F, F}, {F, T, F, T, T}, T},
      {5, {F, T, F, F, T, T}, {T, F, T, F, F}, {F, T, F, T, T}, T},
      {6, {F, F, F, T, T, T}, {T, T, T, T, T}, {F, F, F, F, F}, T},
      {7, {F, F, T, F, T, T}, {T, T, T, T, T}, {F, F, F, F, F}, F},
      {8, {F, F, F, F, F, F}, {T, T, T, T, T}, {F, F, F, F, F}, F},
  };
  for (const row &r : rows) {
    const auto t = technique_of(r.type);
    ASSERT_TRUE(t) << r.type;
    EXPECT_TRUE(t->writes) << r.type;
    EXPECT_EQ(t->flags, r.flags) << r.type;
    EXPECT_EQ(t->fitted, r.fitted) << r.type;
    EXPECT_EQ(t->enabled, r.enabled) << r.type;
    EXPECT_EQ(t->estimate_with_surfaces, r.estimate) << r.type;
    // Layers and the wider line have no column in the table because one type alone departs from
    // the others: 8 has no layers and 7 widens the line.
    EXPECT_EQ(t->layers, r.type != 8) << r.type;
    EXPECT_EQ(t->widen_line, r.type == 7) << r.type;
  }
  const auto manual = technique_of(0);
  ASSERT_TRUE(manual);
  EXPECT_FALSE(manual->writes);
  // The parentheses are needed because the macro would otherwise split the braced list at its
  // commas.
  EXPECT_EQ(manual->enabled, (std::array<bool, 5>{T, T, T, T, T}));
  EXPECT_TRUE(manual->estimate_with_surfaces);
  EXPECT_EQ(technique_names()[7], std::string("HRTC"));
  // Values only a settings file can hold select nothing.
  EXPECT_FALSE(technique_of(-1));
  // The result is empty rather than clamped to the nearest type, so a caller has to test it before
  // use.
  EXPECT_FALSE(technique_of(9));
}

TEST(thickness_task_rules, a_level_field_holds_one_number_or_is_fitted) {
  struct row {
    const char *text;
    // A blur field's text is 23.548 times the stored number, so 2.3548 stores 0.1, while the other
    // levels are stored as typed.
    bool blur;
    double stored;
  } rows[] = {
      {"2.3548", T, 0.1},
      {"12", F, 12},
      {"  12", F, 12},
      {"-40.5", F, -40.5},
      {"12x", F, fitted_level},
      {"abc", F, fitted_level},
      {"1e999", F, fitted_level},
      {"", F, fitted_level},
      {"", T, fitted_level},
      {"12 ", F, fitted_level},
      {"1,5", F, fitted_level},
  };
  for (const row &r : rows) {
    // Text is accepted only when the number runs to its end: leading blanks pass, but 12x, 1,5 and
    // a blank after the 12 do not. A number too large for a double, such as 1e999, is refused as
    // well.
    EXPECT_NEAR(level_from_text(r.text, r.blur), r.stored, 1e-12) << r.text;
    // Blank text is unreadable by this test too, so false does not tell an empty field from a
    // mistyped one.
    EXPECT_EQ(level_text_readable(r.text), r.stored != fitted_level) << r.text;
  }
}

TEST(thickness_task_rules, a_level_shows_its_value_the_last_fit_or_nothing) {
  struct row {
    double value;
    // A blur is shown with two decimals after the same factor of 23.548, so a fit of 0.05 becomes
    // 1.1774 and then 1.18. A stored blur of 0 is a real value and shows 0.00, not an empty field.
    bool blur;
    // The last fit counts only while value is fitted_level: 1234.6 shows as 1235 although a fit of
    // 999 exists, but fitted_level with a fit of 1480.4 shows 1480.
    std::optional<double> fit;
    const char *text;
    bool grey;
  } rows[] = {
      {0.1, T, std::nullopt, "2.35", F},  {0.0, T, std::nullopt, "0.00", F},      {12, F, std::nullopt, "12", F},
      {1234.6, F, 999.0, "1235", F},      {fitted_level, F, std::nullopt, "", T}, {fitted_level, F, 1480.4, "1480", T},
      {fitted_level, T, 0.05, "1.18", T},
  };
  for (const row &r : rows) {
    const level_display d = show_level(r.value, r.blur, r.fit);
    EXPECT_EQ(d.text, r.text) << r.value;
    EXPECT_EQ(d.fitted, r.grey) << r.value;
  }
}

TEST(thickness_task_rules, the_line_and_width_convert_between_cm_and_the_sliders) {
  // The slider moves in tenths of a cm and drops the rest: 1.85 is 18.5 steps and lands on 18. A
  // line already on a step, such as 1.8, comes back unchanged.
  EXPECT_EQ(line_slider_position(1.85), 18);
  EXPECT_EQ(line_slider_position(1.8), 18);
  EXPECT_DOUBLE_EQ(line_from_slider(18), 1.8);
  // Each step of the width counts two pixels: 3 x 2 pixels of 0.01 cm are 0.06 cm, shown as 0.60
  // mm. Position 0 thus reads 0.00 and not the width of one pixel.
  EXPECT_EQ(line_width_label(3, 0.01), "Line width (pixels), = 0.60 mm:");
  EXPECT_EQ(line_width_label(0, 0.05), "Line width (pixels), = 0.00 mm:");
  const auto labels = level_density_labels("GY");
  EXPECT_EQ(labels[0], "Outer density (GY)");
  EXPECT_EQ(labels[1], "Cortical density (GY)");
  EXPECT_EQ(labels[2], "Inner density (GY)");
  // Raw 8-bit frames hold grey levels, whatever units their data file names.
  EXPECT_EQ(value_units(true, "HU"), "HU");
  EXPECT_EQ(value_units(false, "HU"), "??");
}

TEST(thickness_task_rules, the_outer_layer_must_lie_outside_the_inner_one) {
  // Edges: 0 None, 1 Outer gap, 2 Outer, 3 Inner, 4 Inner gap.
  struct row {
    // Numbers grow from the outside inwards, so two real edges pass only when outer is strictly
    // smaller: 2 with 3 passes, 2 with 2 fails. A 0 on either side passes against anything.
    long outer, inner;
    bool ok;
  } rows[] = {{2, 2, F}, {2, 3, T}, {3, 2, F}, {0, 0, T}, {0, 4, T}, {4, 0, T}, {1, 4, T}, {4, 1, F}};
  for (const row &r : rows)
    EXPECT_EQ(layers_in_order(r.outer, r.inner), r.ok) << r.outer << " " << r.inner;
}

std::vector<thickness_slot> slots_with(std::initializer_list<int> surfaces) {
  // The surface numbers index this vector unchecked, so they must lie from 0 to 199.
  std::vector<thickness_slot> slots(200);
  for (size_t i = 0; i < slots.size(); ++i)
    slots[i].name = wxString::Format("Object %zu", i);
  for (int s : surfaces)
    slots[s].has_surface = true;
  return slots;
}

} // namespace

// How a failure shows the current surface.
void PrintTo(const thickness_current &c, std::ostream *out) { *out << "{" << c.object << ", " << c.away << "}"; }

namespace {

TEST(thickness_task_rules, the_lists_offer_the_surfaces_and_every_slot) {
  // The arguments after the slots are the current surface, whether an undo or redo is being
  // replayed, the previous alternate selection and whether the list offered surfaces before this
  // rebuild.
  const thickness_lists none = rebuild_thickness_lists(slots_with({}), {}, false, 199, false);
  EXPECT_EQ(none.current, std::vector<wxString>{"(none)"});
  EXPECT_FALSE(none.have_surfaces);
  EXPECT_EQ(none.chosen(), (thickness_current{-1, -1}));
  EXPECT_FALSE(none.mapping_enabled);
  // The alternate list names every slot, with a surface or not, and has no "(none)" entry, so a
  // selection in it is the slot number itself.
  EXPECT_EQ(none.alternate.size(), 200u);
  EXPECT_EQ(none.alternate_selection, 199);

  const thickness_lists two = rebuild_thickness_lists(slots_with({2, 5}), {5, -1}, false, -1, true);
  EXPECT_EQ(two.current, (std::vector<wxString>{"(none)", "Object 2", "Object 5"}));
  // Runs parallel to current, with -1 for "(none)", and turns a list position into an object:
  // selection 2 is object 5.
  EXPECT_EQ(two.current_objects, (std::vector<int>{-1, 2, 5}));
  EXPECT_EQ(two.current_selection, 2);
  EXPECT_EQ(two.chosen(), (thickness_current{5, -1})); // the setting stands
  EXPECT_TRUE(two.have_surfaces);
  EXPECT_TRUE(two.mapping_enabled);
  EXPECT_EQ(two.alternate_selection, 0); // no selection before
}

// Without a surface the page says what makes one: a reopened data file keeps
// the objects' contours, not their surfaces.
TEST(thickness_task_rules, without_a_surface_the_page_says_what_makes_one) {
  std::vector<thickness_slot> drawn = slots_with({});
  drawn[3].has_contours = true;
  const struct {
    const char *what;
    std::vector<thickness_slot> slots;
    const char *note;
  } cases[] = {
      {"contours, no surface", drawn,
       "No object has a surface to map: \"Update\" under \"All objects\" on the Draw page makes them from the "
       "objects' contours."},
      {"nothing drawn", slots_with({}),
       "No object has a surface to map: draw an object's contours on the Draw page, then press \"Update\"."},
      {"a surface", slots_with({3}), ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rebuild_thickness_lists(c.slots, {}, false, 0, false).note, c.note);
  }
}

// The current surface is an object, not a place in the list: a surface added
// or taken away before it leaves it chosen; its own surface gone, "(none)" is.
// The object is kept aside until its surface is back, and the undo or redo
// that gives the surface back makes it current again.
TEST(thickness_task_rules, the_choice_follows_the_current_object_through_undo_and_redo) {
  struct list_case {
    const char *what;
    std::initializer_list<int> surfaces;
    // The first number is the current object, the second the one kept aside while its surface is
    // gone; -1 stands for none.
    thickness_current before;
    // Where surfaces were offered before, only a replay brings the kept object back: with surfaces
    // 2 and 5 and 5 kept aside, true makes 5 current, while false forgets it and leaves -1 in both
    // places.
    bool replay;
    int selection;
    thickness_current after;
  };
  const list_case cases[] = {
      {"a surface added before it", {1, 2, 5}, {5, -1}, false, 3, {5, -1}},
      {"a surface before it taken away", {5}, {5, -1}, false, 1, {5, -1}},
      {"its surface taken away", {2}, {5, -1}, false, 0, {-1, 5}},
      {"still away after another change", {2, 3}, {-1, 5}, false, 0, {-1, 5}},
      {"its surface taken away by an undo", {2}, {5, -1}, true, 0, {-1, 5}},
      {"the last surface taken away by an undo", {}, {5, -1}, true, 0, {-1, 5}},
      {"another replay, still away", {2, 3}, {-1, 5}, true, 0, {-1, 5}},
      {"given back by an undo or a redo", {2, 5}, {-1, 5}, true, 2, {5, -1}},
      {"given back, but not by a replay", {2, 5}, {-1, 5}, false, 0, {-1, -1}},
      {"nothing current, nothing kept", {2, 5}, {-1, -1}, true, 0, {-1, -1}},
      {"another surface chosen since", {2, 5}, {2, -1}, true, 1, {2, -1}},
  };
  for (const list_case &c : cases) {
    // The last argument is true throughout, so the rule that picks the first surface made stays
    // out of these cases; the next test covers it.
    const thickness_lists l = rebuild_thickness_lists(slots_with(c.surfaces), c.before, c.replay, 0, true);
    EXPECT_EQ(l.current_selection, c.selection) << c.what;
    EXPECT_EQ(l.chosen(), c.after) << c.what;
    EXPECT_EQ(l.mapping_enabled, c.selection > 0) << c.what;
  }
}

// Where the choice offered no surface, the first surface made is current at
// once, so that "Map over current" is enabled; where it offered surfaces, the
// user's choice stands, "(none)" too (the density estimate's "every surface").
TEST(thickness_task_rules, the_first_surface_made_is_current) {
  const struct {
    const char *what;
    std::initializer_list<int> surfaces;
    thickness_current before;
    // When offered is false, a replay that gives the kept object back comes before the first
    // surface: surfaces 2 and 5 with 5 kept aside give 5, not 2. With only surface 2 built, 2
    // becomes current and 5 stays kept.
    bool replay, offered;
    int selection;
    thickness_current after;
  } cases[] = {
      {"the first surface built", {3}, {-1, -1}, false, false, 1, {3, -1}},
      {"all surfaces built at once", {2, 5}, {-1, -1}, false, false, 1, {2, -1}},
      {"built again after a revert", {5}, {-1, 5}, false, false, 1, {5, -1}},
      {"another built after a revert", {2}, {-1, 5}, false, false, 1, {2, 5}},
      {"given back by a redo", {2, 5}, {-1, 5}, true, false, 2, {5, -1}},
      {"(none) chosen with surfaces", {2, 5}, {-1, -1}, false, true, 0, {-1, -1}},
      {"a second surface built", {2, 5}, {2, -1}, false, true, 1, {2, -1}},
      {"still no surface", {}, {-1, -1}, false, false, 0, {-1, -1}},
  };
  for (const auto &c : cases) {
    const thickness_lists l = rebuild_thickness_lists(slots_with(c.surfaces), c.before, c.replay, 0, c.offered);
    EXPECT_EQ(l.current_selection, c.selection) << c.what;
    EXPECT_EQ(l.chosen(), c.after) << c.what;
    EXPECT_EQ(l.mapping_enabled, c.selection > 0) << c.what;
  }
}

TEST(thickness_task_rules, layers_without_their_source_are_cleared_in_order) {
  std::vector<thickness_slot> slots = slots_with({1, 4, 6, 9});
  slots[4].source = 3; // source gone
  slots[6].source = 4; // source cleared just before
  slots[9].source = 1; // source still there
  // Slot 4 goes because slot 3 has no surface, and slot 6 goes in the same pass because 4 has just
  // gone. Slot 9 stays, as its source 1 has a surface.
  EXPECT_EQ(orphaned_layers(slots), (std::vector<int>{4, 6}));
  EXPECT_TRUE(orphaned_layers(slots_with({2, 5})).empty());
}

TEST(thickness_task_rules, a_script_names_result_files_after_the_surface) {
  struct row {
    // Blanks inside the surface name become underscores, blanks at its end are dropped, and an
    // extension on results is cut: R.txt with Tibia gives R_Tibia. The ending is the data file's
    // extension, or _thick_dat.bin when load is set.
    const char *results, *data, *surface;
    bool load;
    const char *path;
    bool unnamed;
  } rows[] = {
      {"R", "/x/knee.dq", "Left femur", F, "/D/R_Left_femur.dq", F},
      {"R", "/x/knee.dq", "Left femur", T, "/D/R_Left_femur_thick_dat.bin", F},
      {"R.txt", "/x/knee", "Tibia  ", F, "/D/R_Tibia", F},
      {"", "/x/knee.dq", "Left femur", F, "/D/Left_femur.dq", F},
      {"", "/x/knee.dq", "Left femur", T, "/D/Left_femur_thick_dat.bin", F},
      {"R", "/x/knee.dq", "../up/a", F, "/D/R____up_a.dq", F},
      {"R", "/x/knee.dq", "  ", T, "/D/R.bin", T},
  };
  for (const row &r : rows) {
    // Starts as the opposite of the expected answer, so the check fails if the function never
    // writes the flag.
    bool unnamed = !r.unnamed;
    // Dots and slashes in the surface name become underscores, so ../up/a turns into ___up_a and
    // the file stays in /D. A name of blanks only leaves R.bin and raises unnamed.
    const wxFileName name = script_thickness_name(r.results, "/D", r.data, r.surface, r.load, &unnamed);
    EXPECT_EQ(name.GetFullPath(), r.path) << r.surface;
    EXPECT_EQ(unnamed, r.unnamed) << r.surface;
  }
}

} // namespace
