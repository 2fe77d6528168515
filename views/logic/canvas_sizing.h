#pragma once
// The arithmetic of the 2D views' sizing: fitting the zoom to the window, the
// visible part, the scroll bars and scrolling. Window sizes in pixels; zooms in
// window pixels per image pixel.

// A stored zoom that is not positive or not finite counts as 1.
double usable_zoom(double zoom);

// An image extent times a zoom, to the nearest integer with halves rounded down;
// 0 when not a number, and at most zoomed_extent_limit however large the zoom.
int zoomed_extent(int extent, double zoom);
// Leaves room to add a window size and an offset to a zoomed extent.
constexpr int zoomed_extent_limit = 1 << 28;

struct zoom_fit {
  double zoom_x = 1;
  double zoom_y = 1;
  int zoomed_width = 0;
  int zoomed_height = 0;
};

// Fits an image of iw × ih into a window whose full size is W × H. y_ratio is the
// pixel height over the pixel width (the frame view; 1 elsewhere); round_up takes
// the frame view's rounding (up) instead of to the nearest. Equal ratios fit the
// width; a zoom that is not positive (or not finite) becomes 0.0001 and the
// zoomed size stays as computed.
zoom_fit fit_zoom(int W, int H, int iw, int ih, double y_ratio, bool round_up);

// The shown part of the zoomed image along one axis: client pixels, at most the image.
int visible_extent(int client, double zoom, int image);

struct bars_needed {
  bool horizontal = false;
  bool vertical = false;
};
// Which scroll bars a zoomed image of zw × zh needs in a window of full size W × H
// and client size w × h.
bars_needed needed_bars(int zw, int zh, int W, int H, int w, int h);

struct bar_values {
  int position = 0;
  int thumb = 0;
  int range = 0;
};
// A bar's values for an offset: in image pixels when zoom > 1, else window pixels.
bar_values scroll_bar_values(int offset, int client, int zoomed, double zoom);

enum class scroll_kind { top, bottom, line_up, line_down, page_up, page_down, thumb_track, thumb_release, other };
// The new bar position for a scroll event.
int scroll_to(scroll_kind kind, int position, int range, int thumb, int event_position);
// The offset in window pixels of a bar position.
int offset_of_position(int position, double zoom);

// Rescales an offset about the window's centre for a zoom going from `from` to `to`.
int rescaled_offset(double to, double from, int offset, int window);
// An offset held within 0 .. zoomed − window (0 when the image fits).
int clamped_offset(int offset, int zoomed, int window);
