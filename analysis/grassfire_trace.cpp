// Tracing of faint lines from a pixel where the region met the threshold's
// edge. A ridge pass follows a bright (or dark) line away from the region and,
// when it lands on thresholded pixels beyond the gap, joins the line to the
// region. A valley pass follows a seam of the other polarity through the
// thresholded pixels and, when it comes out on the far side, lays a barrier
// along it that the growing cannot cross.

#include "analysis/grassfire.h"

#include "core/eigen_decomp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int nowhere = -4096;
constexpr int landing = 8192;

inline double dot(vertex2s a, vertex2d b) { return a.x * b.x + a.y * b.y; }
inline int dot(vertex2s a, vertex2s b) { return a.x * b.x + a.y * b.y; }
inline vertex2s add(vertex2s a, vertex2s b) { return {(int16_t)(a.x + b.x), (int16_t)(a.y + b.y)}; }

// Of the two pixels beside a diagonal step, the one on the line: the darker
// for a dark line, the brighter for a bright one; `second` on a tie.
vertex2s corner_pixel(const unsigned char *image, long w, vertex2s first, vertex2s second, bool bright) {
  const int a = image[(std::size_t)first.y * w + first.x], b = image[(std::size_t)second.y * w + second.x];
  if (a == b) return second;
  return (bright ? a > b : a < b) ? first : second;
}

} // namespace

int grassfire::direction2(unsigned char *state, const unsigned char *image, vertex2s pos, vertex2s step, int mode,
                          bool ridge, vertex2d *dir) {
  const long tx = pos.x + step.x, ty = pos.y + step.y;
  if (tx <= 0 || ty <= 0 || tx >= w - 1 || ty >= h - 1) return nowhere;
  const std::size_t t = (std::size_t)ty * w + tx;
  if (anti_thresholded(image, (int)tx, (int)ty) || state[t] == 4) return nowhere;
  bool mark;
  if (thresholded(image, (int)tx, (int)ty)) {
    mark = mode >= 0;
  } else {
    if (state[t] != 0 || mode == 0) return nowhere;
    mark = mode < 0;
  }
  auto v = [&](int dx, int dy) { return (double)image[t + (std::ptrdiff_t)dy * w + dx]; };
  const double L = v(-1, -1) + 2 * v(-1, 0) + v(-1, 1);
  const double C = v(0, -1) + 2 * v(0, 0) + v(0, 1);
  const double R = v(1, -1) + 2 * v(1, 0) + v(1, 1);
  const double T = v(-1, -1) + 2 * v(0, -1) + v(1, -1);
  const double M = v(-1, 0) + 2 * v(0, 0) + v(1, 0);
  const double B = v(-1, 1) + 2 * v(0, 1) + v(1, 1);
  const double dxy = v(-1, -1) + v(1, 1) - v(-1, 1) - v(1, -1);
  const vertex2d grad((R - L) / 2, (B - T) / 2);
  vertex2d across, along;
  const double lambda = symmetric_2by2_eigendecomp({L + R - 2 * C, T + B - 2 * M}, dxy, &across, &along).x;
  const double I = 1.8 * std::fabs(across.dot(grad));
  const double J = (ridge ? -lambda : lambda) - I;
  if (dir) *dir = across;
  const double f = mode == 1 ? 2.0 : 6.0;
  if (J > 0 && 2 * std::fabs(along.dot(grad)) > f * (I + J)) return 0;
  const int s = (int)std::ceil(J);
  return (s > 0 && mark) ? s + landing : s;
}

