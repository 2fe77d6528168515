// The plane loop: grid planes stacked between consecutive slices, a signed
// distance at every active node of the body-centred lattice, the crossed
// edges given to their nearer end, and the points and tetrahedra of the plane
// before once all their corners are known. Only one plane of nodes is held.

#include "surface/distance_maps.h"
#include "surface/lattice_tables.h"
#include "surface/surface_interp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double sqrt2 = 1.4142135623730951;

vertex3d pixel_world(const image_slice_t &s, vertex2d p, double xs, double ys) {
  return s.frame_matrix * vertex3d((p.x + 0.5) * xs, (p.y + 0.5) * ys, 0.0);
}

int16_t clamp_dist(double d) { return static_cast<int16_t>(std::clamp(std::trunc(d), -32700.0, 32700.0)); }

} // namespace

void surface_interp::node_geometry(grid_point_t &g, double ax, double ay, int a, int layer, double *rx, double *ry) {
  const image_slice_t &cur = slices[a], &prev = slices[a > 0 ? a - 1 : 0];
  if (zscale != 0.0 && prioritise == 0) {
    g.pos_a = g.pos_b = vertex2d(ax, ay / sqrt2);
    g.sign = zscale > 0 ? 1 : -1;
  } else {
    auto place = [&](double x, double y) {
      const vertex3d p = cur.aligned * vertex3d(x * xscale, y * yscale, 0.0);
      const vertex3d qa = p.intersect(slice_z, cur.frame_matrix);
      g.pos_a = vertex2d(qa.x / xscale, qa.y / yscale);
      if (planes_done == 0) {
        g.pos_b = g.pos_a;
        g.sign = -1;
        return;
      }
      const vertex3d qb = p.intersect(slice_z, prev.frame_matrix);
      g.pos_b = vertex2d(qb.x / xscale, qb.y / yscale);
      g.sign = qb.z < qa.z ? 1 : -1;
    };
    double ox, oy;
    if (planes_done > 0 && a > 0 && near_intersection(ax, ay, &ox, &oy, &prev)) {
      place(ox, oy);
      g.sign = 0;
    } else {
      place(ax, ay);
    }
  }
  orientation_sum += g.sign;
  if (cur.planes > 1) {
    g.dir = slice_z;
    if (prioritise > 0 && g.sign != 0) {
      const int da = slice_distance(cur, g.pos_a.x, g.pos_a.y), db = slice_distance(prev, g.pos_b.x, g.pos_b.y);
      vertex2d va, vb;
      const bool fa = peak_vector_avg(&cur, g.pos_a.x, g.pos_a.y, &va.x, &va.y, da) != 0;
      const bool fb = peak_vector_avg(&prev, g.pos_b.x, g.pos_b.y, &vb.x, &vb.y, db) != 0;
      const vertex2d v = fa ? (fb ? (va + vb) * 0.5 : va) : vb;
      const vertex3d w1 = pixel_world(cur, g.pos_a, xscale, yscale);
      const vertex3d w2 = pixel_world(cur, g.pos_a + v, xscale, yscale);
      const vertex3d w3 = pixel_world(prev, g.pos_b, xscale, yscale);
      const double c = (w2 - w1).dot(slice_z);
      const double k = ((c > 0 && g.sign == -1) || (c < 0 && g.sign == 1)) ? 2 * c : 0.0;
      g.dir = ((w3 - w2) + slice_z * k).norm();
    }
  }
  if ((seek_ridges || seek_valleys) && layer <= 2) {
    *rx = step;
    *ry = step / sqrt2;
  }
}

