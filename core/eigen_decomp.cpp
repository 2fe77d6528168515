#include "core/eigen_decomp.h"

#include <cmath>
#include <initializer_list>

vertex2d symmetric_2by2_eigendecomp(vertex2d diagonal, double c, vertex2d *v1, vertex2d *v2) {
  const double a = diagonal.x, b = diagonal.y;
  if (c == 0.0) {
    if (std::fabs(a) > std::fabs(b)) {
      *v1 = {1.0, 0.0};
      *v2 = {0.0, 1.0};
      return {a, b};
    }
    *v1 = {0.0, 1.0};
    *v2 = {1.0, 0.0};
    return {b, a};
  }
  const double m = 0.5 * (a + b);
  // The radicand is ((a - b)/2)^2 + c^2, never negative; with a and b nearly
  // equal and c tiny, rounding can still take it below 0, where the root would
  // be NaN. The root of the same sum taken directly stands in then.
  const double radicand = m * m - (a * b - c * c);
  const double e = radicand >= 0.0 ? std::sqrt(radicand) : std::hypot(0.5 * (a - b), c);
  // The root of larger magnitude first: m + e when both share a sign.
  const double l1 = m * e > 0.0 ? m + e : m - e;
  const double l2 = m * e > 0.0 ? m - e : m + e;
  const vertex2d v = vertex2d(l1 - b, c).norm();
  *v1 = v;
  *v2 = {-v.y, v.x};
  return {l1, l2};
}

namespace {

struct sym3 {
  double a00, a11, a22, a01, a12, a02;
};

// Unit null vector of A - lambda*I, taken as the cross product of two of its
// rows; rows that are (nearly) parallel give a vector in the plane of their
// two axes instead. The rows' squared lengths go to len2 for the caller.
vertex3d null_vector(const sym3 &s, double lambda, vertex3d rows[3], double len2[3]) {
  rows[0] = {s.a00 - lambda, s.a01, s.a02};
  rows[1] = {s.a01, s.a11 - lambda, s.a12};
  rows[2] = {s.a02, s.a12, s.a22 - lambda};
  for (int i = 0; i < 3; ++i)
    len2[i] = rows[i].length2();
  int p, q; // the pair of rows used, in the order of the cross product
  if (len2[2] < len2[0] && len2[2] < len2[1])
    p = 0, q = 1;
  else if (len2[0] > len2[1])
    p = 0, q = 2;
  else
    p = 2, q = 1;
  vertex3d w = rows[p].cross(rows[q]);
  if (w.length2() < 1e-13) {
    // The two longest rows can be parallel while the third is not (A - lambda*I
    // of rank two, e.g. rows (-1,0,0), (0,-1,1), (0,1,-1)): the null vector is
    // then the cross product of the third row with one of them, and the axis
    // substitute below would be no eigenvector at all.
    const vertex3d pairs[3] = {rows[0].cross(rows[1]), rows[0].cross(rows[2]), rows[2].cross(rows[1])};
    for (const vertex3d &x : pairs)
      if (x.length2() > w.length2()) w = x;
  }
  if (w.length2() < 1e-13) {
    // The smaller row's axis gets the 1; on equal lengths the second row of
    // the pair as crossed above: R1 for (R0, R1), R2 for (R0, R2), R1 for (R2, R1).
    int one, other;
    if (len2[p] < len2[q])
      one = p, other = q;
    else
      one = q, other = p;
    const double larger = len2[other];
    // Two zero rows would make the ratio 0/0; equal rows mean a ratio of 1.
    const double k = larger > 0.0 ? std::sqrt(len2[one] / larger) : 1.0;
    double c[3] = {0.0, 0.0, 0.0};
    c[one] = 1.0;
    c[other] = -k;
    const double n = std::sqrt(1.0 + k * k);
    w = vertex3d(c[0], c[1], c[2]) / n;
  }
  return w.norm();
}

} // namespace

vertex3d symmetric_3by3_eigendecomp(vertex3d diagonal, vertex3d off, vertex3d *v1, vertex3d *v2, vertex3d *v3) {
  const sym3 s{diagonal.x, diagonal.y, diagonal.z, off.x, off.y, off.z};
  const double q = (s.a00 + s.a11 + s.a22) / 3.0;
  const double sm = s.a01 * s.a01 + s.a02 * s.a02 + s.a12 * s.a12 - s.a00 * s.a11 - s.a22 * s.a11 - s.a00 * s.a22;
  const double t = 2.0 * std::sqrt(std::fabs(sm / 3.0 + q * q));
  // A multiple of the identity: every direction is an eigenvector. Rounding in
  // s and q leaves t near sqrt(epsilon) times the entries instead of 0 (0.1*I
  // gives t = 2.6e-9), which would make the two null vectors below coincide and
  // the third vector vanish; t below that noise counts as the triple root.
  double scale = 0.0;
  for (double v : {s.a00, s.a11, s.a22, s.a01, s.a12, s.a02})
    scale = std::fmax(scale, std::fabs(v));
  if (t <= 1e-7 * scale) {
    *v1 = {1.0, 0.0, 0.0};
    *v2 = {0.0, 1.0, 0.0};
    *v3 = {0.0, 0.0, 1.0};
    return {q, q, q};
  }
  // det(A - qI) over a quarter of t^3: the cosine of three times the angle of
  // the trigonometric solution of the characteristic cubic.
  const double r = 4.0 *
                   (2.0 * s.a01 * s.a12 * s.a02 + s.a00 * s.a11 * s.a22 - s.a12 * s.a12 * s.a00 -
                    s.a01 * s.a01 * s.a22 - s.a02 * s.a02 * s.a11 + (2.0 * q * q + sm) * q) /
                   (t * t * t);
  double rho1, rho2, rho3;
  if (r >= 1.0) {
    rho1 = q + t;
    rho2 = rho3 = q - 0.5 * t;
  } else if (r <= -1.0) {
    rho1 = rho3 = q + 0.5 * t;
    rho2 = q - t;
  } else {
    const double phi = std::acos(r) / 3.0;
    constexpr double third_pi = 1.0471975511965976;
    rho1 = q + t * std::cos(phi);
    rho2 = q - t * std::cos(phi - third_pi);
    rho3 = q - t * std::cos(phi + third_pi);
  }
  // Decreasing magnitude; a stable sort of (rho3, rho2, rho1) puts rho3 first
  // among equal magnitudes, then rho2.
  double l[3] = {rho3, rho2, rho1};
  for (int i = 1; i < 3; ++i)
    for (int j = i; j > 0 && std::fabs(l[j]) > std::fabs(l[j - 1]); --j) {
      const double tmp = l[j];
      l[j] = l[j - 1];
      l[j - 1] = tmp;
    }

  vertex3d rows[3];
  double len2[3];
  const vertex3d first = null_vector(s, l[0], rows, len2);
  vertex3d second;
  if (std::fabs(l[0] - l[1]) < 1e-13) {
    // A double root: any vector perpendicular to the first and to a row of
    // A - l1*I will do; take the longest row for accuracy.
    const vertex3d &row = (len2[0] > len2[1] && len2[0] > len2[2]) ? rows[0] : (len2[2] >= len2[1] ? rows[2] : rows[1]);
    second = first.cross(row).norm();
  } else {
    vertex3d rows2[3];
    double len2b[3];
    second = null_vector(s, l[1], rows2, len2b);
  }
  *v1 = first;
  *v2 = second;
  *v3 = first.cross(second);
  return {l[0], l[1], l[2]};
}
