// The plane loop: grid planes stacked between consecutive slices, a signed
// distance at every active node of the body-centred lattice, the crossed
// edges given to their nearer end, and the points and tetrahedra of the plane
// before once all their corners are known. Only one plane of nodes is held.
//
// A plane is done in four passes. The first computes every active node's
// values; each node depends on nothing but the slices and itself, so rows
// are shared out over threads. The second gives each crossed edge to its
// owner, every node gathering its own bits, again by rows on threads. The
// third makes the points of the plane before by rows on threads, each band
// numbering its own from 0; they are stored band after band, so each gets
// the number one walk in grid order would give it. The fourth makes the
// triangles, which only read the points' numbers, by rows on threads, and
// stores them in grid order: the mesh is the same to the bit and in the
// same order.
// Blocks of a row whose neighbourhood lies wholly on one side of the surface
// are passed over: they own no crossing and make nothing.

#include "surface/lattice_grid.h"
#include "surface/lattice_tables.h"
#include "surface/surface_interp.h"

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int rows_per_item = 8;

long row_items(int rows) { return (rows + rows_per_item - 1) / rows_per_item; }

} // namespace

void surface_interp::share_rows(int rows, const std::function<void(long item, int first, int end)> &work) {
  const long items = row_items(rows);
  auto band = [&](long item) {
    const int first = int(item) * rows_per_item;
    work(item, first, std::min<int>(rows, first + rows_per_item));
  };
  if (workers)
    workers->run(items, band);
  else
    for (long i = 0; i < items; ++i)
      band(i);
}

void surface_interp::compute_plane(int a, int layer, int v, bool compute) {
  std::vector<int64_t> orientation(static_cast<size_t>(row_items(ny)), 0);
  share_rows(ny, [&](long item, int first, int end) {
    for (int c = first; c < end; ++c)
      orientation[static_cast<size_t>(item)] += compute_row(c, a, layer, v, compute);
  });
  for (int64_t o : orientation)
    orientation_sum += o;
  if (compute)
    share_rows(ny, [&](long, int first, int end) {
      for (int c = first; c < end; ++c)
        own_row(c);
    });
}

void surface_interp::own_row(int c) {
  lattice_grid &g = *grid;
  // An edge is tested from its later end, unless that end lies outside the
  // slice bounds; a crossed one goes to the end nearer the surface, ties to
  // the earlier end.
  auto crossed = [&](int64_t later, int64_t earlier) {
    const int dl = g.dist[later], de = g.dist[earlier];
    return dl != node_outside && (dl < 0) != (de < 0);
  };
  auto neighbour = [&](int j, int e, int64_t *f) {
    const lattice::offset o = lattice::edge[e];
    const int fj = j + o.dc, fc = c + o.dr;
    if (fj < 0 || fj >= nx || fc < 0 || fc >= ny) return false;
    *f = g.at(fj, fc);
    return true;
  };
  auto magnitude = [&](int64_t i) { return std::abs(int(g.dist[i])); };
  const int active = parity ^ (c & 1);
  for (int b = 0; b < g.blocks; ++b) {
    const int first = b * lattice_grid::block_width, end = std::min<int>(nx, first + lattice_grid::block_width);
    // The edges of a block's nodes reach rows c - 2 .. c + 2 and the blocks beside it.
    const bool uniform = g.sides_near(c, b, -2, 2) != 3;
    for (int j = first; j < end; ++j) {
      const int64_t i = g.at(j, c);
      uint16_t bits = 0;
      int64_t f;
      if ((j & 1) == active) {
        // A node of this plane: its backward edges and its forward ones in the plane.
        for (int e = 0; e < 7 && !uniform; ++e)
          if ((lattice::edge[e].dp == 0 || planes_done > 0) && neighbour(j, e, &f) && crossed(i, f) &&
              magnitude(i) < magnitude(f))
            bits |= uint16_t(1u << e);
        for (int e = 7; e < 10 && !uniform; ++e)
          if (neighbour(j, e, &f) && crossed(f, i) && !(magnitude(f) < magnitude(i))) bits |= uint16_t(1u << e);
        g.owned[i] = bits;
      } else if (planes_done > 0 && !uniform) {
        // A node of the plane before: its forward edges into this plane.
        for (int e = 10; e < 14; ++e)
          if (neighbour(j, e, &f) && crossed(f, i) && !(magnitude(f) < magnitude(i))) bits |= uint16_t(1u << e);
        g.owned[i] |= bits;
      }
    }
  }
}

void surface_interp::walk_plane(bool compute) {
  const lattice_grid &g = *grid;
  // Inside an end plane a uniform block still makes its caps.
  const bool skip_inside = compute && planes_done != 1;
  // Calls visit(j) for the nodes of row c the walk reaches.
  auto each_node = [&](int c, auto &&visit) {
    const int row_parity = parity ^ (c & 1);
    for (int b = 0; b < g.blocks; ++b) {
      // Rows c - 3 .. c + 1 hold every node the walk reads at row c.
      const uint8_t sides = g.sides_near(c, b, -3, 1);
      if (sides == 1 || (sides == 2 && skip_inside)) continue;
      const int first = b * lattice_grid::block_width, end = std::min<int>(nx, first + lattice_grid::block_width);
      for (int j = first + ((first ^ row_parity) & 1); j < end; j += 2)
        visit(j);
    }
  };
  if (planes_done > 0) {
    // The points of row c - 1 are made at row c.
    std::vector<made_points> points(static_cast<size_t>(row_items(ny)));
    share_rows(ny, [&](long item, int first, int end) {
      for (int r = first; r < end; ++r)
        each_node(r + 1, [&](int j) {
          close_points(g.at(j, r), j, r, plane_kind, nx, prev_slice_normal, points[static_cast<size_t>(item)]);
        });
    });
    for (const made_points &band : points) {
      const int64_t first = point_count;
      for (const point_t &p : band.points)
        new_point(p);
      for (const auto &[slot, index] : band.links)
        *slot = first + index;
    }
  }
  std::vector<std::vector<triangle_t>> made(static_cast<size_t>(row_items(ny + 1)));
  share_rows(ny + 1, [&](long item, int first, int end) {
    std::vector<triangle_t> &out = made[static_cast<size_t>(item)];
    for (int c = first; c < end; ++c)
      each_node(c, [&](int j) {
        if (compute) {
          if (planes_done == 1)
            form_tetrahedra_side(j, c, nx, plane_kind, out);
          else if (planes_done >= 2)
            form_tetrahedra(j, c, nx, ny, out);
        } else {
          form_tetrahedra_side(j, c, nx, last_plane, out);
          if (planes_done > 1) form_tetrahedra(j, c, nx, ny, out);
        }
      });
  });
  for (const std::vector<triangle_t> &band : made)
    for (const triangle_t &t : band)
      store_triangle(t);
}

void surface_interp::triangulate_peak_distance_field(int a) {
  const int v = slices[a].planes;
  for (int layer = 1; layer <= v; ++layer) {
    parity ^= 1;
    compute_plane(a, layer, v, true);
    walk_plane(true);
    prev_slice_normal = slice_normal;
    plane_kind = planes_done == 0 ? first_plane : planes_done == 1 ? second_plane : middle_plane;
    ++planes_done;
  }
}

void surface_interp::process_last_plane() {
  plane_kind = last_plane;
  parity ^= 1;
  compute_plane(0, 0, 1, false);
  walk_plane(false);
  compact_storage();
}
