#pragma once
// The region growing a click of the frame view's Draw or Select tool starts.
// The editor calls the segmentation engine through these, so tests can put a
// double in their place.

#include "core/contour.h"

struct segmentation_procs {
  // Grows a region in one 8-bit frame from seed pixel (x, y) and returns its
  // contours, simplified to `simplify` pixels; empty when the seed fails the
  // threshold.
  contour_set (*segment)(unsigned char *pixels, short x, short y, long jump, double simplify) = nullptr;
  // Grows a region from the seed through every RES_SEGMENT_FRAME-th frame and
  // inserts its contours into the objects itself.
  void (*segment3)(short frame, short x, short y, long jump, double simplify) = nullptr;
  // Makes the pixels of one label value contours of the object on the frame (and,
  // by `step`, on further frames); `rename` names the object after the label.
  bool (*segment_label)(long value, long object, long frame, long step, bool rename) = nullptr;
};

// The engine's procedures.
segmentation_procs &segmentation();
