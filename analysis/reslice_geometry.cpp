// Where a slice of a reslice plane crosses a frame's slab, as a convex
// polygon in sample units, and the row-span lists of surface cuts.

#include "analysis/reslice_internals.h"

#include "resources/res_catalogue.h"

#include <algorithm>
#include <wx/log.h>

namespace {

// The six edges sharing a face of the slab box with each edge.
constexpr int edge_neighbours[12][6] = {
    {1, 2, 4, 5, 8, 9},  {0, 3, 4, 5, 10, 11}, {0, 3, 6, 7, 8, 9},  {1, 2, 6, 7, 10, 11},
    {0, 1, 5, 6, 8, 10}, {0, 1, 4, 7, 9, 11},  {2, 3, 4, 7, 8, 10}, {2, 3, 5, 6, 9, 11},
    {0, 2, 4, 6, 9, 10}, {0, 2, 5, 7, 8, 11},  {1, 3, 4, 6, 8, 11}, {1, 3, 5, 7, 9, 10},
};

} // namespace

// Solves the plane's equation n . (p - p0) = 0 along each of the box's twelve edges, so a cut
// through a corner can report the same point more than once. Only crossed edges are written to
// crossing, so the caller must fill it with -1 beforehand.
int reslice_internals::find_intersections(const vertex3d *origin, const vertex3d *column_step, const vertex3d *row_step,
                                          vertex2d *points, int *crossing, double h) const {
  // x and y are scaled by the pixel size to share the unit of z and h; lengths and right angles
  // mean nothing before that.
  const vertex3d p0(origin->x * xscale, origin->y * yscale, origin->z);
  const vertex3d u(column_step->x * xscale, column_step->y * yscale, column_step->z);
  const vertex3d v(row_step->x * xscale, row_step->y * yscale, row_step->z);
  const vertex3d n = u.cross(v);
  const double bu = (double)res->RES_BUF_WIDTH->value * xscale - 1e-5;
  const double bt = (double)res->RES_BUF_HEIGHT->value * yscale - 1e-5;
  const double uu = u.length2(), vv = v.length2();
  int count = 0;
  auto add = [&](int edge, const vertex3d &x) {
    const vertex3d d = x - p0;
    // Projecting on each step separately gives sample coordinates only if u and v are at right
    // angles. With u 0.02 long and d reaching 0.1 along it, the column is 0.002 / 0.0004 = 5.
    points[count] = vertex2d(u.dot(d) / uu, v.dot(d) / vv);
    crossing[edge] = count++;
  };
  // Edges along z at (x, y).
  const double zx[4] = {0, 0, bu, bu}, zy[4] = {0, bt, 0, bt};
  for (int e = 0; e < 4; ++e) {
    // An edge parallel to the plane has no single crossing. Zero or parallel steps make n zero, so
    // every edge is skipped and the divisions by uu and vv are never reached.
    if (n.z == 0) continue;
    const double z = p0.z + (n.x * (p0.x - zx[e]) + n.y * (p0.y - zy[e])) / n.z;
    if (z >= -h && z <= h) add(e, vertex3d(zx[e], zy[e], z));
  }
  // Edges along y at (x, z).
  const double yx[4] = {0, 0, bu, bu}, yz[4] = {-h, h, -h, h};
  for (int e = 0; e < 4; ++e) {
    if (n.y == 0) continue;
    const double y = p0.y + (n.x * (p0.x - yx[e]) + n.z * (p0.z - yz[e])) / n.y;
    if (y >= 0 && y <= bt) add(4 + e, vertex3d(yx[e], y, yz[e]));
  }
  // Edges along x at (y, z).
  const double xy[4] = {0, 0, bt, bt}, xz[4] = {-h, h, -h, h};
  for (int e = 0; e < 4; ++e) {
    if (n.x == 0) continue;
    const double x = p0.x + (n.y * (p0.y - xy[e]) + n.z * (p0.z - xz[e])) / n.x;
    if (x >= 0 && x <= bu) add(8 + e, vertex3d(x, xy[e], xz[e]));
  }
  return count;
}

// Walks from crossed edge to crossed edge over shared faces, since a side of the polygon lies in
// one face. A plane parallel to the frame crosses edges 0 to 3, visited as 0, 1, 3, 2; plain edge
// order would make the outline cross itself. The walk uses crossing up, leaving visited entries at
// -1.
void reslice_internals::order_intersections(vertex2d *points, int *crossing, int count) {
  if (count <= 0) return;
  auto lowest_used = [&] {
    for (int e = 0; e < 12; ++e)
      if (crossing[e] != -1) return e;
    return -1;
  };
  int edge = lowest_used();
  if (edge < 0) {
    wxLogWarning("Mistake 2 in order_intersections");
    std::fill(points, points + count, vertex2d(0, 0));
    return;
  }
  vertex2d ordered[12];
  int n = 0;
  ordered[n++] = points[crossing[edge]];
  crossing[edge] = -1;
  while (n < count) {
    int next = -1;
    for (int k : edge_neighbours[edge])
      if (crossing[k] != -1) {
        next = k;
        break;
      }
    if (next < 0) next = lowest_used();
    if (next < 0) break; // fewer crossings listed than counted
    ordered[n++] = points[crossing[next]];
    crossing[next] = -1;
    edge = next;
  }
  std::copy(ordered, ordered + n, points);
}

