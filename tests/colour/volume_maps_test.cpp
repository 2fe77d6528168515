// The transfer function as dense maps, and the material swatch.

#include "core/volume_object.h"
#include "resources/res_catalogue.h"
#include "support/store_fixture.h"
#include "volume/colour_tables.h"
#include "volume/volume_maps.h"

#include <cmath>
#include <vector>

namespace {

using volume_maps = catalogue_fixture;

volume_object row(int64_t level, colour_t colour, int opacity, bool enabled = true) {
  volume_object r;
  r.enabled = enabled;
  r.level = level;
  r.colour = colour;
  r.opacity = (uint8_t)opacity;
  return r;
}

void set_rows(std::initializer_list<volume_object> rows) {
  volume_object *table = res->RES_VOLUME->value;
  for (int i = 0; i < res_volume_rows; ++i)
    table[i] = volume_object();
  int i = 0;
  for (const volume_object &r : rows)
    table[i++] = r;
}

TEST_F(volume_maps, rows_become_colour_and_opacity) {
  std::vector<float> rgba(1024), material(768);

  set_rows({row(100, colour_t(255, 0, 0), 255)});
  create_volume_maps(rgba.data(), 1, 1, material.data());
  for (int k = 0; k < 256; ++k) {
    ASSERT_EQ(rgba[4 * k], 1.0f) << k;
    ASSERT_EQ(rgba[4 * k + 1], 0.0f) << k;
    ASSERT_EQ(rgba[4 * k + 3], k < 2 ? 0.0f : 1.0f) << k;
  }
  EXPECT_FLOAT_EQ(material[0], 100 / 255.0f); // roughness first, the row's default

  // Two rows at one level: only the first counts; a disabled row or one off the
  // scale changes nothing.
  set_rows({row(100, colour_t(255, 0, 0), 255), row(100, colour_t(0, 255, 0), 255),
            row(50, colour_t(0, 0, 255), 255, false), row(300, colour_t(0, 0, 255), 255)});
  std::vector<float> again(1024);
  create_volume_maps(again.data(), 1, 1, nullptr);
  EXPECT_EQ(again, rgba);

  // p1 = 2 squares the opacity; p2 raises it.
  set_rows({row(0, colour_t(0, 0, 0), 0), row(200, colour_t(255, 255, 255), 255)});
  create_volume_maps(rgba.data(), 1, 1, nullptr);
  const int half = 100; // smoothstep at t = 0.5 is exactly 0.5
  EXPECT_FLOAT_EQ(rgba[4 * half + 3], 0.5f);
  create_volume_maps(rgba.data(), 2, 1, nullptr);
  EXPECT_FLOAT_EQ(rgba[4 * half + 3], 0.25f);
  create_volume_maps(rgba.data(), 1, 2, nullptr);
  EXPECT_FLOAT_EQ(rgba[4 * half + 3], 0.75f);
  EXPECT_EQ(rgba[4 * 230], 1.0f); // held after the last row
}

TEST_F(volume_maps, the_default_ramp_in_the_colour_tables) {
  set_rows({});
  colourmap->InstallVolumeColormap();
  const int expected[][2] = {{1, 0}, {64, 40}, {127, 126}, {128, 128}, {191, 214}, {254, 254}, {255, 255}};
  for (const auto &e : expected)
    EXPECT_EQ(colourmap->red_table[e[0]], e[1]) << e[0];
  // Rows at 0 (black, clear) and 255 (white, opaque) give the same ramp.
  set_rows({row(0, colour_t(0, 0, 0), 0), row(255, colour_t(255, 255, 255), 255)});
  colourmap->InstallVolumeColormap();
  for (const auto &e : expected)
    EXPECT_EQ(colourmap->green_table[e[0]], e[1]) << e[0];
  std::vector<float> material(768);
  set_rows({});
  create_volume_maps(nullptr, 1, 1, material.data());
  EXPECT_EQ(material[3 * 77], 0.5f);
  EXPECT_EQ(material[3 * 77 + 1], 0.0f);
}

TEST(material_swatch, shaded_sphere) {
  const wxImage ball = create_material_image(wxSize(41, 41), wxColour(200, 100, 50), 0, 0.4, 0);
  ASSERT_TRUE(ball.IsOk() && ball.HasAlpha());
  EXPECT_EQ(ball.GetRed(20, 20), 187);
  EXPECT_EQ(ball.GetGreen(20, 20), 106);
  EXPECT_EQ(ball.GetBlue(20, 20), 66);
  EXPECT_EQ(ball.GetAlpha(20, 20), 255);
  EXPECT_EQ(ball.GetRed(20, 0), 111);
  EXPECT_EQ(ball.GetGreen(20, 0), 56);
  EXPECT_EQ(ball.GetBlue(20, 0), 28);
  EXPECT_EQ(ball.GetAlpha(20, 0), 128);

  // A wide swatch is a disc of radius 10 about (19.5, 9.5) with clear corners.
  const wxImage wide = create_material_image(wxSize(40, 20), wxColour(90, 160, 220), 0.5, 0.2, 0.7);
  ASSERT_TRUE(wide.IsOk());
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const double d = std::hypot(x - 19.5, y - 9.5);
      if (d >= 10) {
        ASSERT_EQ(wide.GetAlpha(x, y), 0) << x << "," << y;
      } else if (d <= 9) {
        ASSERT_EQ(wide.GetAlpha(x, y), 255) << x << "," << y;
      }
    }
  EXPECT_GT(wide.GetAlpha(19, 0), 0);

  // Roughness 1 has no highlight: the centre is the diffuse colour alone; metallic
  // 1 darkens it to 60 %.
  const wxImage matte = create_material_image(wxSize(41, 41), wxColour(200, 100, 50), 0, 1, 0);
  const wxImage metal = create_material_image(wxSize(41, 41), wxColour(200, 100, 50), 1, 1, 0);
  const double W = 0.4675 / std::sqrt(3.0) + 0.38249999999999995 + 0.15;
  EXPECT_EQ(matte.GetRed(20, 20), (int)(200 * W + 0.5));
  EXPECT_EQ(metal.GetRed(20, 20), (int)(0.6 * 200 * W + 0.5));
  EXPECT_FALSE(create_material_image(wxSize(0, 5), wxColour(255, 0, 0), 0, 0, 0).IsOk());
}

} // namespace
