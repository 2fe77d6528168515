#include "core/planimetry.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <new>
#include <vector>

namespace {

using pose6 = std::array<float, 6>;

// A rectangle of w x h pixels with its corner at (x0, y0).
contour rectangle(double x0, double y0, double w, double h) {
  contour c;
  c.vertices = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}};
  c.closed = true;
  return c;
}

// An object with one unmeasured rectangle per listed frame.
contour_object object_on(const std::vector<int> &frames, const std::vector<double> &widths, double height = 10) {
  contour_object o;
  for (size_t i = 0; i < frames.size(); ++i)
    o.insert_at_frame(frames[i], rectangle(3, 4, widths[i], height));
  return o;
}

struct pose_table {
  std::vector<pose6> values;
  std::vector<const float *> pointers;
  explicit pose_table(std::vector<pose6> v) : values(std::move(v)) {
    for (const pose6 &p : values)
      pointers.push_back(p.data());
  }
  planimetry_frames frames(double scale = 0.1) const {
    planimetry_frames f;
    f.poses = pointers;
    f.xscale = f.yscale = scale;
    return f;
  }
};

// Frames along their common normal: pose k at z = spacing * k, turned by the
// given angles so the normal is not an axis of the world.
pose_table stacked(int count, double spacing, double azimuth = 0, double elevation = 0, double shear = 0) {
  std::vector<pose6> poses;
  for (int k = 0; k < count; ++k) {
    matrix16d m;
    m.forward(0, 0, 0, azimuth, elevation, 0);
    // Along the normal (third axis), and sideways in the plane by shear.
    const vertex3d at = m.get_z() * (spacing * k) + m.get_x() * (shear * k * k);
    poses.push_back({float(at.x), float(at.y), float(at.z), float(azimuth), float(elevation), 0.f});
  }
  return pose_table(poses);
}

} // namespace

TEST(planimetry, volumes_of_stacked_sections) {
  struct volume_case {
    const char *name;
    std::vector<int> frames;
    std::vector<double> widths; // pixels of 0.1 cm, rectangles 10 px high
    pose_table poses;
    double volume;
  };
  const volume_case cases[] = {
      // 20 x 10 px of 0.1 cm: 2 cm^2 per section.
      {"two sections 1 cm apart", {0, 1}, {20, 20}, stacked(2, 1.0), 2.0},
      {"five sections", {0, 1, 2, 3, 4}, {20, 20, 20, 20, 20}, stacked(5, 1.0), 8.0},
      {"five sections, reversed path", {0, 1, 2, 3, 4}, {20, 20, 20, 20, 20}, stacked(5, -1.0), 8.0},
      // 1 to 5 cm^2 along 4 cm: the integral of (1 + z) from 0 to 4.
      {"growing sections", {0, 1, 2, 3, 4}, {10, 20, 30, 40, 50}, stacked(5, 1.0), 12.0},
      {"turned frames", {0, 1, 2, 3}, {20, 20, 20, 20}, stacked(4, 0.5, 30, 20), 3.0},
      // Sliding the sections sideways in their planes keeps the volume.
      {"sheared stack", {0, 1, 2, 3, 4}, {20, 20, 20, 20, 20}, stacked(5, 1.0, 0, 0, 0.2), 8.0},
      {"frames beyond the poses left out", {0, 1, 7, 9}, {20, 20, 20, 20}, stacked(3, 1.0), 2.0},
      {"one section", {0}, {20}, stacked(3, 1.0), 0.0},
      {"no poses", {0, 1, 2}, {20, 20, 20}, stacked(0, 1.0), 0.0},
      {"no sets", {}, {}, stacked(3, 1.0), 0.0},
  };
  for (const volume_case &c : cases) {
    contour_object o = object_on(c.frames, c.widths);
    EXPECT_NEAR(planimetry_volume(&o, c.poses.frames()), c.volume, 1e-5) << c.name;
  }
}