void reslice_internals::find_end_intersections(const vertex2d *points, int count, int *lowest, int *highest) {
  *lowest = *highest = 0;
  // Strict comparisons keep the first of equally low or high points.
  for (int i = 1; i < count; ++i) {
    if (points[i].y < points[*lowest].y) *lowest = i;
    if (points[i].y > points[*highest].y) *highest = i;
  }
}

// Cuts the polygon by one side of clip after another, each pass working on the last one's result.
// Points must have room for 97 entries, as cutting can add vertices.
int reslice_internals::clip_intersection_to_poly(vertex2d *points, int count, const vertex2d *clip, int clip_count) {
  if (count <= 0) return 0;
  constexpr int limit = 97;
  vertex2d out[100];
  for (int i = 1; i <= clip_count; ++i) {
    const vertex2d a = clip[i - 1], b = clip[i % clip_count];
    // Positive on the inner side: with a (0, 0) and b (10, 0), the point (3, 2) gives 20. Clip
    // must therefore be convex and run in the direction that makes its inside positive.
    auto e = [&](const vertex2d &p) { return (p.x - a.x) * (a.y - b.y) + (p.y - a.y) * (b.x - a.x); };
    int n = 0;
    bool full = false;
    auto put = [&](const vertex2d &p) {
      if (n >= limit) {
        full = true;
        return;
      }
      out[n++] = p;
    };
    for (int j = 0; j < count && !full; ++j) {
      const vertex2d cur = points[j], prev = points[(j + count - 1) % count];
      const double ep = e(prev), ec = e(cur);
      // Called only when ep and ec differ, so the divisor is not zero. With ep 20 and ec -5 the
      // point lies 20/25 of the way from prev to cur.
      const auto crossing = [&] { return (cur * ep - prev * ec) / (ep - ec); };
      if (ep > 0) {
        put(ec < 0 ? crossing() : cur);
      } else if (ec > 0) {
        put(crossing());
        put(cur);
      }
    }
    std::copy(out, out + n, points);
    count = n;
    if (full) {
      wxLogDebug("Too many points in reslice clipped polygon - must be using a very large number of sweeps");
      return count;
    }
    if (count == 0) return 0;
  }
  return count;
}

void reslice_internals::add_intersections(std::unique_ptr<span_rows> &into,
                                          const std::unique_ptr<span_rows> &from) const {
  if (!into || !from) return;
  const size_t rows = std::min(into->size(), from->size());
  for (size_t r = 0; r < rows; ++r) {
    std::vector<int32_t> &a = (*into)[r];
    const std::vector<int32_t> &b = (*from)[r];
    if (b.empty()) continue;
    if (a.empty()) {
      a = b;
      continue;
    }
    for (size_t j = 0; j + 1 < b.size(); j += 2) {
      const int32_t f = b[j], g = b[j + 1];
      size_t k = 0;
      // Ends are inclusive, so a span ending at 3 touches one starting at 4 and is not passed
      // over. The 64-bit sum keeps the + 1 from overflowing.
      while (k + 1 < a.size() && (int64_t)a[k + 1] + 1 < f)
        k += 2;
      // Everything left in b lies beyond a's last span, so it is appended in one go, less an
      // unpaired last entry.
      if (k + 1 >= a.size()) {
        a.insert(a.end(), b.begin() + (long)j, b.end() - (long)(b.size() % 2));
        break;
      }
      if ((int64_t)g + 1 < a[k]) {
        a.insert(a.begin() + (long)k, {f, g});
        continue;
      }
      a[k] = std::min(a[k], f);
      // Swallows later spans that the new one reaches: {2, 5, 9, 12} with {4, 10} becomes {2, 12}.
      while (k + 3 < a.size() && a[k + 2] <= g) {
        a[k + 1] = a[k + 3];
        a.erase(a.begin() + (long)k + 2, a.begin() + (long)k + 4);
      }
      a[k + 1] = std::max(a[k + 1], g);
    }
  }
}

void reslice_internals::invert_intersections(std::unique_ptr<span_rows> &spans) const {
  if (!spans) return;
  // Whole samples only: a width of 643 at a step of 4 gives 160 columns, 0 to 159.
  const int32_t wc = (int32_t)(info->width / std::max(xy_res, 1));
  for (std::vector<int32_t> &row : *spans) {
    std::vector<int32_t> gaps;
    int32_t from = 0;
    for (size_t j = 0; j + 1 < row.size(); j += 2) {
      // Empty gaps are left out: with 10 columns, {2, 4, 7, 9} becomes {0, 1, 5, 6}, and an empty
      // row becomes {0, 9}.
      if (row[j] - 1 >= from) gaps.insert(gaps.end(), {from, row[j] - 1});
      from = row[j + 1] + 1;
    }
    if (wc - 1 >= from) gaps.insert(gaps.end(), {from, wc - 1});
    row = std::move(gaps);
  }
}
