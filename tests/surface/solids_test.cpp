// Surfaces of solids whose volume and area are known in closed form, each
// built from contours computed here from the geometry: a sphere and a tube on
// parallel frames, a torus from annulus contours, and a sphere swept by
// freehand frames turning about an axis beside it.

#include "mesh_checks.h"
#include "surface_fixture.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

constexpr double solids_px = 0.02; // cm per pixel
constexpr double centre_px = 256.0;

class solids : public surface_fixture {
protected:
  // Parallel frames at heights z (cm), each with the contours made by `cut`.
  template <class Cut> void stack(const std::vector<double> &heights, Cut cut) {
    scales(solids_px, heights[1] - heights[0]);
    for (double z : heights) {
      const int f = add_frame({0, 0, float(z), 0, 0, 0});
      for (const contour &c : cut(z))
        object().insert_at_frame(f, c);
    }
  }

  static std::vector<double> heights(double first, double spacing, int count) {
    std::vector<double> h;
    for (int i = 0; i < count; ++i)
      h.push_back(first + spacing * i);
    return h;
  }

  void expect_sound(surface_interp &s, int euler) {
    const mesh_report r = check_mesh(*s.get_surf(), s.orientation_sum);
    EXPECT_GT(s.get_surf()->nt, 100);
    EXPECT_TRUE(r.closed);
    EXPECT_TRUE(r.oriented);
    EXPECT_EQ(r.euler, euler);
    EXPECT_TRUE(s.volume_valid);
    area = r.area;
  }

  double area = 0;
};

struct sphere_case {
  int step;
  int prioritise; // bit 0 the body, bit 1 the holes
};

class sphere : public solids, public ::testing::WithParamInterface<sphere_case> {};

TEST_P(sphere, matches_the_cut_sphere) {
  const double radius = 2.0, spacing = 0.05;
  const std::vector<double> h = heights(-1.95, spacing, 79);
  stack(h, [&](double z) {
    return std::vector<contour>{circle(centre_px, centre_px, std::sqrt(radius * radius - z * z) / solids_px)};
  });
  log_capture log;
  auto s = build(GetParam().step, 0, GetParam().prioritise);
  const double z0 = h.front(), z1 = h.back();
  const double truth = M_PI * (radius * radius * (z1 - z0) - (z1 * z1 * z1 - z0 * z0 * z0) / 3);
  const double r0 = radius * radius - z0 * z0, r1 = radius * radius - z1 * z1;
  const double truth_area = 2 * M_PI * radius * (z1 - z0) + M_PI * (r0 + r1);
  expect_sound(*s, 2);
  EXPECT_NEAR(s->volume, truth, 0.02 * truth);
  EXPECT_NEAR(area, truth_area, 0.04 * truth_area);
  EXPECT_NEAR(s->centroid.x, centre_px * solids_px, solids_px / 2);
  EXPECT_NEAR(s->centroid.y, centre_px * solids_px, solids_px / 2);
  EXPECT_NEAR(s->centroid.z, 0.0, solids_px / 2);
  EXPECT_TRUE(log.entries().empty()) << log.dump();
}

// With priority the nodes follow the matched ridge peaks between slices.
INSTANTIATE_TEST_SUITE_P(steps, sphere,
                         ::testing::Values(sphere_case{1, 0}, sphere_case{2, 0}, sphere_case{1, 1}, sphere_case{2, 3}));

class tube : public solids, public ::testing::WithParamInterface<int> {};

TEST_P(tube, has_its_caps) {
  const double r = 1.0;
  stack(heights(0.0, 0.05, 41),
        [&](double) { return std::vector<contour>{circle(centre_px, centre_px, r / solids_px)}; });
  auto s = build(1, 0, GetParam());
  expect_sound(*s, 2);
  const double truth = M_PI * r * r * 2.0, truth_area = 2 * M_PI * r * 2.0 + 2 * M_PI * r * r;
  EXPECT_NEAR(s->volume, truth, 0.02 * truth);
  EXPECT_NEAR(area, truth_area, 0.04 * truth_area);
  EXPECT_NEAR(s->centroid.z, 1.0, solids_px / 2);
}

INSTANTIATE_TEST_SUITE_P(priorities, tube, ::testing::Values(0, 1, 2, 3));

TEST_F(solids, torus_from_annuli_has_one_handle) {
  const double big = 1.5, small = 0.5;
  const std::vector<double> h = heights(-0.45, 0.05, 19);
  stack(h, [&](double z) {
    const double w = std::sqrt(small * small - z * z);
    return std::vector<contour>{circle(centre_px, centre_px, (big + w) / solids_px),
                                circle(centre_px, centre_px, (big - w) / solids_px)};
  });
  auto s = build(1);
  expect_sound(*s, 0);
  auto primitive = [&](double z) {
    return (z * std::sqrt(small * small - z * z) + small * small * std::asin(z / small)) / 2;
  };
  const double truth = 4 * M_PI * big * (primitive(h.back()) - primitive(h.front()));
  EXPECT_NEAR(s->volume, truth, 0.03 * truth);
}

TEST_F(solids, freehand_sweep_about_an_outside_axis) {
  // Frames turn about the world y axis in steps of 2 degrees; the sphere's
  // centre lies 2 cm from the axis. Each contour is the exact plane cut.
  const double radius = 1.5, offset = 2.0;
  scales(solids_px, 0.0);
  const int last = 24;
  for (int k = -last; k <= last; ++k) {
    const double el = 2.0 * k, t = geometry::to_radians(el);
    const int f = add_frame({0, -3, 0, 0, float(el), 0});
    const double w = std::sqrt(radius * radius - std::pow(offset * std::sin(t), 2));
    object().insert_at_frame(f, circle(offset * std::cos(t) / solids_px, 3.0 / solids_px, w / solids_px));
  }
  log_capture log;
  auto s = build(1);
  expect_sound(*s, 2);
  const double m = std::sin(geometry::to_radians(2.0 * last));
  // Pappus: each cut's area times the path of its centroid about the axis.
  const double truth = 2 * M_PI * offset * (radius * radius * m - offset * offset * m * m * m / 3);
  EXPECT_NEAR(s->volume, truth, 0.03 * truth);
  EXPECT_FALSE(log.contains("self-intersecting")) << log.dump();
}

} // namespace
