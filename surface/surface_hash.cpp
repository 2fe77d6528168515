// The grid of the triangle hash, its pruning bounds and the two searches
// that list the cells near a point and along a line.

#include "surface/surface_hash.h"
#include "surface/surface_interp.h"

#include "resources/res_catalogue.h"

#include <algorithm>
#include <cmath>

namespace {

// setup_hash reads the first point of the first mesh unasked, so both constructors let only meshes
// with points and triangles through.
bool usable(const surf_t *s) { return s && s->np > 0 && s->nt > 0 && s->points && s->triangles; }

// An index along one axis from a grid coordinate, clamped into 0 .. n - 1.
int64_t clamp_index(double g, int64_t n) {
  // The negated test sends a coordinate that is no number to cell 0 along with the negative ones.
  // The cap of 9e18 below keeps the cast within int64_t.
  if (!(g > 0.0)) return 0;
  return std::min(n - 1, static_cast<int64_t>(std::min(g, 9e18)));
}

double get(const vertex3d &v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

} // namespace

// Only the pointer is kept, so the mesh must outlive the hash and must not change while the hash
// is in use.
surface_hash::surface_hash(surf_t *s, bool skip_caps) {
  if (!usable(s)) return;
  surfaces.push_back(s);
  setup_hash(skip_caps);
}

surface_hash::surface_hash(int object, bool skip_caps) {
  if (!res) return;
  surface_interp **slots = res->RES_SURFACE->read(nullptr);
  if (!slots) return;
  auto add = [&](int i) {
    if (slots[i] && usable(slots[i]->get_surf())) surfaces.push_back(slots[i]->get_surf());
  };
  // An index from 0 to 199 takes that one surface, -2 takes all of them, and any other value
  // leaves the list empty. The limit of 200 also keeps a mesh's place within the 8 bits that
  // setup_hash gives it in a triangle id.
  if (object >= 0 && object < 200)
    add(object);
  else if (object == -2)
    for (int i = 0; i < std::min<long>(base_res_t::get_max_objects(), 200); ++i)
      add(i);
  if (!surfaces.empty()) setup_hash(skip_caps);
}

void surface_hash::clear_hash() {
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<std::vector<int64_t>>().swap(cells);
  surfaces.clear();
  cell_size = 1.0;
  longest_edge = 0.0;
  cell_count = nx = ny = nz = 0;
}

// Measures the box round all meshes, picks a cell size from the triangle count, and files each
// triangle once, in the cell of its centroid. Because a triangle is not filed in every cell it
// touches, the searches must widen their range by what longest_edge allows.
void surface_hash::setup_hash(bool skip_caps) {
  std::vector<std::vector<int64_t>>().swap(cells);
  cell_count = nx = ny = nz = 0;
  longest_edge = 0.0;
  if (surfaces.empty()) return;
  vertex3d lo = surfaces[0]->points[0].pos, hi = lo;
  int64_t total = 0;
  for (const surf_t *s : surfaces) {
    for (int64_t i = 0; i < s->np; ++i) {
      const vertex3d p = s->points[i].pos;
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    total += s->nt;
  }
  origin = lo;
  const vertex3d extent = hi - lo;
  // The wanted number of cells per axis, were the box a cube: 40000 triangles give 200 / 20 = 10,
  // so about 1000 cells. Below 900 triangles it is at most 1, and one cell as wide as the longest
  // side holds everything.
  const long n = static_cast<long>(std::floor(std::sqrt(double(total)) / 20.0 + 0.5));
  double size;
  if (n <= 1)
    size = std::max({extent.x, extent.y, extent.z});
  else
    size = std::cbrt(extent.x * extent.y * extent.z / std::pow(double(std::min(n, 150L)), 3.0));
  // A flat mesh has no volume and so a size of 0; it starts from 1.0, and the doubling further
  // down makes that fit.
  cell_size = size > 0.0 && std::isfinite(size) ? size : 1.0;
  // Every lookup clamps into 0 .. n - 1, so a flat axis still needs one cell;
  // an axis without a finite extent gets one too. The cells reach past the
  // meshes' far side rather than short of it: a triangle filed in a cell must
  // lie within the cell's box give or take its edges, or the searches' bounds
  // would pass it by.
  auto cells_along = [&](double e) {
    // The small allowance keeps rounding from adding a cell when the extent is a whole number of
    // cells.
    const double c = std::ceil(e / cell_size - 1e-9);
    return std::isfinite(c) && c >= 1.0 ? static_cast<int64_t>(std::min(c, 1e9)) : int64_t(1);
  };
  // A flat or thin mesh gives a cell size from its volume that is far too small
  // for its long axes; cells beyond a few per triangle would only hold memory.
  const double most_cells = std::max(1.0, 8.0 * double(total));
  // With 900 triangles the limit is 7200 cells: a flat 100 by 100 mesh at size 1 would need 10000,
  // so the size doubles to 2 and 50 x 50 x 1 fits. The loop ends because every axis shrinks to one
  // cell at last and the limit is at least 1.
  for (;;) {
    nx = cells_along(extent.x);
    ny = cells_along(extent.y);
    nz = cells_along(extent.z);
    if (double(nx) * double(ny) * double(nz) <= most_cells) break;
    cell_size *= 2.0;
  }
  cell_count = nx * ny * nz;
  cells.resize(static_cast<size_t>(cell_count));

  const bool several = surfaces.size() > 1;
  double longest2 = 0.0;
  for (size_t k = 0; k < surfaces.size(); ++k) {
    const surf_t &s = *surfaces[k];
    for (int64_t t = 0; t < s.nt; ++t) {
      const triangle_t &tri = s.triangles[t];
      if (skip_caps && tri.type == 2) continue;
      const vertex3d a = s.points[tri.v[0]].pos, b = s.points[tri.v[1]].pos, c = s.points[tri.v[2]].pos;
      const vertex3d g = grid_of((a + b + c) / 3.0);
      // x runs fastest, then y, then z: in a 10 x 10 x 10 grid, cell (3, 4, 2) is 3 + 10 * (4 + 10
      // * 2) = 243.
      const int64_t cell = clamp_index(g.x, nx) + nx * (clamp_index(g.y, ny) + ny * clamp_index(g.z, nz));
      // The whole index stays above the mesh's place, so no mesh is too large.
      cells[cell].push_back(several ? (t << 8) | static_cast<int64_t>(k) : t);
      // Skipped caps do not count here, so their edges do not loosen the search bounds.
      longest2 = std::max({longest2, (b - a).length2(), (c - b).length2(), (a - c).length2()});
    }
  }
  longest_edge = std::sqrt(longest2);
}

// An empty cell and an index outside the grid both give false and leave *list untouched.
bool surface_hash::values(long cell, std::vector<int64_t> **list) {
  if (cell < 0 || cell >= cell_count || cells[cell].empty()) return false;
  *list = &cells[cell];
  return true;
}

// With several meshes the id carries the mesh's place in its low byte: triangle 5 of mesh 2 is 5 *
// 256 + 2 = 1282. The id is not checked, so it must come from a cell list of this hash. The points
// returned are those the triangle's corners index, and both stay the mesh's own.
point_t *surface_hash::triangle_and_points(int64_t id, triangle_t **triangle) const {
  const surf_t &s = *surfaces[mesh_of(id)];
  *triangle = &s.triangles[surfaces.size() > 1 ? (id >> 8) : id];
  return s.points.get();
}

// True means the caller still has to search. False means there is no grid, with out left as it
// was, or just one cell, which is then already listed.
bool surface_hash::begin_search(std::vector<long> &out) const {
  if (cell_count == 0) return false;
  out.clear();
  if (cell_count > 1) return true;
  out.push_back(0);
  return false;
}

// The farthest, in cells, that a point of a triangle can lie from the centre of its cell: half a
// cell diagonal to the centroid, then at most two thirds of the longest edge to a corner. A
// longest edge of 1.5 cells gives 1 + 0.866.
double surface_hash::margin() const { return (2.0 / 3.0 * longest_edge) / cell_size + std::sqrt(3.0) / 2.0; }

void surface_hash::distance_to_all_sections(vertex3d g, double &lower, double &upper) const {
  if (cell_count == 0) {
    lower = upper = 1e10;
    return;
  }
  // The grid lies inside a ball of radius r about its middle, so no cell is nearer than h - r or
  // farther than h + r. For 10 x 10 x 10 cells r is 8.66, and a point 20 from the middle narrows
  // the range to 11.34 .. 28.66.
  const vertex3d k(nx / 2.0, ny / 2.0, nz / 2.0);
  const double r = k.length(), h = (g - k).length();
  if (h > r) lower = std::max(lower, h - r);
  upper = std::min(upper, h + r);
}

// A lower bound, in mesh units, on the distance from q to any triangle filed in the cell. A caller
// may pass over the cell once it has something nearer.
double surface_hash::least_distance_to_section(vertex3d q, long cell) const {
  if (cell_count == 0) return 1e10;
  const vertex3d g = grid_of(q);
  const double centre[3] = {double(cell % nx) + 0.5, double((cell / nx) % ny) + 0.5,
                            double((cell / (nx * ny)) % nz) + 0.5};
  double d2 = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    // How far the point lies outside the cell's box along this axis; negative between its faces,
    // where the axis adds nothing.
    const double d = std::fabs(get(g, axis) - centre[axis]) - 0.5;
    if (d > 0.0) d2 += d * d;
  }
  // Triangles can stick out of the box by two thirds of the longest edge, so that much comes off,
  // but never below 0.
  return std::max(0.0, std::sqrt(d2) * cell_size - 2.0 / 3.0 * longest_edge);
}

// Lists the occupied cells in shells half a cell thick, growing outwards from q, and stops when no
// farther cell can matter. The list may hold cells too many, since early ones were judged before a
// nearer one was found; within a shell the order is that of the grid.
void surface_hash::indices_near_point(vertex3d q, double r_in, double r_out, std::vector<long> &out,
                                      bool first_ring) const {
  if (!begin_search(out)) return;
  const double m = margin();
  // Shifted by half a cell, so that cell centres fall on whole numbers and a cell's index serves
  // as its position.
  const vertex3d g = grid_of(q), gp = g - vertex3d(0.5, 0.5, 0.5);
  double lower = std::max(0.0, r_in / cell_size - m), upper = r_out / cell_size + m;
  distance_to_all_sections(g, lower, upper);
  if (!(lower < upper)) return;
  // A negative r_in asks for the whole range in a single shell, without the stepwise stop.
  double inner = lower, outer = r_in >= 0.0 ? std::min(lower + 0.5, upper) : upper;
  double nearest = 1e10;
  // The nearest listed cell holds a triangle within half a cell diagonal of
  // its centre's distance, and a cell can hold one up to m nearer than its
  // centre: cells farther than both together cannot hold a nearer triangle.
  const double slack = m + std::sqrt(3.0) / 2.0;
  auto append = [&](int64_t x, int64_t y, int64_t z) {
    const int64_t cell = x + nx * (y + ny * z);
    const double d = (gp - vertex3d(double(x), double(y), double(z))).length();
    if (d <= nearest + slack) {
      out.push_back(static_cast<long>(cell));
      nearest = std::min(nearest, d);
    }
  };
  auto first = [](double v) { return std::max(0.0, std::ceil(v)); };
  for (;;) {
    const double rho0 = inner, rho = outer;
    const int64_t z0 = int64_t(first(gp.z - rho)), z1 = std::min<int64_t>(nz - 1, int64_t(std::floor(gp.z + rho)));
    for (int64_t z = z0; z <= z1; ++z) {
      const double dz = gp.z - double(z);
      // For a small ball the box holds at most three cells per axis, so testing each distance
      // directly is enough.
      if (rho <= 1.0) {
        const int64_t y0 = int64_t(first(gp.y - rho)), y1 = std::min<int64_t>(ny - 1, int64_t(std::floor(gp.y + rho)));
        const int64_t x0 = int64_t(first(gp.x - rho)), x1 = std::min<int64_t>(nx - 1, int64_t(std::floor(gp.x + rho)));
        for (int64_t y = y0; y <= y1; ++y)
          for (int64_t x = x0; x <= x1; ++x) {
            if (cells[x + nx * (y + ny * z)].empty()) continue;
            const double d = (gp - vertex3d(double(x), double(y), double(z))).length();
            if (rho0 <= d && d < rho) append(x, y, z);
          }
        continue;
      }
      if (!(std::fabs(dz) < rho)) continue;
      // The plane cuts the ball in a circle of radius a, and the row cuts that circle at b either
      // side of gp.x: rho 5 and dz 3 give a = 4.
      const double a = std::sqrt(rho * rho - dz * dz);
      // The value -1 marks a plane that misses the inner ball; no dy * dy is below it, so its rows
      // are taken whole.
      const double inner_circle2 = std::fabs(dz) < rho0 ? rho0 * rho0 - dz * dz : -1.0;
      const int64_t y0 = int64_t(first(gp.y - a)), y1 = std::min<int64_t>(ny - 1, int64_t(std::floor(gp.y + a)));
      for (int64_t y = y0; y <= y1; ++y) {
        const double dy = gp.y - double(y);
        if (!(std::fabs(dy) < a)) continue;
        const double b = std::sqrt(a * a - dy * dy);
        const int64_t x0 = int64_t(first(gp.x - b)), x1 = std::min<int64_t>(nx - 1, int64_t(std::floor(gp.x + b)));
        auto span = [&](int64_t from, int64_t to) {
          for (int64_t x = from; x <= to; ++x)
            if (!cells[x + nx * (y + ny * z)].empty()) append(x, y, z);
        };
        if (inner_circle2 > dy * dy) {
          // The row passes inside the inner sphere, whose cells earlier rings listed.
          const double bi = std::sqrt(inner_circle2 - dy * dy);
          // Either part comes out empty when its end falls outside x0 .. x1, and span then does
          // nothing.
          span(x0, std::min<int64_t>(x1, int64_t(std::floor(gp.x - bi))));
          span(std::max<int64_t>(x0, int64_t(first(gp.x + bi))), x1);
        } else {
          span(x0, x1);
        }
      }
    }
    // Until a cell is found nearest stays at 1e10, so the shells go on growing. With first_ring
    // the first shell that lists anything is the last.
    if (first_ring ? !out.empty() : outer - nearest >= slack) return;
    if (!(outer < upper)) return;
    inner = outer;
    outer = std::min(upper, outer + 0.5);
  }
}

// Lists the occupied cells that may hold a triangle meeting the line through q along u, within
// half of q on either side, or without limit when half is not positive. It goes through the grid
// in slabs across the line's main axis. The direction must have unit length, as the final distance
// test relies on it.
void surface_hash::indices_along_line(vertex3d q, vertex3d u, double half, std::vector<long> &out) const {
  if (!begin_search(out)) return;
  const double m = margin();
  const vertex3d g = grid_of(q), gp = g - vertex3d(0.5, 0.5, 0.5);
  double lower = 0.0, reach = half > 0.0 ? half / cell_size + m : 1e10;
  distance_to_all_sections(g, lower, reach);
  const int64_t n[3] = {nx, ny, nz};
  const double au[3] = {std::fabs(u.x), std::fabs(u.y), std::fabs(u.z)};
  // The largest component is the one divided by below; for a unit direction it is at least 0.577,
  // so the windows stay narrow.
  const int a = au[0] > au[1] && au[0] > au[2] ? 0 : au[1] > au[2] ? 1 : 2;
  const int c1 = (a + 1) % 3, c2 = (a + 2) % 3;
  if (au[a] == 0.0) return; // not a direction
  const double ga = get(g, a);
  const int64_t lo = std::max<int64_t>(0, int64_t(std::max(-9e18, std::trunc(ga - reach))));
  const int64_t hi = std::min<int64_t>(n[a] - 1, int64_t(std::min(9e18, std::trunc(ga + reach))));
  if (lo > hi) return;
  // The slab that holds q, or the nearest end of the range when q lies beyond it.
  const int64_t start = std::clamp<int64_t>(int64_t(std::clamp(std::trunc(ga), -9e18, 9e18)), lo, hi);
  // A tube of radius m cut squarely across the main axis is longer than m where the line slants: m
  // = 2 and a component of 0.8 give 2.5.
  const double widen = m / au[a];
  auto slab = [&](int64_t s) {
    // Where the line crosses the plane through the centres of slab s.
    const double t = (double(s) - get(gp, a)) / get(u, a);
    const double p1 = get(gp, c1) + t * get(u, c1), p2 = get(gp, c2) + t * get(u, c2);
    auto window = [&](double p, int64_t count, int64_t *from, int64_t *to) {
      *from = std::clamp<int64_t>(int64_t(std::clamp(std::trunc(p - widen), -9e18, 9e18)), 0, count - 1);
      *to = std::clamp<int64_t>(int64_t(std::clamp(std::trunc(p + widen), -9e18, 9e18)), 0, count - 1);
    };
    int64_t f1, t1, f2, t2;
    window(p1, n[c1], &f1, &t1);
    window(p2, n[c2], &f2, &t2);
    int64_t idx[3];
    // Filled by axis number, so the same cell formula holds whichever axis the slabs follow.
    idx[a] = s;
    for (int64_t i = f1; i <= t1; ++i)
      for (int64_t j = f2; j <= t2; ++j) {
        idx[c1] = i;
        idx[c2] = j;
        const int64_t cell = idx[0] + nx * (idx[1] + ny * idx[2]);
        if (cells[cell].empty()) continue;
        const vertex3d w = gp - vertex3d(double(idx[0]), double(idx[1]), double(idx[2]));
        const double along = u.dot(w);
        // The window is a rectangle, so its corners still need the true distance from the line: w
        // = (3, 4, 0) along x has 25 - 9 = 16, and is kept only if m is at least 4.
        if (std::fabs(along) <= reach && w.length2() - along * along <= m * m) out.push_back(static_cast<long>(cell));
      }
  };
  slab(start);
  // Takes slabs by turns on both sides so that nearer ones come first: start 4 in 3 .. 7 gives 4,
  // 5, 3, 6, 7. One side may run out before the other.
  for (int64_t k = 1; start + k <= hi || start - k >= lo; ++k) {
    if (start + k <= hi) slab(start + k);
    if (start - k >= lo) slab(start - k);
  }
}
