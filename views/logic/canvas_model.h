#pragma once
// What the three 2D views share below their windows: the sizes, zoom and offsets
// of the shown image, fitting the zoom when the window or the image changes size,
// the scroll bars and scrolling. The canvas answers the few questions only a
// window can (its full size, its scroll bars) through canvas_port.

#include "views/logic/canvas_sizing.h"

#include <wx/string.h>

class double_res_t;

// The window side of a view, as the sizing needs it.
class canvas_port {
public:
  virtual ~canvas_port() = default;
  // The whole window, scroll bars included.
  virtual void full_size(int *W, int *H) = 0;
  virtual void set_scroll_bar(bool horizontal, int position, int thumb, int range) = 0;
  virtual int scroll_range(bool horizontal) = 0;
  // Makes the toolkit lay out the client area again after a bar came or went.
  virtual void relayout() = 0;
  // Paints the window before returning.
  virtual void repaint() = 0;
  // Asks for a paint once the pending events are handled (the 3D view's
  // recentring; the 2D views always paint at once).
  virtual void refresh() {}
  // The window's background colour, a toolkit colour string.
  virtual void set_background(const wxString &colour) {}
};

// Sizes remembered from one sizing to the next. Each view keeps its own: views
// sharing one set would take each other's sizes for a change and fit without end.
struct sizing_memory {
  int fitted_window_width = -1, fitted_window_height = -1;
  int fitted_image_width = -1, fitted_image_height = -1;
  bool scrollbarx_on = false, scrollbary_on = false;
  bool changing_scrollbars = false;
};

class canvas_model {
public:
  // frame_view: the frame view's rules (its own y zoom, rounding up in the fit,
  // the mirrored vertical bar); else those of the reslice and corner views.
  canvas_model(canvas_port &port, double_res_t *zoom_resource, bool frame_view);
  virtual ~canvas_model() = default;

  canvas_port &port;
  sizing_memory memory;
  double_res_t *zoom_resource;
  const bool frame_view;

  int window_width = 1, window_height = 1;
  int image_width = 0, image_height = 0;
  double zoom_x = 1, zoom_y = 1;
  int zoomed_width = 0, zoomed_height = 0;
  int visible_width = 0, visible_height = 0;
  int offset_x = 0, offset_y = 0;
  float origin_x = 0, origin_y = 0;
  bool need_viewport = true;
  bool need_fonts = false; // the text renderer must be made again

  // Pixel height over width of the shown image (1 but in the frame view).
  double y_ratio() const;
  // The zoomed size from the image size and the zooms.
  void set_zoomed_size();

  // Sizing for the client size w × h: fits the zoom when the window's full size
  // or the image size changed since the last fit (not with RES_LOCK_ZOOM), then
  // the visible part and the scroll bars.
  void do_size(int w, int h);
  // A scroll event of one orientation.
  void on_scroll(bool horizontal, scroll_kind kind, int position, int range, int thumb, int event_position);
  // origin_x, origin_y from the offsets.
  void set_origin();
  // The window row (up from the bottom) of the lowest row of the shown part, which
  // hangs from the window's top edge. Both drawing paths and the screenshot use it:
  // the zoomed height can round to one row more or less than the visible height.
  int shown_part_bottom() const;

protected:
  // After the visible part changed: the frame view rebuilds its image.
  virtual void sized() {}

private:
  void set_scroll_bars(int W, int H, int w, int h);
};
