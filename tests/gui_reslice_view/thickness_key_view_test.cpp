// The reslice view on the Thickness page, drawn in a window: the surface key
// and the profile of a real fit to a cortical profile of known thickness.

#include "reslice_window_fixture.h"

#include "core/thick_cmap.h"
#include "support/thickness_truth.h"
#include "views/logic/thickness_profile.h"

#include <wx/settings.h>

#include <cstdlib>
#include <vector>

namespace {

struct rgb_t {
  int r, g, b;
};

class thickness_key_view_test : public reslice_window_fixture {
protected:
  std::vector<unsigned char> rgb;
  int W = 0, H = 0;

  // The view on visual page `page`, drawn and read back.
  void show_page(int w, int h, long page) {
    res->RES_CURRENT_VISUAL_PAGE->write(page);
    base_res_t::make_pending_writes_happen();
    show(w, h);
    ASSERT_FALSE(canvas->view.have_image);
    rgb = canvas->window_pixels();
    W = canvas->view.window_width;
    H = canvas->view.window_height;
  }

  rgb_t at(int x, int y) const {
    const unsigned char *p = &rgb[3 * (size_t(y) * W + x)];
    return {p[0], p[1], p[2]};
  }
  // The first pixel in rows y - 2 to y + 2 of column x that `is` accepts.
  template <class Test> bool near_row(int x, double y, Test is) const {
    for (int dy = -2; dy <= 2; ++dy) {
      const int row = int(y) + dy;
      if (row >= 0 && row < H && is(at(x, row))) return true;
    }
    return false;
  }
};

bool is_background(rgb_t c) { return c.r == 128 && c.g == 128 && c.b == 128; }
bool is_red(rgb_t c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool is_cyan(rgb_t c) { return c.r < 60 && c.g > 200 && c.b > 200; }

TEST_F(thickness_key_view_test, key_and_profile_of_a_fitted_cortex) {
  // A real fit to a 3.6 mm cortex of the committed truth profiles.
  const truth_set set = read_truth_set(std::string(KEL_TEST_DATA) + "/thickness/profiles.txt");
  ASSERT_GT(set.profiles.size(), 2u);
  const truth_profile &p = set.profiles[1];
  thickness *fit = res->RES_THICKNESS->read(nullptr);
  ASSERT_NE(fit, nullptr);
  thickness_settings s;
  s.invalid = -1024;
  ASSERT_LE(fit->estimate(s, p.samples.data(), set.samples, set.length_cm(), set.point_fraction()), 3);
  ASSERT_TRUE(fit->sampled && fit->fitted);
  res->RES_DICOM_HUB->write(-1024.0); // padding 0 is -1024 in units
  res->RES_DICOM_WIN_CENTRE->write(800.0);
  res->RES_DICOM_WIN_WIDTH->write(2400.0);
  res->RES_DICOM_UNITS->write("HU");
  res->RES_THICKNESS_DISP_COL->write(0);
  base_res_t::make_pending_writes_happen();
  show_page(640, 400, 4);

  const thickness_display_settings ds = read_thickness_display_settings();
  const int F = canvas->font_size();
  const thickness_key k = thickness_key_layout(ds, W, H, F, canvas->text_width());
  const std::optional<profile_plot> plot = thickness_profile_layout(*fit, ds, W, H, F, k.label_w);
  ASSERT_TRUE(plot.has_value());

  // The ramp in map 0 at the height of entry 128, within a neighbouring entry's shade.
  const auto &map = thick_cmap[0];
  const int xm = (k.x0 + k.x1) / 2;
  const rgb_t ramp = at(xm, k.ramp[127].y);
  EXPECT_NEAR(ramp.r, map[128][0], 12);
  EXPECT_NEAR(ramp.g, map[128][1], 12);
  EXPECT_NEAR(ramp.b, map[128][2], 12);
  // The above-range box in entry 255, the no-value box in entry 0.
  const rgb_t above = at(xm, int(k.boxes[2].at.bottom + k.boxes[2].at.top) / 2);
  EXPECT_EQ(above.r, map[255][0]);
  EXPECT_EQ(above.g, map[255][1]);
  EXPECT_EQ(above.b, map[255][2]);
  const rgb_t none = at(xm, int(k.boxes[0].at.bottom + k.boxes[0].at.top) / 2);
  EXPECT_EQ(none.r, map[0][0]);
  // No label reaches into the bar: between tick lines each row of the ramp is
  // one colour across (shading may round a step apart), and below the bar nothing but background up to the edge.
  for (int y = k.ramp.front().y + 2; y < k.ramp.back().y - 1; ++y) {
    bool near_tick = false;
    for (const line_segment &t : k.ticks)
      near_tick = near_tick || std::abs(y - int(t.a.y)) <= 1;
    if (near_tick) continue;
    const rgb_t right = at(k.x1 - 2, y);
    for (int x = k.x0 + 2; x < k.x1 - 2; ++x) {
      const rgb_t c = at(x, y);
      ASSERT_LE(std::abs(c.r - right.r) + std::abs(c.g - right.g) + std::abs(c.b - right.b), 6) << x << "," << y;
    }
  }
  for (int y = 0; y < k.y0 - 1; ++y)
    for (int x = k.x0; x < W; ++x)
      ASSERT_TRUE(is_background(at(x, y))) << x << "," << y;
  // The separator over the whole height in the system's light 3D colour.
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
  for (int y : {2, H / 2, H - 3}) {
    const rgb_t sep = at(int(k.separator.left) + 2, y);
    EXPECT_EQ(sep.r, light.Red());
    EXPECT_EQ(sep.g, light.Green());
    EXPECT_EQ(sep.b, light.Blue());
  }
  // The deconvolved model across the cortex at the cortex density, in red.
  const profile_axes &a = plot->axes;
  const int cortex_x = int((a.x_of(fit->outer_edge) + a.x_of(fit->inner_edge)) / 2);
  EXPECT_TRUE(near_row(cortex_x, a.y_of(fit->density_b), is_red)) << cortex_x << "," << a.y_of(fit->density_b);
  // The sampled data in cyan near the start of the line.
  EXPECT_TRUE(near_row(a.sample_x(3), a.y_of(fit->profile[3]), is_cyan));
  // Nothing drawn beyond the scissor box below the plot's axis on the left.
  EXPECT_TRUE(is_background(at(a.plot_left - 5, a.y0 + a.L / 2)));
  save_read_back(rgb, W, H, "kel_thickness_key");
}

TEST_F(thickness_key_view_test, before_any_fit_only_the_key_and_on_other_pages_nothing) {
  show_page(400, 300, 4);
  const thickness_display_settings ds = read_thickness_display_settings();
  const thickness_key k = thickness_key_layout(ds, W, H, canvas->font_size(), canvas->text_width());
  const auto &map = thick_cmap[3];
  const rgb_t above = at((k.x0 + k.x1) / 2, int(k.boxes[2].at.bottom + k.boxes[2].at.top) / 2);
  EXPECT_EQ(above.r, map[255][0]);
  EXPECT_EQ(above.g, map[255][1]);
  EXPECT_EQ(above.b, map[255][2]);
  // No plot: the area left of the separator is background apart from the key's labels.
  long coloured = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < int(k.separator.left) - 40; ++x)
      coloured += !is_background(at(x, y));
  EXPECT_EQ(coloured, 0);
  save_read_back(rgb, W, H, "kel_thickness_key_empty");

  res->RES_CURRENT_VISUAL_PAGE->write(2);
  base_res_t::make_pending_writes_happen();
  rgb = canvas->window_pixels();
  EXPECT_TRUE(is_background(at((k.x0 + k.x1) / 2, int(k.boxes[2].at.bottom + k.boxes[2].at.top) / 2)));
}

} // namespace
