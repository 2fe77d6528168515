#pragma once
// Where the 2D views' overlays go and what they say: the image-to-window mapping
// of the frame view, the zoom box, the scale bar and the calipers. Window
// coordinates are pixels, y upwards from the bottom edge; s is the font size.

#include "core/calipers.h"
#include "core/geometry.h"

#include <functional>
#include <vector>
#include <wx/string.h>

// The frame view's vertical window position of v, a position in window pixels
// down the shown part of the zoomed image. The shown part, `shown_height` rows,
// hangs from the window's top edge. With `invert` the image is shown upside down,
// so v counts upwards from the bottom of the shown part.
double y_window_position(double v, int window_height, int shown_height, bool invert);

// Image pixels (x right, y down from the top row) to window positions.
struct image_to_window {
  double origin_x = 0, origin_y = 0;
  double zoom_x = 1, zoom_y = 1;
  int window_height = 1;
  int shown_height = 0; // rows of the image drawn in the window
  bool invert = false;  // the frame view's upside-down display

  double x(double px) const { return (px - origin_x) * zoom_x; }
  // Window y of image row py, moved by dv window pixels down the image first.
  double y(double py, double dv = 0) const {
    return y_window_position((py - origin_y) * zoom_y + dv, window_height, shown_height, invert);
  }
  vertex2d operator()(vertex2d p) const { return {x(p.x), y(p.y)}; }
};

struct window_box {
  double left = 0, right = 0, bottom = 0, top = 0;
};

struct zoom_box {
  bool shown = false;
  window_box outline; // the whole image, cyan
  window_box part;    // the window's part of it, red
};
// Nothing shown when the zoomed image fits the window or `display` is clear.
// `mirrored`: the frame view's upside-down display mirrors the part in the box.
zoom_box zoom_box_geometry(double s, int window_width, int window_height, int zoomed_width, int zoomed_height,
                           int offset_x, int offset_y, bool mirrored, bool display);

struct line_segment {
  vertex2d a, b;
};
struct overlay_label {
  wxString text;
  vertex2d at;     // window pixels
  vertex2d offset; // font sizes
};

struct scale_bar {
  bool shown = false;
  double length_mm = 0; // L: 3.3 font sizes of the window in millimetres
  double unit_mm = 1;   // u
  double value = 0;     // e: L in that unit
  int n = 1;            // the bar's value in units
  bool quarters = true; // else fifths
  double length = 0;    // window pixels
  wxString unit_name;
  std::vector<line_segment> lines;
  std::vector<overlay_label> labels;
};
// The unit's name: "km" to "nm", "??" for any other.
wxString scale_unit_name(double unit_mm);
// The bar for font size s at `zoom` (window pixels per image pixel) and pixel width
// `xscale` cm. text_width gives a label's width in pixels. Not shown when `display`
// is clear or the length is not a positive number.
scale_bar scale_bar_geometry(double s, double zoom, double xscale, bool display,
                             const std::function<int(const wxString &)> &text_width);

// A measuring click at image point `p` in view `view`: the second point when
// that view's first one waits for it, otherwise a new first point (and the
// calipers now belong to that view).
calipers_t caliper_click(calipers_t c, int view, vertex2d p);

struct caliper_marks {
  bool shown = false;                // the caliper belongs to this view and has a point
  std::vector<line_segment> crosses; // two segments per placed point
  bool dotted = false;
  line_segment line; // first to second point, dotted
  wxString status;   // the read-out; "" with only the first point
};
// The frame view's calipers (view 0): crosses 3 pixels each way, the dotted line
// and "Distance measurement is %.1lf mm" with y weighted by yscale.
caliper_marks frame_caliper_marks(const calipers_t &c, const image_to_window &map, double xscale, double yscale);
// The calipers of view `view` (1 the reslice view, 2 the corner view: both axes
// in xscale), the read-out formatted with `format` from the distance in mm.
caliper_marks caliper_marks_of(const calipers_t &c, int view, const image_to_window &map, double xscale, double yscale,
                               const char *format);
