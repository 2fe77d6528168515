/*
 * Tests the eigen-decomposition of symmetric 3 by 3 and 2 by 2 matrices, and the gradient and
 * curvature taken from a 3 by 3 by 3 neighbourhood of image slices. Tables fix exact values, order
 * and signs for matrices with equal or zero roots, while general matrices are judged by the
 * defining equation A v = lambda v. The derivative tests fill small slices from a formula, gather
 * the neighbourhood, take the gradient and then the curvature, which needs results of the gradient
 * step.
 */
#include "core/eigen_decomp.h"
#include "core/local_derivatives.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr double tol = 1e-9;
// Components of the unit vectors along (1,1,1) and (1,1), the directions that matrices with equal
// rows or equal diagonals produce.
const double r3 = 1.0 / std::sqrt(3.0);
const double r2 = 1.0 / std::sqrt(2.0);

void expect_near(const vertex3d &got, const vertex3d &want, const char *what) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

// Whether A v = lambda v for the symmetric matrix given as diagonal and off-diagonal.
void expect_eigenpair(const vertex3d &d, const vertex3d &o, double lambda, const vertex3d &v, const char *what) {
  // The off-diagonal vector is ordered xy, yz, xz: o.x couples x with y, o.y couples y with z, and
  // o.z couples x with z. Swapping the last two would still compile and describe another matrix.
  const vertex3d av(d.x * v.x + o.x * v.y + o.z * v.z, o.x * v.x + d.y * v.y + o.y * v.z,
                    o.z * v.x + o.y * v.y + d.z * v.z);
  expect_near(av, v * lambda, what);
  // A zero vector satisfies the equation above for any lambda, so the length has to be checked as
  // well.
  EXPECT_NEAR(v.length(), 1.0, tol) << what;
}

