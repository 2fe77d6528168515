// The Volume page's rules without a window: sorting and flipping the rows, the quality
// items, the crop box and radius sliders, and which flag a batch raises.

#include "app/logic/volume_page_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct row_state {
  bool enabled;
  int opacity;
};

// Ten rows, each tagged with its old index in `metallic`; the rest disabled.
std::vector<volume_object> tagged_rows(std::initializer_list<row_state> first) {
  // change_volume_properties gets a bare pointer and no count, so each test hands it a full array
  // of ten rows.
  std::vector<volume_object> rows(10);
  for (int i = 0; i < 10; ++i)
    rows[i].metallic = static_cast<uint8_t>(i);
  int i = 0;
  for (const row_state &s : first) {
    rows[i].enabled = s.enabled;
    rows[i].opacity = static_cast<uint8_t>(s.opacity);
    ++i;
  }
  return rows;
}

std::vector<int> old_order(const std::vector<volume_object> &rows) {
  std::vector<int> order;
  for (const volume_object &v : rows)
    order.push_back(v.metallic);
  return order;
}

} // namespace

TEST(volume_rows, opacity_sort_puts_enabled_rows_first_by_opacity_and_is_not_stable) {
  const struct {
    std::initializer_list<row_state> rows;
    std::vector<int> order;
  } cases[] = {
      // The exchange of rows 0 and 2 carries old row 0 behind its twin.
      {{{true, 200}, {true, 200}, {true, 50}}, {2, 1, 0, 3, 4, 5, 6, 7, 8, 9}},
      {{{true, 200}, {false, 10}, {true, 50}, {true, 200}}, {2, 0, 3, 1, 4, 5, 6, 7, 8, 9}},
  };
  for (const auto &c : cases) {
    std::vector<volume_object> rows = tagged_rows(c.rows);
    // The second argument chooses flipping over sorting, the third opacity over level.
    change_volume_properties(rows.data(), false, true);
    // In the second case rows 0 and 2 change places first, then the enabled 0 and 3 pass the
    // disabled row 1 in turn, which gives 2, 0, 3, 1. Its opacity of 10 counts for nothing while
    // it is disabled.
    EXPECT_EQ(old_order(rows), c.order);
  }
}

TEST(volume_rows, data_sort_and_flips_touch_only_enabled_rows) {
  std::vector<volume_object> rows = tagged_rows({{true, 0}, {false, 0}, {true, 0}, {true, 0}});
  rows[0].level = 300; // from a file: sorts after the disabled rows
  rows[2].level = 40;
  rows[3].level = 7;
  change_volume_properties(rows.data(), false, false);
  // Enabled rows stand by rising level, 7 then 40, and the disabled ones follow in their old
  // order. Row 0 is enabled too, but its level of 300 lies beyond the place given to disabled
  // rows.
  EXPECT_EQ(old_order(rows), (std::vector<int>{3, 2, 1, 4, 5, 6, 7, 8, 9, 0}));

  std::vector<volume_object> flip = tagged_rows({{true, 30}, {false, 30}});
  flip[0].level = flip[1].level = 40;
  change_volume_properties(flip.data(), true, false);
  // A flip is 255 minus the value: 40 becomes 215. One call flips one property, so opacity keeps
  // its 30 until the second call makes it 225.
  EXPECT_EQ(flip[0].level, 215);
  EXPECT_EQ(flip[1].level, 40);
  EXPECT_EQ(flip[0].opacity, 30);
  change_volume_properties(flip.data(), true, true);
  EXPECT_EQ(flip[0].opacity, 225);
  EXPECT_EQ(flip[1].opacity, 30);
  EXPECT_EQ(flip[0].level, 215);
}

TEST(volume_quality, stored_values_beyond_the_items_show_high_linear_or_the_first) {
  // Numbers above the items fall back to "High, linear" and not to the item for 7; a negative
  // number falls to item 0.
  EXPECT_STREQ(volume_quality_names[volume_quality_item(9)], "High, linear");
  EXPECT_STREQ(volume_quality_names[volume_quality_item(8)], "High, linear");
  EXPECT_STREQ(volume_quality_names[volume_quality_item(7)], "Very high, cubic");
  EXPECT_STREQ(volume_quality_names[volume_quality_item(0)], "Very low, linear");
  EXPECT_EQ(volume_quality_item(-3), 0);
}

