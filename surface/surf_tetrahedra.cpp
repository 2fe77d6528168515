// Marching tetrahedra over the lattice: the six tetrahedra a node completes
// between the two planes before it, the cap triangles of the end planes, and
// the triangles of one tetrahedron or cap triangle from the signs of its corners.

#include "surface/lattice_grid.h"
#include "surface/surface_interp.h"

#include <cstdlib>

namespace {

// One corner: its distance, orientation sign and crossing indices.
struct corner {
  // Zero counts as inside, together with the positive distances.
  int d;
  int sign;
  // Borrowed from the grid's links. Slots 0 to 2 are the edges to (j + 1, c - 1), (j, c - 2) and
  // (j - 1, c - 1) in the node's own plane; slots 3 to 6 those to (j + 1, c), (j, c - 1), (j - 1,
  // c) and (j, c + 1) in the plane before.
  const int64_t *ep;
};

corner latest(const lattice_grid &g, int64_t i) { return {g.dist[i], g.sign[i], g.links[i].edge_point}; }
// Both planes share one links array. Within one form_tetrahedra call the corners of the two planes
// differ in the parity of j + c, so no entry is read for both.
corner previous(const lattice_grid &g, int64_t i) { return {g.dist_prev[i], g.sign_prev[i], g.links[i].edge_point}; }

int o_of(int sum) { return sum < 0 ? 1 : 0; }

} // namespace

// The crossings belong to the edges e = ab, f = bc, g = ac, h = ad, i = bd and j = cd. Only those
// whose ends lie on different sides are used, so the others need not hold a valid point.
void surface_interp::tri_tetrahedra(short a, short b, short c, short d, int64_t e, int64_t f, int64_t g, int64_t h,
                                    int64_t i, int64_t j, int o, std::vector<triangle_t> &out) {
  const int kind = (a >= 0) * 8 + (b >= 0) * 4 + (c >= 0) * 2 + (d >= 0);
  if (kind == 0 || kind == 15) return;
  const int type = o == 0 ? 1 : 0;
  auto one = [&](int64_t p, int64_t q, int64_t r) { add_triangle(out, {{p, q, r}, type}, o); };
  auto two = [&](int64_t p, int64_t q, int64_t r, int64_t s, int64_t t, int64_t u) {
    add_triangle(out, {{p, q, r}, type}, o);
    // The second triangle is listed with the opposite winding, hence !o; both then face the same
    // way across their shared diagonal.
    add_triangle(out, {{s, t, u}, type}, !o);
  };
  auto sum = [](int x, int y) { return std::abs(x + y); };
  auto low = [](int x, int y) { return x < y ? x : y; };
  // Four crossings form a quad, cut along the diagonal between the opposite edges with the smaller
  // sum. With a = -10, b = -4, c = 6, d = 8 (kind 3), ad_bc is 2 and ac_bd is 4, so the diagonal
  // joins f and h.
  const int ad_bc = low(sum(a, d), sum(b, c)), ac_bd = low(sum(a, c), sum(b, d)), ab_cd = low(sum(a, b), sum(c, d));
  switch (kind) {
  case 1:
    return one(h, i, j);
  case 2:
    return one(f, g, j);
  case 4:
    return one(e, f, i);
  case 8:
    return one(e, h, g);
  case 14:
    return one(j, i, h);
  case 13:
    return one(j, g, f);
  case 11:
    return one(i, f, e);
  case 7:
    return one(g, h, e);
  case 3:
    return ad_bc < ac_bd ? two(f, g, h, f, i, h) : two(g, h, i, g, f, i);
  case 12:
    return ad_bc < ac_bd ? two(f, h, g, f, h, i) : two(f, i, g, h, i, g);
  case 5:
    return ad_bc < ab_cd ? two(e, f, h, j, f, h) : two(e, f, j, e, h, j);
  case 10:
    return ab_cd < ad_bc ? two(e, j, f, e, j, h) : two(e, h, f, j, h, f);
  case 6:
    return ab_cd < ac_bd ? two(e, g, j, e, i, j) : two(e, g, i, j, g, i);
  case 9:
    return ab_cd < ac_bd ? two(j, g, e, j, i, e) : two(e, i, g, j, i, g);
  default:
    return;
  }
}

// Corners a, b, c have the cap points e, f, g, and the crossings are h = ab, l = bc, m = ac.
// Unlike in a tetrahedron, the inside area itself is covered, so three inside corners give a whole
// triangle.
void surface_interp::tri_tetrahedra_side(short a, short b, short c, int64_t e, int64_t f, int64_t g, int64_t h,
                                         int64_t l, int64_t m, int o, std::vector<triangle_t> &out) {
  auto one = [&](int64_t p, int64_t q, int64_t r) { add_triangle(out, {{p, q, r}, 2}, o); };
  auto two = [&](int64_t p, int64_t q, int64_t r, int64_t s, int64_t t, int64_t u) {
    add_triangle(out, {{p, q, r}, 2}, o);
    add_triangle(out, {{s, t, u}, 2}, !o);
  };
  switch ((a >= 0) * 4 + (b >= 0) * 2 + (c >= 0)) {
  case 7:
    return one(e, f, g);
  case 1:
    return one(g, m, l);
  case 2:
    return one(f, l, h);
  case 4:
    return one(e, h, m);
  case 3:
    // The diagonal starts at the inside corner with the larger distance: b = 7 and c = 3 cut the
    // quad from f to m.
    return b > c ? two(g, m, f, h, m, f) : two(f, g, h, m, g, h);
  case 5:
    return a > c ? two(g, e, l, h, e, l) : two(e, h, g, l, h, g);
  case 6:
    return a < b ? two(e, f, m, l, f, m) : two(f, l, e, m, l, e);
  default:
    return;
  }
}

