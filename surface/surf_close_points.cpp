// The surface points of the crossed edges a node owns, numbered from 0 in the
// order they are made; the caller numbers them anew where they are stored. Crossings clustered
// around a node merge into one point where that keeps the mesh's topology,
// which avoids slivers; on the end planes in-plane crossings become rim points
// followed by their cap copies.

#include "surface/lattice_grid.h"
#include "surface/lattice_tables.h"
#include "surface/surface_interp.h"

#include <bit>
#include <cstdlib>

namespace {

// The edges of `set` reachable from `start` through close_mask within `set`.
uint16_t connected(uint16_t start, uint16_t set) {
  uint16_t reached = start, frontier = start;
  while (frontier) {
    const int e = std::countr_zero(frontier);
    frontier &= uint16_t(frontier - 1);
    const uint16_t next = uint16_t(lattice::close_mask[e] & set & ~reached);
    reached |= next;
    frontier |= next;
  }
  return reached;
}

bool same_side(int a, int b) { return (a >= 0) == (b >= 0); }

} // namespace

void surface_interp::close_points(int64_t n, short j, short c, int_plane_t plane, short nxs, vertex3d cap_n,
                                  made_points &out) const {
  lattice_grid &g = *grid;
  const uint16_t owned = g.owned[n];
  const int n_dist = g.dist[n];
  const bool end_plane = plane == first_plane || plane == last_plane;
  // Most nodes lie away from the surface and own nothing.
  if (!owned && !(end_plane && n_dist >= 0)) return;
  // The far end of edge e: its distance and sign on the plane it lies on.
  struct far_end {
    int64_t node = -1;
    int dist = 0, sign = 0;
    bool back = false;
  };
  far_end far[14];
  for (int e = 0; e < 14; ++e) {
    const lattice::offset o = lattice::edge[e];
    const int fj = j + o.dc, fc = c + o.dr;
    if (fj < 0 || fj >= nxs || fc < 0 || fc >= ny) continue;
    const int64_t f = g.at(fj, fc);
    const bool back = o.dp < 0;
    far[e] = {f, back ? g.dist_prev[f] : g.dist[f], back ? g.sign_prev[f] : g.sign[f], back};
  }
  auto crossing = [&](int e) {
    const double dn = n_dist, df = far[e].dist;
    const double t = dn == df ? 0.5 : dn / (dn - df);
    const vertex3d &fw = far[e].back ? g.world_before(far[e].node) : g.world_latest(far[e].node);
    return g.world_latest(n) * (1 - t) + fw * t;
  };
  auto store = [&](int e, int64_t index) {
    int64_t *slot = e < 7 ? &g.links[n].edge_point[e] : &g.links[far[e].node].edge_point[e - 7];
    out.links.push_back({slot, index});
  };
  const int n_sign = g.sign[n];
  auto cap_normal = [&]() {
    int s;
    if (plane == last_plane) {
      s = n_sign;
    } else {
      const int bj = j > 0 ? j - 1 : j + 1;
      s = bj < nxs ? -g.sign[g.at(bj, c)] : -1;
    }
    return s > 0 ? cap_n : -cap_n;
  };
  // Makes one point; on an end plane an in-plane one is a rim point with its
  // cap copy right after it. Returns the cap copy's index or -1.
  auto make_point = [&](vertex3d pos, bool rim) -> int64_t {
    point_t p;
    p.pos = pos;
    p.state = rim ? state_rim : state_ordinary;
    out.points.push_back(p);
    if (!rim) return -1;
    p.state = state_cap;
    p.normal = cap_normal();
    out.points.push_back(p);
    return int64_t(out.points.size()) - 1;
  };

  int merged_groups = 0;
  int64_t merged_cap = -1;
  bool merge = false;
  uint16_t groups[14];
  int group_count = 0;
  if (owned && owned != lattice::all_edges && (n_sign == 1 || n_sign == -1)) {
    const uint16_t u = uint16_t(~owned & lattice::all_edges);
    const uint16_t reach = connected(uint16_t(u & -u), u);
    if (reach == u && std::popcount(reach) > 2) {
      uint16_t left = owned;
      while (left) {
        const uint16_t g = connected(uint16_t(left & -left), owned);
        groups[group_count++] = g;
        left &= uint16_t(~g);
      }
      merge = true;
      if (group_count == 1) {
        const int dn = n_dist;
        for (int f = 0; f < 36 && merge; ++f) {
          const int a0 = lattice::adj_edge[f][0], a1 = lattice::adj_edge[f][1];
          const int o0 = lattice::opp_edge[f][0], o1 = lattice::opp_edge[f][1];
          if (!((u >> a0) & 1) || !((u >> a1) & 1) || !((owned >> o0) & 1) || !((owned >> o1) & 1)) continue;
          const int q0 = std::abs(far[o0].dist), q1 = std::abs(far[o1].dist);
          auto deeper = [&](int e) {
            const int d = far[e].dist;
            return same_side(d, dn) && (std::abs(d) > q0 || std::abs(d) > q1);
          };
          if (!deeper(a0) && !deeper(a1)) merge = false;
        }
      }
    }
  }
  if (merge) {
    bool mixed = false;
    if (plane == middle_plane) {
      bool pos = false, neg = false, all_zero = true;
      for (int e : {0, 1, 2, 7, 8, 9, 10, 11, 12, 13}) {
        const int s = far[e].node >= 0 ? far[e].sign : 0;
        pos |= s > 0, neg |= s < 0, all_zero &= s == 0;
      }
      mixed = (pos && neg) || all_zero;
    }
    for (int k = 0; k < group_count; ++k) {
      const uint16_t g = groups[k];
      const bool has_in_plane = (g & lattice::in_plane) != 0;
      const bool only_in_plane = has_in_plane && (end_plane || (plane == middle_plane && mixed));
      const uint16_t averaged = only_in_plane ? uint16_t(g & lattice::in_plane) : g;
      vertex3d sum;
      int count = 0;
      for (uint16_t b = averaged; b; b &= uint16_t(b - 1)) {
        sum += crossing(std::countr_zero(b));
        ++count;
      }
      const int64_t index = int64_t(out.points.size());
      const int64_t cap = make_point(sum / count, end_plane && has_in_plane);
      for (uint16_t b = g; b; b &= uint16_t(b - 1))
        store(std::countr_zero(b), index);
      ++merged_groups;
      if (cap >= 0) merged_cap = cap;
    }
  } else {
    for (uint16_t b = owned; b; b &= uint16_t(b - 1)) {
      const int e = std::countr_zero(b);
      const int64_t index = int64_t(out.points.size());
      make_point(crossing(e), end_plane && ((lattice::in_plane >> e) & 1));
      store(e, index);
    }
  }
  if (end_plane && n_dist >= 0) {
    if (merged_groups == 1 && merged_cap >= 0) {
      out.links.push_back({&g.links[n].cap_point, merged_cap});
    } else {
      point_t p;
      p.pos = g.world_latest(n);
      p.state = state_cap;
      p.normal = cap_normal();
      out.links.push_back({&g.links[n].cap_point, int64_t(out.points.size())});
      out.points.push_back(p);
    }
  }
}
