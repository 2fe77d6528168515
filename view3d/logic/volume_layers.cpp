#include "view3d/logic/volume_layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

void reduce_layer(const std::vector<const unsigned char *> &slices, long k, long nx, long xy_skip,
                  const std::vector<double> &weights, long nxr, long nyr, unsigned char *out) {
  reduce_layer_rows(slices, k, nx, xy_skip, weights, nxr, 0, nyr, out);
}

void reduce_layer_rows(const std::vector<const unsigned char *> &slices, long k, long nx, long xy_skip,
                       const std::vector<double> &weights, long nxr, long row_begin, long row_end, unsigned char *out) {
  const long nz = long(slices.size()), a = long(weights.size()) / 2;
  if (a == 0) {
    const unsigned char *s = k < nz ? slices[size_t(k)] : nullptr;
    for (long j = row_begin; j < row_end; ++j) {
      unsigned char *o = out + j * nxr;
      if (!s) {
        std::memset(o, 0, size_t(nxr));
        continue;
      }
      const unsigned char *src = s + j * xy_skip * nx;
      if (xy_skip == 1)
        std::memcpy(o, src, size_t(nxr));
      else
        for (long i = 0; i < nxr; ++i)
          o[i] = src[i * xy_skip];
    }
    return;
  }
  const long first = std::max(0L, k - a), last = std::min(k + a, nz - 1);
  double weight_sum = 0;
  for (long d = first; d <= last; ++d)
    weight_sum += weights[size_t(d - k + a)];
  // Slices are summed in the same order for every texel, so a row at a time
  // gives exactly the texel-by-texel sums.
  std::vector<double> sum(static_cast<size_t>(nxr));
  for (long j = row_begin; j < row_end; ++j) {
    std::fill(sum.begin(), sum.end(), 0.0);
    const long row = j * xy_skip * nx;
    for (long d = first; d <= last; ++d) {
      const unsigned char *s = slices[size_t(d)];
      if (!s) continue;
      const double w = weights[size_t(d - k + a)];
      const unsigned char *src = s + row;
      for (long i = 0; i < nxr; ++i)
        sum[size_t(i)] += w * src[i * xy_skip];
    }
    unsigned char *o = out + j * nxr;
    for (long i = 0; i < nxr; ++i)
      o[i] = (unsigned char)int(sum[size_t(i)] / weight_sum + 0.5);
  }
}

void start_masked_layer(const unsigned char *reduced, long count, layer_mode mode, bool invert, unsigned char *out) {
  switch (mode) {
  case layer_mode::one_channel:
    if (invert)
      std::memcpy(out, reduced, size_t(count));
    else
      std::memset(out, 0, size_t(count));
    break;
  case layer_mode::alpha_mask:
    for (long i = 0; i < count; ++i)
      out[2 * i] = reduced[i], out[2 * i + 1] = invert ? 0 : 255;
    break;
  case layer_mode::object_colours:
    for (long i = 0; i < count; ++i)
      out[2 * i] = reduced[i], out[2 * i + 1] = 0;
    break;
  }
}

void unmasked_two_channel(const unsigned char *reduced, long count, unsigned char *out) {
  for (long i = 0; i < count; ++i) {
    out[2 * i] = reduced[i];
    out[2 * i + 1] = reduced[i] ? 0 : 255;
  }
}

void apply_inside_runs(const std::vector<std::vector<int32_t>> &rows, long nxr, long nyr, const unsigned char *reduced,
                       layer_mode mode, bool invert, int object, unsigned char *out) {
  for (long j = 0; j < nyr && j < long(rows.size()); ++j) {
    const std::vector<int32_t> &row = rows[size_t(j)];
    for (size_t r = 0; r + 1 < row.size(); r += 2) {
      const long first = std::max<long>(row[r], 0), last = std::min<long>(row[r + 1], nxr - 1);
      for (long i = first; i <= last; ++i) {
        const long t = j * nxr + i;
        switch (mode) {
        case layer_mode::object_colours:
          out[2 * t + 1] = (unsigned char)(object + 1);
          break;
        case layer_mode::alpha_mask:
          out[2 * t + 1] = invert ? 255 : 0;
          break;
        case layer_mode::one_channel:
          out[t] = invert ? 0 : reduced[t];
          break;
        }
      }
    }
  }
}

