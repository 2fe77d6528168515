#pragma once
// The two changes the shape-model fits make to a transform's 3 × 3 block.

#include "core/geometry.h"

#include <cmath>

// Multiplies the rotation block by s; the translation stays.
inline void scale_block(matrix16d *m, double s) {
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
    (*m)[i] *= s;
}

// Negates the first row of the block (elements 0, 4, 8): a mirror in x.
inline void mirror_block(matrix16d *m) {
  for (int i : {0, 4, 8})
    (*m)[i] = -(*m)[i];
}

inline double block_determinant(const matrix16d &m) {
  return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) + m[8] * (m[1] * m[6] - m[5] * m[2]);
}

// A landmark fit's last parameter (scale, or the implant's insertion length
// in mm) is accepted when positive and, for the implant, short of 8 mm;
// otherwise the fit restarts from a random orientation.
inline bool landmark_fit_accepted(double v, bool implant) { return v > 0 && (!implant || v < 8); }

// When no restart is accepted the last run is used, unless its scale is zero,
// negative or not a number: such a transform would break every later fit.
inline bool landmark_fit_usable(double v) { return std::isfinite(v) && v > 0; }
