#include "volume/image_orientation.h"

#include <cstring>

int known_orientation(int orientation) { return orientation >= 1 && orientation <= 8 ? orientation : 1; }

void orient_samples(const unsigned char *stored, int64_t w, int64_t h, int bytes, int orientation,
                    unsigned char *shown) {
  orientation = known_orientation(orientation);
  // The stored pixel shown at (X, Y): (X, Y), or (Y, X) for an orientation
  // that turns, then counted from the right and from the bottom as the
  // orientation mirrors it.
  static const bool from_right[9] = {false, false, true, true, false, false, false, true, true};
  static const bool from_bottom[9] = {false, false, false, true, true, false, true, true, false};
  const bool turns = orientation_turns(orientation);
  const int64_t shown_w = turns ? h : w, shown_h = turns ? w : h;
  for (int64_t Y = 0; Y < shown_h; ++Y)
    for (int64_t X = 0; X < shown_w; ++X) {
      const int64_t u = turns ? Y : X, v = turns ? X : Y;
      const int64_t x = from_right[orientation] ? w - 1 - u : u, y = from_bottom[orientation] ? h - 1 - v : v;
      std::memcpy(shown + (Y * shown_w + X) * bytes, stored + (y * w + x) * bytes, (size_t)bytes);
    }
}
