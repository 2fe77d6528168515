// Probe pressure: how far each row of a frame has moved along the beam against
// the frame before it, found by matching rows of the previous frame resampled
// onto the new one, carried along the sweep and finally made relative to the
// least compressed frame.

#include "analysis/image_correlation.h"

#include "resources/res_catalogue.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// The row-match matrix keeps only its band: row r holds new rows r - 16 to r + 16.
constexpr long band_half = 16;
// 33 cells: 16 on either side and the row itself.
constexpr long band = 2 * band_half + 1;

struct row_match {
  long h = 0;
  std::unique_ptr<float[]> cells;
  // Zero stands for no measurement, outside the band as well as in a cell without usable pixels.
  // It can't be mistaken for a score, since squash() stores scores of -1 or less.
  float at(long r, long u) const {
    const long o = u - r;
    if (r < 0 || r >= h || u < 0 || u >= h || o < -band_half || o > band_half) return 0;
    return cells[(size_t)(r * band + o + band_half)];
  }
};

// The mean is a place on the 21-sample search line of squash(), where 10 is no displacement. A and
// B are that mean adjusted so that it never falls, or never rises, from one segment to the next
// down the frame.
struct segment {
  double centre = 0, mean = 0, A = 0, B = 0;
};

} // namespace

// Resamples the previous frame onto the pixel grid of the new one; pixels with no source stay 0.
// It also sets start_row and row_scale, which squash() and adjust_pressure() read later, and
// changes the new frame's pose, so it must not run twice for one pair.
std::unique_ptr<unsigned char[]> image_correlation::interpolate() {
  corr_t &prev = records[(size_t)previous_index];
  corr_t &next = records[(size_t)new_index];
  const double XS = calibration_values[7], YS = calibration_values[6];
  const long W = width, H = height;
  const matrix16d &Ap = prev.corrected_mtx, &An = next.corrected_mtx;
  const vertex3d d = (Ap.get_z() + An.get_z()).norm();
  // Three points of the new image, its origin, one row down and one column across, fix the whole
  // mapping: new pixel (j, i) reads the previous frame at column h + j * w + i * o and row g + j *
  // v + i * t.
  const vertex3d q0 = (An * vertex3d(0, 0, 0)).intersect(d, Ap);
  const vertex3d q1 = (An * vertex3d(0, YS, 0)).intersect(d, Ap);
  const vertex3d q2 = (An * vertex3d(XS, 0, 0)).intersect(d, Ap);
  const float g = (float)(q0.y / YS), h = (float)(q0.x / XS);
  const float v = (float)(q2.y / YS - g), w = (float)(q2.x / XS - h);
  const float t = (float)(q1.y / YS - g), o = (float)(q1.x / XS - h);

  std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[(size_t)(W * H)]);
  if (!out) return out;
  std::fill(out.get(), out.get() + W * H, 0);
  const unsigned char *src = pixels_of(prev);
  // One NaN or infinity among the six makes the sum non-finite, so a single test covers them, and
  // the result then stays all zero.
  if (src && std::isfinite(g + h + v + w + t + o)) {
    float C = h, D = g;
    for (long i = 0; i < H; ++i, C += o, D += t) {
      float lo, hi;
      // Finds the span of columns whose source column lies inside the previous frame. With w =
      // 0.5, C = -10 and W = 100 it runs from 20 to 99. The tests on v then narrow it by source
      // row.
      if (w > 0) {
        lo = std::max(-C / w, 0.0f);
        hi = std::min(((float)(W - 1) - C) / w, (float)(W - 1));
      } else if (w < 0) {
        lo = std::max(((float)(W - 1) - C) / w, 0.0f);
        hi = std::min(-C / w, (float)(W - 1));
      } else if (C >= 0 && C < (float)(W - 1)) {
        lo = 0;
        hi = (float)(W - 1);
      } else {
        lo = hi = 0;
      }
      if (v > 0) {
        lo = std::max(-D / v, lo);
        hi = std::min(((float)(H - 1) - D) / v, hi);
      } else if (v < 0) {
        lo = std::max(((float)(H - 1) - D) / v, lo);
        hi = std::min(-D / v, hi);
      } else if (D < 0 || D >= (float)(H - 1)) {
        // lo is at least 0, so this empties the span and the row is skipped.
        hi = 0;
      }
      if (lo >= hi) continue;
      const long j0 = (long)std::ceil(lo), j1 = (long)std::floor(hi);
      unsigned char *row = out.get() + i * W;
      float X = C + (float)j0 * w, Y = D + (float)j0 * v;
      for (long j = j0; j <= j1 && j < W; ++j, X += w, Y += v) {
        // Every read stays inside the frame: the last column and row are
        // their own right and lower neighbours.
        const long ix = std::clamp((long)std::floor(X), 0L, W - 1), iy = std::clamp((long)std::floor(Y), 0L, H - 1);
        const float fx = std::clamp(X - (float)ix, 0.0f, 1.0f), fy = std::clamp(Y - (float)iy, 0.0f, 1.0f);
        const long rx = std::min(ix + 1, W - 1), ly = std::min(iy + 1, H - 1);
        const int p = src[iy * W + ix], right = src[iy * W + rx], lower = src[ly * W + ix],
                  lower_right = src[ly * W + rx];
        int value;
        // Zero counts as no image here. Blending it in would darken the border, so the nearest of
        // the four pixels is taken unmixed.
        if (p && right && lower && lower_right) {
          const int ax = (int)std::floor(256 * fx), ay = (int)std::floor(256 * fy);
          // Weights in 1/256 steps multiply up to 65536, which the shift removes: four pixels of
          // 100 at ax = ay = 128 sum to 6553600 and give 100.
          value = ((256 - ax) * (p * (256 - ay) + lower * ay) + ax * (right * (256 - ay) + lower_right * ay)) >> 16;
        } else {
          value = fy < 0.5f ? (fx < 0.5f ? p : right) : (fx < 0.5f ? lower : lower_right);
        }
        row[j] = (unsigned char)value;
      }
    }
  }
  // The previous frame's row under the middle column of new row 0; row_scale is the number of
  // previous rows per new row.
  next.start_row = (float)W * v / 2 + g;
  next.row_scale = t;
  // The rigid axial shift leaves the pose: pressure accounts for it per row.
  const double move = -(double)next.axial_shift * YS;
  // An refers to next.corrected_mtx itself, so its y axis must be read before the matrix is
  // rebuilt below.
  for (int k = 0; k < 3; ++k)
    next.corrected_pose[k] = (float)((double)next.corrected_pose[k] + move * An.m[4 + k]);
  next.corrected_mtx.forward(next.corrected_pose);
  next.corrected_mtx = next.corrected_mtx * calibration;
  return out;
}

