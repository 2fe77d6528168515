#pragma once
// How the 3D view lays the current frame and the reslice planes out as textured
// quads: the faces of a slab and the texture sizes and coordinates.

#include "core/reslice_info.h"

#include <cstdint>
#include <vector>

// The offsets, in half depths, of the faces a plane is drawn at: both faces of a
// thick slice, else the plane itself.
std::vector<double> plane_faces(const reslice_info &plane);
