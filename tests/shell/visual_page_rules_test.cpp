// The visual notebook's page table, the engine order of every page change, and the
// Ortho and Reslice pages' rules.

#include "app/logic/visual_page_rules.h"
#include "core/landmark.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

namespace {

TEST(visual_page_rules, page_count_follows_the_optional_tasks) {
  // The count cuts the table from its end, so the optional pages must stay last: 5 pages end with
  // Thickness, 7 take in Pressure and Panorama, and 8 take in Spine.
  EXPECT_EQ(visual_page_count(false, false), 5);
  EXPECT_EQ(visual_page_count(true, false), 7);
  EXPECT_EQ(visual_page_count(true, true), 8);
  // Titles and help pages in notebook order; Blank leaves the help page alone.
  const char *titles[] = {"Blank", "Ortho", "Reslice", "Volume", "Thickness", "Pressure", "Panorama", "Spine"};
  const char *helps[] = {nullptr,        "ortho.htm",         "reslice.htm",
                         "volume.htm",   "vis_thickness.htm", "vis_pressure.htm",
                         "panorama.htm", "spine_intro.htm"};
  for (int k = 0; k < 8; ++k) {
    EXPECT_STREQ(visual_page_table[k].title, titles[k]);
    if (helps[k])
      EXPECT_STREQ(visual_page_table[k].help, helps[k]);
    else
      EXPECT_EQ(visual_page_table[k].help, nullptr);
  }
}

// Engines as a page change sees them: what exists, and a log of the calls in order.
struct engine_ledger {
  bool plane[4] = {};
  // Written only by make_plane and left as it is on a free, so comparing ids shows whether an
  // engine was made afresh.
  int plane_id[4] = {};
  int panorama = 0; // 0 none, 1 keep-size, 2 plain
  int next_id = 1;
  std::vector<std::string> log;
  engine_factory factory() {
    // The callbacks hold a pointer to this ledger, so it must outlive the factory.
    engine_factory f;
    f.has_plane = [this](int k) { return plane[k]; };
    f.make_plane = [this](int k) {
      EXPECT_FALSE(plane[k]);
      plane[k] = true;
      plane_id[k] = next_id++;
      log.push_back("make " + std::to_string(k));
    };
    f.free_plane = [this](int k) {
      EXPECT_TRUE(plane[k]);
      plane[k] = false;
      log.push_back("free " + std::to_string(k));
    };
    f.has_panorama = [this] { return panorama != 0; };
    f.make_panorama = [this](bool keep) {
      EXPECT_EQ(panorama, 0) << "a panorama replaced without passing through none";
      panorama = keep ? 1 : 2;
      log.push_back(keep ? "make panorama keep" : "make panorama");
    };
    f.free_panorama = [this] {
      panorama = 0;
      log.push_back("free panorama");
    };
    return f;
  }
  void change_to(int kind) {
    const engine_factory f = factory();
    // Freeing comes first because make_plane and make_panorama expect an empty place: from
    // Pressure to Panorama the keep-size panorama has to go before the plain one is made.
    free_engines_for(kind, f);
    make_engines_for(kind, f);
  }
};

TEST(visual_page_rules, every_page_change_frees_first_and_ends_as_the_table_says) {
  // Rows are pages in notebook order, columns are planes 0 to 3. Pages 5 and 7 share plane 3, and
  // a change between them may keep it or remake it, since only the end state and the order of
  // frees and makes are checked.
  const bool planes[8][4] = {{0, 0, 0, 0}, {0, 1, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 0},
                             {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}};
  const int panorama[8] = {0, 0, 0, 0, 0, 1, 2, 0};
  for (int from = 0; from < 8; ++from)
    for (int to = 0; to < 8; ++to) {
      if (from == to) continue;
      SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
      engine_ledger e;
      e.change_to(from);
      // Drops the calls that set up the starting page, so the order is judged on the change alone.
      e.log.clear();
      e.change_to(to);
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(e.plane[k], planes[to][k]) << "plane " << k;
      EXPECT_EQ(e.panorama, panorama[to]);
      bool made = false;
      for (const std::string &s : e.log) {
        if (s.rfind("make", 0) == 0) made = true;
        if (s.rfind("free", 0) == 0) EXPECT_FALSE(made) << "freed after a make: " << s;
      }
    }
}

TEST(visual_page_rules, ortho_makes_left_then_right_and_pressure_its_panorama_first) {
  engine_ledger e;
  e.change_to(VISUAL_ORTHO);
  // Plane 2 is the left view and plane 1 the right. They are made left first but freed by rising
  // number, as the next log shows.
  EXPECT_EQ(e.log, (std::vector<std::string>{"make 2", "make 1"}));
  const int left = e.plane_id[2], right = e.plane_id[1];
  e.log.clear();
  e.change_to(VISUAL_PRESSURE);
  EXPECT_EQ(e.log, (std::vector<std::string>{"free 1", "free 2", "make panorama keep", "make 3"}));
  e.log.clear();
  e.change_to(VISUAL_PANORAMA); // the keep-size panorama goes before the plain one comes
  EXPECT_EQ(e.log, (std::vector<std::string>{"free 3", "free panorama", "make panorama"}));
  e.change_to(VISUAL_ORTHO); // back on Ortho: engines made afresh
  // The first visit numbered left 1 and right 2 and Pressure's plane took 3, so the second visit
  // gives 4 and 5.
  EXPECT_NE(e.plane_id[2], left);
  EXPECT_NE(e.plane_id[1], right);
  e.log.clear();
  e.change_to(VISUAL_BLANK);
  EXPECT_EQ(e.log, (std::vector<std::string>{"free 1", "free 2"}));
}

TEST(visual_page_rules, thickness_labels_follow_the_quadratic_slider) {
  const struct {
    long v;
    const char *label;
  } rows[] = {{200, " 72.41  "}, {100, " 18.10  "}, {1, "  0.00  "}, {0, "  0.00  "}};
  // The factor 20 turns a half thickness in cm into a whole one in mm. Position 200 gives the
  // base, 10.24 / sqrt(8) = 3.62, hence 72.41; position 100 gives a quarter, 18.10; position 1
  // gives 1/40000 of it, which rounds to 0.00.
  for (const auto &r : rows)
    EXPECT_EQ(value_label(20 * slice_half_thickness(r.v, 512, 512, 0.01, 0.01)), r.label) << r.v;
  // A quarter of the base at the middle position, the base at the end.
  EXPECT_NEAR(slice_half_thickness(100, 512, 512, 0.01, 0.01), 10.24 / std::sqrt(8.0) / 4, 1e-12);
  // No pixel size: a 50 cm base.
  EXPECT_DOUBLE_EQ(slice_half_thickness(200, 512, 512, 0, 0), 50.0);
  // With no pixels at all the same base of 50 is used, and the middle position takes a quarter of
  // it.
  EXPECT_DOUBLE_EQ(slice_half_thickness(100, 0, 0, 0.01, 0.01), 12.5);
}

TEST(visual_page_rules, opacity_positions_truncate) {
  // 0.29 x 100 is a hair below 29 in binary, so truncation gives 28 where rounding would give 29.
  EXPECT_EQ(opacity_slider_position(0.29), 28);
  EXPECT_EQ(value_label(0.29), "  0.29  ");
  EXPECT_EQ(opacity_slider_position(1.0), 100);
  EXPECT_EQ(opacity_slider_position(0.0), 0);
}

TEST(visual_page_rules, crop_lists_name_the_objects_with_surfaces) {
  std::vector<bool> has(200, false);
  std::vector<wxString> names(200);
  for (int i = 0; i < 200; ++i)
    names[i] = wxString::Format("object %d", i);
  auto items = crop_surface_items(has, names);
  // Without surfaces "(all)" is left out as well; it comes last once at least one object has a
  // surface.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, "(none)");
  EXPECT_EQ(items[0].value, crop_none);
  has[3] = has[7] = true;
  items = crop_surface_items(has, names);
  ASSERT_EQ(items.size(), 4u);
  const char *labels[] = {"(none)", "object 3", "object 7", "(all)"};
  const int values[] = {-1, 3, 7, -2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i].label, labels[i]);
    EXPECT_EQ(items[i].value, values[i]);
  }
  // True sends the choice back to "(none)"; otherwise a position is kept only while it is below
  // the number of items.
  EXPECT_EQ(crop_selection_after(true, 2, 4), 0);
  EXPECT_EQ(crop_selection_after(false, 2, 4), 2);
  EXPECT_EQ(crop_selection_after(false, 3, 2), 0); // the item went away
}

