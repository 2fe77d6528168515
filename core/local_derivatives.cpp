/*
 * Copies a voxel's neighbourhood into doubles, then forms derivatives by differencing weighted
 * plane means. The gradient step comes first, since the curvature step takes its low and high
 * faces and adds only the middle ones.
 */
#include "core/local_derivatives.h"

namespace {

template <typename T> void gather(const T *s0, const T *s1, const T *s2, long w, double a[3][3][3]) {
  const T *s[3] = {s0, s1, s2};
  // The slice is the last index here, though it selects the pointer; j steps by rows and i by
  // pixels.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        a[i][j][k] = double(s[k][(j - 1) * w + (i - 1)]);
}

constexpr double kernel[3] = {1.0, 2.0, 1.0};

// Weighted mean of the plane at offset n along the given axis (0 x, 1 y, 2 z).
double face(const double a[3][3][3], int axis, int n) {
  double sum = 0.0;
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) {
      const double v = axis == 0 ? a[n][p][q] : axis == 1 ? a[p][n][q] : a[p][q][n];
      sum += kernel[p] * kernel[q] * v;
    }
  // The nine weights add up to 4 * 4 = 16, so a uniform plane returns its own value.
  return sum / 16.0;
}

} // namespace

void slices_to_3d_array(const unsigned char *s0, const unsigned char *s1, const unsigned char *s2, long row_length,
                        double a[3][3][3]) {
  gather(s0, s1, s2, row_length, a);
}

void slices_to_3d_array(const unsigned short *s0, const unsigned short *s1, const unsigned short *s2, long row_length,
                        double a[3][3][3]) {
  gather(s0, s1, s2, row_length, a);
}

void grad_from_3d_array(const double a[3][3][3], vertex3d *low, vertex3d *high, vertex3d *gradient) {
  *low = {face(a, 0, 0), face(a, 1, 0), face(a, 2, 0)};
  *high = {face(a, 0, 2), face(a, 1, 2), face(a, 2, 2)};
  *gradient = (*high - *low) * 0.5;
}

// Along an axis with face means 10, 11 and 14, the second derivative is 10 + 14 - 22 = 2.
void curv_from_3d_array(const double a[3][3][3], vertex3d low, vertex3d high, vertex3d *second, vertex3d *mixed) {
  *second = {low.x + high.x - 2.0 * face(a, 0, 1), low.y + high.y - 2.0 * face(a, 1, 1),
             low.z + high.z - 2.0 * face(a, 2, 1)};
  double xy = 0.0, yz = 0.0, xz = 0.0;
  // For intensity x * y the corner sum is 4 in each plane; weighted by 1, 2, 1 it makes 16, and
  // the division gives 1.
  for (int n = 0; n < 3; ++n) {
    xy += kernel[n] * (a[2][2][n] - a[2][0][n] - a[0][2][n] + a[0][0][n]);
    yz += kernel[n] * (a[n][2][2] - a[n][2][0] - a[n][0][2] + a[n][0][0]);
    xz += kernel[n] * (a[2][n][2] - a[2][n][0] - a[0][n][2] + a[0][n][0]);
  }
  *mixed = {xy / 16.0, yz / 16.0, xz / 16.0};
}
