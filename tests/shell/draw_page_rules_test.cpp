// The Draw page's read-outs, threshold texts, enabling, label check and setting table.

#include "app/control_ids.h"
#include "app/logic/draw_page_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Volumes come in as cm^3. Below 0.1 they are shown in mm^3, so 0.05 gives 50.000, and above 10000
// in m^3, so 20000 gives 0.020; the limits themselves stay in cm^3. With neither surface nor
// contours the figures are dashes, whatever the numbers hold. In the last row the surface's
// 0.00001 cm^3 displaces the contours' 2.4.
TEST(draw_page_rules, volume_read_out_picks_its_unit_and_its_source) {
  struct row {
    bool surface, contours;
    double cached, surface_volume;
    const char *text;
  } rows[] = {
      {false, false, 5, 5, "Volume: ---.--- cm^3"},
      {false, true, 0.05, 0, "Volume: 50.000 mm^3"},
      {false, true, 20000, 0, "Volume: 0.020 m^3"},
      {false, true, 0.1, 0, "Volume: 0.100 cm^3"},
      {false, true, 10000, 0, "Volume: 10000.000 cm^3"},
      {true, true, 2.4, 2.5, "Volume: 2.400 cm^3"},     // the contours' volume wins
      {true, false, 0, 2.5, "Volume: 2.500 cm^3"},      // an imported surface
      {true, true, 2.4, 0.00001, "Volume: 0.010 mm^3"}, // an open surface shows as it is
  };
  for (const row &r : rows)
    EXPECT_EQ(volume_text(r.surface, r.contours, r.cached, r.surface_volume), r.text) << r.text;
}

// Lengths come in as cm and are shown in mm: 40 x 0.02 cm is 0.8 cm, shown as 8.000, and an area
// gains a factor of 100. A false first argument or a negative pixel count gives dashes.
TEST(draw_page_rules, area_perimeter_and_position_read_outs) {
  EXPECT_EQ(area_text(false, 10, 0.1, 0.1), "Area: ---.--- mm^2");
  EXPECT_EQ(area_text(true, -1, 0.1, 0.1), "Area: ---.--- mm^2");
  EXPECT_EQ(area_text(true, 50, 0.02, 0.05), "Area: 5.000 mm^2"); // 50 px of 0.2 x 0.5 mm
  EXPECT_EQ(perimeter_text(false, 3, 0.1), "Perimeter: ---.--- mm");
  EXPECT_EQ(perimeter_text(true, 40, 0.02), "Perimeter: 8.000 mm");
  EXPECT_EQ(position_text(false, {1, 2, 3}), "At: ---.-, ---.-, ---.- mm");
  EXPECT_EQ(position_text(true, {1.234, -2, 0.05}), "At: 12.3, -20.0, 0.5 mm");
}

// One record is filled step by step, so each expectation depends on the fields set above it.
TEST(draw_page_rules, enclosed_values_in_data_units_or_levels) {
  enclosed_values v;
  v.mean = 1100;
  v.minimum = 1000;
  v.maximum = 1300;
  v.name = "Femur";
  v.units = "HU";
  EXPECT_EQ(enclosed_text(v), "Average 1100.0000, range 1000 to 1300, in Femur");
  // From here the values are shown as value x hum + hub: 1100 - 1024 = 76, 1000 - 1024 = -24 and
  // 1300 - 1024 = 276.
  v.sixteen_bit = true;
  v.hum = 1;
  v.hub = -1024;
  EXPECT_EQ(enclosed_text(v), "Average 76 HU, range -24 to 276, in Femur");
  v.bmd_offset = 6;
  v.bmd_scale = 0.5; // (76 - 6) / 0.5
  EXPECT_EQ(enclosed_text(v), "Average 76 HU (140 mg/cm^3), range -24 to 276, in Femur");
  EXPECT_EQ(no_intersection_text("Femur"), "Femur does not intersect frame");
}

// The second text closes the bracket that the first one opens, so the two belong together. A
// threshold of 0 reads "none" instead of (0 - 127) x 400 / 256 + 40 = -158, and 127 gives 40
// itself.
TEST(draw_page_rules, grey_thresholds_in_data_units) {
  EXPECT_EQ(threshold_units_text("HU"), "(HU:");
  // (200 - 127) x 400 / 256 + 40 = 154.06
  EXPECT_EQ(threshold_values_text(200, 0, 127, 40, 400), " 154 / none / 40)");
}

// In these rows current_revert needs both a current surface and current contours, imports needs
// pos_rec and at least one frame, and cmap_checks needs only frames. The row without field names
// follows the declaration order of draw_enabling, so reordering that struct changes what the row
// means.
TEST(draw_page_rules, enabling_follows_the_objects_and_the_data) {
  struct row {
    draw_facts f;
    draw_enabling e;
  } rows[] = {
      {{}, {}},
      {{.any_contours = true}, {.all_update_delete_save = true}},
      {{.any_surface = true, .current_surface = true},
       {.all_update_delete_save = true, .all_revert = true, .current_update_delete_save = true, .find = true}},
      {{.any_contours = true, .current_contours = true},
       {.all_update_delete_save = true, .current_update_delete_save = true, .contour_slider = true}},
      {{.any_surface = true, .any_contours = true, .current_surface = true, .current_contours = true},
       {true, true, true, true, true, false, false, true}},
      {{.pos_rec = true, .frames = 0}, {}},
      {{.pos_rec = false, .frames = 3}, {.cmap_checks = true}},
      {{.pos_rec = true, .frames = 3}, {.imports = true, .cmap_checks = true}},
  };
  for (const row &r : rows) {
    const draw_enabling got = draw_enabling_for(r.f);
    // Both records are laid out in the same order so that a failure can name the entry. A new
    // field has to go into both arrays and raise the bound of 8.
    const bool a[] = {got.all_update_delete_save,
                      got.all_revert,
                      got.current_update_delete_save,
                      got.current_revert,
                      got.contour_slider,
                      got.imports,
                      got.cmap_checks,
                      got.find};
    const bool b[] = {r.e.all_update_delete_save,
                      r.e.all_revert,
                      r.e.current_update_delete_save,
                      r.e.current_revert,
                      r.e.contour_slider,
                      r.e.imports,
                      r.e.cmap_checks,
                      r.e.find};
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(a[i], b[i]) << "row " << (&r - rows) << " entry " << i;
  }
}