TEST(volume_crop, a_low_bound_stays_a_pixel_below_its_high_bound) {
  // Bounds run from 0 to 100 and a slider position is a tenth of that unit, so a gap of 0.195 is
  // nearly two positions.
  const double gap = volume_crop_gap(512, 512);
  EXPECT_DOUBLE_EQ(gap, 200.0 / 1025);
  const struct {
    bool high;
    long position;
    crop_bounds now, want;
  } cases[] = {
      {false, 999, {0, 100}, {100 - gap, 100}},  // held at 100 - gap, the high bound stays
      {false, 199, {0, 20}, {19.9, 19.9 + gap}}, // pushes the high bound
      {false, 100, {0, 20}, {10, 20}},           // room enough
      {true, 0, {0, 100}, {0, gap}},             // the high slider starts at 1, still held
      {true, 50, {10, 100}, {5 - gap, 5}},       // pushes the low bound
      {true, 1000, {10, 100}, {10, 100}},        // unchanged
  };
  for (const auto &c : cases) {
    // The bound being moved wins and pushes the other ahead of it: low at 19.9 moves high from 20
    // to 20.095. At the end of the scale the moved one yields instead, as low at 99.9 is held at
    // 99.805 below a high of 100.
    const crop_bounds got = c.high ? crop_after_high(c.position, c.now, gap) : crop_after_low(c.position, c.now, gap);
    EXPECT_DOUBLE_EQ(got.low, c.want.low) << c.high << " " << c.position;
    EXPECT_DOUBLE_EQ(got.high, c.want.high) << c.high << " " << c.position;
  }
  // The sliders then show the stored bounds.
  EXPECT_EQ(crop_slider_position(100 - gap), 998);
  // These positions are rounded, not cut: 20.095 gives 200.95 and so 201.
  EXPECT_EQ(crop_slider_position(19.9 + gap), 201);
  EXPECT_EQ(crop_slider_position(100), 1000);
  EXPECT_DOUBLE_EQ(radius_for_position(151), 15.1);
  EXPECT_EQ(radius_slider_position(15.0), 150);
}

TEST(volume_flags, a_batch_raises_the_least_the_3d_view_must_redo) {
  // Starts from a default batch and lets the lambda raise only the flags its case names, so each
  // row shows just what matters to it.
  auto batch = [](auto set) {
    volume_page_batch b;
    set(b);
    return b;
  };
  const struct {
    const char *what;
    volume_page_batch batch;
    // Where several changes meet, the greater work wins: a row alone asks for maps, but with a new
    // crop surface it asks for volume. Some flags count only together with another, such as radius
    // with landmark_found, or antialias_or_colours with crop_surface.
    volume_update want;
  } cases[] = {
      {"wetness without frames", batch([](auto &b) { b.appearance = true; }), volume_update::none},
      {"wetness", batch([](auto &b) { b.appearance = b.can_render = b.frames_placed = true; }),
       volume_update::redisplay},
      {"translucency without frames", batch([](auto &b) { b.translucency = true; }), volume_update::maps},
      {"quality", batch([](auto &b) { b.quality = true; }), volume_update::maps},
      {"a row", batch([](auto &b) { b.rows = true; }), volume_update::maps},
      {"a row and a new crop surface", batch([](auto &b) { b.rows = b.crop_surface_choice = b.crop_surface = true; }),
       volume_update::volume},
      {"outside surface, own colours", batch([](auto &b) { b.invert_or_alpha = b.crop_surface = b.can_render = true; }),
       volume_update::volume},
      {"outside surface, surface materials",
       batch([](auto &b) { b.invert_or_alpha = b.crop_surface = b.object_colours = true; }), volume_update::none},
      {"outside surface without a crop surface", batch([](auto &b) { b.invert_or_alpha = true; }), volume_update::none},
      {"new posed frames", batch([](auto &b) { b.data = b.frames = b.frames_placed = b.can_render = true; }),
       volume_update::volume},
      {"frames without positions", batch([](auto &b) { b.data = b.frames = true; }), volume_update::maps},
      {"a window change", batch([](auto &b) { b.data = b.frames_placed = true; }), volume_update::volume},
      {"antialias with a crop surface", batch([](auto &b) { b.antialias_or_colours = b.crop_surface = true; }),
       volume_update::volume},
      {"antialias alone", batch([](auto &b) { b.antialias_or_colours = b.can_render = true; }), volume_update::none},
      {"renamed object cropping with its colours",
       batch([](auto &b) { b.objects = b.object_colours = b.crop_surface = true; }), volume_update::maps},
      {"a new surface", batch([](auto &b) { b.surfaces = b.can_render = true; }), volume_update::redisplay},
      {"crop box", batch([](auto &b) { b.crop_box = b.can_render = true; }), volume_update::redisplay},
      {"radius of no landmark", batch([](auto &b) { b.radius = b.can_render = true; }), volume_update::none},
      {"radius of a landmark", batch([](auto &b) { b.radius = b.landmark_found = b.can_render = true; }),
       volume_update::redisplay},
      {"a landmark", batch([](auto &b) { b.landmark = b.can_render = true; }), volume_update::redisplay},
  };
  // In these cases invert_or_alpha asks for volume with a crop surface and no object_colours, and
  // for nothing otherwise; new frames ask for volume when they have positions and for maps when
  // they do not.
  for (const auto &c : cases)
    EXPECT_EQ(volume_update_for(c.batch), c.want) << c.what;
}