void apply_coverage(double q, unsigned char v, layer_mode mode, bool invert, unsigned char *texel) {
  if (mode == layer_mode::alpha_mask) {
    const int covered = int(255 * q + 0.5), uncovered = int(255 * (1 - q) + 0.5);
    texel[1] = (unsigned char)(invert ? std::max<int>(texel[1], covered) : std::min<int>(texel[1], uncovered));
  } else if (mode == layer_mode::one_channel) {
    texel[0] = (unsigned char)(invert ? std::min<int>(texel[0], int(v * (1 - q) + 0.5))
                                      : std::max<int>(texel[0], int(v * q + 0.5)));
  }
}

void apply_distance_map(const int16_t *map, long left, long top, long width, long height, long nxr, long nyr,
                        const unsigned char *reduced, layer_mode mode, bool invert, int object, unsigned char *out) {
  const int stride = mode == layer_mode::one_channel ? 1 : 2;
  for (long row = 0; row < height; ++row)
    for (long col = 0; col < width; ++col) {
      const long i = left + col, j = top + row;
      if (i < 0 || j < 0 || i >= nxr || j >= nyr) continue;
      const int g = map[row * width + col];
      if (g < -11) continue;
      const double q = std::min((g + 12) / 12.0, 1.0);
      const long t = j * nxr + i;
      if (mode == layer_mode::object_colours) {
        if (q > 0.5) out[2 * t + 1] = (unsigned char)(object + 1);
      } else {
        apply_coverage(q, reduced[t], mode, invert, out + t * stride);
      }
    }
}

double distance_coverage(double delta, bool antialias) {
  const double q = 0.5 - delta;
  if (antialias) return std::clamp(q, 0.0, 1.0);
  return q >= 0.5 ? 1 : 0;
}

namespace {

double hit_coverage(const mask_hit &h, const vertex3d &p, double texel, bool antialias, bool invert) {
  if (h.d >= 1e10) return invert ? 0 : 1;
  double delta = h.d / texel;
  if ((p - h.point).dot(h.normal) < 0) delta = -delta;
  return distance_coverage(delta, antialias);
}

// Grid lines every `cell` texels over n texels, the last one included.
std::vector<long> grid_lines(long n, long cell) {
  std::vector<long> lines;
  for (long i = 0; i < n - 1; i += cell)
    lines.push_back(i);
  lines.push_back(n - 1);
  return lines;
}

} // namespace

