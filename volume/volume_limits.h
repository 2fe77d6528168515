#pragma once
// Caps on the sizes a volume file may declare, checked before anything is
// allocated or a product is formed, so a damaged or hostile header can neither
// overflow an index nor ask for absurd memory.

#include <cmath>
#include <cstdint>

namespace volume_limits {
// Pixels along a frame's row or column.
constexpr int64_t max_side = 65536;
// Pixels of one frame (width x height).
constexpr int64_t max_frame_pixels = int64_t(1) << 28;
// Frames (slices) of one volume.
constexpr int64_t max_frames = 1000000;

// True when width, height and frames are each within their caps (all >= 1).
inline bool sizes_ok(int64_t width, int64_t height, int64_t frames) {
  if (width < 1 || height < 1 || frames < 1) return false;
  if (width > max_side || height > max_side || frames > max_frames) return false;
  return width * height <= max_frame_pixels;
}

// Deflate cannot expand data more than about 1032-fold: more bytes claimed
// for a deflated stream than this many times its own are not in it.
constexpr int64_t deflate_max_ratio = 1032;

// a x b into out, false on overflow or a negative factor.
inline bool checked_mul(int64_t a, int64_t b, int64_t *out) {
  if (a < 0 || b < 0) return false;
  return !__builtin_mul_overflow(a, b, out);
}

inline bool checked_add(int64_t a, int64_t b, int64_t *out) { return !__builtin_add_overflow(a, b, out); }

// A double read from a file as a whole number within [lo, hi]: NaN, infinities
// and values out of range are refused before any conversion.
inline bool whole_in_range(double v, int64_t lo, int64_t hi, int64_t *out) {
  if (!std::isfinite(v) || v < (double)lo || v > (double)hi) return false;
  *out = (int64_t)v;
  return true;
}
} // namespace volume_limits
