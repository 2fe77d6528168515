// The values of one grid node on one plane: where it lies in the two slices
// of its pair, the direction its distance is interpolated along, its signed
// distance and its world position. Each call reads the slices and writes
// only its own node, so the nodes of a plane may be computed in any order
// and on several threads.

#include "surface/distance_maps.h"
#include "surface/lattice_grid.h"
#include "surface/surface_interp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using std::numbers::sqrt2;

// The half pixel leads from an index to the pixel's centre: index 0 at scale 0.1 lies at 0.05.
vertex3d pixel_world(const image_slice_t &s, vertex2d p, double xs, double ys) {
  return s.frame_matrix * vertex3d((p.x + 0.5) * xs, (p.y + 0.5) * ys, 0.0);
}

// Truncates towards zero, so -0.7 becomes 0, and limits the value before the cast because int16_t
// ends at 32767.
int16_t clamp_dist(double d) { return static_cast<int16_t>(std::clamp(std::trunc(d), -32700.0, 32700.0)); }

} // namespace

// Stores the node's place and sign in the grid and returns the sign, which compute_row sums. It is
// called only for layers up to 2; later layers read the stored place back through node_place_of.
int surface_interp::node_geometry(int64_t i, double ax, double ay, int a, int layer, double *rx, double *ry) const {
  const image_slice_t &cur = slices[a], &prev = slices[a > 0 ? a - 1 : 0];
  int8_t &sign = grid->sign[i];
  if (fixed_places()) {
    // Every layer finds the node where node_place_of puts it.
    sign = zscale > 0 ? 1 : -1;
  } else {
    node_place &g = grid->place[i];
    // Projects one aligned-frame position along slice_z onto both slices. On the first plane no
    // earlier slice exists, so both places are the same and the sign is fixed at -1.
    auto place = [&](double x, double y) {
      const vertex3d p = cur.aligned * vertex3d(x * xscale, y * yscale, 0.0);
      const vertex3d qa = p.intersect(slice_z, cur.frame_matrix);
      g.pos_a = vertex2d(qa.x / xscale, qa.y / yscale);
      if (planes_done == 0) {
        g.pos_b = g.pos_a;
        sign = -1;
        return;
      }
      const vertex3d qb = p.intersect(slice_z, prev.frame_matrix);
      g.pos_b = vertex2d(qb.x / xscale, qb.y / yscale);
      sign = qb.z < qa.z ? 1 : -1;
    };
    double ox, oy;
    if (planes_done > 0 && a > 0 && near_intersection(ax, ay, &ox, &oy, &prev)) {
      place(ox, oy);
      // This must follow place, which writes a sign of its own. A 0 makes node_distance weight by
      // layer instead of dividing by the gap between planes that nearly meet here.
      sign = 0;
    } else {
      place(ax, ay);
    }
    if (cur.planes > 1) g.dir = slice_z;
    if (cur.planes > 1 && prioritise > 0 && sign != 0) {
      const int da = slice_distance(cur, g.pos_a.x, g.pos_a.y), db = slice_distance(prev, g.pos_b.x, g.pos_b.y);
      vertex2d va, vb;
      const bool fa = peak_vector_avg(&cur, g.pos_a.x, g.pos_a.y, &va.x, &va.y, da) != 0;
      const bool fb = peak_vector_avg(&prev, g.pos_b.x, g.pos_b.y, &vb.x, &vb.y, db) != 0;
      // The mean of both peak vectors when both were found, else the one that was.
      const vertex2d v = fa ? (fb ? (va + vb) * 0.5 : va) : vb;
      const vertex3d w1 = pixel_world(cur, g.pos_a, xscale, yscale);
      const vertex3d w2 = pixel_world(cur, g.pos_a + v, xscale, yscale);
      const vertex3d w3 = pixel_world(prev, g.pos_b, xscale, yscale);
      const double c = (w2 - w1).dot(slice_z);
      // When the shift from w1 to w2 runs against the sign along slice_z, adding 2c reverses that
      // part of it: a component of 0.2 acts as -0.2.
      const double k = ((c > 0 && sign == -1) || (c < 0 && sign == 1)) ? 2 * c : 0.0;
      g.dir = ((w3 - w2) + slice_z * k).norm();
    }
  }
  if ((seek_ridges || seek_valleys) && layer <= 2) {
    *rx = step;
    *ry = step / sqrt2;
  }
  return sign;
}

