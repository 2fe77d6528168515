/*
 * The arithmetic behind fitting, scrolling and zooming, kept free of windows and state: each
 * result depends on the arguments alone. Zoomed sizes and offsets are in screen pixels, while bar
 * values change to image pixels above zoom 1, so scroll_bar_values and offset_of_position must
 * stay each other's inverse, up to rounding. Results that could become huge or undefined are
 * limited before they are converted to int.
 */
#include "views/logic/canvas_sizing.h"

#include <algorithm>
#include <cmath>

double usable_zoom(double zoom) { return std::isfinite(zoom) && zoom > 0 ? zoom : 1.0; }

namespace {

// A huge zoom (or an empty image at an infinite one) must not reach an int conversion.
int saturated(double pixels) {
  // Written as a negation so that NaN, which fails every comparison, also gives 0.
  if (!(pixels > 0)) return 0;
  return pixels >= zoomed_extent_limit ? zoomed_extent_limit : (int)pixels;
}

} // namespace

// Rounds to the nearest pixel with halves going down: 2.5 gives 2 and 2.6 gives 3.
int zoomed_extent(int extent, double zoom) { return saturated(std::ceil(extent * zoom - 0.5)); }

zoom_fit fit_zoom(int W, int H, int iw, int ih, double y_ratio, bool round_up) {
  zoom_fit f;
  const double zx = double(W) / iw;
  const double zy = double(H) / (ih * y_ratio);
  auto extent = [&](int e, double z) { return round_up ? saturated(std::ceil(e * z)) : zoomed_extent(e, z); };
  // The smaller zoom wins so that the whole image fits. An image of 400 × 200 in a window of 800 ×
  // 600 allows 2 across and 3 down; it gets 2 and becomes 800 × 400. The limiting side takes the
  // window's size exactly, free of rounding.
  if (zx > zy) {
    f.zoom_x = zy;
    f.zoomed_width = extent(iw, zy);
    f.zoomed_height = H;
  } else {
    f.zoom_x = zx;
    f.zoomed_width = W;
    f.zoomed_height = extent(ih, zx * y_ratio);
  }
  // A zero-sized window (or image): the zoomed size stays as computed.
  if (!(f.zoom_x > 0) || !std::isfinite(f.zoom_x)) f.zoom_x = 0.0001;
  f.zoom_y = f.zoom_x * y_ratio;
  return f;
}

int visible_extent(int client, double zoom, int image) {
  // At zoom 2 a client of 500 has room for 250 image pixels: an image of 400 fills all 500, one of
  // 200 covers 400.
  return (int)(std::min(client / zoom, double(image)) * zoom + 0.5);
}

bars_needed needed_bars(int zw, int zh, int W, int H, int w, int h) {
  bars_needed b;
  if (zw > W) {
    b.horizontal = true;
    // A horizontal bar takes away height, so an image that fits the full window may still exceed
    // the client area and need the second bar.
    b.vertical = zh > H || zh > h;
  } else if (zh > H) {
    b.vertical = true;
    b.horizontal = zw > w;
  }
  return b;
}

bar_values scroll_bar_values(int offset, int client, int zoomed, double zoom) {
  // Above zoom 1 one bar step is one image pixel: at zoom 2, offset 300, client 400 and zoomed
  // size 1000 become 150, 200 and 500.
  if (zoom > 1) return {(int)(offset / zoom + 0.5), (int)(client / zoom + 0.5), (int)(zoomed / zoom + 0.5)};
  return {offset, client, zoomed};
}

int scroll_to(scroll_kind kind, int position, int range, int thumb, int event_position) {
  // The last position that still fills the window: range 500 and thumb 200 stop at 300, so paging
  // down from 250 gives 300, not 450.
  const int max = range - thumb;
  switch (kind) {
  case scroll_kind::thumb_track:
    return event_position;
  case scroll_kind::bottom:
    return max;
  case scroll_kind::top:
    return 0;
  case scroll_kind::page_down:
    return std::min(position + thumb, max);
  case scroll_kind::page_up:
    return std::max(position - thumb, 0);
  case scroll_kind::line_down:
    return std::min(position + 1, max);
  case scroll_kind::line_up:
    return std::max(position - 1, 0);
  default:
    return position;
  }
}

int offset_of_position(int position, double zoom) { return zoom > 1 ? (int)(position * zoom + 0.5) : position; }

int rescaled_offset(double to, double from, int offset, int window) {
  // Keeps the image point at the window's centre in place: going from zoom 1 to 2 with offset 100
  // and window 400, the centre at 300 moves to 600, so the offset becomes 400.
  const double v = to / from * (offset + window / 2) - window / 2;
  return std::isfinite(v) ? (int)std::clamp(v, -double(zoomed_extent_limit), double(zoomed_extent_limit)) : 0;
}

int clamped_offset(int offset, int zoomed, int window) {
  // The upper limit comes first: for an image smaller than the window it is negative, and the next
  // line turns that into 0.
  if (offset > zoomed - window) offset = zoomed - window;
  return offset < 0 ? 0 : offset;
}
