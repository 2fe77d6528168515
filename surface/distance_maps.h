#pragma once
// Signed distance maps of contoured slices: the chamfer transform of a region
// map and the lookup of a slice's distance at any frame point. Map values are
// twelfths of a pixel, positive inside; lookups return sixteen times that
// (192 per pixel), saturated at +-32700.

#include "surface/slice_records.h"

#include <cstdint>
#include <memory>
#include <vector>

// The 12/17 chamfer transform of a w x h region map (w, h >= 3): far values
// become distances from the band along the contours, the border ends 12 below
// its inner neighbours.
std::unique_ptr<int16_t[]> chamfer_map(const int16_t *in, int w, int h);
// The same into `out` (w x h values), allocating nothing.
void chamfer_transform(const int16_t *in, int16_t *out, int w, int h);

// Distance of the slice at frame point (x, y). With radii above 0 and the
// point within rx pixels of the boundary, the lookup may snap to a nearby
// ridge (or, with valleys, an outside pixel) and then moves (x, y) there.
int slice_distance(const image_slice_t &s, double &x, double &y, double rx, double ry, bool valleys);
// The same without snapping.
int slice_distance(const image_slice_t &s, double x, double y);

// The ridge peaks of a w x h chamfer map, thinned greedily from the deepest:
// a weighted discrete Laplacian finds candidates, each pick suppresses the
// shallower candidates within its reach. None when h < 5.
std::vector<peak_t> find_peaks(const int16_t *map, int w, int h);