void expect_near(vertex3d got, vertex3d want) {
  EXPECT_NEAR(got.x, want.x, 1e-12);
  EXPECT_NEAR(got.y, want.y, 1e-12);
  EXPECT_NEAR(got.z, want.z, 1e-12);
}

TEST(visual_page_rules, quarter_turns_about_the_planes_own_axes) {
  const plane_orientation start{{0, 0, 1}, {0, 1, 0}};
  const struct {
    char axis;
    vertex3d normal, up;
  } rows[] = {{'X', {0, 1, 0}, {0, 0, -1}}, {'Y', {-1, 0, 0}, {0, 1, 0}}, {'Z', {0, 0, 1}, {1, 0, 0}}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.axis);
    plane_orientation p = quarter_turn(r.axis, start);
    expect_near(p.normal, r.normal);
    expect_near(p.up, r.up);
    // Three more turns about the same letter complete the circle, so the start must come back.
    for (int i = 0; i < 3; ++i)
      p = quarter_turn(r.axis, p);
    expect_near(p.normal, start.normal);
    expect_near(p.up, start.up);
  }
}

TEST(visual_page_rules, plane_through_three_landmarks) {
  // A is the centre, up runs from B to A, and the normal is (C - A) x (B - A): (1, 0, 0) x (0, -1,
  // 0) = (0, 0, -1).
  landmark_plane p = plane_through({0, 0, 0}, {0, -1, 0}, {1, 0, 0});
  expect_near(p.normal, {0, 0, -1});
  expect_near(p.up, {0, 1, 0});
  expect_near(p.centre, {0, 0, 0});
  p = plane_through({2, 3, 4}, {2, 3, 4}, {5, 3, 4}); // B on A
  // The cross product is zero here, so the normal falls back to the z axis and up to -y instead of
  // a vector without length.
  expect_near(p.normal, {0, 0, 1});
  expect_near(p.up, {0, -1, 0});
  expect_near(p.centre, {2, 3, 4});
  p = plane_through({0, 0, 0}, {1, 1, 1}, {2, 2, 2}); // collinear
  expect_near(p.normal, {0, 0, 1});
}