TEST(planimetry, calibration_places_the_image_plane) {
  // Poses 1 cm apart along the probe's z axis; the calibration turns the image
  // plane about that axis (no change) or tilts it by 60 degrees, which halves
  // the distance between the parallel sections along their normal.
  struct calibration_case {
    double azimuth, elevation, volume;
  };
  for (const calibration_case &c : {calibration_case{40, 0, 8.0}, calibration_case{40, 60, 4.0}}) {
    contour_object o = object_on({0, 1, 2, 3, 4}, {20, 20, 20, 20, 20});
    const pose_table poses = stacked(5, 1.0);
    planimetry_frames f = poses.frames();
    f.calibration.forward(3, -2, 1, c.azimuth, c.elevation, 0);
    EXPECT_NEAR(planimetry_volume(&o, f), c.volume, 1e-5) << c.elevation;
  }
}

TEST(planimetry, unmeasured_sets_are_measured_and_keep_it) {
  contour_object o = object_on({0, 1}, {20, 20});
  ASSERT_EQ(o.sets[0].area, -1.0);
  const pose_table poses = stacked(2, 1.0);
  planimetry_volume(&o, poses.frames());
  for (const contour_set &s : o.sets) {
    EXPECT_DOUBLE_EQ(s.area, 200.0);
    EXPECT_DOUBLE_EQ(s.centroid.x, 13.0);
    EXPECT_DOUBLE_EQ(s.centroid.y, 9.0);
  }
  EXPECT_EQ(o.volume, 0.0); // the cached volume is the Draw page's to set
}

TEST(planimetry, null_pose_counts_as_none) {
  contour_object o = object_on({0, 1, 2}, {20, 20, 20});
  pose_table poses = stacked(3, 1.0);
  poses.pointers[1] = nullptr;
  // Sections 0 and 2, 2 cm apart.
  EXPECT_NEAR(planimetry_volume(&o, poses.frames()), 4.0, 1e-9);
}

TEST(planimetry, segment_pieces) {
  // Catmull-Rom through evenly spaced points on a line is the line itself.
  vertex3d k[4];
  catmull_rom_3d_curve({0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 6, 9}, k);
  EXPECT_EQ(k[0], vertex3d(0, 0, 0));
  EXPECT_EQ(k[1], vertex3d(0, 0, 0));
  EXPECT_EQ(k[2], vertex3d(1, 2, 3));
  EXPECT_EQ(k[3], vertex3d(1, 2, 3));
  EXPECT_EQ(extrapolate_3d_point({1, 2, 3}, {2, 2, 2}), vertex3d(3, 2, 1));
  // A curved segment: centroid path s -> (s^2, 0, s), area vector (0, 0, s)
  // (cubic coefficients first): the integral of s * 1 over [0, 1] is 1/2.
  area3d_t r;
  r.centroid_curve[1] = {1, 0, 0};
  r.centroid_curve[2] = {0, 0, 1};
  r.area_curve[2] = {0, 0, 1};
  EXPECT_DOUBLE_EQ(calculate_3dparametric_volume(&r), 0.5);
  EXPECT_EQ(r.centroid_slope[2], vertex3d(2, 0, 0));
  EXPECT_EQ(r.centroid_slope[3], vertex3d(0, 0, 1));
}

// Array allocations without exceptions fail while this is set, so the test
// below reaches the out-of-memory path.
namespace {
bool fail_nothrow_arrays = false;
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  if (fail_nothrow_arrays) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

TEST(planimetry, out_of_memory_is_logged_and_gives_zero) {
  contour_object o = object_on({0, 1, 2}, {20, 20, 20});
  const pose_table poses = stacked(3, 1.0);
  for (contour_set &s : o.sets)
    s.region(1, true);
  log_capture log;
  fail_nothrow_arrays = true;
  const double volume = planimetry_volume(&o, poses.frames());
  fail_nothrow_arrays = false;
  EXPECT_EQ(volume, 0.0);
  EXPECT_TRUE(log.has(wxLOG_Error, "Unable to create space for curve coefficients.")) << log.dump();
  EXPECT_NEAR(planimetry_volume(&o, poses.frames()), 4.0, 1e-9);
}
