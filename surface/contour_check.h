#pragma once
// Contours that do not give a consistent region map (crossing, repeated or
// overlapping outlines) are repaired before a surface is built from them:
// first near the fault, then everywhere. A fault that stays is marked with a
// 2D landmark, so the user can find it, and the surface is built from the
// contours as they are.

#include "core/geometry.h"

#include <cstdint>
#include <memory>

struct contour_set;

// How one frame's contours came through.
struct contour_check {
  enum outcome_t { sound, fixed, too_significant, not_able };
  outcome_t outcome = sound;
  int flags = 0;      // of the last repair: 1 crossings, 4 copies, 8 overlap removed; 2 or 16 too significant
  int x = -1, y = -1; // the last fault found, frame pixels
};

// Repairs the contours within tol pixels of near (all of them when tol is 0)
// and returns the flags above: contour_set::make_simple, or what a test puts
// in its place.
using contour_repair = int (*)(contour_set &set, double tol, vertex2d near);

// The set's region map with margin pixels; null when the set has no closed
// contour with vertices. A repair that removes the fault replaces the set's
// contours (check->outcome fixed); any other leaves the set as it was, and its
// own map is returned. `made`, when given, holds the map
// region() has just made of the set, which is checked instead of a new one.
std::unique_ptr<int16_t[]> checked_region(contour_set &set, int margin, contour_repair repair, contour_check *check,
                                          std::unique_ptr<int16_t[]> *made = nullptr);

// Tells the user what happened to the contours of `object` on `frame`:
// repaired contours get a warning (not in expert mode) and their change
// notification (not for the shape model's record); contours left faulty get
// a 2D landmark named after the object and the frame and a warning, unless
// that landmark exists already. Queues its writes without applying them.
// True when it made a landmark.
bool report_contour_check(const contour_check &check, int object, int frame);

// The closing warning of a build that made landmarks.
void warn_landmarked_contours();
