#pragma once
// The triangle mesh of a finished surface. Every reader outside construction
// (views, picking, plane cuts, thickness mapping, files) goes through these
// records and may rely on: every index lies in 0 .. np - 1, no triangle
// repeats an index, and points keep the order construction made them in.

#include "core/geometry.h"

#include <cstdint>
#include <memory>

// What a vertex is for.
enum point_state : int32_t {
  state_rim = 1,      // on the outline of an end slice; smoothing leaves it alone
  state_cap = 2,      // copy of a rim point carrying the cap normal, or inside an end cap
  state_ordinary = 3, // interpolated, imported or model vertex
  state_boundary = 4, // ordinary vertex on an edge of only one triangle
};

struct point_t {
  vertex3d pos;    // cm
  vertex3d normal; // unit, or zero where none could be formed
  int32_t state = state_ordinary;
  uint8_t grey = 0; // compounded grey or the colour index of a shown measure
};

// type 0 or 1: a side triangle of one orientation class (imported ones are 0);
// type 2: a cap triangle closing an end slice.
struct triangle_t {
  int64_t v[3] = {0, 0, 0};
  int32_t type = 0;
};

struct surf_t {
  int64_t np = 0;
  std::unique_ptr<point_t[]> points;
  int64_t nt = 0;
  std::unique_ptr<triangle_t[]> triangles;
};

// The kind of surface a constructor builds.
enum surface_type_t : int32_t {
  from_contours = 0,
  from_model = 1,
  from_mesh = 2,
  cortical_layer = 3,
  substructure = 4,
};
