// Mapping directions that vary smoothly over the surface: "Smoothed" averages
// each vertex's direction with its neighbours', "Optimal" turns it towards the
// line joining the vertex's inner and outer cortical edge points, so that lines
// measured along them do not cross inside the cortex.

#include "surface/map_directions.h"
#include "surface/surface_interp.h"

#include "resources/res_catalogue.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// Sets how many passes the smoothing loop may still run, from pass k's largest movement u and its
// number of flipped triangles. Both are compared with the least of the earlier passes, so the two
// minima are updated last.
void direction_stop_rule::after(int k, double u, long flipped) {
  if (k == 0) {
    least_change = u;
    least_flipped = flipped;
    return;
  }
  // A first rise of u at k = 5 lowers limit to 13, so passes 6 to 12 still run; another rise at k
  // = 6 asks for 14 and min keeps 13. A rise is ignored while triangles are flipped but no more of
  // them than the least seen.
  if (k >= 5 && u > least_change && (flipped == 0 || flipped > least_flipped)) limit = std::min(limit, k + 8);
  least_change = std::min(least_change, u);
  least_flipped = std::min(least_flipped, flipped);
}

namespace {

vertex3d unit(const vertex3d &v) {
  const double l = v.length();
  return l > 0 ? v * (1 / l) : v;
}

// The share of the normal in a direction, kept away from 0: no direction the
// smoothing makes lies more than 60 degrees from its normal, and one given
// from elsewhere must not place the layers at infinity.
double along_normal(const vertex3d &s, const vertex3d &n) {
  const double g = s.dot(n);
  if (std::fabs(g) >= 0.5) return g;
  return g < 0 ? -0.5 : 0.5;
}

} // namespace