void surface_interp::node_distance(grid_point_t &g, int a, int layer, int v, double rx, double ry) {
  const image_slice_t &cur = slices[a], &prev = slices[a > 0 ? a - 1 : 0];
  const double k = double(layer) / v;
  if (layer == v) {
    double x = g.pos_a.x, y = g.pos_a.y;
    g.dist = clamp_dist(slice_distance(cur, x, y, rx, ry, seek_valleys));
    g.world = pixel_world(cur, vertex2d(x, y), xscale, yscale);
  } else if (zscale == 0.0 || prioritise > 0) {
    const vertex3d p =
        pixel_world(cur, g.pos_a, xscale, yscale) * k + pixel_world(prev, g.pos_b, xscale, yscale) * (1 - k);
    g.world = p;
    const vertex3d qa = p.intersect(g.dir, cur.frame_matrix), qb = p.intersect(g.dir, prev.frame_matrix);
    const double da = slice_distance(cur, qa.x / xscale - 0.5, qa.y / yscale - 0.5);
    const double db = slice_distance(prev, qb.x / xscale - 0.5, qb.y / yscale - 0.5);
    double d;
    if (g.sign != 0)
      d = qa.z == qb.z ? (da + db) / 2 : (db * qa.z - da * qb.z) / (qa.z - qb.z);
    else
      d = da * k + db * (1 - k);
    g.dist = clamp_dist(d);
  } else {
    double xa = g.pos_a.x, ya = g.pos_a.y, xb = g.pos_b.x, yb = g.pos_b.y;
    const double da = slice_distance(cur, xa, ya, rx, ry, seek_valleys);
    const double db = slice_distance(prev, xb, yb, rx, ry, seek_valleys);
    g.dist = clamp_dist(da * k + db * (1 - k));
    g.world = pixel_world(cur, vertex2d(xa, ya), xscale, yscale) * k +
              pixel_world(prev, vertex2d(xb, yb), xscale, yscale) * (1 - k);
  }
}

void surface_interp::walk_plane(int a, int layer, int v, bool compute) {
  const image_slice_t *cur = compute ? &slices[a] : nullptr;
  row_parity = parity;
  for (int c = 0; c <= ny; ++c) {
    for (int j = row_parity; j < nx; j += 2) {
      if (c < ny) {
        grid_point_t &g = node(j, c);
        g.world_prev = g.world;
        g.sign_prev = g.sign;
        g.dist_prev = g.dist;
        if (compute) {
          g.owned = 0;
          const int ax = j * step + grid_x0, ay = c * step + grid_y0;
          if (ax < cur->x_min || ax > cur->x_max || ay < cur->y_min || ay > cur->y_max) {
            g.dist = node_outside;
          } else {
            double rx = 0, ry = 0;
            if (layer <= 2) node_geometry(g, ax, ay, a, layer, &rx, &ry);
            node_distance(g, a, layer, v, rx, ry);
            // Crossed edges go to the end nearer the surface, ties to the neighbour.
            for (int e = 0; e < 7; ++e) {
              const lattice::offset o = lattice::edge[e];
              if (o.dp != 0 && planes_done == 0) continue;
              const int fj = j + o.dc, fc = c + o.dr;
              if (fj < 0 || fj >= nx || fc < 0 || fc >= ny) continue;
              grid_point_t &f = node(fj, fc);
              if ((g.dist < 0) == (f.dist < 0)) continue;
              if (std::abs(g.dist) < std::abs(f.dist))
                g.owned |= uint16_t(1u << e);
              else
                f.owned |= uint16_t(1u << (e + 7));
            }
          }
        }
      }
      if (planes_done > 0 && c > 0) close_points(&node(j, c - 1), j, c - 1, plane_kind, nx, prev_slice_normal);
      if (compute) {
        if (planes_done == 1)
          form_tetrahedra_side(j, c, nx, plane_kind, nullptr);
        else if (planes_done >= 2)
          form_tetrahedra(j, c, nx, ny, nullptr);
      } else {
        form_tetrahedra_side(j, c, nx, last_plane, nullptr);
        if (planes_done > 1) form_tetrahedra(j, c, nx, ny, nullptr);
      }
    }
    row_parity ^= 1;
  }
}

void surface_interp::triangulate_peak_distance_field(int a) {
  const int v = slices[a].planes;
  for (int layer = 1; layer <= v; ++layer) {
    parity ^= 1;
    walk_plane(a, layer, v, true);
    prev_slice_normal = slice_normal;
    plane_kind = planes_done == 0 ? first_plane : planes_done == 1 ? second_plane : middle_plane;
    ++planes_done;
  }
}

void surface_interp::process_last_plane() {
  plane_kind = last_plane;
  parity ^= 1;
  walk_plane(0, 0, 1, false);
  compact_storage();
}