node_place surface_interp::node_place_of(int64_t i, double ax, double ay) const {
  if (!fixed_places()) return grid->place[i];
  node_place p;
  p.pos_a = p.pos_b = vertex2d(ax, ay / sqrt2);
  return p; // the direction is only used off parallel frames or with priority
}

// Computes distance and position for layer out of v, where layer v lies on slice a itself. In
// between, slice a weighs k: layer 1 of 4 takes a quarter from it and three quarters from the
// slice before.
void surface_interp::node_distance(int64_t i, double ax, double ay, int a, int layer, int v, double rx,
                                   double ry) const {
  const image_slice_t &cur = slices[a], &prev = slices[a > 0 ? a - 1 : 0];
  const node_place g = node_place_of(i, ax, ay);
  int16_t &dist = grid->dist[i];
  vertex3d &world = grid->new_world(i);
  const double k = double(layer) / v;
  if (layer == v) {
    // Local copies, because world is formed from x and y as slice_distance leaves them.
    double x = g.pos_a.x, y = g.pos_a.y;
    dist = clamp_dist(slice_distance(cur, x, y, rx, ry, seek_valleys));
    world = pixel_world(cur, vertex2d(x, y), xscale, yscale);
  } else if (zscale == 0.0 || prioritise > 0) {
    const vertex3d p =
        pixel_world(cur, g.pos_a, xscale, yscale) * k + pixel_world(prev, g.pos_b, xscale, yscale) * (1 - k);
    world = p;
    // From the point between the slices, follows the stored direction to each plane and reads the
    // distances there. The half pixel taken off below undoes the one pixel_world added.
    const vertex3d qa = p.intersect(g.dir, cur.frame_matrix), qb = p.intersect(g.dir, prev.frame_matrix);
    const double da = slice_distance(cur, qa.x / xscale - 0.5, qa.y / yscale - 0.5);
    const double db = slice_distance(prev, qb.x / xscale - 0.5, qb.y / yscale - 0.5);
    double d;
    if (grid->sign[i] != 0)
      d = qa.z == qb.z ? (da + db) / 2 : (db * qa.z - da * qb.z) / (qa.z - qb.z);
    else
      d = da * k + db * (1 - k);
    dist = clamp_dist(d);
  } else {
    double xa = g.pos_a.x, ya = g.pos_a.y, xb = g.pos_b.x, yb = g.pos_b.y;
    const double da = slice_distance(cur, xa, ya, rx, ry, seek_valleys);
    const double db = slice_distance(prev, xb, yb, rx, ry, seek_valleys);
    dist = clamp_dist(da * k + db * (1 - k));
    world = pixel_world(cur, vertex2d(xa, ya), xscale, yscale) * k +
            pixel_world(prev, vertex2d(xb, yb), xscale, yscale) * (1 - k);
  }
}

// Computes the nodes of row c and returns the sum of their signs. With compute false the nodes are
// still advanced and the row summarised, but no slice is touched.
int64_t surface_interp::compute_row(int c, int a, int layer, int v, bool compute) const {
  lattice_grid &g = *grid;
  const image_slice_t *cur = compute ? &slices[a] : nullptr;
  int64_t orientation = 0;
  // Every second column, offset by one on alternate rows: parity 0 takes columns 0, 2, 4 in row 0
  // and 1, 3, 5 in row 1.
  for (int j = parity ^ (c & 1); j < nx; j += 2) {
    const int64_t i = g.at(j, c);
    g.advance(i);
    if (!compute) continue;
    const int ax = j * step + grid_x0, ay = c * step + grid_y0;
    if (ax < cur->x_min || ax > cur->x_max || ay < cur->y_min || ay > cur->y_max) {
      // Nodes beyond the slice's bounds get the marker and have no part in the orientation sum.
      g.dist[i] = node_outside;
      continue;
    }
    double rx = 0, ry = 0;
    if (layer <= 2) orientation += node_geometry(i, ax, ay, a, layer, &rx, &ry);
    node_distance(i, ax, ay, a, layer, v, rx, ry);
  }
  g.summarise_row(c);
  return orientation;
}