// Refines mapping_direction in place, so a further call carries on from the directions the last
// one left. Mode 1 averages, mode 2 uses the optimal share, and other modes drop the directions.
void surface_interp::standard_smooth_normals(int iterations, double distance) {
  const int64_t np = surf.np;
  if (!surf.points || !surf.triangles || np <= 0 || surf.nt <= 0 || !res) return;
  const long mode = res->RES_THICKNESS_MAP_DIRECTION->read(nullptr);
  if (mode != 1 && mode != 2) {
    mapping_direction.reset();
    return;
  }
  vertex_extra.reset();
  const point_t *pt = surf.points.get();
  bool made = false;
  if (!mapping_direction) {
    mapping_direction.reset(new vertex3d[(size_t)np]);
    for (int64_t i = 0; i < np; ++i) {
      const vertex3d n = pt[i].normal;
      // A rim direction starts in the plane of constant z. A normal along z has no part in that
      // plane and is kept as it is.
      mapping_direction[i] = pt[i].state == state_rim && std::fabs(n.z) < 1 ? unit({n.x, n.y, 0}) : n;
    }
    made = true;
  }
  // Depths below the vertex, measured along the normal in cm: r of the inner point, o of the
  // outer. Freshly made directions use distance and 0.
  std::vector<double> r((size_t)np, distance), o((size_t)np, 0.0);
  if (!made && vertex_thickness && vertex_offset) {
    double *vals = nullptr, *offs = nullptr;
    if (res->RES_THICKNESS_SMOOTH->read(nullptr) > 0) colour_thickness(0, &vals, &offs, nullptr);
    std::unique_ptr<double[]> own_vals(vals), own_offs(offs);
    const double *th = vals && offs ? vals : vertex_thickness.get();
    const double *of = vals && offs ? offs : vertex_offset.get();
    for (int64_t i = 0; i < np; ++i) {
      // Thickness 2 and offset 0.5 give r = 0.15 and o = -0.05, so the outer point lies 0.05
      // outside the surface and the two are 0.2 apart.
      r[(size_t)i] = (th[i] - of[i]) / 10;
      o[(size_t)i] = -of[i] / 10;
    }
    const long shown = res->RES_THICKNESS_DISP_MAP->read(nullptr);
    if (shown_kind != shown) colour_thickness(shown, nullptr, nullptr, nullptr);
  }

  vertex3d *s = mapping_direction.get();
  std::vector<vertex3d> I((size_t)np), O((size_t)np), A((size_t)np);
  direction_stop_rule rule(iterations);
  for (int k = 0; k < rule.limit; ++k) {
    // I, O and A are taken from s before any triangle is visited, and s is written only after the
    // last one, so triangle order does not steer the pass. A starts with the vertex's own
    // direction at weight 1.
    for (int64_t i = 0; i < np; ++i) {
      const double g = along_normal(s[i], pt[i].normal);
      I[(size_t)i] = pt[i].pos - s[i] * (r[(size_t)i] / g);
      O[(size_t)i] = pt[i].pos - s[i] * (o[(size_t)i] / g);
      A[(size_t)i] = s[i];
    }
    // The share of a neighbour in x's new direction.
    auto optimal = [&](int64_t x, double R, double h, const vertex3d &t, double side) {
      if (h == 0) return; // coinciding outer points give no direction
      // h is the outer spacing along t and R the inner one. On an edge the two ends are shifted by
      // half of h - R in opposite senses, which together cancels their difference along t. Equal
      // spacings weigh 0; h = 0.1 with R = 0.05 weighs 2.
      const vertex3d W = unit(O[(size_t)x] - I[(size_t)x] + t * (side * (h - R) / 2));
      A[(size_t)x] += W * (4 * std::fabs(1 - R / h));
    };
    long flipped = 0;
    for (int64_t ti = 0; ti < surf.nt; ++ti) {
      const triangle_t &tr = surf.triangles[ti];
      if (tr.type == 2) continue;
      const int64_t *v = tr.v;
      const int32_t st[3] = {pt[v[0]].state, pt[v[1]].state, pt[v[2]].state};
      const bool same = st[0] == st[1] && st[1] == st[2];
      bool flip = false;
      for (int a = 0; a < 3; ++a) {
        // In a triangle of mixed states only ordinary corners take from both others. Rim and
        // boundary vertices take only from vertices of their own state, through the edge loop
        // below.
        if (!same && st[a] != state_ordinary) continue;
        const int64_t x = v[a], y = v[(a + 1) % 3], z = v[(a + 2) % 3];
        const vertex3d m = unit(pt[x].normal + (pt[y].normal + pt[z].normal) * 0.5);
        const vertex3d t0 = O[(size_t)x] - (O[(size_t)y] + O[(size_t)z]) * 0.5;
        const vertex3d t = unit(t0 - m * m.dot(t0));
        // Negative when the inner points lie in the opposite order to the outer ones along t,
        // which means the lines cross.
        const double R = t.dot(I[(size_t)x] - (I[(size_t)y] + I[(size_t)z]) * 0.5);
        flip = flip || R < 0;
        if (mode == 1)
          A[(size_t)x] += (s[y] + s[z]) * 0.5;
        else
          optimal(x, R, t.dot(t0), t, -1);
      }
      if (!same) {
        const int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto &e : edges) {
          if (st[e[0]] != st[e[1]]) continue;
          const int64_t x = v[e[0]], y = v[e[1]];
          const vertex3d m = unit(pt[x].normal + pt[y].normal);
          const vertex3d t0 = O[(size_t)y] - O[(size_t)x];
          const vertex3d t = unit(t0 - m * m.dot(t0));
          const double R = t.dot(I[(size_t)y] - I[(size_t)x]);
          flip = flip || R < 0;
          if (mode == 1) {
            A[(size_t)x] += s[y];
            A[(size_t)y] += s[x];
          } else {
            const double h = t.dot(t0);
            optimal(x, R, h, t, 1);
            optimal(y, R, h, t, -1);
          }
        }
      }
      flipped += flip;
    }
    double u = 0;
    for (int64_t i = 0; i < np; ++i) {
      if (pt[i].state == state_cap) continue;
      const vertex3d d = unit(A[(size_t)i]);
      // A direction more than 60 degrees from the normal is refused, and the vertex keeps its old
      // one and adds nothing to u.
      if (d.dot(pt[i].normal) >= 0.5) {
        // Roughly how far the end of the line swings: a 0.2 cm line whose direction changes by 0.1
        // counts 0.02.
        u = std::max(u, (O[(size_t)i] - I[(size_t)i]).length() * (d - s[i]).length());
        s[i] = d;
      }
    }
    rule.after(k, u, flipped);
  }
}
