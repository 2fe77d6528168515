#pragma once
// The noise a scan shows changes slowly over a surface, while one line's
// estimate of it, from a few dozen samples, wanders from line to line.

#include "core/geometry.h"

#include <vector>

// Per point, the middle of the noise values above 0 at the points within
// `radius` of it (itself included; of an even count the upper of the two
// middle ones); 0 where none lies so near, and at a point whose place is
// not finite.
// Shared out among `threads` threads (at least one); the result does not
// depend on their number.
std::vector<double> pool_noise(const std::vector<vertex3d> &position, const std::vector<double> &noise, double radius,
                               unsigned threads = 1);
