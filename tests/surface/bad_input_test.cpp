// Input a surface cannot be built from ends the construction with an error
// that names the cause, never with a surface that silently lacks a frame.

#include "surface_fixture.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct bad_case {
  const char *name;
  int step;
  std::function<void(contour_object &)> spoil;
  double pixel;
  std::string error; // empty: the map's own message
};

class bad_input : public surface_fixture, public ::testing::WithParamInterface<bad_case> {};

TEST_P(bad_input, ends_the_construction_with_an_error) {
  const bad_case &b = GetParam();
  scales(0.02, 0.05);
  for (int i = 0; i < 4; ++i)
    object().insert_at_frame(add_frame({0, 0, float(0.05 * i), 0, 0, 0}), circle(60, 60, 12, 32));
  if (b.spoil) b.spoil(object());
  scales(b.pixel, 0.05);
  // The store takes no NaN: set straight, it stands for a pixel size gone bad.
  if (std::isnan(b.pixel)) res->RES_XSCALE->value = res->RES_YSCALE->value = b.pixel;
  log_capture log;
  auto s = build(b.step);
  EXPECT_EQ(s->volume, -1.0);
  EXPECT_EQ(s->get_surf()->nt, 0);
  EXPECT_TRUE(s->slices.empty());
  if (b.error.empty())
    EXPECT_TRUE(log.contains("too far apart to map")) << log.dump();
  else
    EXPECT_TRUE(log.has(wxLOG_Error, b.error)) << log.dump();
}

contour square(double size) {
  contour c;
  c.closed = true;
  c.vertices = {{0, 0}, {size, 0}, {size, size}, {0, size}};
  return c;
}

const char *pixel_error = "The pixel size must be a positive number to build a surface.";

INSTANTIATE_TEST_SUITE_P(
    cases, bad_input,
    ::testing::Values(
        bad_case{"zero_pixel", 1, nullptr, 0.0, pixel_error},
        bad_case{"negative_pixel", 1, nullptr, -0.02, pixel_error}, bad_case{"nan_pixel", 1, nullptr, nan, pixel_error},
        bad_case{"nan_vertex", 1, [](contour_object &o) { o.sets[1].contours[0].vertices[3].x = nan; }, 0.02,
                 "The contours of frame 1 hold a vertex that is not a number; no surface is built."},
        bad_case{"nan_pose", 1, [](contour_object &) { bufp->positions[2][3] = float(nan); }, 0.02,
                 "The position of frame 2 is not a number; no surface is built."},
        bad_case{"nan_first_pose", 1, [](contour_object &) { bufp->positions[0][0] = float(nan); }, 0.02,
                 "The position of frame 0 is not a number; no surface is built."},
        // Within the grid's bounds, but a map of more pixels than are ever rasterised.
        bad_case{"map_too_large", 20, [](contour_object &o) { o.sets[2].contours[0] = square(6000); }, 0.02, ""}),
    [](const ::testing::TestParamInfo<bad_case> &i) { return std::string(i.param.name); });

} // namespace