void distance_layer_coverage(long nx, long ny, const vertex3d &origin, const vertex3d &step_x, const vertex3d &step_y,
                             double texel, double reach, bool antialias, bool invert, bool closed,
                             const mask_nearest &nearest, const share_out &run, float *q) {
  if (nx < 1 || ny < 1) return;
  constexpr long cell = 32;
  const std::vector<long> xs = grid_lines(nx, cell), ys = grid_lines(ny, cell);
  const size_t gx = xs.size();
  auto at = [&](long i, long j) { return origin + step_x * double(i) + step_y * double(j); };
  const bool unbounded = reach >= 1e10;
  // Texel offsets as lengths in texels: the steps need be neither square nor a texel long.
  auto span = [&](double di, double dj) { return (step_x * di + step_y * dj).length() / texel; };
  // The signed distance of a texel in texels (1e10: none seen), looked up
  // within `bound` (cm) that holds its nearest point, unlimited for a corner of
  // the grid, so that a corner beyond the reach still tells how far it is.
  // Every texel whose coverage the corner's distance can settle lies within
  // `near` texels of it: on a closed surface, where a lookup that finds nothing
  // says that nothing lies nearer (no open edge hides a nearer point), the
  // lookup reaches only that far beyond the reach, and a corner beyond it takes
  // that distance, on the outer side, which only ever says that its texels lie
  // beyond the reach.
  auto corner_distance = [&](long i, long j, double bound, double near) {
    const vertex3d p = at(i, j);
    const double enough = reach + (near + 1) * texel;
    const bool capped = closed && !unbounded && enough < bound;
    const mask_hit h = nearest(p, capped ? enough : bound);
    if (h.d >= 1e10) return capped ? enough / texel : 1e10;
    double delta = h.d / texel;
    if ((p - h.point).dot(h.normal) < 0) delta = -delta;
    return delta;
  };
  // Every distance looked up, by texel (NaN: not yet), so that no texel is
  // looked up twice; a cell reads and writes only its own texels.
  std::vector<double> known(size_t(nx * ny), std::numeric_limits<double>::quiet_NaN());
  std::vector<double> corner(gx * ys.size());
  // The longer diagonal of a cell of the grid.
  const double top_diagonal = std::max(span(double(cell), double(cell)), span(double(cell), -double(cell)));
  run(long(ys.size()), [&](long b) {
    for (size_t a = 0; a < gx; ++a)
      known[size_t(ys[size_t(b)] * nx + xs[a])] = corner[size_t(b) * gx + a] =
          corner_distance(xs[a], ys[size_t(b)], 1e10, top_diagonal);
  });
  const double reach_texels = reach / texel;
  // A texel beyond the reach takes the same coverage as one that sees no surface.
  const float none_value = invert ? 0.f : 1.f;
  // What every texel whose distance lies in lo .. hi texels takes, all on the
  // side of signed distance `side` when lo > 0 (-1: it depends on where in the
  // range it lies). As the distance changes no faster than the position, a
  // point `s` texels from one whose distance d is known lies within d ± s of the
  // surface; the slack keeps rounding from deciding a texel on an edge.
  constexpr double slack = 1e-9;
  auto beyond = [&](double lo) { return !unbounded && lo > reach_texels * (1 + slack) + slack; };
  auto settled = [&](double lo, double hi, double side) -> float {
    if (beyond(lo)) return none_value;
    // With antialiasing the coverage changes within half a texel of the surface.
    if (!(lo > (antialias ? 0.5 : 0.0) + slack)) return -1;
    const float value = float(distance_coverage(side, antialias));
    // On the side whose coverage is that of no surface, a texel need not know
    // whether it lies within the reach.
    if (value == none_value || unbounded || hi < reach_texels * (1 - slack) - slack) return value;
    return -1;
  };
  // A cell with corners on columns x0, x1 and rows y0, y1 (signed distances c:
  // x0 y0, x1 y0, x0 y1, x1 y1) covers texels x0 .. x_end − 1, y0 .. y_end − 1.
  // A cell near the surface is cut into four at its middle lines, down to cells
  // two texels wide, so that texels are looked up one by one only beside it.
  // The texels of the grid cell being covered (its last column and row ends
  // are top_x_end, top_y_end): one thread covers all its parts, so a distance
  // looked up for any of them is kept for the parts beside it.
  std::function<void(long, long, long, long, long, long, const double *, long, long)> cover =
      [&](long x0, long x1, long x_end, long y0, long y1, long y_end, const double *c, long top_x_end, long top_y_end) {
        // Every texel of the cell lies in one of its quarters, so within half the
        // longer diagonal of the corner of that quarter.
        const double half =
            std::max(span(double(x1 - x0), double(y1 - y0)), span(double(x1 - x0), double(y0 - y1))) / 2;
        // No texel of the cell sees the surface when all corners see only its open rim.
        bool unseen = unbounded, seen = true, one_side = true;
        double nearest_corner = 1e10, farthest_corner = 0;
        for (int k = 0; k < 4; ++k) {
          const double d = c[k];
          unseen = unseen && d >= 1e10;
          seen = seen && d < 1e10;
          one_side = one_side && (d > 0) == (c[0] > 0);
          nearest_corner = std::min(nearest_corner, std::fabs(d));
          farthest_corner = std::max(farthest_corner, std::fabs(d));
        }
        float value = unseen ? none_value : -1.f;
        if (seen) {
          // Beyond the reach the side does not matter; within it, corners on
          // two sides leave the cell to be cut. Around an open edge the texels
          // are taken to share the corners' side only when every corner lies
          // farther from the surface than the cell's longer diagonal and a texel,
          // which in practice keeps out of the cell the points that reach the
          // other side around the edge.
          const double spread = closed ? half : 2 * half + 1;
          value = beyond(nearest_corner - half) ? none_value
                  : one_side                    ? settled(nearest_corner - spread, farthest_corner + spread, c[0])
                                                : -1.f;
        }
        if (value >= 0) {
          for (long j = y0; j < y_end; ++j)
            std::fill(q + j * nx + x0, q + j * nx + x_end, value);
          return;
        }
        // Every texel lies within the longer diagonal of each corner (a texel
        // more for rounding).
        const double holds = nearest_corner < 1e10 ? (nearest_corner + 2 * half + 1) * texel : 1e10;
        const bool split_x = x1 - x0 > 2, split_y = y1 - y0 > 2;
        if (!split_x && !split_y) {
          const double bound = std::min(reach, holds);
          for (long j = y0; j < y_end; ++j)
            for (long i = x0; i < x_end; ++i) {
              const double d = known[size_t(j * nx + i)];
              const vertex3d p = at(i, j);
              if (std::isnan(d)) {
                // The corners' distances may settle the texel without a lookup:
                // its side only on a closed surface.
                double lo = -1, hi = 1e10, side = 0;
                for (int k = 0; k < 4; ++k) {
                  if (c[k] >= 1e10) continue;
                  const double s = span(double(i - (k & 1 ? x1 : x0)), double(j - (k & 2 ? y1 : y0)));
                  if (std::fabs(c[k]) - s > lo) lo = std::fabs(c[k]) - s, side = c[k];
                  hi = std::min(hi, std::fabs(c[k]) + s);
                }
                const float value = beyond(lo) ? none_value : closed && lo > 0 ? settled(lo, hi, side) : -1.f;
                q[j * nx + i] =
                    value >= 0 ? value : float(hit_coverage(nearest(p, bound), p, texel, antialias, invert));
              } else
                // A distance looked up unlimited says what a lookup within the bound finds.
                q[j * nx + i] =
                    d >= 1e10 || std::fabs(d) * texel >= bound ? none_value : float(distance_coverage(d, antialias));
            }
          return;
        }
        const long mx = split_x ? (x0 + x1) / 2 : x1, my = split_y ? (y0 + y1) / 2 : y1;
        // The corners of the four parts: columns x0, mx, x1 and rows y0, my, y1.
        double g[3][3];
        g[0][0] = c[0], g[0][2] = c[1], g[2][0] = c[2], g[2][2] = c[3];
        const long cols[3] = {x0, mx, x1}, rows[3] = {y0, my, y1};
        for (int v = 0; v < 3; ++v)
          for (int u = 0; u < 3; ++u) {
            if (!((u == 1 && split_x) || (v == 1 && split_y))) continue;
            const long i = cols[u], j = rows[v];
            const bool own = i < top_x_end && j < top_y_end;
            double &d = own ? known[size_t(j * nx + i)] : g[v][u];
            if (!own || std::isnan(d)) d = corner_distance(i, j, holds, 2 * half);
            g[v][u] = d;
          }
        for (int v = 0; v < (split_y ? 2 : 1); ++v)
          for (int u = 0; u < (split_x ? 2 : 1); ++u) {
            const int u1 = split_x ? u + 1 : 2, v1 = split_y ? v + 1 : 2;
            const double part[4] = {g[v][u], g[v][u1], g[v1][u], g[v1][u1]};
            cover(cols[u], cols[u1], u + 1 < (split_x ? 2 : 1) ? mx : x_end, rows[v], rows[v1],
                  v + 1 < (split_y ? 2 : 1) ? my : y_end, part, top_x_end, top_y_end);
          }
      };
  const long columns = std::max(long(gx) - 1, 1L), cell_rows = std::max(long(ys.size()) - 1, 1L);
  run(columns * cell_rows, [&](long n) {
    const size_t a = size_t(n % columns), b = size_t(n / columns);
    const size_t a1 = std::min(a + 1, gx - 1), b1 = std::min(b + 1, ys.size() - 1);
    // The last column and row of cells take the last texel line too.
    const long col_end = long(a) + 1 >= columns ? nx : xs[a1];
    const long row_end = long(b) + 1 >= cell_rows ? ny : ys[b1];
    const double c[4] = {corner[b * gx + a], corner[b * gx + a1], corner[b1 * gx + a], corner[b1 * gx + a1]};
    cover(xs[a], xs[a1], col_end, ys[b], ys[b1], row_end, c, col_end, row_end);
  });
}