TEST(eigen, symmetric_3by3_table) {
  // Roots are listed by decreasing magnitude, not by value, so diag(5,5,-10) starts with -10. The
  // signs of the vectors are fixed too: a change that flips one still gives a valid decomposition
  // but fails the row. For the matrix of ones each row sums to 3, which makes 3 the root along
  // (1,1,1) and leaves 0 twice.
  struct {
    const char *what;
    vertex3d diagonal, off;
    vertex3d values, v1, v2, v3;
  } cases[] = {
      {"zero", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"diag(2,1,0)", {2, 1, 0}, {0, 0, 0}, {2, 1, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {"diag(1,1,0)", {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
      {"diag(5,5,-10)", {5, 5, -10}, {0, 0, 0}, {-10, 5, 5}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
      {"all ones", {1, 1, 1}, {1, 1, 1}, {3, 0, 0}, {-r3, -r3, -r3}, {}, {}},
      {"diag(-1,-1,2)", {-1, -1, 2}, {0, 0, 0}, {2, -1, -1}, {}, {}, {}},
      // A - 2I has rows (-1,0,0), (0,-1,1), (0,1,-1): the two longer rows are
      // parallel, the shortest is not, and together they give the null vector.
      {"two longer rows parallel", {1, 1, 1}, {0, 1, 0}, {2, 1, 0}, {0, r2, r2}, {1, 0, 0}, {0, r2, -r2}},
      // At the double root 0 the rows R1 and R2 are equal and parallel: the 1
      // goes to R1's axis.
      {"equal parallel rows", {0, 1, 1}, {0, 1, 0}, {2, 0, 0}, {0, -r2, -r2}, {0, r2, -r2}, {1, 0, 0}},
      {"twice the identity", {2, 2, 2}, {0, 0, 0}, {2, 2, 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      // Rounding leaves the spread of 0.1*I slightly above 0.
      {"0.1 times the identity", {0.1, 0.1, 0.1}, {0, 0, 0}, {0.1, 0.1, 0.1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"-0.3 times the identity", {-0.3, -0.3, -0.3}, {0, 0, 0}, {-0.3, -0.3, -0.3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    vertex3d v1, v2, v3;
    const vertex3d values = symmetric_3by3_eigendecomp(k.diagonal, k.off, &v1, &v2, &v3);
    expect_near(values, k.values, "values");
    // An empty vector in the table means that its direction is not prescribed, as for a double
    // root, where any unit vector in a whole plane will do. Such vectors are still held to the
    // eigenpair equation below.
    if (k.v1.length2() > 0) expect_near(v1, k.v1, "v1");
    if (k.v2.length2() > 0) expect_near(v2, k.v2, "v2");
    if (k.v3.length2() > 0) expect_near(v3, k.v3, "v3");
    expect_eigenpair(k.diagonal, k.off, values.x, v1, "pair 1");
    expect_eigenpair(k.diagonal, k.off, values.y, v2, "pair 2");
    expect_eigenpair(k.diagonal, k.off, values.z, v3, "pair 3");
  }
}

TEST(eigen, symmetric_3by3_general_matrices) {
  // Matrices with three distinct roots: A v = lambda v, decreasing magnitude, orthonormal vectors.
  const vertex3d matrices[][2] = {
      {{4, 1, -2}, {0.5, 0.3, -1.2}},
      {{-7, 3, 2}, {2, -1, 0.25}},
      {{0.001, 0.002, -0.0005}, {0.0003, 0.0001, 0.0007}},
      {{100, 50, 10}, {-20, 5, 30}},
  };
  for (const auto &m : matrices) {
    SCOPED_TRACE(testing::Message() << m[0].x << " " << m[0].y << " " << m[0].z);
    vertex3d v1, v2, v3;
    const vertex3d l = symmetric_3by3_eigendecomp(m[0], m[1], &v1, &v2, &v3);
    EXPECT_GE(std::fabs(l.x), std::fabs(l.y));
    EXPECT_GE(std::fabs(l.y), std::fabs(l.z));
    // The roots of a matrix add up to the sum of its diagonal, for the first one 4 + 1 - 2 = 3.
    EXPECT_NEAR(l.x + l.y + l.z, m[0].x + m[0].y + m[0].z, 1e-9);
    // The entries range from about 0.0001 to 100, so the allowed error grows with the largest root
    // instead of being one fixed amount.
    const double scale = std::fabs(l.x);
    for (const auto &[lambda, v] : {std::pair{l.x, v1}, std::pair{l.y, v2}, std::pair{l.z, v3}}) {
      const vertex3d d = m[0], o = m[1];
      const vertex3d av(d.x * v.x + o.x * v.y + o.z * v.z, o.x * v.x + d.y * v.y + o.y * v.z,
                        o.z * v.x + o.y * v.y + d.z * v.z);
      EXPECT_NEAR((av - v * lambda).length(), 0.0, 1e-9 * scale);
      EXPECT_NEAR(v.length(), 1.0, 1e-9);
    }
    // Vectors that belong to different roots of a symmetric matrix are perpendicular.
    EXPECT_NEAR(v1.dot(v2), 0.0, 1e-9);
  }
}

TEST(eigen, symmetric_2by2_nearly_equal_diagonal) {
  // m^2 - (ab - c^2) rounds below 0 for these: the results must stay finite
  // and be an eigen-decomposition.
  const double cases[][3] = {
      {0.40970110219982026, 0.40970110219981631, 1.3376322418061192e-13},
      {5.4935629711667247, 5.4935629711667682, 3.4623969468375113e-12},
      {0.27820020092456943, 0.27820020092456793, -4.3458869530268102e-12},
  };
  // With m half the sum of the diagonal, m^2 - (ab - c^2) equals ((a - b) / 2)^2 + c^2, which is
  // never negative in exact arithmetic. In the first row that is about 2e-26, lost in the rounding
  // of terms near 0.17, so the difference can come out slightly negative and its square root would
  // not be a number.
  for (const auto &k : cases) {
    vertex2d v1, v2;
    const vertex2d l = symmetric_2by2_eigendecomp({k[0], k[1]}, k[2], &v1, &v2);
    ASSERT_TRUE(std::isfinite(l.x) && std::isfinite(l.y)) << k[0];
    EXPECT_NEAR(l.x + l.y, k[0] + k[1], 1e-12);
    for (const auto &[lambda, v] : {std::pair{l.x, v1}, std::pair{l.y, v2}}) {
      EXPECT_NEAR(v.length(), 1.0, 1e-12);
      EXPECT_NEAR(k[0] * v.x + k[2] * v.y, lambda * v.x, 1e-12);
      EXPECT_NEAR(k[2] * v.x + k[1] * v.y, lambda * v.y, 1e-12);
    }
  }
}

// The larger magnitude comes first, which swaps the directions between the last two rows: {2,2}
// with 1 gives 2 + 1 = 3 along (1,1), while {-2,-2} with 1 gives -2 - 1 = -3 along (-1,1).
TEST(eigen, symmetric_2by2_table) {
  struct {
    const char *what;
    vertex2d diagonal;
    double off;
    vertex2d values, v1, v2;
  } cases[] = {
      {"a = b = 0, c = 1", {0, 0}, 1, {-1, 1}, {-r2, r2}, {-r2, -r2}},
      {"diagonal, |a| > |b|", {3, -1}, 0, {3, -1}, {1, 0}, {0, 1}},
      {"diagonal, |a| < |b|", {1, -4}, 0, {-4, 1}, {0, 1}, {1, 0}},
      {"diagonal, |a| = |b| lists b first", {2, -2}, 0, {-2, 2}, {0, 1}, {1, 0}},
      {"positive definite", {2, 2}, 1, {3, 1}, {r2, r2}, {-r2, r2}},
      {"negative definite", {-2, -2}, 1, {-3, -1}, {-r2, r2}, {-r2, -r2}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    vertex2d v1, v2;
    const vertex2d l = symmetric_2by2_eigendecomp(k.diagonal, k.off, &v1, &v2);
    EXPECT_NEAR(l.x, k.values.x, tol);
    EXPECT_NEAR(l.y, k.values.y, tol);
    EXPECT_NEAR(v1.x, k.v1.x, tol);
    EXPECT_NEAR(v1.y, k.v1.y, tol);
    EXPECT_NEAR(v2.x, k.v2.x, tol);
    EXPECT_NEAR(v2.y, k.v2.y, tol);
  }
}

// Three 5x5 slices whose values are f(column, row, slice).
template <typename T, typename F> void fill(T (&s)[3][25], F f) {
  // Slices are stored row by row with a stride of 5, so column c of row r is element 5r + c.
  for (int k = 0; k < 3; ++k)
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c)
        s[k][r * 5 + c] = T(f(c, r, k));
}

TEST(local_derivatives, gather_gradient_and_curvature) {
  struct {
    const char *what;
    double (*f)(int c, int r, int k);
    vertex3d gradient, second, mixed;
  } cases[] = {
      {"constant", [](int, int, int) { return 7.0; }, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"x offset", [](int c, int, int) { return double(c) + 10; }, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"ramp in all three",
       [](int c, int r, int k) { return 2.0 * c + 3.0 * r + 5.0 * k; },
       {2, 3, 5},
       {0, 0, 0},
       {0, 0, 0}},
      {"x squared", [](int c, int, int) { return double((c - 2) * (c - 2)); }, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}},
      {"saddle xy", [](int c, int r, int) { return double((c - 2) * (r - 2)) + 20; }, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
      {"saddle yz", [](int, int r, int k) { return double((r - 2) * (k - 1)) + 20; }, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}},
      {"saddle xz", [](int c, int, int k) { return double((c - 2) * (k - 1)) + 20; }, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    unsigned char s8[3][25];
    unsigned short s16[3][25];
    // The formulas must stay within 0 to 255 to survive the conversion to bytes. That is why the
    // saddles add 20: the product falls to -4 at a corner of the xy saddle, which is stored as 16.
    fill(s8, k.f);
    fill(s16, k.f);
    double a8[3][3][3], a16[3][3][3];
    // The voxel is the centre (2, 2) of each slice.
    slices_to_3d_array(s8[0] + 12, s8[1] + 12, s8[2] + 12, 5, a8);
    // Offset 12 is 2 * 5 + 2, the centre of a slice, so the neighbourhood covers columns and rows
    // 1 to 3 and never leaves the 5 by 5 area.
    slices_to_3d_array(s16[0] + 12, s16[1] + 12, s16[2] + 12, 5, a16);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int z = 0; z < 3; ++z) {
          // The first index follows the column, the second the row and the third the slice.
          EXPECT_EQ(a8[i][j][z], k.f(1 + i, 1 + j, z));
          EXPECT_EQ(a16[i][j][z], k.f(1 + i, 1 + j, z));
        }
    vertex3d low, high, gradient, second, mixed;
    // The gradient has to come first, because it fills low and high, which the curvature takes as
    // input. For x squared the columns around the centre hold 1, 0, 1: the gradient is (1 - 1) / 2
    // = 0 and the second derivative 1 - 2 * 0 + 1 = 2.
    grad_from_3d_array(a8, &low, &high, &gradient);
    curv_from_3d_array(a8, low, high, &second, &mixed);
    expect_near(gradient, k.gradient, "gradient");
    expect_near(second, k.second, "second");
    expect_near(mixed, k.mixed, "mixed");
  }
}

TEST(local_derivatives, neighbourhood_order_matches_storage) {
  // Element a[i][j][k] is number 9i + 3j + k in storage.
  unsigned short s[3][25];
  // The weights 9, 3 and 1 give the 27 gathered elements distinct values from 12 to 38, so
  // exchanged axes cannot go unnoticed.
  fill(s, [](int c, int r, int k) { return 9.0 * c + 3.0 * r + k; });
  double a[3][3][3];
  slices_to_3d_array(s[0] + 12, s[1] + 12, s[2] + 12, 5, a);
  // Offset -1 is column 1 and row 1: 9 + 3 above the storage number.
  const double *flat = &a[0][0][0];
  for (int n = 0; n < 27; ++n)
    EXPECT_EQ(flat[n], n + 12);
}

} // namespace
