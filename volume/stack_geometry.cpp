/*
 * Geometry on frame poses, whose first three numbers are the position, and the reading of a
 * version number. The functions keep no state between calls, but half_pixel_shift changes the
 * caller's poses in place.
 */
#include "volume/stack_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

stack_result stack_spacing(const std::vector<dicom_pose> &poses) {
  stack_result r;
  const long n = (long)poses.size();
  if (n < 2) return r;
  matrix16d inv;
  inv.inverse(poses[0].data());
  double previous = 0, sum = 0, reference = 0;
  for (long i = 1; i < n; ++i) {
    // The frame's position in frame 0's own axes: a frame straight along the normal has x and y
    // near 0, so |z| nearly equals the length.
    vertex3d p = inv * vertex3d(poses[i][0], poses[i][1], poses[i][2]);
    const double z = p.z;
    // Comparisons written so that 0/0 (a frame on frame 0) passes, as the
    // spacing test then catches it.
    if (std::fabs(std::fabs(z) / p.length() - 1) > 0.001) return r;
    const double s = std::fabs(z - previous);
    if (i == 1)
      reference = s;
    else if (std::fabs(s / reference - 1) > 0.05) {
      // zscale stays 0 here. Positions 0, 1, 2 and 3.2 give spacings 1, 1 and 1.2; the last is 20
      // % off, so break_frame is 3.
      r.uneven = true;
      r.break_frame = i;
      return r;
    }
    sum += z - previous;
    previous = z;
  }
  // The steps add up to the last z, so z values 0, -0.5 and -1 give -1 / 2 = -0.5; the sign tells
  // which way the frames run.
  r.zscale = sum / (n - 1);
  return r;
}

bool shared_place(const std::vector<const float *> &poses, long *first, long *second) {
  std::map<std::array<float, 6>, long> seen;
  for (long i = 0; i < (long)poses.size(); ++i) {
    if (!poses[(size_t)i]) continue;
    std::array<float, 6> pose;
    std::copy(poses[(size_t)i], poses[(size_t)i] + 6, pose.begin());
    // emplace leaves an existing entry alone, so the map holds the earliest frame of each pose:
    // for poses A, B, A the result is first 0, second 2.
    const auto [at, added] = seen.emplace(pose, i);
    if (!added) {
      *first = at->second;
      *second = i;
      return true;
    }
  }
  return false;
}

vertex3d half_pixel_shift(const std::vector<float *> &poses, double hx, double hy) {
  vertex3d d;
  for (float *pose : poses) {
    matrix16d t;
    // The axes are taken before the position changes; the shift leaves the orientation numbers
    // untouched.
    t.forward(pose);
    d = t.get_x() * hx + t.get_y() * hy;
    pose[0] -= (float)d.x;
    pose[1] -= (float)d.y;
    pose[2] -= (float)d.z;
  }
  return d;
}

bool parse_version(const wxString &text, double *value) {
  if (text.ToCDouble(value)) return true;
  // "7.31b" gives 7.31, but "7.3rc" fails, as "7.3r" is no number either.
  return !text.empty() && text.Left(text.length() - 1).ToCDouble(value);
}