void level_boxes::reset(long nx, long ny, long nz) {
  for (int v = 0; v < 256; ++v) {
    lo[v] = vertex3d(double(nx), double(ny), double(nz));
    hi[v] = vertex3d(0, 0, 0);
  }
}

void level_boxes::add_layer(const unsigned char *layer, long nx, long ny, long layer_index, bool two_channel,
                            bool alpha_mask) {
  // Columns and rows per level in integers first; the layer's boxes then widen
  // the stack's once.
  long col_lo[256], col_hi[256], row_lo[256], row_hi[256];
  std::fill(col_lo, col_lo + 256, nx);
  std::fill(col_hi, col_hi + 256, -1L);
  std::fill(row_lo, row_lo + 256, ny);
  std::fill(row_hi, row_hi + 256, -1L);
  for (long j = 0; j < ny; ++j) {
    bool seen[256] = {};
    if (!two_channel) {
      const unsigned char *t = layer + j * nx;
      for (long i = 0; i < nx; ++i) {
        const int v = t[i];
        seen[v] = true;
        col_lo[v] = std::min(col_lo[v], i);
        col_hi[v] = std::max(col_hi[v], i);
      }
    } else {
      const unsigned char *t = layer + 2 * j * nx;
      for (long i = 0; i < nx; ++i) {
        const int v = alpha_mask && t[2 * i + 1] == 255 ? 0 : t[2 * i];
        seen[v] = true;
        col_lo[v] = std::min(col_lo[v], i);
        col_hi[v] = std::max(col_hi[v], i);
      }
    }
    for (int v = 0; v < 256; ++v)
      if (seen[v]) {
        row_lo[v] = std::min(row_lo[v], j);
        row_hi[v] = std::max(row_hi[v], j);
      }
  }
  const double z = double(layer_index);
  for (int v = 0; v < 256; ++v) {
    if (col_hi[v] < 0) continue;
    vertex3d &l = lo[v], &h = hi[v];
    l = vertex3d(std::min(l.x, double(col_lo[v])), std::min(l.y, double(row_lo[v])), std::min(l.z, z));
    h = vertex3d(std::max(h.x, double(col_hi[v])), std::max(h.y, double(row_hi[v])), std::max(h.z, z));
  }
}

