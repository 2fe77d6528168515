/*
 * Computes an object's volume by following its contour sets, in stored order, as a chain of
 * cross-sections. planimetry_volume measures sets that still lack an area, turns each posed one
 * into a record, then takes a single trapezoid for two records or fills the cubics for more and
 * sums the segment integrals. The curves must be filled first, because
 * calculate_3dparametric_volume reads them from the record. Partial volumes keep their sign until
 * the end.
 */
#include "core/planimetry.h"

#include <cmath>
#include <memory>
#include <new>
#include <wx/log.h>

// The cubic has slope (p2 - p0) / 2 at p1 and (p3 - p1) / 2 at p2, so neighbouring segments join
// without a kink.
void catmull_rom_3d_curve(vertex3d p0, vertex3d p1, vertex3d p2, vertex3d p3, vertex3d out[4]) {
  out[0] = p1 * 1.5 - p0 * 0.5 - p2 * 1.5 + p3 * 0.5;
  out[1] = p0 - p1 * 2.5 + p2 * 2.0 - p3 * 0.5;
  out[2] = p2 * 0.5 - p0 * 0.5;
  out[3] = p1;
}

vertex3d extrapolate_3d_point(vertex3d a, vertex3d b) { return b * 2.0 - a; }

namespace {

// Runs the Catmull-Rom interpolation over one field of the records.
template <typename Value, typename Curve> void interpolate_field(area3d_t *r, size_t n, Value value, Curve curve) {
  catmull_rom_3d_curve(extrapolate_3d_point(value(r[1]), value(r[0])), value(r[0]), value(r[1]), value(r[2]),
                       curve(r[1]));
  // For n = 3 this loop does not run: the calls around it already cover both segments.
  for (size_t k = 2; k + 1 < n; ++k)
    catmull_rom_3d_curve(value(r[k - 2]), value(r[k - 1]), value(r[k]), value(r[k + 1]), curve(r[k]));
  catmull_rom_3d_curve(value(r[n - 3]), value(r[n - 2]), value(r[n - 1]),
                       extrapolate_3d_point(value(r[n - 2]), value(r[n - 1])), curve(r[n - 1]));
}

} // namespace

void interpolate_normal_3d_curves(area3d_t *records, size_t count) {
  // With fewer records, r[2] and r[n - 3] would fall outside the array.
  if (count < 3) return;
  interpolate_field(
      records, count, [](const area3d_t &a) { return a.centroid; }, [](area3d_t &a) { return a.centroid_curve; });
  interpolate_field(
      records, count, [](const area3d_t &a) { return a.area; }, [](area3d_t &a) { return a.area_curve; });
}

double calculate_3dparametric_volume(area3d_t *record) {
  const vertex3d *c = record->centroid_curve;
  vertex3d *slope = record->centroid_slope;
  slope[0] = vertex3d();
  slope[1] = c[0] * 3.0;
  slope[2] = c[1] * 2.0;
  slope[3] = c[2];
  const vertex3d d2 = slope[1], d1 = slope[2], d0 = slope[3];
  const vertex3d *n = record->area_curve;
  const vertex3d a3 = n[0], a2 = n[1], a1 = n[2], a0 = n[3];
  // Integrates area(t) . centroid'(t) over t from 0 to 1: each bracket gathers one power of t, and
  // t^k contributes 1 / (k + 1). A constant area of 2 along a straight 3 cm step leaves only a0 .
  // d0 = 6.
  return a0.dot(d0) + (a1.dot(d0) + a0.dot(d1)) / 2.0 + (a2.dot(d0) + a1.dot(d1) + a0.dot(d2)) / 3.0 +
         (a3.dot(d0) + a2.dot(d1) + a1.dot(d2)) / 4.0 + (a3.dot(d1) + a2.dot(d2)) / 5.0 + a3.dot(d2) / 6.0;
}

double calculate_3dlinear_volume(const area3d_t *a) {
  const area3d_t *b = a + 1;
  const vertex3d d = b->centroid - a->centroid;
  return 0.5 * d.dot(b->area) + 0.5 * a->area.dot(d);
}

double planimetry_volume(contour_object *object, const planimetry_frames &frames) {
  if (!object || object->sets.empty()) return 0.0;
  auto pose_of = [&](int frame) -> const float * {
    if (frame < 0 || static_cast<size_t>(frame) >= frames.poses.size()) return nullptr;
    return frames.poses[static_cast<size_t>(frame)];
  };

  size_t count = 0;
  for (contour_set &set : object->sets) {
    // region stores a non-negative area, so a set is measured once; this happens even when its
    // frame has no pose.
    if (set.area < 0.0) set.region(1, true);
    if (pose_of(set.frame)) ++count;
  }
  if (count < 2) return 0.0;

  // Running out of memory here must not end the session: the volume is only
  // shown, so it reads 0 and the user is told.
  std::unique_ptr<area3d_t[]> records(new (std::nothrow) area3d_t[count]);
  if (!records) {
    wxLogError("Unable to create space for curve coefficients.");
    return 0.0;
  }

  size_t k = 0;
  // The pose test matches the counting loop's, so k ends exactly at count.
  for (const contour_set &set : object->sets) {
    const float *pose = pose_of(set.frame);
    if (!pose) continue;
    const matrix16d m = matrix16d().forward(pose) * frames.calibration;
    const double area_cm2 = set.area * frames.xscale * frames.yscale;
    area3d_t &r = records[k++];
    r.centroid = m * vertex3d(set.centroid.x * frames.xscale, set.centroid.y * frames.yscale, 0.0);
    r.area = vertex3d(m[8], m[9], m[10]) * area_cm2;
  }

  if (count == 2) return std::fabs(calculate_3dlinear_volume(&records[0]));
  interpolate_normal_3d_curves(records.get(), count);
  double volume = 0.0;
  for (size_t i = 1; i < count; ++i)
    volume += calculate_3dparametric_volume(&records[i]);
  // The sign only tells whether the path runs with or against the normals, so it is dropped from
  // the total, not from each segment.
  return std::fabs(volume);
}
