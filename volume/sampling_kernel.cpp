/*
 * Turns the state of a view into a kernel, and the kernel into integer weights for each sample
 * position. choose_kernel works out the polynomial coefficients once; cubic_weights evaluates them
 * for a fraction, while pair_weight needs only the kind.
 */
#include "volume/sampling_kernel.h"

#include <cmath>

sampling_kernel choose_kernel(float zoom_x, bool doppler, bool masked, bool volume_mode, bool display_pixels,
                              bool labels_mode) {
  sampling_kernel k;
  if (zoom_x >= 2 && !doppler) {
    k.kind = sampling_kind::cubic;
    if (masked || volume_mode) {
      k.B = 1;
      k.C = 0;
    } else if (zoom_x >= 4) {
      k.B = k.C = 1.0f / 3.0f;
    } else {
      // From Catmull-Rom at zoom 2 to Mitchell-Netravali at zoom 4.
      k.B = (zoom_x - 2) / 6;
      // B + 2C stays 1 along the way: zoom 3 gives B = 1/6 and C = 5/12.
      k.C = ((4 - zoom_x) / 2 + (zoom_x - 2) / 3) / 2;
    }
  }
  // Blending label indices would make other labels' colours appear at borders.
  if (display_pixels || labels_mode) k.kind = sampling_kind::nearest;
  const float B = k.B, C = k.C;
  k.near3 = 256 * (12 - 9 * B - 6 * C) / 6;
  k.near2 = 256 * (-18 + 12 * B + 6 * C) / 6;
  k.near0 = 256 * (6 - 2 * B) / 6 + 0.5f;
  k.far3 = 256 * (-B - 6 * C) / 6;
  k.far2 = 256 * (6 * B + 30 * C) / 6;
  k.far1 = 256 * (-12 * B - 48 * C) / 6;
  k.far0 = 256 * (8 * B + 24 * C) / 6 + 0.5f;
  return k;
}

void cubic_weights(const sampling_kernel &k, float f, int weights[4]) {
  const auto near = [&](float d) { return (int)std::floor((k.near3 * d + k.near2) * d * d + k.near0); };
  const auto far = [&](float d) { return (int)std::floor(((k.far3 * d + k.far2) * d + k.far1) * d + k.far0); };
  weights[0] = far(1 + f);
  weights[1] = near(f);
  weights[2] = near(1 - f);
  weights[3] = far(2 - f);
  const int sum = weights[0] + weights[1] + weights[2] + weights[3];
  if (sum == 256) return;
  // The larger inner weight absorbs the rounding; on a tie, the one at 1 - f.
  const int fix = weights[1] > weights[2] ? 1 : 2;
  // A B-spline at f = 0 rounds to 43, 171, 43, 0, which sum to 257, so 171 becomes 170.
  weights[fix] = 256 - (sum - weights[fix]);
}

int pair_weight(sampling_kind kind, float f) {
  // For f = 0.25 K is 192; at f = 0.5 it is 128, so nearest sampling gives the tie to the floor
  // tap.
  const int K = (int)std::floor(256 * (1 - f) + 0.5f);
  if (kind == sampling_kind::nearest) return K < 128 ? 0 : 256;
  return K;
}
