// Region growing in one frame: waves of front pixels over the thresholded
// pixels, with tracing of faint lines or bridging of narrow gaps where the
// region meets a pixel that fails the threshold.

#include "analysis/grassfire.h"

#include "resources/res_catalogue.h"

#include <wx/log.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

bool ridges_on = false, valleys_on = false;

// The distance limit of the run: a pixel farther than this from the seed is
// dropped. Without a seed there is no limit.
struct range_limit {
  bool on = false;
  long x = 0, y = 0;
  double xscale = 0, yscale = 0, limit2 = 0;

  bool beyond(vertex2s p) const {
    if (!on) return false;
    const double dx = (p.x - x) * xscale, dy = (p.y - y) * yscale;
    return dx * dx + dy * dy > limit2;
  }
};

} // namespace

contour_set grassfire::segment(unsigned char *image, short x, short y, long jump, double simplify) {
  contour_set result;
  w = res->RES_BUF_WIDTH->read(nullptr);
  h = res->RES_BUF_HEIGHT->read(nullptr);
  if (w > max_side || h > max_side) {
    wxLogError("Frames of %ld x %ld pixels are too large to segment", w, h);
    return result;
  }
  if (!image || w < 1 || h < 1) return result;
  // No bridging walk, traced path or count of weak steps can use more than
  // this; a larger jump changes nothing but would overflow the path limits.
  jump_thresh = std::min(jump, 16 * w * h);
  ridges_on = res->RES_SEGMENT_RIDGES->read(nullptr);
  valleys_on = res->RES_SEGMENT_VALLEYS->read(nullptr);
  const bool eight = ridges_on || valleys_on;
  const bool seeded = x != -1;
  if (seeded && (x < 0 || x >= w || y < 0 || y >= h)) return result;
  const bool connected = seeded && res->RES_SEGMENT_CONNECTED->read(nullptr);
  if (seeded && !thresholded(image, x, y)) return result;

  xmin = 0, xmax = w - 1, ymin = 0, ymax = h - 1;
  const std::size_t size = (std::size_t)w * (std::size_t)h;
  std::unique_ptr<unsigned char[]> owned(allocate_state(size));
  unsigned char *state = owned.get();
  if (!state) {
    wxLogError("Unable to allocate state image for grassfire algorithm");
    return result;
  }

  if (!connected && jump <= 0) {
    for (long py = 0; py < h; ++py)
      for (long px = 0; px < w; ++px)
        state[(std::size_t)py * w + px] = thresholded(image, (int)px, (int)py) ? 2 : 0;
  } else {
    std::memset(state, 0, size);
    range_limit range;
    const long r = res->RES_SEGMENT_RANGE->read(nullptr);
    if (r > 0 && seeded) {
      range = {true, x, y, res->RES_XSCALE->read(nullptr), res->RES_YSCALE->read(nullptr), 0.0};
      range.limit2 = (r / 10.0) * (r / 10.0);
    }
    std::vector<vertex2s> wave, next;
    std::size_t scan = 0;
    auto next_start = [&]() {
      for (; scan < size; ++scan)
        if (state[scan] == 0 && thresholded(image, (int)(scan % w), (int)(scan / w))) {
          state[scan] = 1;
          wave.push_back({(int16_t)(scan % w), (int16_t)(scan / w)});
          ++scan;
          return;
        }
    };
    if (connected) {
      state[(std::size_t)y * w + x] = 1;
      wave.push_back({x, y});
    } else {
      next_start();
    }
    while (!wave.empty()) {
      for (const vertex2s p : wave) {
        unsigned char &code = state[(std::size_t)p.y * w + p.x];
        // A barrier pixel in the wave (put there by the valley pass that laid
        // it, or reached by one after joining) does not spread: its neighbours
        // beyond the seam would carry the region over it.
        if (code == 4) continue;
        if (range.beyond(p)) {
          code = 0;
          continue;
        }
        const bool up = p.y > 0, down = p.y<h - 1, left = p.x> 0, right = p.x < w - 1;
        if (up) ignited(state, image, p.x, p.y - 1, next);
        if (left) ignited(state, image, p.x - 1, p.y, next);
        if (right) ignited(state, image, p.x + 1, p.y, next);
        if (down) ignited(state, image, p.x, p.y + 1, next);
        if (eight) {
          if (up && left) ignited(state, image, p.x - 1, p.y - 1, next);
          if (up && right) ignited(state, image, p.x + 1, p.y - 1, next);
          if (down && left) ignited(state, image, p.x - 1, p.y + 1, next);
          if (down && right) ignited(state, image, p.x + 1, p.y + 1, next);
        }
        if (code == 1) code = 2;
      }
      wave.swap(next);
      next.clear();
      if (wave.empty() && !connected) next_start();
    }
  }

  get_extents(state);
  fill_in_holes(state, image);
  discover_contours(image, state, 1, &result, simplify);
  return result;
}

void grassfire::ignited(unsigned char *state, const unsigned char *image, int x, int y, std::vector<vertex2s> &next) {
  unsigned char &code = state[(std::size_t)y * w + x];
  if (code != 0) return;
  if (thresholded(image, x, y)) {
    code = 1;
    next.push_back({(int16_t)x, (int16_t)y});
    return;
  }
  if (anti_thresholded(image, x, y) || jump_thresh <= 0) return;
  if (ridges_on || valleys_on) {
    if (x <= 0 || x >= w - 1 || y <= 0 || y >= h - 1) return;
    const vertex2s p{(int16_t)x, (int16_t)y};
    if (ridges_on) trace_line(state, image, p, true, next);
    if (valleys_on) trace_line(state, image, p, false, next);
    return;
  }
  if (bridged(state, image, x, y)) {
    code = 1;
    next.push_back({(int16_t)x, (int16_t)y});
  }
}

bool grassfire::bridged(const unsigned char *state, const unsigned char *image, int x, int y) {
  // Walks from (x, y) by (sx, sy) per step (diagonals scaled to unit steps)
  // until a region or thresholded pixel holds the side or an excluded one ends it.
  // Diagonal positions add a half and truncate toward zero, so a point less
  // than a pixel and a half beyond the left or top edge reads the edge pixel.
  // The walk only moves away, so once off the frame it never comes back.
  auto holds = [&](int sx, int sy) {
    const bool diagonal = sx != 0 && sy != 0;
    for (long j = 1; j <= jump_thresh; ++j) {
      const double d = j * 0.70710678;
      const long px = diagonal ? (long)(x + sx * d + 0.5) : x + sx * j;
      const long py = diagonal ? (long)(y + sy * d + 0.5) : y + sy * j;
      if (px < 0 || py < 0 || px >= w || py >= h) return false;
      if (thresholded(image, (int)px, (int)py) || state[(std::size_t)py * w + px] != 0) return true;
      if (anti_thresholded(image, (int)px, (int)py)) return false;
    }
    return false;
  };
  return (holds(0, 1) && holds(0, -1)) || (holds(1, 0) && holds(-1, 0)) || (holds(1, 1) && holds(-1, -1)) ||
         (holds(1, -1) && holds(-1, 1));
}
