// Outlines of coded pixels as closed contours. The trace walks the pixel edges
// with the inside on its right, so outer outlines run clockwise on the screen
// and holes counter-clockwise.

#include "analysis/grassfire.h"

#include "resources/res_catalogue.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Directions of travel; the edge of the current pixel that holds the vertex
// has the same number (0 left, 1 top, 2 right, 3 bottom).
constexpr int fwd_x[4] = {0, 1, 0, -1};
constexpr int fwd_y[4] = {-1, 0, 1, 0};
// The outside lies to the left of the travel.
constexpr int out_x[4] = {-1, 0, 1, 0};
constexpr int out_y[4] = {0, -1, 0, 1};

// Whether any of the eight bytes is 0.
inline bool some_zero(uint64_t v) { return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0; }

struct tracer {
  unsigned char *buf;
  long width, height;
  bool eight;
  // null: vertices on the edges' midpoints
  const unsigned char *image;
  // Pixels that received a vertex on an edge other than the left one; they
  // become 1 once every outline is traced. A pixel whose left edge receives
  // one becomes 1 at once: no later outline can start there, while its code
  // still counts as inside. Marking every pixel at once instead would hide
  // the hole of a wall one pixel thick.
  std::vector<std::size_t> touched;

  bool inside(long x, long y) const { return buf[(std::size_t)y * width + x] != 0; }

  vertex2d place(long x, long y, int e) const {
    double t = 0.0;
    if (image) {
      const long step = e == 0 ? -1 : e == 1 ? -width : e == 2 ? 1 : width;
      t = grassfire::interp(image + (std::size_t)y * width + x, step);
    }
    switch (e) {
    case 0:
      return {x + t, y + 0.5};
    case 1:
      return {x + 0.5, y + t};
    case 2:
      return {x + 1 - t, y + 0.5};
    default:
      return {x + 0.5, y + 1 - t};
    }
  }

  contour trace(long sx, long sy) {
    contour c;
    c.closed = true;
    long x = sx, y = sy;
    int d = 0;
    for (;;) {
      const std::size_t i = (std::size_t)y * width + x;
      if (d == 0)
        buf[i] = 1;
      else
        touched.push_back(i);
      c.vertices.push_back(place(x, y, d));
      const long bx = x + fwd_x[d], by = y + fwd_y[d];
      const long ax = bx + out_x[d], ay = by + out_y[d];
      const bool a_in = inside(ax, ay), b_in = inside(bx, by);
      if (eight ? a_in : (b_in && a_in)) {
        x = ax, y = ay, d = (d + 3) % 4;
      } else if (!b_in) {
        d = (d + 1) % 4;
      } else {
        x = bx, y = by;
      }
      if (x == sx && y == sy && d == 0) return c;
    }
  }

  // Traces every outline once: a start is a pixel of code 2 or more with an
  // outside left neighbour whose left edge no earlier outline has passed.
  // Eight pixels at a time that are all outside, or all inside behind an
  // inside pixel, hold no start and are passed over.
  void run(long objects, bool route_all, contour_set *sets, double simplify) {
    for (long x = 0; x < width; ++x)
      buf[x] = buf[(std::size_t)(height - 1) * width + x] = 0;
    for (long y = 0; y < height; ++y)
      buf[(std::size_t)y * width] = buf[(std::size_t)y * width + width - 1] = 0;
    for (long y = 1; y < height - 1; ++y) {
      unsigned char *row = buf + (std::size_t)y * width;
      for (long x = 1; x < width - 1;) {
        if (x + 8 <= width - 1) {
          uint64_t v;
          std::memcpy(&v, row + x, 8);
          if (v == 0 || (row[x - 1] != 0 && !some_zero(v))) {
            x += 8;
            continue;
          }
        }
        const long code = row[x];
        if (code < 2 || row[x - 1] != 0) {
          ++x;
          continue;
        }
        contour c = trace(x, y);
        ++x;
        if (simplify > 0) c.simplify(simplify);
        if (c.vertices.size() <= 2) continue;
        if (route_all && objects < 2)
          sets[0].contours.push_back(std::move(c));
        else if (code - 2 < objects)
          sets[code - 2].contours.push_back(std::move(c));
      }
    }
    for (std::size_t i : touched)
      buf[i] = 1;
  }
};

void trace_buffer(unsigned char *buf, long width, long height, bool eight, const unsigned char *image, long objects,
                  bool route_all, contour_set *sets, double simplify) {
  if (!buf || !sets || width < 3 || height < 3 || objects < 1) return;
  tracer t{buf, width, height, eight, image, {}};
  t.run(objects, route_all, sets, simplify);
}

} // namespace

void grassfire::discover_contours(const unsigned char *image, unsigned char *state, long objects, contour_set *sets,
                                  double simplify) {
  const bool eight = res->RES_SEGMENT_RIDGES->read(nullptr) || res->RES_SEGMENT_VALLEYS->read(nullptr);
  const bool doppler = res->RES_BUF_DOPPLER->read(nullptr);
  trace_buffer(state, w, h, eight, doppler ? nullptr : image, objects < 1 ? 1 : objects, true, sets, simplify);
}

void grassfire::discover_contours_from_binary(unsigned char *mask, long width, long height, long objects,
                                              contour_set *sets, double simplify) {
  trace_buffer(mask, width, height, true, nullptr, objects, false, sets, simplify);
}

float grassfire::interp(const unsigned char *pixel, long step) {
  if (res->RES_BUF_DOPPLER->read(nullptr)) return 0.0f;
  const float lo = (float)res->RES_CMAP_GREY_LO->read(nullptr);
  const float hi = (float)res->RES_CMAP_GREY_HI->read(nullptr);
  const float f = pixel[0], g = pixel[step], h = pixel[-step];
  if (f == g) return 0.0f;
  if (hi >= lo && lo <= f && f <= hi) {
    if (g < lo) return 0.5f - (f - lo + 0.5f) / (f - g);
    if (g > hi) return 0.5f - (hi - f + 0.5f) / (g - f);
  }
  if (hi < lo && hi <= g && g <= lo) {
    if (f < hi) return 0.5f - (hi - f - 0.5f) / (g - f);
    if (f > lo) return 0.5f - (f - lo - 0.5f) / (f - g);
  }
  const float q =
      std::fabs(f - g) <= std::fabs(f - h) ? 0.5f - (g - h) / (2 * (f - h)) : (h - g) / (2 * (f - g)) + 0.5f;
  const bool p = hi == 0 ? f > lo : lo == 0 ? f < hi : std::fabs(hi - f) < std::fabs(lo - f);
  if (p && g + h <= 2 * f) return h < g ? 0.25f : -0.25f;
  if (!p && 2 * f <= g + h) return g < h ? 0.25f : -0.25f;
  return (q - 0.5f) * 0.25f;
}
