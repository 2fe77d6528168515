// The in-plane shift of a frame against the one added before it: the lateral
// shift from a line through the best shifts of 20 bands of rows, the axial one
// from the whole frame; orientation and everything out of the plane stay as
// recorded.

#include "analysis/image_correlation.h"

#include "resources/res_catalogue.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int shifts = 51; // -25 to +25 pixels
constexpr float unevaluated = -1e31f;

// A profile of scores searched outwards from shift 0, each direction stopping
// one step after its first fall. score(k) gives the score of index k.
template <class Score> void search(float *profile, Score score) {
  for (int k = 0; k < shifts; ++k)
    profile[k] = 0;
  for (int k = 25; k < shifts; ++k) {
    if (k >= 27 && profile[k - 2] > profile[k - 1]) {
      for (int j = k; j < shifts; ++j)
        profile[j] = unevaluated;
      break;
    }
    profile[k] = score(k);
  }
  for (int k = 24; k >= 0; --k) {
    if (k <= 23 && profile[k + 2] > profile[k + 1]) {
      for (int j = 0; j <= k; ++j)
        profile[j] = unevaluated;
      break;
    }
    profile[k] = score(k);
  }
}

// Minus the mean of (a - b)^2 + 1 over the pairs of rows a0.. and b0.. of
// `rows` rows and `cols` columns (a pair of zeros skipped when masked); 0
// without a pair. Each row's integer sum joins the float total when done.
float score_rows(const unsigned char *a, const unsigned char *b, long stride, long rows, long cols, bool masked) {
  float sum = 0;
  long n = 0;
  for (long r = 0; r < rows; ++r) {
    const unsigned char *p = a + r * stride, *q = b + r * stride;
    long row = 0;
    for (long x = 0; x < cols; ++x) {
      if (masked && (p[x] == 0 || q[x] == 0)) continue;
      const long d = (long)p[x] - (long)q[x];
      row += d * d + 1;
      ++n;
    }
    sum += (float)row;
  }
  return n ? -sum / (float)n : 0.0f;
}

} // namespace

float image_correlation::find_peak_value(const float *values, int count) {
  int idx = 0;
  for (int k = 0; k < count; ++k)
    if (values[k] == 0) return 0;
  for (int k = 1; k < count; ++k)
    if (values[k] > values[idx]) idx = k;
  if (idx == 0 || idx == count - 1) return 0;
  const float max = values[idx], a = values[idx - 1], b = values[idx + 1];
  if (a == b) return (float)idx;
  if (a > b) return (float)((idx - 1) + (1 + (double)((max - a) / (max - b))) / 2);
  return (float)((idx + 1) - (1 + (double)((max - b) / (max - a))) / 2);
}

void image_correlation::lateral_profile(const unsigned char *pp, const unsigned char *pn, int band,
                                        float *profile) const {
  const long W = width, hb = height / 20, r0 = band * hb;
  const bool masked = res->RES_MASKED_DATA->value != 0;
  search(profile, [&](int k) { return score_rows(pp + r0 * W + 25, pn + r0 * W + k, W, hb, W - 51, masked); });
}

void image_correlation::axial_profile(const unsigned char *pp, const unsigned char *pn, float *profile) const {
  const long W = width, H = height;
  const bool masked = res->RES_MASKED_DATA->value != 0;
  search(profile, [&](int k) { return score_rows(pp + 25 * W, pn + k * W, W, H - 51, W, masked); });
}

