#pragma once
// The volume of an object from its contours alone: each contoured frame gives
// a cross-section (area and centroid placed in the world by the frame's pose),
// and the volume is the integral of the area vector along the centroids' path,
// interpolated by Catmull-Rom cubics and integrated exactly per segment.

#include "core/contour.h"
#include "core/geometry.h"

#include <cstddef>
#include <span>

// One cross-section. Record k >= 1 also describes the segment from record
// k - 1 to it: coefficients are (cubic, quadratic, linear, constant), the
// parameter running from 0 at the previous centroid to 1 at this one.
struct area3d_t {
  vertex3d centroid; // world position, centimetres
  vertex3d area;     // square centimetres times the image plane's unit normal
  vertex3d centroid_curve[4];
  vertex3d centroid_slope[4]; // the derivative of centroid_curve: (0, 3 cubic, 2 quadratic, linear)
  vertex3d area_curve[4];
};

// What the volume needs of the document besides the contours: the pose of each
// frame (six floats, null or beyond the end for a frame without one), the
// probe calibration transform and the pixel sizes in centimetres.
struct planimetry_frames {
  std::span<const float *const> poses;
  matrix16d calibration;
  double xscale = 1.0;
  double yscale = 1.0;
};

// The object's volume in cubic centimetres, never negative; 0 with fewer than
// two cross-sections on frames with poses. Sets whose area is negative are
// measured on the way and keep their measure; nothing else changes.
double planimetry_volume(contour_object *object, const planimetry_frames &frames);

// Fills the centroid and area curves of records 1 to count - 1 (count >= 3);
// the missing end points are reflections through the end records.
void interpolate_normal_3d_curves(area3d_t *records, size_t count);
// Fills the record's centroid slope and returns the signed volume of its segment.
double calculate_3dparametric_volume(area3d_t *record);
// The signed trapezoid volume between record a and the one after it.
double calculate_3dlinear_volume(const area3d_t *a);
// The four coefficients of the Catmull-Rom segment from p1 to p2.
void catmull_rom_3d_curve(vertex3d p0, vertex3d p1, vertex3d p2, vertex3d p3, vertex3d out[4]);
// 2b - a: a reflected through b.
vertex3d extrapolate_3d_point(vertex3d a, vertex3d b);
