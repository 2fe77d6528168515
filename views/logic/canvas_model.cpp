/*
 * Keeps a view's zoom, offsets, visible size and scroll bars consistent with its window and image.
 * do_size is the centre: it fits the zoom if the full window or the image changed size, derives
 * the visible part, lets the view react through sized, and then sets the bars. on_scroll turns a
 * bar event into an offset and runs do_size again. Sizes remembered in memory, and a flag raised
 * during a relayout, stop these steps from setting each other off without end.
 */
#include "views/logic/canvas_model.h"

#include "resources/res_catalogue.h"

#include <cmath>

canvas_model::canvas_model(canvas_port &port_, double_res_t *zoom_resource_, bool frame_view_)
    : port(port_), zoom_resource(zoom_resource_), frame_view(frame_view_) {}

double canvas_model::y_ratio() const {
  if (!frame_view) return 1.0;
  const double r = res->RES_YSCALE->read(nullptr) / res->RES_XSCALE->read(nullptr);
  // A zero or otherwise unusable scale would give an infinite, undefined or negative ratio; square
  // pixels are assumed then.
  return std::isfinite(r) && r > 0 ? r : 1.0;
}

void canvas_model::set_zoomed_size() {
  zoomed_width = zoomed_extent(image_width, zoom_x);
  zoomed_height = zoomed_extent(image_height, zoom_y);
}

void canvas_model::set_origin() {
  // Offsets are in zoomed pixels and origins in image pixels: an offset of 300 at zoom 2 is an
  // origin of 150.
  origin_x = float(offset_x / zoom_x);
  origin_y = float(offset_y / zoom_y);
}

int canvas_model::shown_part_bottom() const {
  // A window 500 rows high showing 480 leaves 20 empty rows below the image.
  return window_height > visible_height ? window_height - visible_height : 0;
}

void canvas_model::do_size(int w, int h) {
  // The relayout in set_scroll_bars can bring a size event back here; the outer call is still at
  // work and finishes the job.
  if (memory.changing_scrollbars) return;
  int W = 0, H = 0;
  port.full_size(&W, &H);
  // Compares full window sizes, scroll bars included, so a bar that comes or goes does not count
  // as a change and cause a new fit.
  const bool same = W == memory.fitted_window_width && H == memory.fitted_window_height &&
                    image_width == memory.fitted_image_width && image_height == memory.fitted_image_height;
  // Stored before the zoom is written, so a do_size call made from inside that write finds the
  // same sizes and does not fit again. They are stored under a locked zoom too, so unlocking does
  // not by itself cause a fit.
  memory.fitted_window_width = W;
  memory.fitted_window_height = H;
  memory.fitted_image_width = image_width;
  memory.fitted_image_height = image_height;
  if (!res->RES_LOCK_ZOOM->read(nullptr) && !same) {
    const zoom_fit f = fit_zoom(W, H, image_width, image_height, y_ratio(), frame_view);
    // All four values are in place before the write below, whose change procedure may read them.
    zoom_x = f.zoom_x;
    zoom_y = f.zoom_y;
    zoomed_width = f.zoomed_width;
    zoomed_height = f.zoomed_height;
    // The view's change procedure runs inside this write when the zoom is new.
    zoom_resource->write(zoom_x);
  }
  if (w != window_width || h != window_height) {
    window_width = w;
    window_height = h;
    need_viewport = true;
  }
  visible_width = visible_extent(w, zoom_x, image_width);
  visible_height = visible_extent(h, zoom_y, image_height);
  sized();
  set_scroll_bars(W, H, w, h);
}

void canvas_model::set_scroll_bars(int W, int H, int w, int h) {
  const bars_needed need = needed_bars(zoomed_width, zoomed_height, W, H, w, h);
  const bool mirrored = frame_view && res->RES_INVERT_BSCAN->read(nullptr);
  bool shown_x = false, shown_y = false;
  if (res->RES_USE_SCROLLBARS->read(nullptr)) {
    if (need.horizontal) {
      const bar_values b = scroll_bar_values(offset_x, w, zoomed_width, zoom_x);
      port.set_scroll_bar(true, b.position, b.thumb, b.range);
    } else {
      port.set_scroll_bar(true, 0, 0, 0);
      offset_x = 0;
    }
    if (need.vertical) {
      // The mirrored bar counts from the other end: with a zoomed height of 1000, a window of 400
      // and an offset of 100, it shows 500. on_scroll applies the same formula to get back to 100.
      const int shown = mirrored ? zoomed_height - window_height - offset_y : offset_y;
      const bar_values b = scroll_bar_values(shown, h, zoomed_height, zoom_y);
      port.set_scroll_bar(false, b.position, b.thumb, b.range);
    } else {
      port.set_scroll_bar(false, 0, 0, 0);
      offset_y = 0;
    }
    shown_x = need.horizontal;
    shown_y = need.vertical;
  } else {
    // With bars switched off, a bar still showing is removed, but the offset is kept in a
    // direction where the image is too large, so the view can stay moved.
    for (bool horizontal : {true, false})
      if (port.scroll_range(horizontal) > 1) port.set_scroll_bar(horizontal, 0, 0, 0);
    if (!need.horizontal) offset_x = 0;
    if (!need.vertical) offset_y = 0;
  }
  if (shown_x != memory.scrollbarx_on || shown_y != memory.scrollbary_on) {
    // The flag must be up for the whole relayout, since do_size checks it to ignore nested calls.
    memory.changing_scrollbars = true;
    port.relayout();
    memory.changing_scrollbars = false;
    memory.scrollbarx_on = shown_x;
    memory.scrollbary_on = shown_y;
  }
}

void canvas_model::on_scroll(bool horizontal, scroll_kind kind, int position, int range, int thumb,
                             int event_position) {
  const int to = scroll_to(kind, position, range, thumb, event_position);
  if (horizontal) {
    offset_x = offset_of_position(to, zoom_x);
  } else {
    offset_y = offset_of_position(to, zoom_y);
    if (frame_view && res->RES_INVERT_BSCAN->read(nullptr)) offset_y = zoomed_height - window_height - offset_y;
  }
  // The client size is unchanged, but the visible part and the bars must follow the new offset
  // before the repaint.
  if (!memory.changing_scrollbars) do_size(window_width, window_height);
  port.repaint();
}