void image_correlation::correlate() {
  corr_t &prev = records[(size_t)previous_index];
  corr_t &next = records[(size_t)new_index];
  const double XS = calibration_values[7], YS = calibration_values[6];
  const long W = width, H = height;
  const matrix16d &Rp = prev.recorded_mtx, &Rn = next.recorded_mtx, &Ap = prev.corrected_mtx;

  // Where the previous frame's corner and unit steps land in the new frame.
  const vertex3d d = (Ap.get_z() + Rn.get_z()).norm();
  const vertex3d q0 = (Rp * vertex3d(0, 0, 0)).intersect(d, Rn);
  const vertex3d q1 = (Rp * vertex3d(0, YS, 0)).intersect(d, Rn);
  const vertex3d q2 = (Rp * vertex3d(XS, 0, 0)).intersect(d, Rn);
  const double J0 = q0.x, I0 = q0.y;
  const double x0 = J0 / XS, y0 = I0 / YS;
  const double dx1 = q1.x / XS - x0, dy1 = q1.y / YS - y0;
  const double dx2 = q2.x / XS - x0, dy2 = q2.y / YS - y0;
  float alpha = (float)((std::atan(dy2 / dx2) + std::atan(-dx1 / dy1)) / 2);
  // A degenerate projection measures no rotation.
  if (!std::isfinite(alpha)) alpha = 0;
  const double hW = (double)W * XS / 2, hH = (double)H * YS / 2;
  const double ca = std::cos((double)alpha), sa = std::sin((double)alpha);

  const unsigned char *pp = pixels_of(prev), *pn = pixels_of(next);

  // Lateral: the best shift of each band of rows.
  float peaks[20] = {};
  float profile[shifts];
  if (pp && pn && W > 51)
    for (int b = 0; b < 20; ++b) {
      lateral_profile(pp, pn, b, profile);
      peaks[b] = find_peak_value(profile, shifts);
    }
  int best_i = -1, best_j = -1, best_count = 0;
  float best_residual = 0;
  for (int i = 0; i < 20; ++i) {
    if (peaks[i] == 0) continue;
    for (int j = i + 1; j < 20; ++j) {
      if (peaks[j] == 0) continue;
      const float slope = (peaks[j] - peaks[i]) / (float)(j - i);
      int count = 0;
      float worst = 0;
      for (int c = 0; c < 20; ++c) {
        if (peaks[c] == 0) continue;
        const float r = std::fabs(peaks[c] - (peaks[i] + slope * (float)(c - i)));
        if (r < 0.5f) {
          ++count;
          worst = std::max(worst, r);
        }
      }
      if (best_i < 0 || count > best_count || (count == best_count && worst < best_residual)) {
        best_i = i;
        best_j = j;
        best_count = count;
        best_residual = worst;
      }
    }
  }
  double xs;
  if (best_count < 2) {
    wxLogDebug("Bad x- and roll-correlation for frame %li to %li.", previous_index, new_index);
    xs = hW * (ca - 1) + hH * sa - J0;
  } else {
    const float slope = (peaks[best_j] - peaks[best_i]) / (float)(best_j - best_i);
    float sc = 0, sp = 0, scc = 0, scp = 0;
    int n = 0;
    for (int c = 0; c < 20; ++c) {
      if (peaks[c] == 0) continue;
      if (!(std::fabs(peaks[c] - (peaks[best_i] + slope * (float)(c - best_i))) < 0.5f)) continue;
      const float fc = (float)c;
      sc += fc;
      sp += peaks[c];
      scc += fc * fc;
      scp += fc * peaks[c];
      ++n;
    }
    const float fn = (float)n;
    const float m = (scp - sc * sp / fn) / (scc - sc * sc / fn);
    const float b0 = (sp - m * sc) / fn;
    xs = -((double)b0 + 10 * (double)m - 25) * XS;
  }

  // Axial: the best shift of the whole frame.
  float py = 0;
  if (pp && pn && H > 51) {
    axial_profile(pp, pn, profile);
    py = find_peak_value(profile, shifts);
  }
  double ys;
  if (py == 0) {
    wxLogDebug("Bad y-correlation for frame %li to %li.", previous_index, new_index);
    ys = hH * (ca - 1) - hW * sa - I0;
  } else {
    ys = -((double)py - 25) * YS;
  }

  // The shift as a move of the new frame within its own plane; the measured
  // rotation is taken back out, so orientation stays as recorded.
  const double rho = -(double)alpha;
  const double cr = std::cos(rho), sr = std::sin(rho);
  double tx = J0 + xs - (hW * (cr - 1) - hH * sr);
  double ty = I0 + ys - (hH * (cr - 1) + hW * sr);
  // A shift that is no number keeps the recorded relation, like a failed measurement.
  if (!std::isfinite(tx)) tx = 0;
  if (!std::isfinite(ty)) ty = 0;
  matrix16d T;
  T.forward(tx, ty, 0, geometry::to_degrees((double)alpha + rho), 0, 0);
  const matrix16d Rn_inv = Rn.invertT();
  if (!correct_pressure) {
    const matrix16d F = correction_chain * Rn * T * Rn_inv;
    next.corrected_mtx = F * Rn;
    correction_chain = F;
  } else {
    const matrix16d F = lateral_chain * Rn * T * Rn_inv;
    next.corrected_mtx = F * Rn;
    next.axial_shift = (float)((double)(float)ty / YS);
    matrix16d T0 = T;
    T0[13] = 0;
    lateral_chain = lateral_chain * Rn * T0 * Rn_inv;
  }
  set_corrected_pose(next);
}
