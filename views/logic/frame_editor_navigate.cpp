// The Drag tool (pan, windowing of 16-bit data, pixel read-outs), the wheel and
// the Drag zoom tool.

#include "views/logic/frame_editor.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "views/logic/review_model.h"

#include <algorithm>
#include <cmath>

// The right and middle buttons pan whatever the data. The left button adjusts the window on 16-bit
// DICOM data, and whatever remains reads out the pixel once.
void frame_editor::drag_press(const mouse_input &e) {
  resource_t &r = *res;
  if (e.button == right_button || e.button == middle_button) {
    pan_dragging = true;
    drag_start_x = e.x;
    drag_start_y = e.y;
    return;
  }
  // The buffer's first image stands for the whole buffer here, not the image on view.
  const bool sixteen = bufp && !bufp->images.empty() && bufp->images[0].ptr && bufp->images[0].ptr->pixels16;
  if (e.button == left_button && r.RES_BUF_DICOM->read(nullptr) && sixteen) {
    drag_start_x = e.x;
    drag_start_y = e.y;
    // The window at the press is the base for the whole drag: window_event adds the total travel
    // to it, so errors do not build up from event to event.
    drag_window_width = r.RES_DICOM_WIN_WIDTH->read(nullptr);
    drag_window_centre = r.RES_DICOM_WIN_CENTRE->read(nullptr);
    window_dragging = true;
    return;
  }
  pixel_readout();
}

void frame_editor::pixel_readout() {
  const shared_image *im = view.image.ptr;
  const long w = res->RES_BUF_WIDTH->read(nullptr);
  if (!im || !im->pixels || !pixel_in_frame()) return;
  // The index runs row by row and is widened before multiplying, so a large image cannot overflow
  // int. At width 640, pixel (3,2) is 2 * 640 + 3 = 1283.
  const int64_t at = (int64_t)pixel_y * w + pixel_x;
  if (at >= im->size) return;
  res->RES_ALERT_STRING->write(wxString::Format("Pixel (%i,%i) value %i", pixel_x, pixel_y, (int)im->pixels[at]));
}

// The 16-bit read-out at the pointer's pixel for a window of that centre and
// width; empty when the pixel has no 16-bit value.
wxString frame_editor::window_readout(double centre, double width) const {
  resource_t &r = *res;
  const shared_image *im = view.image.ptr;
  if (!im || !im->pixels16 || !pixel_in_frame()) return wxString();
  const int64_t at = (int64_t)pixel_y * r.RES_BUF_WIDTH->read(nullptr) + pixel_x;
  if (at >= im->size) return wxString();
  // A linear map from the stored number to units: with an offset of -1000 and a slope of 1, a
  // stored 1200 reads as 200.
  const double value = r.RES_DICOM_HUB->read(nullptr) + im->pixels16[at] * r.RES_DICOM_HUM->read(nullptr);
  const wxString units = r.RES_DICOM_UNITS->read(nullptr);
  if (r.RES_CMAP_BINARY->read(nullptr)) {
    // Turns a grey level into units, with 127 falling on the window's centre. For centre 40 and
    // width 512, level 191 gives 64 * 512 / 256 + 40 = 168.
    auto in_units = [&](long t) { return (int)std::lround((t - 127) * width / 256 + centre); };
    return wxString::Format("Window %.0lf+/-%.0lf, pixel (%i,%i), thresholds (%i,%i,%i) %s", centre, width / 2, pixel_x,
                            pixel_y, in_units(r.RES_CMAP_GREY_LO->read(nullptr)),
                            in_units(r.RES_CMAP_GREY_HI->read(nullptr)), in_units(r.RES_CMAP_GREY_ANTI->read(nullptr)),
                            units);
  }
  const double density = (value - r.RES_DICOM_BMD_OFFSET->read(nullptr)) / r.RES_DICOM_BMD_SCALE->read(nullptr);
  // Equal numbers mean that the density conversion changes nothing, so the value is shown once.
  if (density == value)
    return wxString::Format("Window %.0lf+/-%.0lf, pixel (%i,%i) value %.0lf (%s)", centre, width / 2, pixel_x, pixel_y,
                            value, units);
  return wxString::Format("Window %.0lf+/-%.0lf, pixel (%i,%i) value %.0lf %s %.0lf mg/cm^3", centre, width / 2,
                          pixel_x, pixel_y, value, units, density);
}

