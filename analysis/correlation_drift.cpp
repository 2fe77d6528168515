// The drift fit: the image-based step from each frame to the next is kept,
// and a start pose plus an in-plane lateral and axial drift, polynomials of
// the frame's place along the sweep, pull the frames towards their recorded
// positions. The fit minimises the sum of the squared corner movements, with
// each movement's three components as residuals: squared distances as
// residuals have no slope at the start in any direction that moves the
// corners across their movement (out of the plane, for a sweep drifting
// within it), and the driver's column scaling then turns down every step and
// leaves the drift where it began. The degree and the reported movements are
// still judged by the largest squared corner movement.

#include "analysis/image_correlation.h"

#include "core/dq_lmder.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <new>

bool image_correlation::fail_fit_arrays = false;

namespace {

// The fit the residual function serves; the driver passes it nothing else.
const drift_context *active_fit = nullptr;

int position_error(long *m, long *, double *x, double *fvec, long *) {
  if (active_fit && *m == 12 * (long)active_fit->records->size()) drift_components(*active_fit, x, fvec);
  return 0;
}

// The largest squared corner movement at x; one that is no number makes the
// score none.
double largest_residual(const drift_context &c, const double *x, double *fvec) {
  drift_residuals(c, x, fvec);
  double score = 0;
  for (size_t k = 0; k < 4 * c.records->size(); ++k)
    if (!(fvec[k] <= score)) score = fvec[k];
  return score;
}

} // namespace

void position_move_mtx(const drift_context &c, const double *x, double t, matrix16d *M, const matrix16d &A,
                       bool first) {
  matrix16d B;
  if (first) {
    B.forward(x[0], x[1], x[2], x[3], x[4], x[5]);
    *M = A;
  } else {
    double lateral = 0, axial = 0;
    for (long k = c.degree - 1; k >= 0; --k) {
      lateral = lateral * t + x[7 + 2 * k];
      axial = axial * t + x[6 + 2 * k];
    }
    B.forward(lateral, axial, 0, 0, 0, 0);
    *M = *M * A;
  }
  *M = *M * B * A.invertT();
}

