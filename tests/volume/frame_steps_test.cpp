// Telling a plain stack from a sheared or turned one, and carrying a point of
// one frame's coordinates into another's.

#include "volume/frame_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double xs = 0.05, ys = 0.04; // cm
constexpr long width = 64, height = 48;

// Poses of 12 frames, frame k from pose(k), stored as floats.
template <class Pose> std::vector<std::vector<float>> poses_of(Pose pose) {
  std::vector<std::vector<float>> p;
  for (int k = 0; k < 12; ++k) {
    const std::vector<double> d = pose(k);
    p.push_back(std::vector<float>(d.begin(), d.end()));
  }
  return p;
}

posed_stack place(const std::vector<std::vector<float>> &poses, const matrix16d &calibration = matrix16d()) {
  std::vector<const float *> p;
  for (const std::vector<float> &q : poses)
    p.push_back(q.data());
  return place_frames(p, calibration, xs, ys, width, height);
}

// Frame 0 turned by these angles, frame k moved 1.25 mm a frame along its normal.
std::vector<double> oblique(int k, double az, double el, double ro) {
  const vertex3d n = matrix16d().forward(0, 0, 0, az, el, ro).get_z();
  const vertex3d at = vertex3d(3.1, -2.7, 11.9) + n * (0.125 * k);
  return {at.x, at.y, at.z, az, el, ro};
}

TEST(frame_steps, plain_stacks_are_told_from_sheared_and_turned_ones) {
  struct row {
    const char *what;
    std::vector<std::vector<float>> poses;
    matrix16d calibration;
    bool straight, flipped;
  };
  const matrix16d turned_probe = matrix16d().forward(0.5, 0, 0, 0, 10, 0);
  const row rows[] = {
      {"axial", poses_of([](int k) { return std::vector<double>{0, 0, 0.1 * k, 0, 0, 0}; }), {}, true, false},
      {"axial laid the other way",
       poses_of([](int k) { return std::vector<double>{0, 0, -0.1 * k, 0, 0, 0}; }),
       {},
       true,
       true},
      {"oblique", poses_of([](int k) { return oblique(k, 30, 20, 10); }), {}, true, false},
      {"oblique, moved by the probe", poses_of([](int k) { return oblique(k, 30, 20, 10); }),
       matrix16d().forward(0.5, -0.2, 0.1), true, false},
      {"gantry tilt 8 degrees",
       poses_of([](int k) { return std::vector<double>{0, 0, 0.1 * k, 0, 0, 8}; }),
       {},
       false,
       false},
      {"gantry tilt 1 degree",
       poses_of([](int k) { return std::vector<double>{0, 0, 0.1 * k, 0, 0, 1}; }),
       {},
       false,
       false},
      {"a fan turning a degree a frame",
       poses_of([](int k) { return std::vector<double>{0, 0, 0, 0, 1.0 * k, 0}; }),
       {},
       false,
       false},
      {"axial under a turned probe", poses_of([](int k) { return std::vector<double>{0, 0, 0.1 * k, 0, 0, 0}; }),
       turned_probe, false, false},
  };
  for (const row &k : rows) {
    const posed_stack s = place(k.poses, k.calibration);
    EXPECT_EQ(s.straight, k.straight) << k.what;
    EXPECT_EQ(s.flipped, k.flipped) << k.what;
  }
  // Frames without a pose are left out; none at all is plain.
  std::vector<const float *> none(5, nullptr);
  EXPECT_TRUE(place_frames(none, matrix16d(), xs, ys, width, height).straight);
}

// A point given in one frame's terms lies at the same place in the world as
// the point step_between gives in the other frame's terms.
TEST(frame_steps, a_step_keeps_the_point_in_place) {
  struct row {
    const char *what;
    std::vector<std::vector<float>> poses;
  };
  const row rows[] = {
      {"gantry tilt 20 degrees", poses_of([](int k) { return std::vector<double>{0, 0, 0.1 * k, 0, 0, 20}; })},
      {"tilted, laid the other way", poses_of([](int k) { return std::vector<double>{0, 0, -0.1 * k, 0, 0, -12}; })},
      {"a fan", poses_of([](int k) { return std::vector<double>{0.2, 0.1, 0, 5, 3.0 * k, 0}; })},
  };
  const matrix16d probe = matrix16d().forward(0.3, -0.1, 0.2, 4, -3, 2);
  for (const row &k : rows) {
    const posed_stack s = place(k.poses, probe);
    const double up = s.flipped ? -1 : 1;
    // x, y in pixels less half a pixel, h in cm towards higher frames.
    const auto world = [&](long f, double x, double y, double h) {
      return s.to_world[(size_t)f] * vertex3d((x + 0.5) * xs, (y + 0.5) * ys, up * h);
    };
    for (auto [from, to] : {std::pair{5L, 6L}, {5L, 3L}, {0L, 11L}}) {
      const frame_step step = step_between(s, from, to);
      for (const vertex3d p : {vertex3d(10.3, 20.6, 0.07), vertex3d(-3, 50, -0.3), vertex3d(31.5, 23.5, 0)}) {
        const vertex3d a = world(from, p.x, p.y, p.z);
        const vertex3d b = world(to, step.column(p.x, p.y, p.z), step.row(p.x, p.y, p.z), step.height(p.x, p.y, p.z));
        EXPECT_NEAR((a - b).length(), 0, 1e-9) << k.what << ", frame " << from << " to " << to;
      }
    }
    // A frame's own coordinates are kept.
    const frame_step same = step_between(s, 4, 4);
    EXPECT_NEAR(same.column(7.25, 9.5, 0.2), 7.25, 1e-9) << k.what;
    EXPECT_NEAR(same.row(7.25, 9.5, 0.2), 9.5, 1e-9) << k.what;
    EXPECT_NEAR(same.height(7.25, 9.5, 0.2), 0.2, 1e-9) << k.what;
  }
}

} // namespace
