/*
 * Turns the poses of a frame stack into affine maps that carry a sampler's coordinates from one
 * frame to another. Poses come out of the frame buffer as pointers, are combined with the
 * calibration into a posed_stack, and a step is then composed from two of its matrices. Frames
 * without a pose keep their slot, so an index is the frame number throughout.
 */
#include "volume/frame_steps.h"

#include "core/dynabuf.h"

#include <algorithm>
#include <cmath>

std::vector<const float *> loaded_poses(long frames) {
  const long n = std::max(0L, std::min<long>(frames, bufp ? (long)bufp->images.size() : 0));
  std::vector<const float *> poses((size_t)n, nullptr);
  for (long f = 0; f < n; ++f)
    poses[(size_t)f] = bufp->pose_of(f);
  return poses;
}

posed_stack place_frames(const std::vector<const float *> &poses, const matrix16d &calibration, double xscale,
                         double yscale, long width, long height) {
  posed_stack s;
  const size_t n = poses.size();
  s.xscale = xscale;
  s.yscale = yscale;
  s.to_world.resize(n);
  s.to_frame.resize(n);
  s.posed.assign(n, 0);
  long first = -1;
  for (size_t k = 0; k < n; ++k) {
    if (!poses[k]) continue;
    s.to_world[k] = matrix16d().forward(poses[k]) * calibration;
    s.to_frame[k] = s.to_world[k].invertT();
    s.posed[k] = 1;
    if (first < 0) first = (long)k;
  }
  // One world point is taken into both frames: its height falls as a frame moves along +z, so a
  // larger height over frame 1 than over frame 0 puts frame 1 on the -z side.
  s.flipped = n >= 2 && s.posed[0] && s.posed[1] && (s.to_frame[1] * vertex3d()).z > (s.to_frame[0] * vertex3d()).z;
  if (first < 0) return s;

  // The corners of frame k in the first posed frame's terms: in the same
  // place across, at one height.
  const double tolerance = 1e-3 * std::min(std::fabs(xscale), std::fabs(yscale));
  const double W = (double)width * xscale, H = (double)height * yscale;
  const vertex3d corners[] = {{0, 0, 0}, {W, 0, 0}, {0, H, 0}, {W, H, 0}};
  const matrix16d &into_first = s.to_frame[(size_t)first];
  for (size_t k = (size_t)first + 1; k < n && s.straight; ++k) {
    if (!s.posed[k]) continue;
    const matrix16d G = into_first * s.to_world[k];
    // The height is measured per frame, so the distance between frames is free and only tilt
    // counts against it.
    const double level = (G * corners[0]).z;
    for (const vertex3d &c : corners) {
      const vertex3d q = G * c;
      // The negated form makes a NaN coordinate, which fails each <=, count as not straight.
      if (!(std::fabs(q.x - c.x) <= tolerance && std::fabs(q.y - c.y) <= tolerance &&
            std::fabs(q.z - level) <= tolerance))
        s.straight = false;
    }
  }
  return s;
}

frame_step step_between(const posed_stack &stack, long from, long to) {
  // Q = G * ((x + 1/2) xscale, (y + 1/2) yscale, sign h) in frame `to`'s cm.
  const matrix16d G = stack.to_frame[(size_t)to] * stack.to_world[(size_t)from];
  const double sign = stack.flipped ? -1 : 1;
  const double in[3] = {stack.xscale, stack.yscale, sign};
  const double out[3] = {1 / stack.xscale, 1 / stack.yscale, sign};
  const double half[3] = {0.5, 0.5, 0};
  frame_step s;
  double *rows[3] = {s.x, s.y, s.h};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      rows[i][j] = out[i] * G.m[4 * j + i] * in[j];
    // The half pixel offsets of the input go into the constant term and the output's is taken off:
    // for an identity G, x gives 0.5 * xscale / xscale - 0.5 = 0.
    rows[i][3] = out[i] * (G.m[12 + i] + G.m[i] * 0.5 * stack.xscale + G.m[4 + i] * 0.5 * stack.yscale) - half[i];
  }
  return s;
}
