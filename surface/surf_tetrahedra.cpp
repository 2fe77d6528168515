// Marching tetrahedra over the lattice: the six tetrahedra a node completes
// between the two planes before it, the cap triangles of the end planes, and
// the triangles of one tetrahedron or cap triangle from the signs of its corners.

#include "surface/surface_interp.h"

#include <cstdlib>

namespace {

// One corner: its distance, orientation sign and crossing indices.
struct corner {
  int d;
  int sign;
  const int64_t *ep;
};

corner latest(const grid_point_t &g) { return {g.dist, g.sign, g.edge_point}; }
corner previous(const grid_point_t &g) { return {g.dist_prev, g.sign_prev, g.edge_point}; }

int o_of(int sum) { return sum < 0 ? 1 : 0; }

} // namespace

int surface_interp::tri_tetrahedra(short a, short b, short c, short d, int64_t e, int64_t f, int64_t g, int64_t h,
                                   int64_t i, int64_t j, int o) {
  const int kind = (a >= 0) * 8 + (b >= 0) * 4 + (c >= 0) * 2 + (d >= 0);
  if (kind == 0 || kind == 15) return 0;
  const int type = o == 0 ? 1 : 0;
  auto one = [&](int64_t p, int64_t q, int64_t r) { return new_triangle({{p, q, r}, type}, o); };
  auto two = [&](int64_t p, int64_t q, int64_t r, int64_t s, int64_t t, int64_t u) {
    if (new_triangle({{p, q, r}, type}, o)) return 1;
    return new_triangle({{s, t, u}, type}, !o);
  };
  auto sum = [](int x, int y) { return std::abs(x + y); };
  auto low = [](int x, int y) { return x < y ? x : y; };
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
    return 0;
  }
}

int surface_interp::tri_tetrahedra_side(short a, short b, short c, int64_t e, int64_t f, int64_t g, int64_t h,
                                        int64_t l, int64_t m, int o) {
  auto one = [&](int64_t p, int64_t q, int64_t r) { return new_triangle({{p, q, r}, 2}, o); };
  auto two = [&](int64_t p, int64_t q, int64_t r, int64_t s, int64_t t, int64_t u) {
    if (new_triangle({{p, q, r}, 2}, o)) return 1;
    return new_triangle({{s, t, u}, 2}, !o);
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
    return b > c ? two(g, m, f, h, m, f) : two(f, g, h, m, g, h);
  case 5:
    return a > c ? two(g, e, l, h, e, l) : two(e, h, g, l, h, g);
  case 6:
    return a < b ? two(e, f, m, l, f, m) : two(f, l, e, m, l, e);
  default:
    return 0;
  }
}

void surface_interp::form_tetrahedra(short j, short c, short nxs, short nys, grid_point_t *) {
  if (c <= 1) return;
  const corner n1 = latest(node(j, c - 1));
  if (n1.d == node_outside) return;
  const corner n2 = previous(node(j, c - 2));
  // Tetrahedra whose corners all lie on one side hold no surface.
  {
    int inside = 0, count = 0;
    auto see = [&](int d) { inside += d >= 0, ++count; };
    see(n1.d), see(n2.d);
    if (c >= 3) see(node(j, c - 3).dist);
    if (j > 0) see(node(j - 1, c - 2).dist), see(node(j - 1, c - 1).dist_prev);
    if (j < nxs - 1) see(node(j + 1, c - 2).dist), see(node(j + 1, c - 1).dist_prev);
    if (c < nys) see(node(j, c).dist_prev);
    if (inside == 0 || inside == count) return;
  }
  auto tet = [&](const corner &a, const corner &b, const corner &cc, const corner &d, int64_t e, int64_t f, int64_t g,
                 int64_t h, int64_t i, int64_t jj,
                 int o) { tri_tetrahedra(short(a.d), short(b.d), short(cc.d), short(d.d), e, f, g, h, i, jj, o); };
  const bool right = j<nxs - 1, left = j> 0, below = c < nys;
  if (right) {
    const corner r2 = latest(node(j + 1, c - 2)), r1 = previous(node(j + 1, c - 1));
    if (c != 2) {
      const corner n3 = latest(node(j, c - 3));
      tet(n1, n3, r2, n2, n1.ep[1], r2.ep[2], n1.ep[0], n1.ep[4], n3.ep[6], r2.ep[5],
          o_of(n1.sign + n3.sign + r2.sign));
    }
    tet(n1, r2, r1, n2, n1.ep[0], r2.ep[6], n1.ep[3], n1.ep[4], r2.ep[5], r1.ep[2], o_of(n1.sign + r2.sign));
    if (below) {
      const corner p = previous(node(j, c));
      tet(n1, r1, p, n2, n1.ep[3], p.ep[0], n1.ep[6], n1.ep[4], r1.ep[2], p.ep[1], o_of(n1.sign));
    }
  }
  if (left) {
    const corner l2 = latest(node(j - 1, c - 2)), l1 = previous(node(j - 1, c - 1));
    if (c > 2) {
      const corner n3 = latest(node(j, c - 3));
      tet(n1, l2, n3, n2, n1.ep[2], l2.ep[0], n1.ep[1], n1.ep[4], l2.ep[3], n3.ep[6],
          o_of(n1.sign + l2.sign + n3.sign));
    }
    tet(n1, l1, l2, n2, n1.ep[5], l2.ep[6], n1.ep[2], n1.ep[4], l1.ep[0], l2.ep[3], o_of(n1.sign + l2.sign));
    if (below) {
      const corner p = previous(node(j, c));
      tet(n1, p, l1, n2, n1.ep[6], p.ep[2], n1.ep[5], n1.ep[4], p.ep[1], l1.ep[0], o_of(n1.sign));
    }
  }
}

void surface_interp::form_tetrahedra_side(short j, short c, short nxs, int_plane_t plane, grid_point_t *) {
  if (c < 3 || (j < 1 && j >= nxs - 1)) return;
  const grid_point_t &a = node(j, c - 1), &b = node(j, c - 3);
  const int o = plane == first_plane ? (node(j, c - 2).sign > 0) : (a.sign < 0);
  if (j < nxs - 1) {
    const grid_point_t &cc = node(j + 1, c - 2);
    tri_tetrahedra_side(a.dist, b.dist, cc.dist, a.cap_point, b.cap_point, cc.cap_point, a.edge_point[1] + 1,
                        cc.edge_point[2] + 1, a.edge_point[0] + 1, o);
  }
  if (j > 0) {
    const grid_point_t &l = node(j - 1, c - 2);
    tri_tetrahedra_side(a.dist, l.dist, b.dist, a.cap_point, l.cap_point, b.cap_point, a.edge_point[2] + 1,
                        l.edge_point[0] + 1, a.edge_point[1] + 1, o);
  }
}
