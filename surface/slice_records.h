#pragma once
// The working records of construction from contours: one per contoured frame,
// the ridge peaks of its distance map, and the kind of grid plane being finished.

#include "core/contour.h"
#include "core/geometry.h"

#include <cstdint>
#include <memory>

// Map values are twelfths of a pixel, positive inside, saturated here.
constexpr int16_t map_far = 32700;
// A grid node outside the bounds of the slice being interpolated.
constexpr int16_t node_outside = -32701;

// One ridge point of a distance map.
struct peak_t {
  int16_t x = 0; // map column
  int16_t y = 0; // map row
  int16_t d = 0; // map value there
  // During selection 0 candidate, 1 selected, -1 suppressed; after matching
  // 0 unmatched, 1 matched inside, -1 matched outside.
  int16_t flag = 0;
};

struct image_slice_t {
  matrix16d frame_matrix;          // frame pose x calibration
  contour_set *contours = nullptr; // null for a cover slice
  std::unique_ptr<int16_t[]> map;  // over the set's region box; null for a cover slice
  bool map_pending = false;        // the map is still to be rasterised
  int64_t peak_count = 0;
  std::unique_ptr<peak_t[]> peaks;
  std::unique_ptr<vertex2d[]> peak_vectors;
  int16_t x_min = 16000, y_min = 16000; // aligned bounds
  int16_t x_max = -16000, y_max = -16000;
  int16_t planes = 1; // grid planes from the previous slice to this one
  matrix16d aligned;
  int has_crossing = 0;
  vertex2d crossing_point; // in the next slice's aligned coordinates
  vertex2d crossing_dir;

  // A contoured slice has (or will have) a map; a cover slice never does.
  bool contoured() const { return contours != nullptr; }
  // The map's box (frame pixels); zero for a cover slice.
  int left() const { return contours ? contours->left : 0; }
  int top() const { return contours ? contours->top : 0; }
  int width() const { return contours ? contours->width : 0; }
  int height() const { return contours ? contours->height : 0; }
  void release_working_arrays() {
    map.reset();
    peaks.reset();
    peak_vectors.reset();
    peak_count = 0;
  }
};

// The kind of grid plane being finished.
enum int_plane_t : int32_t { first_plane = 0, second_plane = 1, middle_plane = 2, last_plane = 3 };