void surface_interp::form_tetrahedra(short j, short c, short nxs, short nys, std::vector<triangle_t> &out) const {
  if (c <= 1) return;
  const lattice_grid &g = *grid;
  auto at = [&](int jj, int cc) { return g.at(jj, cc); };
  const corner n1 = latest(g, at(j, c - 1));
  // n1 is a corner of all six tetrahedra, so without it none can be formed.
  if (n1.d == node_outside) return;
  const corner n2 = previous(g, at(j, c - 2));
  // Tetrahedra whose corners all lie on one side hold no surface.
  {
    int inside = 0, count = 0;
    auto see = [&](int d) { inside += d >= 0, ++count; };
    see(n1.d), see(n2.d);
    if (c >= 3) see(g.dist[at(j, c - 3)]);
    if (j > 0) see(g.dist[at(j - 1, c - 2)]), see(g.dist_prev[at(j - 1, c - 1)]);
    if (j < nxs - 1) see(g.dist[at(j + 1, c - 2)]), see(g.dist_prev[at(j + 1, c - 1)]);
    if (c < nys) see(g.dist_prev[at(j, c)]);
    if (inside == 0 || inside == count) return;
  }
  // Every call passes n1 as a and n2 as d, so all six share that edge and its crossing n1.ep[4].
  // The orientation sums only the signs of corners in the latest plane.
  auto tet = [&](const corner &a, const corner &b, const corner &cc, const corner &d, int64_t e, int64_t f, int64_t gg,
                 int64_t h, int64_t i, int64_t jj, int o) {
    tri_tetrahedra(short(a.d), short(b.d), short(cc.d), short(d.d), e, f, gg, h, i, jj, o, out);
  };
  const bool right = j<nxs - 1, left = j> 0, below = c < nys;
  if (right) {
    const corner r2 = latest(g, at(j + 1, c - 2)), r1 = previous(g, at(j + 1, c - 1));
    // At c = 2 the node at c - 3 would lie before the row's start.
    if (c != 2) {
      const corner n3 = latest(g, at(j, c - 3));
      tet(n1, n3, r2, n2, n1.ep[1], r2.ep[2], n1.ep[0], n1.ep[4], n3.ep[6], r2.ep[5],
          o_of(n1.sign + n3.sign + r2.sign));
    }
    tet(n1, r2, r1, n2, n1.ep[0], r2.ep[6], n1.ep[3], n1.ep[4], r2.ep[5], r1.ep[2], o_of(n1.sign + r2.sign));
    if (below) {
      const corner p = previous(g, at(j, c));
      tet(n1, r1, p, n2, n1.ep[3], p.ep[0], n1.ep[6], n1.ep[4], r1.ep[2], p.ep[1], o_of(n1.sign));
    }
  }
  if (left) {
    const corner l2 = latest(g, at(j - 1, c - 2)), l1 = previous(g, at(j - 1, c - 1));
    if (c > 2) {
      const corner n3 = latest(g, at(j, c - 3));
      tet(n1, l2, n3, n2, n1.ep[2], l2.ep[0], n1.ep[1], n1.ep[4], l2.ep[3], n3.ep[6],
          o_of(n1.sign + l2.sign + n3.sign));
    }
    tet(n1, l1, l2, n2, n1.ep[5], l2.ep[6], n1.ep[2], n1.ep[4], l1.ep[0], l2.ep[3], o_of(n1.sign + l2.sign));
    if (below) {
      const corner p = previous(g, at(j, c));
      tet(n1, p, l1, n2, n1.ep[6], p.ep[2], n1.ep[5], n1.ep[4], p.ep[1], l1.ep[0], o_of(n1.sign));
    }
  }
}

void surface_interp::form_tetrahedra_side(short j, short c, short nxs, int_plane_t plane,
                                          std::vector<triangle_t> &out) const {
  // The corners reach back to c - 3, and a lattice one node wide has no neighbour column to form a
  // triangle with.
  if (c < 3 || (j < 1 && j >= nxs - 1)) return;
  const lattice_grid &g = *grid;
  const int64_t a = g.at(j, c - 1), b = g.at(j, c - 3);
  const node_links &la = g.links[a], &lb = g.links[b];
  // The two tests are opposed so that the end caps wind opposite ways: a sign of 1 gives o = 1 on
  // the first plane and 0 on the other.
  const int o = plane == first_plane ? (g.sign[g.at(j, c - 2)] > 0) : (g.sign[a] < 0);
  if (j < nxs - 1) {
    const int64_t cc = g.at(j + 1, c - 2);
    const node_links &lc = g.links[cc];
    // The + 1 takes the point numbered right after the edge's own crossing, so the cap has its own
    // vertices along the rim; the two points must be stored one after the other.
    tri_tetrahedra_side(g.dist[a], g.dist[b], g.dist[cc], la.cap_point, lb.cap_point, lc.cap_point,
                        la.edge_point[1] + 1, lc.edge_point[2] + 1, la.edge_point[0] + 1, o, out);
  }
  if (j > 0) {
    const int64_t l = g.at(j - 1, c - 2);
    const node_links &ll = g.links[l];
    tri_tetrahedra_side(g.dist[a], g.dist[l], g.dist[b], la.cap_point, ll.cap_point, lb.cap_point, la.edge_point[2] + 1,
                        ll.edge_point[0] + 1, la.edge_point[1] + 1, o, out);
  }
}
