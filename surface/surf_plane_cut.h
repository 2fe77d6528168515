#pragma once
// The steps of cutting a finished mesh with a frame or reslice plane: finding
// the plane, cutting every triangle, turning the crossings into row lists or
// chaining them into contours. surface_interp::intersection and
// intersection_contour put them together; the steps are here on their own so
// that each can be checked with hand-made input.

#include "core/contour.h"
#include "core/dynabuf.h"
#include "core/geometry.h"
#include "surface/surf_mesh.h"

#include <cstdint>
#include <vector>

struct reslice_info;

// The plane of a cut and where its pixels lie (surf_plane_cut.cpp).
struct cut_plane {
  // The signed value of a world point p is normal . p + constant; only a value
  // above 0 counts as the positive side.
  vertex3d normal;
  double constant = 0.0;
  // Pixels come from the reslice plane when there is one, else from the frame
  // with this pose.
  const reslice_info *reslice = nullptr;
  counted_array_ptr<float> pose;

  // World points to (x, y) pixels of the plane, in place; z becomes the
  // distance from the plane.
  void to_pixels(std::vector<vertex3d> &points) const;
};

// The plane of the reslice plane when one is given (located and with an
// engine), else of frame -1 (the current frame) or frame >= 0. False when that
// plane is not available.
bool find_cut_plane(int frame, const reslice_info *plane, cut_plane *out);

// Where the triangles cross a plane, two entries per crossing triangle in
// mesh order: the crossing points and the keys of the edges they lie on
// (smaller index + 2^32 x larger index).
struct plane_crossings {
  std::vector<vertex3d> points;
  std::vector<int64_t> keys;
};

// Cuts every triangle with the plane normal . p + constant = 0.
plane_crossings cut_triangles(const surf_t &surf, const vertex3d &normal, double constant);

// Row lists (surf_cut_rows.cpp). Appends the crossings of the segment p-q
// (pixel centres at whole numbers) with every sampled row to rows, in units of
// step pixels.
void add_row_crossings(std::vector<std::vector<int32_t>> &rows, vertex2d p, vertex2d q, int step);
// Sorts every row and pairs its values: an odd row drops the second of its
// first two equal values, or else takes the row above (empty for the first).
void tidy_rows(std::vector<std::vector<int32_t>> &rows);
// The exports' runs: sorts and pairs each row of crossings as tidy_rows does,
// a twin being two crossings within rounding of each other, and gives as
// inclusive (first, last) pairs the columns whose pixel centres lie between
// each pair; a pair with no centre between gives nothing.
void centre_rows(std::vector<std::vector<double>> &rows, std::vector<std::vector<int32_t>> *runs);

// One cut triangle in plane pixels, with the edge keys of its two ends; two
// segments meet where their ends carry the same key (surf_cut_contours.cpp).
struct int_segment_t {
  vertex2d first, second;
  int64_t first_key = 0, second_key = 0;
};

// Chains the segments into contours, simplifies each to tolerance and adds
// those worth keeping to out: closed ones of three points or more, open ones of
// two or more.
void chain_segments(std::vector<int_segment_t> segments, double tolerance, contour_set *out);

// The hook of the mask and label exports: the columns of each row of frame
// `frame` whose pixel centres lie inside object `object`'s surface, as
// inclusive pairs; false when the object has no surface or it does not cross
// the frame.
bool surface_rows(long object, int frame, std::vector<std::vector<int32_t>> *rows);
