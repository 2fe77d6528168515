#pragma once
// Placing a reslice plane by its normal, centre and up direction together. The reslicing
// code owns the plane's image; raising RESLICE with the plane's index tells it (and undo)
// which plane moved.

#include "core/reslice_info.h"

// Normalises the normal, makes up a unit vector orthogonal to it, sets the offset and
// marks the plane located; with raise set, raises RESLICE for the plane's index.
void set_reslice_plane_position(reslice_info &plane, const vertex3d &normal, const vertex3d &centre, const vertex3d &up,
                                bool raise);