TEST(visual_page_rules, landmark_slots_are_looked_up_by_name) {
  landmarks store;
  store.add({0, 0, 0}, "A", LMARK_DATA);
  store.add({0, -1, 0}, "B", LMARK_DATA);
  store.add({1, 0, 0}, "C", LMARK_DATA);
  const wxString slots[3] = {"A", "B", "C"};
  landmark_plane p;
  ASSERT_TRUE(plane_through_slots(store, slots, &p));
  expect_near(p.normal, {0, 0, -1});
  // A free slot gives nothing.
  const wxString free_slot[3] = {"A", "", "C"};
  EXPECT_FALSE(plane_through_slots(store, free_slot, &p));
  // A name no landmark bears is the origin: here A, so B = (0, -1, 0) and C decide.
  store[0].position = {5, 5, 5};
  const wxString missing[3] = {"gone", "B", "C"};
  ASSERT_TRUE(plane_through_slots(store, missing, &p));
  expect_near(p.centre, {0, 0, 0});
  expect_near(p.normal, {0, 0, -1});
}

TEST(visual_page_rules, size_sliders_hold_24_to_5000) {
  EXPECT_EQ(size_slider_position(12), 24);
  EXPECT_EQ(size_slider_position(23), 24);
  EXPECT_EQ(size_slider_position(512), 512);
  EXPECT_EQ(size_slider_position(6000), 5000);
}

} // namespace
