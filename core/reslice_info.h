#pragma once
// One reslice plane. RES_RESLICE holds four of them (0 the free reslice, 1 and
// 2 the orthogonal pair, 3 the pressure and spine plane); the reslicing code
// adds the conversions and setters, and owns the image builders.

#include "core/geometry.h"

#include <cstdint>

class reslice_internals;

// How a thick slice combines its samples.
enum reslice_compounding_t : int32_t { RESLICE_MAXIMUM = 0, RESLICE_MINIMUM = 1, RESLICE_AVERAGE = 2 };

struct reslice_info {
  int32_t id = -1;                 // index in RES_RESLICE, -1 for a builder's private plane
  vertex3d normal{0, 0, 1};        // unit normal
  vertex3d centre{0, 0, 0};        // cm, world point at the middle of the image
  vertex3d up{0, 1, 0};            // unit in-plane direction of the image's y
  double offset = 0;               // -(normal . centre)
  long width = 512;                // pixels
  long height = 512;               // pixels
  double slice_half_thickness = 0; // cm; 0 for a thin slice
  reslice_compounding_t compound = RESLICE_MAXIMUM;
  bool linear = true;                  // linear interpolation between samples
  bool invert_crop = false;            // show the data outside the crop surface
  int32_t surface = -1;                // crop surface: object index, -1 none, -2 all
  bool located = false;                // the plane has been placed
  reslice_internals *engine = nullptr; // image builder, null until a page needs the image

  // Image pixels and the world. Pixel (x, y) lies RES_XSCALE * (x - width / 2)
  // along up x normal and RES_XSCALE * (y - height / 2) along up from the
  // centre, d cm along the normal; both directions are taken at unit length.
  // The pixel size is read from the catalogue at each call, so these live with
  // the store (resources/reslice_coords.cpp).
  void reslice_to_world(double x, double y, double d, vertex3d *out) const;
  // n world points as (x, y) image pixels and, as z, their signed distance
  // from the plane in cm; in and out may be the same array.
  void world_to_reslice(const vertex3d *in, vertex3d *out, int n) const;
};