bool grassfire::trace_line(unsigned char *state, const unsigned char *image, vertex2s p, bool ridge_pass,
                           std::vector<vertex2s> &next) {
  const bool polarity = greater(image[(std::size_t)p.y * w + p.x]);
  const bool bright = ridge_pass ? polarity : !polarity;
  const int later_mode = ridge_pass ? 1 : -1;
  const std::size_t max_points = (std::size_t)std::max(0L, (ridge_pass ? 2 : 4) * jump_thresh);
  long weak = ridge_pass ? jump_thresh / 10 + 1 : 0;
  auto code = [&](vertex2s q) -> unsigned char & { return state[(std::size_t)q.y * w + q.x]; };

  vertex2d line;
  if (direction2(state, image, p, {0, 0}, 1, bright, &line) < 1) return false;

  // First step: roughly along the line, onto a thresholded pixel.
  int best = nowhere, best_i = -1;
  vertex2d best_dir = line;
  for (int i = 0; i < 8; ++i) {
    if (std::fabs(dot(vinc2[i], line)) > 0.7072 * vl2[i]) continue;
    const int mode = ridge_pass || best > landing ? 0 : 1;
    vertex2d d = line;
    const int s = direction2(state, image, p, vinc2[i], mode, bright, &d);
    if (s > best) best = s, best_i = i, best_dir = d;
  }
  if (best <= landing) {
    if (!ridge_pass && best_i >= 0 && (best_i & 1) && best >= 1) {
      const vertex2s a{(int16_t)(p.x + vinc2[best_i].x), p.y}, b{p.x, (int16_t)(p.y + vinc2[best_i].y)};
      if (thresholded(image, a.x, a.y) && thresholded(image, b.x, b.y)) code(corner_pixel(image, w, a, b, bright)) = 4;
    }
    return false;
  }

  std::vector<vertex2s> path;
  vertex2s anchor, current;
  int heading;
  if (ridge_pass) {
    anchor = add(p, vinc2[best_i]);
    heading = (best_i + 4) % 8;
    path.push_back(p);
    current = p;
  } else {
    anchor = p;
    heading = best_i;
    current = add(p, vinc2[best_i]);
    if (best_i & 1) path.push_back(corner_pixel(image, w, {p.x, current.y}, {current.x, p.y}, bright));
    path.push_back(current);
    line = best_dir;
  }

  bool landed = false;
  while (!landed) {
    if (path.size() >= max_points) return false;
    best = nowhere, best_i = -1;
    for (int i = 0; i < 8; ++i) {
      if (dot(vinc2[i], vinc2[heading]) < 0 || std::fabs(dot(vinc2[i], line)) > 0.7072 * vl2[i]) continue;
      vertex2d d = line;
      const int s = direction2(state, image, current, vinc2[i], later_mode, bright, &d);
      if (s > best) best = s, best_i = i, best_dir = d;
    }
    if (best < 1) {
      if (weak > 0 && best > nowhere) {
        --weak;
        best = 1;
      } else {
        return false;
      }
    }
    if (best > 4096) {
      if (direction2(state, image, current, {0, 0}, later_mode, bright, nullptr) < 1) return false;
      best -= landing;
      landed = true;
    }
    const vertex2s n = add(current, vinc2[best_i]);
    if (n == anchor || std::find(path.begin(), path.end(), n) != path.end()) return false;
    if (!ridge_pass && (best_i & 1)) path.push_back(corner_pixel(image, w, {current.x, n.y}, {n.x, current.y}, bright));
    path.push_back(n);
    if (landed) break;
    if (n.x < 1 || n.x >= w - 1 || n.y < 1 || n.y >= h - 1) return false;
    current = n;
    line = best_dir;
    heading = best_i;
  }

  if (check_ridge_shape) {
    const long dx = path.back().x - anchor.x, dy = path.back().y - anchor.y;
    const long l2 = dx * dx + dy * dy;
    if (l2 == 0) return false;
    const std::size_t n = path.size();
    if (n > 1) {
      long off = 0;
      for (std::size_t i = 0; i + 1 < n; ++i)
        off += std::labs((path[i].x - anchor.x) * dy - (path[i].y - anchor.y) * dx);
      if (off > l2 * (long)n) return false;
    }
  }

  if (ridge_pass) {
    if (code(anchor) == 0) {
      code(anchor) = 1;
      next.push_back(anchor);
    }
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
      if (code(path[i]) == 0) code(path[i]) = 2;
    if (code(path.back()) == 0) {
      code(path.back()) = 1;
      next.push_back(path.back());
    }
  } else {
    // The seam becomes a barrier, burnt pixels included. Pixels new to the
    // run still go into the next wave, where growing passes over them.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      if (code(path[i]) == 0) next.push_back(path[i]);
      code(path[i]) = 4;
    }
  }
  return true;
}
