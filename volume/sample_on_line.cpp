// Samples along a straight segment through a stack of posed frames: bicubic
// within each frame, linear between the two frames around each sample, with
// an optional disc of parallel segments averaged where enough of it lies
// above the background. On a sheared stack (a tilted gantry) each of the two
// frames is read where the sample lies across it.

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"
#include "volume/frame_steps.h"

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

// A frame's value at a position in pixels less half a pixel.
bool frame_value_at(long f, double column, double row, double *out) {
  long x, y;
  double fx, fy;
  split(column, &x, &fx);
  split(row, &y, &fy);
  return frame_value(f, x, y, fx, fy, out);
}

} // namespace

bool dicom_utility::sample_on_line(vertex3d start, vertex3d end, int count, double *values, int radius, bool keep_low) {
  if (!res->RES_BUF_DICOM->read(nullptr) || !dicom.loaded || !values || count < 2 || radius < 0) return false;
  const long frames = std::min<long>(res->RES_BUF_FRAMES->read(nullptr), bufp ? (long)bufp->images.size() : 0);
  if (frames <= 0) return false;

  matrix16d calibration;
  calibration.forward(res->RES_XTRANS->read(nullptr), res->RES_YTRANS->read(nullptr), res->RES_ZTRANS->read(nullptr),
                      res->RES_AZIMUTH->read(nullptr), res->RES_ELEVATION->read(nullptr), res->RES_ROLL->read(nullptr));
  std::vector<const float *> poses((size_t)frames);
  std::vector<vertex3d> position((size_t)frames);
  for (long i = 0; i < frames; ++i) {
    const counted_array_ptr<float> pose = bufp->positioncp(i);
    if (!pose) return false;
    // The frame buffer keeps its own share for the rest of the call.
    poses[(size_t)i] = pose.get();
    position[(size_t)i] = {pose[0], pose[1], pose[2]};
  }
  const double xscale = res->RES_XSCALE->read(nullptr), yscale = res->RES_YSCALE->read(nullptr);
  const posed_stack stack = place_frames(poses, calibration, xscale, yscale, res->RES_BUF_WIDTH->read(nullptr),
                                         res->RES_BUF_HEIGHT->read(nullptr));
  const std::vector<matrix16d> &inverse = stack.to_frame;
  long N = 0;
  double nearest = 1e10;
  for (long i = 0; i < frames; ++i) {
    const double z = std::fabs((inverse[(size_t)i] * start).z);
    if (z < nearest) nearest = z, N = i;
  }

  const vertex3d d = end - start;
  const double L = d.length();
  const vertex3d q_world = L > 0 ? d / L : d;
  const matrix16d &IN = inverse[(size_t)N];
  const vertex3d p = IN * start;
  const double column = p.x / xscale, row = p.y / yscale;
  double depth = p.z / xscale;
  vertex3d q = IN * q_world - IN.get_t();
  // Depth grows towards higher frame numbers.
  if (stack.flipped) depth = -depth, q.z = -q.z;

  const vertex3d a = q.cross({0, 0, 1}).norm(), b = q.cross(a).norm();
  const long Z = 2L * radius + 1;
  const bool disc = radius > 0;
  const double T = dicom.padding * res->RES_DICOM_HUM->read(nullptr) + res->RES_DICOM_HUB->read(nullptr);

  for (int s = 0; s < count; ++s)
    values[s] = 0;
  std::vector<long> counts(disc ? (size_t)count : 0, 0);

  // Every segment of the disc, with the frames placed by `at`: a sample's
  // height over frame k (growing with k; k = frames, the bracket frame past
  // the end, lies on frame N and is never read), the height between the
  // bracket's frames there, and frame k's value at the sample. Sample
  // positions are in frame N's pixels less half a pixel, depths in cm.
  const auto sample_disc = [&](const auto &at) {
    for (long j = -radius; j <= radius; ++j)
      for (long k = -radius; k <= radius; ++k) {
        if (j * j + k * k > (long)radius * radius) continue;
        const double c0 = column + j * a.x + k * b.x, r0 = row + j * a.y + k * b.y;
        const double c1 = c0 + L * q.x / xscale, r1 = r0 + L * q.y / yscale;
        const double d0 = (depth + j * a.z + k * b.z) * xscale, d1 = d0 + L * q.z;
        long lo = N, hi = N + 1;
        for (int s = 0; s < count; ++s) {
          const double t = (double)s / (count - 1);
          const double h = d0 + (d1 - d0) * t;
          const double x = c0 + (c1 - c0) * t - 0.5, y = r0 + (r1 - r0) * t - 0.5;
          while (at.height(lo, x, y, h) < 0 && lo > 0)
            --lo, --hi;
          while (at.height(hi, x, y, h) > 0 && hi < frames - 1)
            ++lo, ++hi;
          const double gl = at.height(lo, x, y, h), gh = at.height(hi, x, y, h);
          double f = -1;
          if (gl == 0)
            f = 0;
          else if (gh == 0)
            f = 1;
          else if (gl > 0 && gh < 0)
            f = gl / at.spacing(lo, hi, gl, gh);

          bool kept = false;
          double sample = 0;
          if (f == 0 || (f > 0 && f < 1 && hi < frames)) {
            double P;
            if (!at.value(lo, x, y, h, &P)) return false;
            if (f == 0) {
              sample = P, kept = true;
            } else {
              double Q;
              if (!at.value(hi, x, y, h, &Q)) return false;
              if ((P > T && Q > T) || keep_low) sample = Q * f + (1 - f) * P, kept = true;
            }
          } else if (f == 1 && hi < frames) {
            if (!at.value(hi, x, y, h, &sample)) return false;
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
    return true;
  };

  bool read;
  if (stack.straight) {
    // Frames on one normal, at depths from frame N by the distances between
    // their positions, each read at the same pixel.
    std::vector<double> frame_depth((size_t)frames + 1, 0.0);
    for (long c = 0; c < frames; ++c) {
      const double dist = (position[(size_t)c] - position[(size_t)N]).length();
      frame_depth[(size_t)c] = c < N ? -dist : dist;
    }
    struct {
      const std::vector<double> &depth;
      double height(long k, double, double, double h) const { return h - depth[(size_t)k]; }
      double spacing(long lo, long hi, double, double) const { return depth[(size_t)hi] - depth[(size_t)lo]; }
      bool value(long k, double x, double y, double, double *out) const { return frame_value_at(k, x, y, out); }
    } plain{frame_depth};
    read = sample_disc(plain);
  } else {
    std::vector<frame_step> steps((size_t)frames + 1);
    for (long c = 0; c < frames; ++c)
      steps[(size_t)c] = step_between(stack, N, c);
    steps[(size_t)frames] = steps[(size_t)N];
    struct {
      const std::vector<frame_step> &steps;
      double height(long k, double x, double y, double h) const { return steps[(size_t)k].height(x, y, h); }
      double spacing(long, long, double gl, double gh) const { return gl - gh; }
      bool value(long k, double x, double y, double h, double *out) const {
        const frame_step &s = steps[(size_t)k];
        return frame_value_at(k, s.column(x, y, h), s.row(x, y, h), out);
      }
    } sheared{steps};
    read = sample_disc(sheared);
  }
  if (!read) return false;
  if (disc)
    for (int s = 0; s < count; ++s)
      values[s] = counts[(size_t)s] > Z * Z / 2 ? values[s] / counts[(size_t)s] : T;
  return true;
}