void frame_editor::window_event(const mouse_input &e) {
  resource_t &r = *res;
  if (e.dragging()) {
    // With labels shown the drag changes nothing, but the end of the gesture is still handled
    // below.
    if (r.RES_CMAP_LABELS->read(nullptr)) return;
    // Each pixel of travel counts four units, sideways for the centre and vertically for the
    // width: 10 pixels right moves a centre of 40 to 80.
    const double centre = (e.x - drag_start_x) * 4.0 + drag_window_centre;
    // A window narrower than one unit would divide by nothing.
    const double width = std::max(1.0, (e.y - drag_start_y) * 4.0 + drag_window_width);
    // Pending only: the whole drag becomes one batch at the release.
    r.RES_DICOM_WIN_CENTRE->write_no_changeprocs(centre);
    r.RES_DICOM_WIN_WIDTH->write_no_changeprocs(width);
    const wxString text = window_readout(centre, width);
    if (!text.empty()) host.status_text(text);
    shared_image *im = view.image.ptr;
    if (im && im->pixels16)
      if (window_dicom_proc windowing = get_window_dicom_proc()) {
        // The procedure takes addresses, so size and stamp go through locals and are copied back
        // to the image afterwards.
        long size = (long)im->size, stamp = -2; // windowed now, with the pending values
        windowing(im->pixels16, &im->pixels, &size, &stamp);
        im->size = size;
        im->window_stamp = stamp;
      }
    view.texture_dirty = true;
    invalid = true;
    return;
  }
  if (!e.ends_gesture()) return;
  const wxString text = window_readout(r.RES_DICOM_WIN_CENTRE->value, r.RES_DICOM_WIN_WIDTH->value);
  if (!text.empty()) host.status_text(text);
  window_dragging = false;
  // A press released without a change of window leaves nothing pending, and then no redraw is
  // requested.
  if (r.RES_DICOM_WIN_CENTRE->pending_value != r.RES_DICOM_WIN_CENTRE->value ||
      r.RES_DICOM_WIN_WIDTH->pending_value != r.RES_DICOM_WIN_WIDTH->value) {
    r.RES_DICOM_REDRAW->write_no_changeprocs(-1, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
  }
}

void frame_editor::pan_event(const mouse_input &e) {
  if (e.dragging()) {
    if (!res->RES_USE_SCROLLBARS->read(nullptr)) {
      bool scrolls = false;
      // An axis pans only when the zoomed image overflows the window, which also keeps the clamp's
      // upper bound above zero.
      if (view.zoomed_width > view.window_width) {
        // Moving 10 pixels right takes 10 off the offset. The start then follows the pointer even
        // when the offset is clamped, so reversing at an edge takes effect at once.
        view.offset_x = std::clamp(view.offset_x - (e.x - drag_start_x), 0, view.zoomed_width - view.window_width);
        drag_start_x = e.x;
        scrolls = true;
      }
      if (view.zoomed_height > view.window_height) {
        int dy = e.y - drag_start_y;
        // Dragging 8 pixels down takes 8 off the offset, or adds 8 when RES_INVERT_BSCAN is set.
        if (!res->RES_INVERT_BSCAN->read(nullptr)) dy = -dy;
        view.offset_y = std::clamp(view.offset_y + dy, 0, view.zoomed_height - view.window_height);
        drag_start_y = e.y;
        scrolls = true;
      }
      if (scrolls) {
        view.texture_dirty = true;
        invalid = true;
      }
      return;
    }
    for (bool horizontal : {true, false}) {
      const bar_values bar = host.scroll_bar(horizontal);
      if (bar.range <= 1) continue;
      // A reference, so the assignment at the end of the loop updates the start of the axis being
      // handled.
      int &start = horizontal ? drag_start_x : drag_start_y;
      const int at = horizontal ? e.x : e.y;
      const double zoom = horizontal ? view.zoom_x : view.zoom_y;
      double d = at - start;
      // Above a zoom of 1, pointer travel is scaled down to bar steps: at zoom 4, 6 pixels give
      // 1.5, rounded to 2.
      if (zoom > 1) d = std::round(d / zoom);
      // The start stays where it is, so slow travel adds up: at zoom 4 one pixel rounds to 0, but
      // two give 0.5, which rounds to 1.
      if (d == 0) continue;
      // A thumb longer than the range would make the upper limit negative; it is held at 0 so that
      // the clamp stays valid.
      const int to = std::clamp((int)(bar.position - d), 0, std::max(0, bar.range - bar.thumb));
      view.on_scroll(horizontal, scroll_kind::thumb_track, bar.position, bar.range, bar.thumb, to);
      start = at;
    }
    return;
  }
  if (e.ends_gesture()) pan_dragging = false;
}

// Writes the frame view's zoom with the offsets this handler chose.
void frame_editor::write_zoom(double z) {
  // The offsets must be set before the call, and the flag must be up before the write, since it
  // stands only while the write runs.
  view.offsets_from_mouse = true;
  res->RES_REVIEW_ZOOM->write(z);
  // A zoom that did not change leaves the flag for no one.
  view.offsets_from_mouse = false;
}

void frame_editor::copy_locked_zoom() {
  resource_t &r = *res;
  if (!r.RES_LOCK_ZOOM->read(nullptr)) return;
  // Reads the zoom back from the resource, so callers must write it first. The wheel copies it at
  // each event, the zoom drag only at its end.
  const double z = r.RES_REVIEW_ZOOM->read(nullptr);
  for (double_res_t *other : {r.RES_CENTRE_ZOOM, r.RES_CORNER_ZOOM, r.RES_OUTLINE_ZOOM})
    other->write(z);
}

void frame_editor::wheel_zoom(const mouse_input &e) {
  resource_t &r = *res;
  const double rot = e.wheel_rotation, delta = e.wheel_delta > 0 ? e.wheel_delta : 120;
  // With RES_SCROLL_ZOOM at 10, one notch of 120 is a step of 0.1: zoom 2 becomes 2.2. A notch
  // back has step -0.1 and divides by 1.1, which returns to 2.
  const double step = r.RES_SCROLL_ZOOM->read(nullptr) * rot / (100 * delta);
  const double z0 = r.RES_REVIEW_ZOOM->read(nullptr);
  const double z = rot > 0 ? z0 * (1 + step) : z0 / (1 - step);
  const int y = event_y(e);
  // Keeps the image point under the pointer in place. Pointer 100, offset 300, zoom 2 to 3: 400 *
  // 1.5 - 100 = 500, and both 400 / 2 and 600 / 3 are image position 200.
  view.offset_x = (int)((e.x + view.offset_x) * z / z0 - e.x);
  view.offset_y = (int)((y + view.offset_y) * z / z0 - y);
  write_zoom(z);
  copy_locked_zoom();
}

void frame_editor::zoom_drag_event(const mouse_input &e) {
  resource_t &r = *res;
  if (e.dragging()) {
    const double dx = drag_start_x - e.x;
    // Equal travel either way cancels out: 50 pixels right multiplies the zoom at the press by
    // 1.5, 50 pixels left divides it by 1.5.
    const double z = dx < 0 ? drag_zoom * (1 - dx / 100) : drag_zoom / (1 + dx / 100);
    if (z == r.RES_REVIEW_ZOOM->read(nullptr)) return;
    // Worked out from the zoom and offsets at the press, so rounding to int does not accumulate;
    // the point first grabbed follows the pointer.
    view.offset_x = (int)((drag_start_x + drag_offset_x) * z / drag_zoom - e.x);
    view.offset_y = (int)((drag_start_y + drag_offset_y) * z / drag_zoom - event_y(e));
    write_zoom(z);
    return;
  }
  if (!e.ends_gesture()) return;
  zoom_dragging = false;
  // Only the end position counts, so a drag that returns to its starting pixel is also a click.
  // The size tests guard the divisions below.
  if (e.x == drag_start_x && event_y(e) == drag_start_y && view.image_width > 0 && view.image_height > 0) {
    // A click fits the whole frame into the window, pixels in their true shape.
    const double aspect = r.RES_YSCALE->read(nullptr) / r.RES_XSCALE->read(nullptr);
    const double z =
        std::min((double)view.window_width / view.image_width, view.window_height / (view.image_height * aspect));
    // The tighter direction decides: an 800 by 600 window and a 400 by 400 image with aspect 1.5
    // give min(2, 1) = 1. A window of zero size gives 0 and is ignored. No offsets are chosen
    // here, so write_zoom is not used.
    if (std::isfinite(z) && z > 0) r.RES_REVIEW_ZOOM->write(z);
  }
  copy_locked_zoom();
}