void corner_movements(const drift_context &c, long i, const matrix16d &M, vertex3d *out) {
  const corr_t &r = (*c.records)[(size_t)i];
  const matrix16d D = r.corrected_mtx.invertT() * M.invertT() * r.recorded_mtx;
  const double w = (double)c.width * c.cal[7], h = (double)c.height * c.cal[6];
  auto move = [&](const vertex3d &p) { return D * p - p; };
  if (!c.do_pressure) {
    const vertex3d p[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    for (int k = 0; k < 4; ++k)
      out[k] = move(p[k]);
    return;
  }
  for (int k = 0; k < 2; ++k) {
    out[k] = move(vertex3d(k ? w : 0, 0, 0));
    if (!c.do_errors) out[k].y = 0;
  }
  const float *off = r.row_offset.get();
  const double a = off ? ((double)off[c.height - 21] - (double)off[10]) * c.cal[6] : 0;
  const double deep = (double)(c.height - 20) * c.cal[6];
  for (int k = 2; k < 4; ++k) {
    out[k] = move(vertex3d(k == 2 ? w : 0, deep, 0));
    out[k].y += a;
  }
}

void calc_displacement(const drift_context &c, long i, const matrix16d &M, double *out) {
  vertex3d m[4];
  corner_movements(c, i, M, m);
  for (int k = 0; k < 4; ++k)
    out[k] = m[k].x * m[k].x + m[k].y * m[k].y + m[k].z * m[k].z;
}

namespace {

// The corrections M_i of every record in turn, each handed to `each`.
template <class Each> void each_correction(const drift_context &c, const double *x, Each each) {
  matrix16d M;
  const long n = (long)c.records->size();
  for (long i = 0; i < n; ++i) {
    position_move_mtx(c, x, c.t[i], &M, (*c.records)[(size_t)i].corrected_mtx, i == 0);
    each(i, M);
  }
}

} // namespace

void drift_residuals(const drift_context &c, const double *x, double *fvec) {
  each_correction(c, x, [&](long i, const matrix16d &M) { calc_displacement(c, i, M, fvec + 4 * i); });
}

void drift_components(const drift_context &c, const double *x, double *fvec) {
  each_correction(c, x, [&](long i, const matrix16d &M) {
    vertex3d m[4];
    corner_movements(c, i, M, m);
    for (int k = 0; k < 4; ++k) {
      fvec[12 * i + 3 * k] = m[k].x;
      fvec[12 * i + 3 * k + 1] = m[k].y;
      fvec[12 * i + 3 * k + 2] = m[k].z;
    }
  });
}

void image_correlation::adjust_positions(double *position_movement, double *pressure_movement, bool *ok) {
  *ok = true;
  *position_movement = *pressure_movement = 0;
  const long N = (long)records.size();
  std::unique_ptr<double[]> fvec(fail_fit_arrays ? nullptr : new (std::nothrow) double[(size_t)(12 * N)]);
  if (!fvec) {
    wxLogError("No space to malloc position adjustment error vector.");
    *ok = false;
    return;
  }
  std::unique_ptr<double[]> t(new (std::nothrow) double[(size_t)N]);
  if (!t) {
    wxLogError("No space to malloc position adjustment parameter.");
    *ok = false;
    return;
  }
  // Path parameter: the distance travelled by the image centre, 0 to 1.
  const vertex3d centre((double)(width / 2) * calibration_values[7], (double)(height / 2) * calibration_values[6], 0);
  t[0] = 0;
  vertex3d last = records[0].corrected_mtx * centre;
  for (long i = 1; i < N; ++i) {
    const vertex3d here = records[(size_t)i].corrected_mtx * centre;
    t[(size_t)i] = t[(size_t)i - 1] + (here - last).length();
    last = here;
  }
  // Frames whose centres never move all stand at the start of the path.
  const double length = t[(size_t)N - 1];
  for (long i = 0; i < N; ++i)
    t[(size_t)i] = length > 0 && std::isfinite(length) ? t[(size_t)i] / length : 0;

  drift_context c;
  c.records = &records;
  c.cal = calibration_values;
  c.do_pressure = correct_pressure;
  c.do_errors = false;
  c.width = width;
  c.height = height;
  c.t = t.get();
  active_fit = &c;
  double best = 1e10;
  double chosen[14] = {};
  long chosen_degree = 3;
  for (long D = 3; D <= 4; ++D) {
    c.degree = D;
    long m = 12 * N, n = 6 + 2 * D, info = 0;
    double x[14] = {};
    double tol = 0.0001;
    // A degree is fitted when there are as many corners as parameters, so
    // that two frames keep their image-based transforms and three frames fit
    // the lower degree only.
    if (4 * N >= n) dq_lmdif(position_error, &m, &n, x, fvec.get(), &tol, &info, nullptr);
    // Scored at its own fit, whether or not the driver ran.
    const double score = largest_residual(c, x, fvec.get());
    // The higher degree must do better by more than rounding: equal fits keep
    // the lower one.
    if (score < best - 1e-20) {
      best = score;
      chosen_degree = D;
      std::copy(x, x + 14, chosen);
    }
  }
  active_fit = nullptr;

  c.degree = chosen_degree;
  c.do_errors = true;
  fit_degree = chosen_degree;
  matrix16d M;
  double out[4];
  for (long i = 0; i < N; ++i) {
    corr_t &r = records[(size_t)i];
    position_move_mtx(c, chosen, t[(size_t)i], &M, r.corrected_mtx, i == 0);
    calc_displacement(c, i, M, out);
    *pressure_movement = std::max({*pressure_movement, out[0], out[1]});
    *position_movement = std::max({*position_movement, out[2], out[3]});
    r.corrected_mtx = M * r.corrected_mtx;
    set_corrected_pose(r);
  }
  *pressure_movement = std::sqrt(*pressure_movement);
  *position_movement = std::sqrt(*position_movement);
  wxLogDebug("Used %li degree polynomial", chosen_degree);
}
