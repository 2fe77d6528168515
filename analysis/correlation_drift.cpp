// The drift fit: the image-based step from each frame to the next is kept,
// and a start pose plus an in-plane lateral and axial drift, polynomials of
// the frame's place along the sweep, pull the frames towards their recorded
// positions. The residuals are squared corner movements, so the fit
// minimises the sum of their fourth powers.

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
  if (active_fit && *m == 4 * (long)active_fit->records->size()) drift_residuals(*active_fit, x, fvec);
  return 0;
}

// The largest of the residuals at x; a residual that is no number makes the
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

void calc_displacement(const drift_context &c, long i, const matrix16d &M, double *out) {
  const corr_t &r = (*c.records)[(size_t)i];
  const matrix16d D = r.corrected_mtx.invertT() * M.invertT() * r.recorded_mtx;
  const double w = (double)c.width * c.cal[7], h = (double)c.height * c.cal[6];
  auto move = [&](const vertex3d &p) { return D * p - p; };
  if (!c.do_pressure) {
    const vertex3d p[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    for (int k = 0; k < 4; ++k)
      out[k] = move(p[k]).length2();
    return;
  }
  for (int k = 0; k < 2; ++k) {
    const vertex3d m = move(vertex3d(k ? w : 0, 0, 0));
    out[k] = m.x * m.x + m.z * m.z + (c.do_errors ? m.y * m.y : 0);
  }
  const float *off = r.row_offset.get();
  const double a = off ? ((double)off[c.height - 21] - (double)off[10]) * c.cal[6] : 0;
  const double deep = (double)(c.height - 20) * c.cal[6];
  for (int k = 2; k < 4; ++k) {
    const vertex3d m = move(vertex3d(k == 2 ? w : 0, deep, 0));
    out[k] = m.x * m.x + (m.y + a) * (m.y + a) + m.z * m.z;
  }
}

void drift_residuals(const drift_context &c, const double *x, double *fvec) {
  matrix16d M;
  const long n = (long)c.records->size();
  for (long i = 0; i < n; ++i) {
    position_move_mtx(c, x, c.t[i], &M, (*c.records)[(size_t)i].corrected_mtx, i == 0);
    calc_displacement(c, i, M, fvec + 4 * i);
  }
}

void image_correlation::adjust_positions(double *position_movement, double *pressure_movement, bool *ok) {
  *ok = true;
  *position_movement = *pressure_movement = 0;
  const long N = (long)records.size();
  std::unique_ptr<double[]> fvec(fail_fit_arrays ? nullptr : new (std::nothrow) double[(size_t)(4 * N)]);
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
    long m = 4 * N, n = 6 + 2 * D, info = 0;
    double x[14] = {};
    double tol = 0.0001;
    dq_lmdif(position_error, &m, &n, x, fvec.get(), &tol, &info, nullptr);
    // Scored at its own fit, whether or not the driver ran.
    double score = largest_residual(c, x, fvec.get());
    // When every corner is off in one direction (an offset within the plane),
    // the parameters that move corners across it change the squared
    // distances only by their difference step; the driver's column scaling
    // then favours them and turns down every step, and the fit ends where it
    // began. Starting again with the first frame on its recorded place finds
    // the offset. A driver that refused to run (fewer residuals than
    // parameters) leaves the fit alone.
    if (info != 0 && score > 0 && std::all_of(x, x + n, [](double v) { return v == 0; })) {
      double y[14] = {};
      (records[0].corrected_mtx.invertT() * records[0].recorded_mtx)
          .decompose(&y[0], &y[1], &y[2], &y[3], &y[4], &y[5]);
      dq_lmdif(position_error, &m, &n, y, fvec.get(), &tol, &info, nullptr);
      const double again = largest_residual(c, y, fvec.get());
      if (again < score) {
        score = again;
        std::copy(y, y + 14, x);
      }
    }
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
