// What a new user's first volume picture shows, read back from the view: with the
// default preset, a dense ball inside a body of soft tissue is seen through the
// tissue; and a lit block of even data shows no stripes or bands, its brightness
// changing smoothly from row to row and column to column.

#include "volume_fixture.h"

#include "volume/volume_presets.h"

#include <filesystem>

namespace {

// The default preset, as the program loads it at start-up.
void load_default_preset() {
  const std::string data = KEL_SOURCE_DIR "/data";
  const std::string config = (std::filesystem::temp_directory_path() / "kel_volume_picture_none").string();
  res->RES_EXEC_DIR->write(wxString(data));
  res->RES_CONFIG_DIR->write(wxString(config));
  reset_volume_properties(res->RES_VOLUME->value, -1, volume_preset_items(data, config));
  base_res_t::make_pending_writes_happen();
}

double brightness(const wxColour &c) { return (c.Red() + c.Green() + c.Blue()) / 3.0; }

} // namespace

TEST_F(volume_test, the_default_preset_shows_bone_through_soft_tissue) {
  show(256, 256);
  constexpr int m = 160;
  // Soft tissue (level 82 on the preset's window: about 40 HU) in a ball of radius
  // 75 voxels, with a ball of bone (level 204: about 1000 HU) of radius 20 inside.
  load_stack(m, m, m, [](int f, int x, int y) {
    const double r = std::hypot(std::hypot(x - 80.0, y - 80.0), f - 80.0);
    return r < 20 ? 204 : r < 75 ? 82 + (x * 7 + y * 13 + f * 5) % 5 - 2 : 0;
  });
  load_default_preset();
  canvas->view.need_volume_maps = true;
  const screenshot_pixels p = canvas->window_pixels();
  ASSERT_TRUE(canvas->dump_window(wxGetCwd() + "/volume_default_preset.png", wxBITMAP_TYPE_PNG));
  const screenshot_pixels none = bare();
  const std::vector<bool> d = drawn(p, none);
  const vertex2d c = screen(world(vertex3d(80 * spacing, 80 * spacing, 80 * spacing)));
  const double bone = screen_radius(20 * spacing), body = screen_radius(75 * spacing);
  ASSERT_GT(bone, 10);
  double inner = 0, ring = 0;
  long inner_n = 0, ring_n = 0, ring_drawn = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const double r = std::hypot(x + 0.5 - c.x, y + 0.5 - c.y);
      if (r < 0.7 * bone) inner += brightness(at(p, x, y)), ++inner_n;
      if (r > 1.4 * bone && r < 0.6 * body) {
        ring += brightness(at(p, x, y)), ++ring_n;
        ring_drawn += d[size_t(y) * p.width + x];
      }
    }
  ASSERT_GT(inner_n, 0);
  ASSERT_GT(ring_n, 0);
  // The bone stands out through the tissue in front of it ...
  EXPECT_GT(inner / double(inner_n) - ring / double(ring_n), 40) << inner / inner_n << " " << ring / ring_n;
  // ... and the tissue itself is seen.
  EXPECT_GT(double(ring_drawn) / double(ring_n), 0.9);
}

TEST_F(volume_test, a_lit_block_of_even_tissue_shows_no_bands) {
  show(256, 256);
  constexpr int m = 128;
  // Even soft tissue filling the stack, with the default preset and radiant
  // shadows, as a new user sees a CT's body.
  load_stack(m, m, m, [](int, int, int) { return 82; });
  load_default_preset();
  res->RES_RADIANT_SHADOWS->write(true);
  canvas->view.need_volume_maps = true;
  const screenshot_pixels p = canvas->window_pixels();
  ASSERT_TRUE(canvas->dump_window(wxGetCwd() + "/volume_even_tissue.png", wxBITMAP_TYPE_PNG));
  const screenshot_pixels none = bare();
  const std::vector<bool> d = drawn(p, none);
  // Brightness averaged over 3 x 3 pixels, which evens out the sampling's
  // pixel-to-pixel noise but keeps bands a few pixels wide.
  auto smooth = [&](int x, int y) {
    double s = 0;
    for (int v = y - 1; v <= y + 1; ++v)
      for (int u = x - 1; u <= x + 1; ++u)
        s += brightness(at(p, u, v));
    return s / 9;
  };
  // The middle of the block's picture, away from its outline.
  const vertex2d c = screen(world(vertex3d(64 * spacing, 64 * spacing, 64 * spacing)));
  const double reach = 0.6 * screen_radius(64 * spacing);
  auto inside = [&](int x, int y) {
    return std::hypot(x + 0.5 - c.x, y + 0.5 - c.y) < reach && d[size_t(y) * p.width + x];
  };
  // A band is a step in brightness that the neighbours on both sides do not share
  // (a second difference along a row or a column); smooth shading has none.
  double worst = 0;
  long inside_pixels = 0;
  for (int y = 2; y + 2 < p.height; ++y)
    for (int x = 2; x + 2 < p.width; ++x) {
      if (!inside(x, y)) continue;
      ++inside_pixels;
      const double b = smooth(x, y);
      worst = std::max({worst, std::fabs(smooth(x, y - 1) - 2 * b + smooth(x, y + 1)),
                        std::fabs(smooth(x - 1, y) - 2 * b + smooth(x + 1, y))});
    }
  ASSERT_GT(inside_pixels, 2000);
  EXPECT_LE(worst, 1.5);
}