void image_correlation::squash(const unsigned char *resampled) {
  corr_t &next = records[(size_t)new_index];
  const long W = width, H = height;
  const unsigned char *pn = pixels_of(next);
  if (!pn || !row_shift) return;
  const bool masked = res->RES_MASKED_DATA->value != 0;
  row_match M;
  M.h = H;
  M.cells.reset(new (std::nothrow) float[(size_t)(H * band)]);
  if (!M.cells) return;
  std::fill(M.cells.get(), M.cells.get() + H * band, 0.0f);
  for (long r = 0; r < H; ++r) {
    const long u0 = std::max(0L, (long)((double)r - 16.142)), u1 = std::min(H - 1, (long)((double)r + 16.142));
    const unsigned char *a = resampled + r * W;
    for (long u = u0; u <= u1; ++u) {
      const unsigned char *b = pn + u * W;
      long sum = 0, n = 0;
      for (long x = 0; x < W; ++x) {
        if (masked && (a[x] == 0 || b[x] == 0)) continue;
        const long dd = (long)a[x] - (long)b[x];
        // The added 1 keeps the average at 1 or more: two identical rows score -1, the best
        // possible, and stay distinct from the 0 of an unmeasured cell.
        sum += dd * dd + 1;
        ++n;
      }
      M.cells[(size_t)(r * band + (u - r) + band_half)] = n ? (float)(-sum / n) : 0.0f;
    }
  }

  // The displacement at each centre row, along the anti-diagonal through it.
  const long records_n = H - 20;
  std::vector<float> e((size_t)std::max(records_n, 0L), 0.0f);
  std::vector<double> weight(e.size(), 0.0);
  for (long c = 10; c <= H - 11; ++c) {
    float samples[21];
    for (int j = 0; j < 21; ++j) {
      // Each step moves u down and r up by 0.7071 rows, so their midpoint stays at c. At j = 20
      // the two rows are 14.142 apart, which is why the band needs a half width of about 16.
      const double u = (double)c + (j - 10) * 0.7071, r = (double)c - (j - 10) * 0.7071;
      const long fr = (long)std::floor(r), fu = (long)std::floor(u);
      samples[j] = 0;
      if (fr < 0 || fr > H - 2 || fu < 0 || fu > H - 2) continue;
      const float m00 = M.at(fr, fu), m10 = M.at(fr + 1, fu), m01 = M.at(fr, fu + 1), m11 = M.at(fr + 1, fu + 1);
      // Interpolating with an unmeasured cell would pull the score towards 0, higher than a real
      // match, and make a false peak.
      if (m00 == 0 || m10 == 0 || m01 == 0 || m11 == 0) continue;
      const double a = r - (double)fr, b = u - (double)fu;
      samples[j] = (float)(m00 * (1 - a) * (1 - b) + m10 * a * (1 - b) + m01 * (1 - a) * b + m11 * a * b);
    }
    e[(size_t)(c - 10)] = find_peak_value(samples, 21);
  }
  for (long j = std::min(H - 21, 9L) + 1; j <= H - 21; ++j) {
    if (j >= H - 30) continue;
    double S = 0, T = 0;
    for (long k = j - 10; k <= j + 9; ++k)
      if (e[(size_t)k] != 0) S += e[(size_t)k];
    for (long k = j - 10; k <= j + 9; ++k)
      if (e[(size_t)k] != 0) T += std::fabs(e[(size_t)k] - S / 20);
    // The inverse of the mean deviation over 20 rows: deviations of 0.1 each give T = 2 and a
    // weight of 10. A window without peaks keeps 0 and can't seed a segment.
    weight[(size_t)j] = T != 0 ? 20 / T : 0;
  }

  // Segments of steady displacement, grown from the steadiest rows.
  std::vector<bool> taken(e.size(), false);
  std::vector<segment> segments;
  const long n = (long)e.size();
  for (;;) {
    long seed = -1;
    // Takes the steadiest free row that has a peak, the first one on a tie. Each pass marks at
    // least its seed as taken, so the outer loop ends.
    for (long j = 0; j < n; ++j)
      if (!taken[(size_t)j] && e[(size_t)j] > 0 && weight[(size_t)j] > 0 &&
          (seed < 0 || weight[(size_t)j] > weight[(size_t)seed]))
        seed = j;
    if (seed < 0) break;
    taken[(size_t)seed] = true;
    double total = weight[(size_t)seed], sum = e[(size_t)seed];
    long with_peak = 1, first = seed, last = seed, left = seed - 1, right = seed + 1;
    bool from_left = true;
    for (;;) {
      const bool left_open = left >= 0 && !taken[(size_t)left];
      const bool right_open = right < n && !taken[(size_t)right];
      if (total >= 500 || (!left_open && !right_open)) break;
      long k;
      // Growth alternates between the two sides and goes on with the open one when the other meets
      // the frame's end or a taken row.
      if ((from_left && left_open) || !right_open) {
        k = left--;
        first = k;
      } else {
        k = right++;
        last = k;
      }
      from_left = !from_left;
      taken[(size_t)k] = true;
      total += weight[(size_t)k];
      // A row without a peak still widens the segment and adds its weight, but stays out of the
      // mean.
      if (e[(size_t)k] > 0) {
        sum += e[(size_t)k];
        ++with_peak;
      }
    }
    // A segment that ran out of room below 500 is dropped, though its rows stay taken. The first
    // is kept regardless, so one seed is enough for a result.
    if (total >= 500 || segments.empty())
      segments.push_back({(double)(first + last) / 2 + 10, sum / (double)with_peak, 0, 0});
  }

  if (segments.empty()) {
    // Nothing steady to measure: this pair adds no compression.
    std::fill(row_shift.get(), row_shift.get() + H, 0.0f);
  } else {
    double devA = 0, devB = 0;
    for (size_t l = 0; l < segments.size(); ++l) {
      segment &s = segments[l];
      s.A = s.B = s.mean;
      if (l == 0) continue;
      // Segments are still in order of steadiness, so a later one yields to those before it. With
      // mean 8 at row 50 and then 12 at row 150, A stays 12 and B drops to 8.
      for (size_t q = 0; q < l; ++q) {
        if (s.centre > segments[q].centre) {
          s.A = std::max(s.A, segments[q].A);
          s.B = std::min(s.B, segments[q].B);
        } else {
          s.A = std::min(s.A, segments[q].A);
          s.B = std::max(s.B, segments[q].B);
        }
      }
      devA += std::fabs(s.A - s.mean) / (double)l;
      devB += std::fabs(s.B - s.mean) / (double)l;
    }
    // The direction that had to change the means less wins: in that example devA is 0 and devB 4,
    // so A is used.
    const bool use_b = devA > devB;
    // Sorting has to wait until here, since the loop above depends on the order of steadiness.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const segment &a, const segment &b) { return a.centre < b.centre; });
    std::vector<double> us, rs;
    for (const segment &s : segments) {
      const double f = std::trunc(s.centre) + 0.5, ei = use_b ? s.B : s.A;
      // Turns the peak back into a pair of rows with the geometry of the search line: ei = 12
      // gives u = f + 1.414 and r = f - 1.414, a shift of 2.83 rows.
      us.push_back(f - (10 - ei) * 0.7071);
      rs.push_back(f + (10 - ei) * 0.7071);
    }
    float *table = row_shift.get();
    if (segments.size() == 1) {
      std::fill(table, table + H, (float)(us[0] - rs[0]));
    } else {
      // Between neighbouring segments the new row is a linear function of the resampled row, and
      // the table holds the difference of the two. The first and last pieces are extended to the
      // ends of the frame.
      for (size_t i = 1; i < segments.size(); ++i) {
        const float s = (float)((us[i] - us[i - 1]) / (rs[i] - rs[i - 1]));
        long from = (long)std::trunc(rs[i - 1]), to = (long)std::trunc(rs[i]);
        if (i == 1) from = 0;
        if (i == segments.size() - 1) to = H - 1;
        for (long m = std::max(from, 0L); m <= to && m < H; ++m)
          table[m] = (float)(((double)m - rs[i - 1]) * s + us[i - 1] - (double)m);
      }
    }
  }
  // interpolate() took this shift out of the pose, so it is carried in the row offsets instead.
  for (long m = 0; m < H; ++m)
    row_shift[(size_t)m] -= next.axial_shift;
  interpolate_pressure(previous_index, new_index, next.start_row, next.row_scale, 0);
}

