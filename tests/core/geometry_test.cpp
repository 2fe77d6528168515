/*
 * Checks pose, projection, quaternion and ray arithmetic on 4 by 4 matrices and vertices against
 * answers worked out by hand. Most tests chain a builder onto a fresh identity matrix, apply the
 * result to a point or take it apart again, and compare within a tolerance. The table-driven tests
 * name their row through SCOPED_TRACE, so a failure inside a shared helper can be traced to its
 * input. Each test builds its own matrices, so their order does not matter.
 */
#include "core/geometry.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr double geometry_tol = 1e-12;

void expect_near(const vertex3d &got, const vertex3d &want, double eps = geometry_tol) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

void expect_identity(const matrix16d &m, double eps = geometry_tol) {
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(m[i], i % 5 == 0 ? 1.0 : 0.0, eps) << "element " << i;
}

TEST(geometry, pose_rotations_move_axes) {
  // Angles are degrees in the order azimuth (about z), elevation (about y), roll (about x). In the
  // fifth row roll is 0, elevation 90 takes the x axis to (0, 0, -1), azimuth 90 leaves that
  // alone, and adding the translation gives (1, 2, 2).
  struct {
    double pose[6];
    vertex3d in, out;
  } cases[] = {
      {{0, 0, 0, 90, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, 0, 0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 0, 0, 0, 90}, {0, 1, 0}, {0, 0, 1}},
      {{1, 2, 3, 0, 0, 0}, {1, 1, 1}, {2, 3, 4}},
      // Roll first, then elevation, then azimuth, then the translation.
      {{1, 2, 3, 90, 90, 0}, {1, 0, 0}, {1, 2, 2}},
      {{0, 0, 0, 90, 0, 90}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const auto &k : cases) {
    const double *p = k.pose;
    SCOPED_TRACE(testing::Message() << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << " " << p[4] << " " << p[5]);
    expect_near(matrix16d().forward(p[0], p[1], p[2], p[3], p[4], p[5]) * k.in, k.out);
    // These poses are whole numbers, which float holds exactly, so the looser 1e-6 only leaves
    // room for rounding inside the array overloads.
    const float f[6] = {float(p[0]), float(p[1]), float(p[2]), float(p[3]), float(p[4]), float(p[5])};
    expect_near(matrix16d().forward(f) * k.in, k.out, 1e-6);
    // The inverse takes the point back.
    expect_near(matrix16d().inverse(p[0], p[1], p[2], p[3], p[4], p[5]) * k.out, k.in);
    expect_near(matrix16d().inverse(f) * k.out, k.in, 1e-6);
  }
}

TEST(geometry, pose_is_column_major_with_translation_at_12) {
  const matrix16d m = matrix16d().forward(1, 2, 3, 30, 40, 50);
  EXPECT_EQ(m[12], 1);
  EXPECT_EQ(m[13], 2);
  EXPECT_EQ(m[14], 3);
  EXPECT_EQ(m[3], 0);
  EXPECT_EQ(m[7], 0);
  EXPECT_EQ(m[11], 0);
  EXPECT_EQ(m[15], 1);
  expect_near(m.get_t(), {1, 2, 3});
  // Column 0 is the image of the x axis.
  expect_near(m.get_x(), m * vertex3d(1, 0, 0) - m.get_t());
  expect_near(m.get_z(), m * vertex3d(0, 0, 1) - m.get_t());
  const matrix16d t = matrix16d().forward(4, 5, 6);
  EXPECT_EQ(t.get_t(), vertex3d(4, 5, 6));
  EXPECT_EQ(matrix16d().inverse(4, 5, 6).get_t(), vertex3d(-4, -5, -6));
}

TEST(geometry, decompose) {
  // At elevation 90 or -90 azimuth and roll turn about the same line, so only their difference or
  // sum can be recovered. decompose then reports azimuth 0 and puts the rest in the roll: 30 - 20
  // = 10 and 10 - 60 = -50 at 90, 20 + 30 = 50 at -90.
  struct {
    double in[6];
    double out[6];
  } cases[] = {
      {{1, 2, 3, 30, 40, 50}, {1, 2, 3, 30, 40, 50}}, {{-1, 0.5, 7, -120, -10, 170}, {-1, 0.5, 7, -120, -10, 170}},
      {{0, 0, 0, 180, 0, 0}, {0, 0, 0, 180, 0, 0}},   {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {{0, 0, 0, 20, 90, 30}, {0, 0, 0, 0, 90, 10}},  {{0, 0, 0, 20, -90, 30}, {0, 0, 0, 0, -90, 50}},
      {{0, 0, 0, 60, 90, 10}, {0, 0, 0, 0, 90, -50}},
  };
  for (const auto &k : cases) {
    const double *p = k.in;
    SCOPED_TRACE(testing::Message() << p[3] << " " << p[4] << " " << p[5]);
    double o[6];
    matrix16d().forward(p[0], p[1], p[2], p[3], p[4], p[5]).decompose(o, o + 1, o + 2, o + 3, o + 4, o + 5);
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(o[i], k.out[i], 1e-9) << "value " << i;
  }
}

TEST(geometry, decompose_at_the_gimbal_positions_after_rounding) {
  // These products put e8 (elevation 90) or e5 (elevation -90) one rounding
  // step beyond 1; the azimuth folds into the roll, which is then 0.
  const double poses[][2][6] = {
      {{0, 0, 0, -175, 90, 0}, {0, 0, 0, 0, 0, -175}},
      {{0, 0, 0, -175, -90, 0}, {0, 0, 0, 0, 0, 175}},
  };
  for (const auto &p : poses) {
    // The product is one pose with the azimuth and elevation of the left factor and the roll of
    // the right. The folded roll is -175 - (-175) = 0 at elevation 90 and 175 + (-175) = 0 at -90.
    const matrix16d m = matrix16d().forward(p[0][0], p[0][1], p[0][2], p[0][3], p[0][4], p[0][5]) *
                        matrix16d().forward(p[1][0], p[1][1], p[1][2], p[1][3], p[1][4], p[1][5]);
    double o[6];
    m.decompose(o, o + 1, o + 2, o + 3, o + 4, o + 5);
    EXPECT_EQ(o[3], 0.0);
    // Equality also rules out NaN, which the arcsine of a value just beyond 1 would give without a
    // clamp.
    EXPECT_EQ(o[4], p[0][4]);
    EXPECT_NEAR(o[5], 0.0, 1e-6);
  }
}

TEST(geometry, inverses_are_identities) {
  const matrix16d pose = matrix16d().forward(1, 2, 3, 30, 40, 50);
  expect_identity(pose * matrix16d().inverse(1, 2, 3, 30, 40, 50));
  expect_identity(matrix16d().inverse(1, 2, 3, 30, 40, 50) * pose);
  expect_identity(pose * pose.invertT());
  const matrix16d axis = matrix16d().around_axis({1, 2, 3}, {4, -1, 2}, 33);
  expect_identity(axis * axis.invertT());
  // The bounds are off centre, so the terms (right + left) / (right - left) = 1 / 5 and (top +
  // bottom) / (top - bottom) = 0.5 / 2.5 have to be inverted too.
  const matrix16d fr = matrix16d().frustum(-2, 3, -1, 1.5, 0.5, 40);
  expect_identity(fr * fr.invertP());
  const matrix16d orth = matrix16d().ortho(-2, 3, -1, 1.5, 0.5, 40);
  expect_identity(orth * orth.invertP());
  // invertT leaves its matrix alone.
  EXPECT_EQ(pose[12], 1);
}

TEST(geometry, projections) {
  // The eye looks along -z: near distance 1 is z = -1 and maps to depth -1, far distance 5 is z =
  // -5 and maps to depth 1.
  const matrix16d o = matrix16d().ortho(-1, 3, -2, 2, 1, 5);
  expect_near(o * vertex3d(3, 2, -5), {1, 1, 1});
  expect_near(o * vertex3d(-1, -2, -1), {-1, -1, -1});
  const matrix16d f = matrix16d().frustum(-1, 1, -1, 1, 1, 10);
  expect_near(f * vertex3d(1, 1, -1), {1, 1, -1});
  expect_near(f * vertex3d(10, -10, -10), {1, -1, 1});
  // A point in the eye plane has w' = 0 and comes back undivided.
  expect_near(f * vertex3d(1, 2, 0), {1, 2, -20.0 / 9.0});
  // A singular depth block is replaced by a tiny determinant: finite results.
  matrix16d s = matrix16d().frustum(-1, 1, -1, 1, 1, 10);
  // This makes the depth block's determinant, s[10] * s[15] - s[14] * s[11], zero. With 1e-10 in
  // its place inv[15] = s[10] / 1e-10 is still 0, and inv[14] = -s[14] / 1e-10 is about 2.2e10.
  s[10] = 0, s[11] = 0;
  const matrix16d inv = s.invertP();
  for (int i = 0; i < 16; ++i)
    EXPECT_TRUE(std::isfinite(inv[i])) << "element " << i;
  EXPECT_DOUBLE_EQ(inv[15], 0.0);
  EXPECT_DOUBLE_EQ(inv[14], -s[14] / 1e-10);
}

TEST(geometry, quaternions) {
  struct {
    const char *what;
    matrix16d m;
    // In the order w, x, y, z. A quaternion and its negative are the same rotation; the one with w
    // not negative is expected, so 270 degrees about x has a negative x. Half turns have w = 0,
    // where a conversion dividing by w would break down.
    double q[4];
  } cases[] = {
      {"identity", matrix16d(), {1, 0, 0, 0}},
      {"half turn about x", matrix16d().around_axis({0, 0, 0}, {1, 0, 0}, 180), {0, 1, 0, 0}},
      {"half turn about y", matrix16d().around_axis({0, 0, 0}, {0, 1, 0}, 180), {0, 0, 1, 0}},
      {"half turn about z", matrix16d().around_axis({0, 0, 0}, {0, 0, 1}, 180), {0, 0, 0, 1}},
      {"quarter turn about z", matrix16d().forward(0, 0, 0, 90, 0, 0), {std::sqrt(0.5), 0, 0, std::sqrt(0.5)}},
      {"three quarter turn about x", matrix16d().forward(0, 0, 0, 0, 0, 270), {std::sqrt(0.5), -std::sqrt(0.5), 0, 0}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    double w, x, y, z;
    k.m.to_quat(&w, &x, &y, &z);
    EXPECT_NEAR(w, k.q[0], geometry_tol);
    EXPECT_NEAR(x, k.q[1], geometry_tol);
    EXPECT_NEAR(y, k.q[2], geometry_tol);
    EXPECT_NEAR(z, k.q[3], geometry_tol);
    // And back.
    const matrix16d r = matrix16d().from_quat(w, x, y, z);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
      EXPECT_NEAR(r[i], k.m[i], geometry_tol) << "element " << i;
    EXPECT_EQ(r[12], 0);
    EXPECT_EQ(r[15], 1);
  }
  // Exact half turn about x, as a NIfTI header would give it.
  matrix16d h;
  // The diagonal 1, -1, -1 carries no rounding from a sine or cosine, so exact results are
  // expected: 4w² = 1 + 1 - 1 - 1 = 0 and 4x² = 1 + 1 + 1 + 1 = 4.
  h[5] = -1, h[10] = -1;
  double w, x, y, z;
  h.to_quat(&w, &x, &y, &z);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 0);
}

TEST(geometry, around_axis) {
  expect_identity(matrix16d().around_axis({1, 2, 3}, {4, 5, 6}, 0));
  // Both arguments are points on the axis; when they coincide there is no direction to turn about,
  // and the 45 degrees have no effect.
  expect_identity(matrix16d().around_axis({1, 2, 3}, {1, 2, 3}, 45));
  // A quarter turn about the vertical line through (1, 0, 0).
  const matrix16d m = matrix16d().around_axis({1, 0, 0}, {1, 0, 5}, 90);
  expect_near(m * vertex3d(2, 0, 0), {1, 1, 0});
  expect_near(m * vertex3d(1, 0, 7), {1, 0, 7});
  // The same turn the other way round the axis.
  expect_near(matrix16d().around_axis({1, 0, 5}, {1, 0, 0}, 90) * vertex3d(2, 0, 0), {1, -1, 0});
}

TEST(geometry, axes_translate_and_norm) {
  matrix16d m;
  // The axis setters scale to unit length, here (3, 0, 4) / 5, but keep a zero vector as zero;
  // set_t stores its vector unscaled.
  m.set_x({3, 0, 4}).set_y({0, 0, 0}).set_z({0, 2, 0}).set_t({7, 8, 9});
  expect_near(m.get_x(), {0.6, 0, 0.8});
  EXPECT_EQ(m.get_y(), vertex3d(0, 0, 0));
  expect_near(m.get_z(), {0, 1, 0});
  EXPECT_EQ(m.get_t(), vertex3d(7, 8, 9));
  EXPECT_EQ(m[15], 1);

  matrix16d p = matrix16d().forward(1, 2, 3, 90, 0, 0);
  // The step is taken along the pose's own axes: after the 90 degree turn its x axis is world y,
  // so (1, 2, 3) moves to (1, 3, 3).
  p.translate({1, 0, 0});
  expect_near(p.get_t(), {1, 3, 3});
  expect_near(p.get_x(), {0, 1, 0});

  EXPECT_EQ(vertex3d(0, 0, 0).norm(), vertex3d(0, 0, 0));
  EXPECT_EQ(vertex2d(0, 0).norm(), vertex2d(0, 0));
  expect_near(vertex3d(0, 3, 4).norm(), {0, 0.6, 0.8});
  const vertex2d n = vertex2d(-3, 4).norm();
  EXPECT_DOUBLE_EQ(n.x, -0.6);
  EXPECT_DOUBLE_EQ(n.y, 0.8);
}

TEST(geometry, matrix_product_applies_right_first) {
  const matrix16d a = matrix16d().forward(0, 0, 0, 90, 0, 0);
  const matrix16d b = matrix16d().forward(1, 0, 0);
  // Translate, then turn.
  expect_near((a * b) * vertex3d(0, 0, 0), {0, 1, 0});
  expect_near((b * a) * vertex3d(0, 0, 0), {1, 0, 0});
  double values[16];
  for (int i = 0; i < 16; ++i)
    values[i] = i + 1;
  const matrix16d c(values);
  EXPECT_EQ(c[13], 14);
  const matrix16d cc = c * c;
  // Row 1 of c times column 2 of c.
  EXPECT_EQ(cc[4 * 2 + 1], 2 * 9 + 6 * 10 + 10 * 11 + 14 * 12);
}

TEST(geometry, line_meets_frame_plane) {
  // Axes of length 2 with the origin at z = 3: intersect does not assume unit axes.
  matrix16d scaled;
  scaled[0] = 2, scaled[5] = 2, scaled[14] = 3;
  struct {
    const char *what;
    matrix16d frame;
    // abt holds the hit as a and b, measured in lengths of the frame's x and y axes, and t, the
    // multiple of d that leads from p to the plane. With the scaled frame t = 2 reaches (4, 6, 3),
    // which is a = 4 / 2 and b = 6 / 2. A plane behind p gives a negative t, as in the third row.
    vertex3d p, d, abt;
  } cases[] = {
      {"along z onto the identity frame", matrix16d(), {1, 2, 5}, {0, 0, -1}, {1, 2, 5}},
      {"oblique", matrix16d(), {0, 0, 4}, {1, 1, -2}, {2, 2, 2}},
      {"y largest, turned and moved frame", matrix16d().forward(1, 1, 1, 0, 0, 90), {3, 5, 2}, {0, 1, 0}, {2, 1, -4}},
      {"x largest", matrix16d().forward(0, 0, 0, 0, 90, 0), {5, 1, 2}, {-2, 0, 0.1}, {-2.25, 1, 2.5}},
      {"scaled axes", scaled, {4, 6, 1}, {0, 0, 1}, {2, 3, 2}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    expect_near(k.p.intersect(k.d, k.frame), k.abt);
  }
  // A direction in the plane has no answer: the results are not finite.
  const vertex3d r = vertex3d(0, 0, 1).intersect({1, 0, 0}, matrix16d());
  // Not all three values need be non-finite, so a caller has to test each of them.
  EXPECT_FALSE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z));
}

} // namespace
