#pragma once
// The eight orientations of TIFF's Orientation tag and EXIF's (1: stored rows
// are the rows shown, top first, each left to right; 2 to 8: mirrored or
// turned), and the turning of stored pixels into the places they are shown
// in, as PIL's exif_transpose turns them.

#include <cstdint>

// A value the tags may hold (1 to 8); any other is taken as 1.
int known_orientation(int orientation);
// Whether the rows shown run along the stored columns (5 to 8): the width and
// height shown, and the pixel sizes along them, are the stored ones swapped.
inline bool orientation_turns(int orientation) { return orientation >= 5 && orientation <= 8; }

// The w x h stored samples of `bytes` bytes each into `shown`, in the places
// orientation puts them: h x w for orientations that turn. `shown` must not
// be `stored`.
void orient_samples(const unsigned char *stored, int64_t w, int64_t h, int bytes, int orientation,
                    unsigned char *shown);
