// The distance of a slice at any frame point: bilinear inside its map, an
// octagonal estimate from the map's border outside it, and the optional snap
// to a nearby ridge that keeps thin parts of an object from vanishing.

#include "surface/distance_maps.h"
#include "surface/surface_interp.h"

#include <algorithm>
#include <cmath>

namespace {

// Limits to ±map_far, then truncates toward zero. The limit comes first because converting a
// double that does not fit an int is undefined.
int saturate(double v) {
  if (v > map_far) return map_far;
  if (v < -map_far) return -map_far;
  return static_cast<int>(v);
}

struct map_view {
  const int16_t *p;
  int w, h;
  // An index past the border reads the nearest border cell, so neighbour and probe reads stay
  // inside the array.
  int at(int r, int c) const {
    r = std::clamp(r, 0, h - 1);
    c = std::clamp(c, 0, w - 1);
    return p[static_cast<size_t>(r) * w + c];
  }
};

// A straight step costs 12 and a diagonal one 17: offsets 3 and 1 give 36 + 5 = 41, two straight
// steps and one diagonal.
int octagonal(int a, int b) { return 12 * std::max(a, b) + 5 * std::min(a, b); }

// Outside the map: distance estimate (map units) from its border.
double border_estimate(const map_view &m, int ix, int iy, double fx, double fy) {
  // The outermost ring of cells does not count as interior. For a point outside the map at most
  // one of the two flags holds; with neither, it lies beyond a corner.
  const bool col_in = ix >= 1 && ix <= m.w - 2, row_in = iy >= 1 && iy <= m.h - 2;
  if (row_in || col_in) {
    // Beside a side: walk the interior column (or row) nearest the point.
    const bool along_x = row_in; // the point lies left or right of the map
    const bool low = along_x ? ix < 1 : iy < 1;
    const int coord = along_x ? ix : iy, limit = along_x ? m.w : m.h;
    const int line = low ? 1 : limit - 2;
    const int a = low ? 1 - coord : coord - (limit - 2);
    const int base = along_x ? iy : ix, span = along_x ? m.h : m.w;
    auto value = [&](int k) { return along_x ? m.at(k, line) : m.at(line, k); };
    const int pb = value(base);
    int best = 12 * a - pb;
    // A negative border cell may not be the nearest way in, so cells on both sides are tried until
    // the step cost alone reaches best. With a = 4 and pb = -20 best starts at 68; a neighbour of
    // -3 gives 53 + 3 = 56, and k = 2 costs 58, which ends the walk.
    if (pb < 0)
      for (int k = 1;; ++k) {
        const int d = octagonal(a, k);
        const bool up = base - k >= 1, down = base + k <= span - 2;
        if (d >= best || (!up && !down)) break;
        if (up) best = std::min(best, d - value(base - k));
        if (down) best = std::min(best, d - value(base + k));
      }
    const double f = along_x ? fx : fy;
    return low ? -best + 12.0 * f : -best - 12.0 * f;
  }
  // Beyond a corner: walk the interior row and column through the corner cell.
  const bool left = ix < 1, top = iy < 1;
  const int bc = left ? 1 : m.w - 2, br = top ? 1 : m.h - 2;
  const int a = left ? 1 - ix : ix - (m.w - 2), b = top ? 1 - iy : iy - (m.h - 2);
  const int pb = m.at(br, bc);
  int best = octagonal(a, b) - pb;
  if (pb < 0) {
    const int sc = left ? 1 : -1, sr = top ? 1 : -1;
    for (int k = 1; bc + sc * k >= 1 && bc + sc * k <= m.w - 2; ++k) {
      const int d = octagonal(a + k, b);
      if (d >= best) break;
      best = std::min(best, d - m.at(br, bc + sc * k));
    }
    for (int k = 1; br + sr * k >= 1 && br + sr * k <= m.h - 2; ++k) {
      const int d = octagonal(a, b + k);
      if (d >= best) break;
      best = std::min(best, d - m.at(br + sr * k, bc));
    }
  }
  // Each axis takes half of a diagonal step's 17 for the fraction, as either offset may be the
  // longer one.
  return -best + (left ? 8.5 * fx : -8.5 * fx) + (top ? 8.5 * fy : -8.5 * fy);
}

int sign_of(int v) { return v >= 0 ? 1 : -1; }

// Snaps v (and the point) to a ridge or valley pixel near (X, Y) in map pixels.
void snap_to_ridge(const map_view &m, int ix, int iy, double fx, double fy, double rx, double ry, bool valleys,
                   double &v, double &x, double &y, int x0, int y0) {
  const int r = std::max(1, static_cast<int>(std::lround(rx))), rp = std::max(1, static_cast<int>(std::lround(ry)));
  if (ix < 2 * r || ix >= m.w - 2 * r || iy < 2 * rp || iy >= m.h - 2 * rp) return;
  const double X = ix + fx, Y = iy + fy;
  // The small reduction at the upper end makes the window half open: X = 10 with rx = 2 covers
  // columns 8 to 11. A zero ry leaves no rows, hence no snap.
  const int c0 = static_cast<int>(std::ceil(X - rx)), c1 = static_cast<int>(std::floor(X + rx - 0.0001));
  const int r0 = static_cast<int>(std::ceil(Y - ry)), r1 = static_cast<int>(std::floor(Y + ry - 0.0001));
  if (r0 > r1) return;
  bool seek_valley = v >= 0 && valleys;
  double ridge_s = 1e10, valley_s = 1e10;
  int rc = -1, rr = -1, vc = -1, vr = -1;
  for (int row = r0; row <= r1; ++row)
    for (int col = c0; col <= c1; ++col) {
      const int p = m.at(row, col);
      const double s = (col - X) * (col - X) + (row - Y) * (row - Y);
      // Zero on an even slope, large at a crease of either sign: 40 with neighbours 28, 28, 40, 40
      // gives 160 - 136 = 24, above the threshold of 12.
      const int l = 4 * p - (m.at(row - 1, col) + m.at(row + 1, col) + m.at(row, col - 1) + m.at(row, col + 1));
      if (std::abs(l) > 12 && s < ridge_s) {
        ridge_s = s, rc = col, rr = row;
        seek_valley = false;
      } else if (seek_valley && p < 0 && s < valley_s) {
        valley_s = s, vc = col, vr = row;
      }
    }
  // A valley counts only when no ridge pixel was found, and then only within half the radii.
  if (rc < 0) {
    if (vc >= 0 && std::fabs(X - vc) < rx / 2 && std::fabs(Y - vr) < ry / 2) {
      v = m.at(vr, vc);
      x = vc + x0;
      y = vr + y0;
    }
    return;
  }
  const int pr = m.at(rr, rc), sv = v >= 0 ? 1 : -1;
  bool take = sign_of(pr) == sv;
  // The ridge has the opposite sign, so the map is probed two radii away on both sides, along the
  // axis where the ridge is farther off. Matching signs on both sides mean a thin part lies
  // between, and it is taken; with one match only a negative ridge is.
  if (!take) {
    int p1, p2;
    if (std::fabs(Y - rr) <= std::fabs(X - rc)) {
      const int yy = static_cast<int>(std::lround(Y));
      p1 = m.at(yy, static_cast<int>(std::lround(X - 2 * rx)));
      p2 = m.at(yy, static_cast<int>(std::lround(X + 2 * rx)));
    } else {
      const int xx = static_cast<int>(std::lround(X));
      p1 = m.at(static_cast<int>(std::lround(Y - 2 * ry)), xx);
      p2 = m.at(static_cast<int>(std::lround(Y + 2 * ry)), xx);
    }
    const bool s1 = sign_of(p1) == sv, s2 = sign_of(p2) == sv;
    take = (s1 && s2) || (s1 != s2 && pr < 0);
  }
  if (take) {
    v = pr;
    x = rc + x0;
    y = rr + y0;
  }
}

} // namespace

