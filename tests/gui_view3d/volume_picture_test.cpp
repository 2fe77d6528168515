// What a new user's first volume picture shows, read back from the view: with the
// default preset, a dense ball inside a body of soft tissue is seen through the
// tissue; a lit block of even data shows no stripes or bands, its brightness
// changing smoothly from row to row and column to column; and the even face where
// the scan's end cuts through a body carries no regular pattern.

#include "support/write_passes.h"
#include "volume_fixture.h"

#include "volume/volume_presets.h"

#include <algorithm>
#include <complex>
#include <filesystem>
#include <random>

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

// How far the strongest frequency of a w × h patch stands above the typical one:
// the largest magnitude of its discrete Fourier transform over the median, among
// the frequencies of a quarter of a cycle per pixel and finer. A pattern drawn
// into the picture pixel by pixel (a hatch, fine rings) makes a sharp peak there;
// noise without a pattern gives about 4 on a patch of this size. The coarser
// frequencies are left out: the shading's slow change across the patch and the
// steps of its 8-bit levels live there.
double spectral_peak(const std::vector<double> &v, int w, int h) {
  const double pi = std::acos(-1.0);
  std::vector<std::complex<double>> rows(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int k = 0; k < w; ++k) {
      std::complex<double> s = 0;
      for (int x = 0; x < w; ++x)
        s += v[size_t(y) * w + x] * std::polar(1.0, -2 * pi * k * x / w);
      rows[size_t(y) * w + k] = s;
    }
  std::vector<double> magnitudes;
  for (int l = 0; l < h; ++l)
    for (int k = 0; k < w; ++k) {
      const double fk = double(std::min(k, w - k)) / w, fl = double(std::min(l, h - l)) / h;
      if (std::hypot(fk, fl) < 0.25) continue;
      std::complex<double> s = 0;
      for (int y = 0; y < h; ++y)
        s += rows[size_t(y) * w + k] * std::polar(1.0, -2 * pi * l * y / h);
      magnitudes.push_back(std::abs(s));
    }
  const double peak = *std::max_element(magnitudes.begin(), magnitudes.end());
  std::nth_element(magnitudes.begin(), magnitudes.begin() + magnitudes.size() / 2, magnitudes.end());
  return peak / std::max(magnitudes[magnitudes.size() / 2], 1e-9);
}

} // namespace

// The measure itself: noise passes, also over a gentle shading rounded to whole
// levels; a faint hatch in the same noise does not, diagonal or along the rows.
TEST(spectral_peak, finds_a_faint_hatch_in_noise) {
  constexpr int w = 160, h = 80;
  const double pi = std::acos(-1.0);
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 2);
  const struct {
    double hatch, period, slope;
    vertex2d direction;
    bool pattern;
  } cases[] = {
      {0, 2.9, 0, {1, 1}, false}, {0, 2.9, 0.05, {1, 1}, false},   {1, 2.9, 0, {1, 1}, true},
      {3, 2.9, 0, {1, 1}, true},  {1, 1.84, 0.05, {1, 0.7}, true}, {1.5, 3.5, 0, {1, 0}, true},
  };
  for (const auto &c : cases) {
    std::vector<double> patch;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double along = (x * c.direction.x + y * c.direction.y) / std::hypot(c.direction.x, c.direction.y);
        patch.push_back(std::round(c.slope * std::hypot(x - 30.0, y + 50.0) + noise(random) +
                                   c.hatch * std::sin(2 * pi * along / c.period)));
      }
    EXPECT_EQ(spectral_peak(patch, w, h) >= 6.0, c.pattern) << c.hatch << " " << c.period << " " << c.slope;
  }
}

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
  ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/volume_default_preset.png", wxBITMAP_TYPE_PNG));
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
  ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/volume_even_tissue.png", wxBITMAP_TYPE_PNG));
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

TEST_F(volume_test, the_cut_face_at_the_end_of_a_scan_carries_no_regular_pattern) {
  show(440, 440);
  // A body of even soft tissue running through the whole stack, cut off by the
  // scan's first and last frames as a CT cuts off a patient, its frames 5 mm
  // apart on 512 x 512 pixels of 0.5 mm: seen down the stack, the path through
  // it is long enough for the default preset to draw the cut face nearly opaque.
  constexpr int m = 512, frames = 48;
  constexpr double frame_step = 10 * spacing, radius = 0.47 * m;
  load_stack(
      m, m, frames,
      [](int, int x, int y) {
        const double r = std::hypot(x - (m - 1) / 2.0, y - (m - 1) / 2.0);
        return int(std::lround(82 * std::clamp(radius + 0.5 - r, 0.0, 1.0)));
      },
      true, frame_step);
  load_default_preset();
  // Looking down the stack at its end.
  res->RES_OUTLINE_VIEWZ_X->write_no_changeprocs(0.0);
  res->RES_OUTLINE_VIEWZ_Y->write_no_changeprocs(0.0);
  res->RES_OUTLINE_VIEWZ_Z->write_no_changeprocs(1.0);
  res->RES_OUTLINE_VIEWX_X->write_no_changeprocs(1.0);
  res->RES_OUTLINE_VIEWX_Y->write_no_changeprocs(0.0);
  res->RES_OUTLINE_VIEWX_Z->write_no_changeprocs(0.0);
  // Each ray cast on its own, and the slices carrying the light on (lit from the
  // viewer, so that the face is evenly lit and its shading's 8-bit steps stay out
  // of the measure).
  const struct {
    bool radiant;
    const char *file;
  } cases[] = {{false, "volume_cut_face_rays.png"}, {true, "volume_cut_face_slices.png"}};
  for (const auto &c : cases) {
    res->RES_RADIANT_SHADOWS->write(c.radiant);
    res->RES_LIGHTING_UP_DOWN->write(c.radiant ? 0.0 : -0.5);
    res->RES_LIGHTING_LEFT_RIGHT->write(c.radiant ? 0.0 : 0.25);
    canvas->view.need_volume_maps = true;
    base_res_t::make_pending_writes_happen();
    const screenshot_pixels p = canvas->window_pixels();
    ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/" + c.file, wxBITMAP_TYPE_PNG));
    // Against the scene without the volume, to know that the face is drawn; the
    // measure reads the picture itself, as the backdrop's own 8-bit steps would
    // come back into a difference.
    const screenshot_pixels none = bare();
    const vertex3d middle((m - 1) / 2.0 * spacing, (m - 1) / 2.0 * spacing, (frames - 1) / 2.0 * frame_step);
    const vertex2d centre = screen(world(middle));
    const vertex2d rim = screen(world(middle + vertex3d(radius * spacing, 0, 0)));
    constexpr int w = 160, h = 80;
    ASSERT_GT(std::hypot(rim.x - centre.x, rim.y - centre.y), std::hypot(w / 2.0, h / 2.0) + 10)
        << c.file << ": the patch lies on the face";
    std::vector<double> patch;
    double mean = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int u = int(centre.x) - w / 2 + x, row = int(centre.y) - h / 2 + y;
        patch.push_back(brightness(at(p, u, row)));
        mean += (patch.back() - brightness(at(none, u, row))) / (w * h);
      }
    ASSERT_GT(std::fabs(mean), 20) << c.file << ": the tissue is drawn";
    EXPECT_LT(spectral_peak(patch, w, h), 6.0) << c.file;
  }
}
