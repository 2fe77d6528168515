// Samples along a straight segment through a stack of posed frames: bicubic
// within each frame, linear between the two frames around each sample, with
// an optional disc of parallel segments averaged where enough of it lies
// above the background.

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

#include <cmath>
#include <vector>

namespace {

// A position in pixels split into its whole pixel and the fraction beyond it;
// a position no frame could hold counts as outside.
void split(double v, long *whole, double *fraction) {
  if (!(std::fabs(v) < 1e9)) {
    *whole = -1;
    *fraction = 0;
    return;
  }
  const double f = std::floor(v);
  *whole = (long)f;
  *fraction = v - f;
}

// The value of frame f in data units, false when its image is missing.
bool frame_value(long f, long column, long row, double fx, double fy, double *out) {
  const cip_t image = bufp->imagecp(f);
  if (!image.ptr) return false;
  if (image.ptr->pixels16) {
    *out = dicom_utility::interp(image.ptr->pixels16, column, row, fx, fy);
    return true;
  }
  if (!image.ptr->pixels) return false;
  *out = dicom_utility::interp(image.ptr->pixels, column, row, fx, fy);
  return true;
}

} // namespace

bool dicom_utility::sample_on_line(vertex3d start, vertex3d end, int count, double *values, int radius, bool keep_low) {
  if (!res->RES_BUF_DICOM->read(nullptr) || !dicom.loaded || !values || count < 2 || radius < 0) return false;
  const long frames = std::min<long>(res->RES_BUF_FRAMES->read(nullptr), bufp ? (long)bufp->images.size() : 0);
  if (frames <= 0) return false;

  matrix16d calibration;
  calibration.forward(res->RES_XTRANS->read(nullptr), res->RES_YTRANS->read(nullptr), res->RES_ZTRANS->read(nullptr),
                      res->RES_AZIMUTH->read(nullptr), res->RES_ELEVATION->read(nullptr), res->RES_ROLL->read(nullptr));
  std::vector<matrix16d> inverse((size_t)frames);
  std::vector<vertex3d> position((size_t)frames);
  for (long i = 0; i < frames; ++i) {
    const counted_array_ptr<float> pose = bufp->positioncp(i);
    if (!pose) return false;
    inverse[(size_t)i] = (matrix16d().forward(pose.get()) * calibration).invertT();
    position[(size_t)i] = {pose[0], pose[1], pose[2]};
  }
  long N = 0;
  double nearest = 1e10;
  for (long i = 0; i < frames; ++i) {
    const double z = std::fabs((inverse[(size_t)i] * start).z);
    if (z < nearest) nearest = z, N = i;
  }
  const double stacking = frames > 1 ? inverse[1].get_t().z - inverse[0].get_t().z : 0;

  const double xscale = res->RES_XSCALE->read(nullptr), yscale = res->RES_YSCALE->read(nullptr);
  const vertex3d d = end - start;
  const double L = d.length();
  const vertex3d q_world = L > 0 ? d / L : d;
  const matrix16d &IN = inverse[(size_t)N];
  const vertex3d p = IN * start;
  const double column = p.x / xscale, row = p.y / yscale;
  double depth = p.z / xscale;
  vertex3d q = IN * q_world - IN.get_t();
  if (stacking > 0) depth = -depth, q.z = -q.z;

  const vertex3d a = q.cross({0, 0, 1}).norm(), b = q.cross(a).norm();
  const long Z = 2L * radius + 1;
  const bool disc = radius > 0;
  const double T = dicom.padding * res->RES_DICOM_HUM->read(nullptr) + res->RES_DICOM_HUB->read(nullptr);

  // Frame depths from frame N along the stack; a bracket frame past the end
  // sits at depth 0 and is never read.
  std::vector<double> frame_depth((size_t)frames + 1, 0.0);
  for (long c = 0; c < frames; ++c) {
    const double dist = (position[(size_t)c] - position[(size_t)N]).length();
    frame_depth[(size_t)c] = c < N ? -dist : dist;
  }

  for (int s = 0; s < count; ++s)
    values[s] = 0;
  std::vector<long> counts(disc ? (size_t)count : 0, 0);

  for (long j = -radius; j <= radius; ++j)
    for (long k = -radius; k <= radius; ++k) {
      if (j * j + k * k > (long)radius * radius) continue;
      const double c0 = column + j * a.x + k * b.x, r0 = row + j * a.y + k * b.y;
      const double c1 = c0 + L * q.x / xscale, r1 = r0 + L * q.y / yscale;
      const double d0 = (depth + j * a.z + k * b.z) * xscale, d1 = d0 + L * q.z;
      long lo = N, hi = N + 1;
      for (int s = 0; s < count; ++s) {
        const double t = (double)s / (count - 1);
        const double at = d0 + (d1 - d0) * t;
        long x, y;
        double fx, fy;
        split(c0 + (c1 - c0) * t - 0.5, &x, &fx);
        split(r0 + (r1 - r0) * t - 0.5, &y, &fy);
        while (at < frame_depth[(size_t)lo] && lo > 0)
          --lo, --hi;
        while (at > frame_depth[(size_t)hi] && hi < frames - 1)
          ++lo, ++hi;
        const double dl = frame_depth[(size_t)lo], dh = frame_depth[(size_t)hi];
        double f = -1;
        if (at == dl)
          f = 0;
        else if (at == dh)
          f = 1;
        else if (at > dl && at < dh)
          f = (at - dl) / (dh - dl);

        bool kept = false;
        double sample = 0;
        if (f == 0 || (f > 0 && f < 1 && hi < frames)) {
          double P;
          if (!frame_value(lo, x, y, fx, fy, &P)) return false;
          if (f == 0) {
            sample = P, kept = true;
          } else {
            double Q;
            if (!frame_value(hi, x, y, fx, fy, &Q)) return false;
            if ((P > T && Q > T) || keep_low) sample = Q * f + (1 - f) * P, kept = true;
          }
        } else if (f == 1 && hi < frames) {
          if (!frame_value(hi, x, y, fx, fy, &sample)) return false;
          kept = true;
        }
        if (!disc) {
          values[s] = kept ? sample : T;
        } else if (kept && sample > T) {
          values[s] += sample;
          ++counts[(size_t)s];
        }
      }
    }
  if (disc)
    for (int s = 0; s < count; ++s)
      values[s] = counts[(size_t)s] > Z * Z / 2 ? values[s] / counts[(size_t)s] : T;
  return true;
}
