#pragma once
// What the reslice and corner views show of the document where it meets their
// plane: landmarks near it (surface landmarks with a circle as wide as their
// distance), and the plane as a transform for the curve and cut geometry that
// the frame view shares.

#include "core/landmark.h"
#include "core/objects.h"
#include "core/reslice_info.h"
#include "views/logic/frame_overlays.h"

#include <vector>

// World centimetres to the plane's image pixels (x, y) and distance from the
// plane (z, cm), as reslice_info::world_to_reslice.
frame_transform plane_transform(const reslice_info &plane, double xscale);

// Half the slab in which landmarks count as on the plane (cm): the plane's
// slice half-thickness, at least half a pixel.
double plane_slab(const reslice_info &plane, double xscale);

struct plane_landmark_drag {
  const landmark_t *landmark = nullptr; // the one being dragged, inside the list
  vertex2d pos;                         // the pointer, plane pixels
};
// The landmarks shown: all but 2D ones within the slab t, and surface ones
// within ten slabs with their circle.
std::vector<landmark_mark> plane_landmark_marks(const landmarks &list, const frame_transform &to_plane, double t,
                                                const plane_landmark_drag &drag, const contour_object *objects,
                                                const image_to_window &map);

// The first landmark (not 2D) within the slab t and within h pixels of p; -1
// when none.
long plane_landmark_near(const landmarks &list, const frame_transform &to_plane, double t, vertex2d p, double h);
