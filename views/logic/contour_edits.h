#pragma once
// The geometry of the frame view's contour edits, on plain contours: the circle
// of a two-click polyline, the direction a polyline takes along a contour it is
// attached to, tracing along it, the side a new vertex goes, and splitting and
// merging at a vertex. Indices wrap round the contour's ends.

#include "core/contour.h"

#include <cstddef>

// A closed contour of 32 points centred on `centre` through `rim`: point k at
// angle 2πk/32 from the positive x axis.
contour circle_through(vertex2d centre, vertex2d rim);

// The direction of travel along c from its vertex i for a pen moving from `from`
// to `to`: +1 towards the next vertex when that edge points more along the
// pen's way than the edge to the previous one, else -1.
int approach_direction(const contour &c, size_t i, vertex2d from, vertex2d to);

// Appends the vertices of c to `line`, from vertex `from` stepping by `dir`
// until vertex `to`, which is appended too. Nothing for an index out of range.
void trace_along(const contour &c, size_t from, int dir, size_t to, contour &line);

// Where a vertex inserted beside vertex i goes: -1 before it when the contour
// runs straighter after i than before it, else +1 after it.
int straighter_side(const contour &c, size_t i);

// Whether vertex i of the closed contour c lies within tol of another vertex j
// that is more than two places away from i both ways round; *j receives it.
bool split_point(contour &c, size_t i, double tol, size_t *j);

// Puts vertex i on vertex j and moves the vertices from the lower of the two up
// to, not including, the higher into the closed contour returned; the rest stay.
contour split_at(contour &c, size_t i, size_t j);

// Joins `edited` into `other` at other's vertex h: edited's vertex e goes onto h,
// then edited's other vertices are inserted at h running round whichever way
// makes the smaller joint, and e last. `edited` is left as it was.
void merge_into(contour &other, size_t h, contour edited, size_t e);
