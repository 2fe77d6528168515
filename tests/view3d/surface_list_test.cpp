// Which surfaces the 3D view draws, in what order and as what.

#include "view3d/logic/surface_list.h"

#include <gtest/gtest.h>

namespace {

// Keeps the given order, so a test controls what the sort starts from. Full red lets the
// classification test check how a colour byte is scaled.
std::vector<surface_entry> entries(std::vector<std::pair<int, double>> slots) {
  std::vector<surface_entry> list;
  for (auto [slot, opacity] : slots) {
    surface_entry e;
    e.slot = slot;
    e.opacity = opacity;
    e.rgb[0] = 255;
    list.push_back(e);
  }
  return list;
}

std::vector<int> order(const std::vector<surface_entry> &list) {
  std::vector<int> o;
  for (const surface_entry &e : list)
    o.push_back(e.slot);
  return o;
}

} // namespace

TEST(surface_list, slots_follow_what_is_shown) {
  // The first flag yields slots 0 to count - 1; the second adds slot 200 after them, whatever the
  // count.
  EXPECT_EQ(surface_slots(false, true, 5), std::vector<int>{200});
  EXPECT_EQ(surface_slots(true, false, 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(surface_slots(true, true, 2), (std::vector<int>{0, 1, 200}));
  EXPECT_TRUE(surface_slots(false, false, 5).empty());
}

TEST(surface_list, most_opaque_first_and_equal_ones_in_slot_order) {
  auto list = entries({{0, 0.5}, {1, 1}, {2, 0.5}, {3, 0.8}, {200, 1}});
  sort_surface_list(list, {});
  EXPECT_EQ(order(list), (std::vector<int>{1, 200, 3, 0, 2}));
  // An object gathered for deletion fades to 0.15.
  list = entries({{0, 1}, {1, 1}});
  // At equal opacity slot 0 would stay ahead of slot 1, so the fade has to be applied before
  // sorting. It is also written back into the entry.
  sort_surface_list(list, {0});
  EXPECT_EQ(order(list), (std::vector<int>{1, 0}));
  EXPECT_DOUBLE_EQ(list[1].opacity, 0.15);
}

TEST(surface_list, classes_by_opacity_shader_wireframe_and_volume) {
  // Alpha decides the class: 1 is opaque, anything between 0 and 1 translucent, and 0 neither, so
  // the surface is in no class. Shader 3 lowers a full opacity to 0.9999, which makes it
  // translucent, and an active volume then takes it to 0, while shader 2 at opacity 1 stays
  // visible.
  struct row {
    double opacity;
    bool programs;
    long shader;
    bool wireframe, volume;
    float alpha;
    bool opaque, translucent;
  } rows[] = {
      {1, true, 2, false, false, 1, true, false},   {0.5, true, 2, false, false, 0.5f, false, true},
      {0, true, 2, false, false, 0, false, false},  {1, true, 3, false, false, 0.9999f, false, true}, // Clear Phong
      {1, false, 3, false, false, 1, true, false}, // ... needs the programs
      {1, true, 3, true, false, 1, true, false},    {1, true, 3, false, true, 0, false, false},
      {0.4, true, 2, true, false, 1, true, false},  // wireframe: opaque
      {0.4, true, 2, false, true, 0, false, false}, // volume page hides translucent ones
      {1, true, 2, false, true, 1, true, false},
  };
  for (const row &r : rows) {
    // Rebuilt for each row, since classify_surfaces writes its results into the entries.
    auto list = entries({{0, r.opacity}});
    surface_style s;
    s.programs_installed = r.programs;
    s.shader = r.shader;
    s.wireframe = r.wireframe;
    s.volume_active = r.volume;
    classify_surfaces(list, s);
    EXPECT_FLOAT_EQ(list[0].colour[3], r.alpha) << r.opacity << " " << r.shader;
    EXPECT_EQ(list[0].opaque, r.opaque) << r.opacity << " " << r.shader;
    EXPECT_EQ(list[0].translucent, r.translucent) << r.opacity << " " << r.shader;
    // Byte 255 becomes 1 and is not multiplied by alpha: it holds even in the rows where alpha is
    // 0.
    EXPECT_FLOAT_EQ(list[0].colour[0], 1);
  }
}

TEST(surface_list, only_a_mesa_5_driver_gets_the_empty_batch) {
  // The major number right after "Mesa" counts, not the one at the start of the string, and it
  // must be exactly 5: "Mesa 25.0.7" contains "5.0" but does not match. Empty and null strings
  // give false.
  struct {
    const char *version;
    bool empty_batch;
  } cases[] = {{"1.3 Mesa 5.0.2", true},
               {"2.1 Mesa 5.1", true},
               {"4.5 (Compatibility Profile) Mesa 24.2.8-1~bpo12+1", false},
               {"2.1 Mesa 25.0.7", false},
               {"4.6.0 NVIDIA 535.54", false},
               {"", false},
               {nullptr, false}};
  // Streaming a null char pointer is undefined, so the failure message substitutes a word for it.
  for (const auto &c : cases)
    EXPECT_EQ(needs_empty_batch(c.version), c.empty_batch) << (c.version ? c.version : "null");
}