// A stored value is multiplied by the fourth argument and the fifth is added; the result must be
// whole and within 0 to 255. The third argument is the padding value.
TEST(draw_page_rules, label_data_are_whole_values_from_0_to_255) {
  const std::vector<unsigned short> labels = {0, 1, 2, 12, 5};
  EXPECT_TRUE(labels_acceptable(labels.data(), labels.size(), 0, 1, 0));
  const std::vector<unsigned short> big = {0, 1000};
  EXPECT_FALSE(labels_acceptable(big.data(), big.size(), 0, 1, 0));
  EXPECT_FALSE(labels_acceptable(labels.data(), labels.size(), 0, 0.5, 0.0)); // 0.5 is not a label
  // Only the label 0 can cause this refusal, as 1, 2, 12 and 5 would give 0, 1, 11 and 4. A
  // padding value of 0 therefore does not leave zeros out.
  EXPECT_FALSE(labels_acceptable(labels.data(), labels.size(), 0, 1, -1));    // -1 is below 0
  EXPECT_TRUE(labels_acceptable(labels.data(), labels.size(), 0, 1, 243));    // 12 + 243 = 255
  EXPECT_FALSE(labels_acceptable(labels.data(), labels.size(), 0, 1, 244));
  // Padding is left out, and nothing counted is accepted.
  const std::vector<unsigned short> padded = {4000, 3, 4000};
  EXPECT_TRUE(labels_acceptable(padded.data(), padded.size(), 4000, 1, 0));
  const std::vector<unsigned short> only_padding = {4000, 4000};
  EXPECT_TRUE(labels_acceptable(only_padding.data(), only_padding.size(), 4000, 1, 0));
  EXPECT_TRUE(labels_acceptable(nullptr, 0, 0, 1, 0));
}

// The listed rows pin resource and flags for some controls. The two sets further down cover the
// whole table: a repeated id or resource would make a set smaller than the table.
TEST(draw_page_rules, setting_table_names_each_control_once_with_its_resource) {
  struct row {
    int id;
    const wchar_t *resource;
    unsigned flags;
  } expected[] = {
      {ID_SURFACE_RESOLUTION, L"RES_SURFACE_RESOLUTION", SETTING_GEOMETRY},
      {ID_SURFACE_THICK, L"RES_SURFACE_COMPOUND_THICK", SETTING_COMPOUND | SETTING_DRAG},
      {ID_SURFACE_COMPOUND, L"RES_SURFACE_COMPOUND_TYPE", SETTING_COMPOUND},
      {ID_CMAP_BINARY, L"RES_CMAP_BINARY", SETTING_LABELS_OFF},
      {ID_SEGMENT_FRAME, L"RES_SEGMENT_FRAME", 0},
      {ID_SEGMENT_RANGE, L"RES_SEGMENT_RANGE", SETTING_DRAG},
      {ID_SIMPLIFY_THRESH, L"RES_SIMPLIFY_THRESH", SETTING_DRAG},
      {ID_BLUE_HI, L"RES_CMAP_BLUE_HI", 0},
  };
  for (const row &r : expected) {
    const setting_handler *h = draw_setting_handler(r.id);
    ASSERT_NE(h, nullptr) << r.id;
    // Compared as strings, because comparing two wchar_t pointers would compare addresses.
    EXPECT_EQ(std::wstring(h->resource), r.resource);
    EXPECT_EQ(h->flags, r.flags) << r.id;
  }
  std::set<int> ids;
  std::set<std::wstring> resources;
  for (const setting_handler &h : draw_setting_handlers()) {
    ids.insert(h.id);
    resources.insert(h.resource);
  }
  EXPECT_EQ(ids.size(), draw_setting_handlers().size());
  EXPECT_EQ(resources.size(), draw_setting_handlers().size());
  EXPECT_EQ(draw_setting_handler(ID_CMAP_LABELS), nullptr); // it has a handler of its own

  // The same raw number can mean different things by entry: the compound list's 0 becomes -1, the
  // cover's 5 becomes 1, and a grey threshold of 200 passes unchanged.
  const setting_handler *compound = draw_setting_handler(ID_SURFACE_COMPOUND);
  EXPECT_EQ(setting_value_of(*compound, 0), -1); // "None"
  EXPECT_EQ(setting_value_of(*draw_setting_handler(ID_SURFACE_COVER), 5), 1);
  EXPECT_EQ(setting_value_of(*draw_setting_handler(ID_GREY_LO), 200), 200);
}

} // namespace