// With subtract 0 the offsets of dst become those of src, read at the matching rows, plus this
// pair's row_shift; otherwise the src offsets are subtracted from those dst already has.
void image_correlation::interpolate_pressure(long src, long dst, float start, float step, int subtract) {
  const long H = height;
  const float *from = records[(size_t)src].row_offset.get();
  float *to = records[(size_t)dst].row_offset.get();
  if (!from || !to) return;
  float P = start;
  for (long i = 0; i < H; ++i, P += step) {
    float sample;
    if (P < 0) {
      sample = from[0];
      P = 0;
    } else {
      if (P >= (float)(H - 1)) P = (float)(H - 1);
      const long j = (long)P;
      const float f = P - (float)j;
      sample = j + 1 >= H ? from[j] : from[j] * (1 - f) + f * from[j + 1];
    }
    if (subtract == 0)
      to[i] = sample + (row_shift ? row_shift[(size_t)i] : 0.0f);
    else
      to[i] -= sample;
  }
}

void image_correlation::adjust_pressure() {
  const long H = height, n = (long)records.size();
  if (n == 0 || H < 22) return;
  long g = 0;
  float best = 0;
  // The least compressed frame has the largest difference in offset between row H - 21 and row 10;
  // the earliest wins a tie. A record without offsets ends the method before anything is changed.
  for (long k = 0; k < n; ++k) {
    const float *o = records[(size_t)k].row_offset.get();
    if (!o) return;
    const float D = o[H - 21] - o[10];
    if (k == 0 || D > best) {
      best = D;
      g = k;
    }
  }
  // Must be read now, because the offsets of frame g are zeroed before the poses are moved.
  const float d = records[(size_t)g].row_offset[10];
  float S = 0;
  for (long j = g + 1; j < n; ++j) {
    S += records[(size_t)j].start_row;
    interpolate_pressure(g, j, S, records[(size_t)j].row_scale, 1);
  }
  S = 0;
  for (long j = g - 1; j >= 0; --j) {
    S += records[(size_t)j + 1].start_row;
    // The sign is turned because start_row places the rows of record j + 1 within record j, while
    // here record j is placed within a later one.
    interpolate_pressure(g, j, -S, records[(size_t)j + 1].row_scale, 1);
  }
  // Only after both loops, which read these offsets as the reference.
  std::fill(records[(size_t)g].row_offset.get(), records[(size_t)g].row_offset.get() + H, 0.0f);
  const double YS = calibration_values[6];
  for (corr_t &r : records) {
    // Moves the pose along the image's y axis by the offset at row 10 plus that of the reference
    // frame: offsets of 2 and 3 rows with YS = 0.01 give -0.05. Frame g itself moves by -d * YS.
    const double move = -((double)r.row_offset[10] + (double)d) * YS;
    const vertex3d y = r.corrected_mtx.get_y();
    r.corrected_pose[0] = (float)((double)r.corrected_pose[0] + move * y.x);
    r.corrected_pose[1] = (float)((double)r.corrected_pose[1] + move * y.y);
    r.corrected_pose[2] = (float)((double)r.corrected_pose[2] + move * y.z);
    r.corrected_mtx.forward(r.corrected_pose);
    r.corrected_mtx = r.corrected_mtx * calibration;
  }
}
