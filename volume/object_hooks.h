#pragma once
// What the imports and exports of objects use from the engines above the
// volume code: the tracing of labelled mask regions into contours (the
// segmentation code) and the rows of an object's surface inside a frame (the
// surface code). Both libraries link this one, so start-up installs them here.

#include <cstdint>
#include <vector>

struct contour_set;

// Traces every region of one value v >= 2 of a width x height mask into set
// v - 2 of sets (objects sets); the mask is changed.
using contours_from_binary_proc = void (*)(unsigned char *mask, long width, long height, long objects,
                                           contour_set *sets, double simplify);

// The columns of each of the frame's rows that lie inside the object's
// surface, as inclusive (first, last) pairs, one list per row. False when the
// object has no surface or the surface does not cross the frame.
using surface_rows_proc = bool (*)(long object, int frame, std::vector<std::vector<int32_t>> *rows);

struct object_hooks {
  contours_from_binary_proc contours_from_binary = nullptr;
  surface_rows_proc surface_rows = nullptr;
};

// The installed procedures; a missing one traces nothing, or finds no surface.
object_hooks &volume_object_hooks();