int slice_distance(const image_slice_t &s, double &x, double &y, double rx, double ry, bool valleys) {
  // Without a map the answer ignores the point: minus a quarter of the shorter side at 192 a
  // pixel, so a side of 20 gives -960, no lower than -map_far.
  if (!s.map) {
    const int span = std::min(s.x_max - s.x_min, s.y_max - s.y_min);
    return std::max(-span * 12 * 16 / 4, -int(map_far));
  }
  const map_view m{s.map.get(), s.width(), s.height()};
  const double tx = std::trunc(x), ty = std::trunc(y);
  const int ix = static_cast<int>(tx) - s.left(), iy = static_cast<int>(ty) - s.top();
  const double fx = x - tx, fy = y - ty;
  // The last row and column are left out because the interpolation also reads the cells at ix + 1
  // and iy + 1.
  if (ix >= 0 && ix < m.w - 1 && iy >= 0 && iy < m.h - 1) {
    double v = (m.at(iy + 1, ix + 1) * fx + m.at(iy + 1, ix) * (1 - fx)) * fy +
               (m.at(iy, ix) * (1 - fx) + m.at(iy, ix + 1) * fx) * (1 - fy);
    if ((rx > 0 || ry > 0) && std::fabs(v) < 12 * rx)
      snap_to_ridge(m, ix, iy, fx, fy, rx, ry, valleys, v, x, y, s.left(), s.top());
    return saturate(v * 16);
  }
  const double e = border_estimate(m, ix, iy, fx, fy);
  // An estimate outside the map never reports more than one pixel inside, 12 * 16 = 192.
  if (e >= 0) return 192;
  return saturate(e * 16);
}

// Takes the point by value and passes zero radii, so nothing snaps and the caller's point stays
// put.
int slice_distance(const image_slice_t &s, double x, double y) { return slice_distance(s, x, y, 0, 0, false); }

// A snap moves the caller's x and y onto the chosen pixel. The slice must not be null.
int surface_interp::distance_field(const image_slice_t *slice, double &x, double &y, double rx, double ry) const {
  return slice_distance(*slice, x, y, rx, ry, seek_valleys);
}
