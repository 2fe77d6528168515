#pragma once
// The one rule for numbers that come into the document's geometry from a file,
// a script or a dialog: coordinates, direction components, pose angles and
// transform entries. Real scenes are at most metres across (hundreds of
// centimetres, thousands of millimetres), so the bound leaves room for any unit
// a mesh tool may write while keeping squares, cross products and volumes of
// such numbers far from overflow. NaN and infinities never pass.

#include "core/geometry.h"

#include <cmath>
#include <cstddef>

constexpr double geometry_limit = 1e6;

// The rule in the words of the messages that refuse a value, and what a
// dialog says when it keeps the old values.
#define GEOMETRY_RULE_TEXT "numbers from -1000000 to 1000000"
#define GEOMETRY_DIALOG_REFUSAL "Nothing was changed: the values must be " GEOMETRY_RULE_TEXT "."

inline bool geometry_value_ok(double v) { return std::fabs(v) <= geometry_limit; } // false for NaN

inline bool geometry_values_ok(const double *v, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!geometry_value_ok(v[i])) return false;
  return true;
}

inline bool geometry_value_ok(const vertex2d &v) { return geometry_value_ok(v.x) && geometry_value_ok(v.y); }

inline bool geometry_value_ok(const vertex3d &v) {
  return geometry_value_ok(v.x) && geometry_value_ok(v.y) && geometry_value_ok(v.z);
}