void level_boxes::normalise(long nx, long ny, long nz) {
  const double sx = double(std::max(nx - 1, 1L)), sy = double(std::max(ny - 1, 1L)), sz = double(std::max(nz - 1, 1L));
  for (int v = 0; v < 256; ++v) {
    vertex3d &l = lo[v], &h = hi[v];
    if (h.z > 0) {
      if (l.x > 0) l.x -= 1;
      if (l.y > 0) l.y -= 1;
      if (l.z > 0) l.z -= 1;
      if (h.x < double(nx - 1)) h.x += 1;
      if (h.y < double(ny - 1)) h.y += 1;
      if (h.z < double(nz - 1)) h.z += 1;
    }
    l = vertex3d(l.x / sx, l.y / sy, l.z / sz);
    h = vertex3d(h.x / sx, h.y / sy, h.z / sz);
  }
}

void visible_box(const float *rgba, const level_boxes &boxes, vertex3d *lo, vertex3d *hi) {
  *lo = vertex3d(1, 1, 1);
  *hi = vertex3d(0, 0, 0);
  for (int v = 0; v < 256; ++v) {
    if (!(rgba[4 * v + 3] > 0) || !(boxes.hi[v].z > 0)) continue;
    const vertex3d &l = boxes.lo[v], &h = boxes.hi[v];
    *lo = vertex3d(std::min(lo->x, l.x), std::min(lo->y, l.y), std::min(lo->z, l.z));
    *hi = vertex3d(std::max(hi->x, h.x), std::max(hi->y, h.y), std::max(hi->z, h.z));
  }
  if (hi->z == 0) *lo = *hi;
}
