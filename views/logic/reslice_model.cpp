/*
 * Keeps the size, zoom, offsets and redraw flags of the reslice view and the corner view in step
 * with the resources. The constructor subscribes one functor to the resources that concern the
 * view's role, and reslice_canvas_changed then runs on their changes, reading the changed flags to
 * decide what must be rebuilt, resized or repainted. The image size is settled first, then the
 * zoom, then the offsets, since the zoomed size depends on the first two and limits the third. The
 * role chooses between the source currently shown and the fixed plane 1.
 */
#include "views/logic/reslice_model.h"

#include "resources/res_catalogue.h"
#include "resources/res_watch.h"
#include "views/logic/notebook_pages.h"

namespace {

using notebook_pages::thickness_page;
using notebook_pages::volume_page;

} // namespace

// The functor must exist before the first watch call, which hands it over. A resource tested in
// reslice_canvas_changed also has to be in the list of its role here, or a change of it alone
// brings no call.
reslice_model::reslice_model(canvas_port &port_, reslice_view_role role_)
    : canvas_model(port_, role_ == reslice_view_role::centre ? res->RES_CENTRE_ZOOM : res->RES_CORNER_ZOOM, false),
      role(role_) {
  changed_functor = new pmf_functor<reslice_model>(this, &reslice_model::reslice_canvas_changed);
  resource_t &r = *res;
  // Starting from the resource's present value means that a later write of the same zoom is not
  // taken for a change.
  zoom_x = zoom_y = usable_zoom(zoom_resource->value);
  if (role == reslice_view_role::centre) {
    // Without a plane the size stays 1 × 1, which take_image_size replaces once a real size is
    // known.
    const shown_source s = source();
    int w = 1, h = 1;
    if (s.panorama) {
      reslice_services().panorama_image(&w, &h);
    } else if (const reslice_info *p = plane()) {
      w = (int)p->width;
      h = (int)p->height;
    }
    image_width = w;
    image_height = h;
    for (base_res_t *x : std::initializer_list<base_res_t *>{r.RES_BUF_FRAMES,
                                                             r.RES_CENTRE_ZOOM,
                                                             r.RES_BACKGROUND,
                                                             r.IM,
                                                             r.RES_BUF_CURRENT_FRAME,
                                                             r.LANDMARK,
                                                             r.RESLICE,
                                                             r.RES_REDISPLAY_PANORAMA,
                                                             r.RES_REDISPLAY_THICKNESS,
                                                             r.RES_TOOL,
                                                             r.RES_CURRENT_VISUAL_PAGE,
                                                             r.RES_SEE_MARK,
                                                             r.RES_SEE_DRAW,
                                                             r.RES_SEE_SSM,
                                                             r.OBJECT,
                                                             r.SURFACE,
                                                             r.FINDING_LOCATION,
                                                             r.RES_CMAP_CHANGED,
                                                             r.RES_CALIPERS,
                                                             r.RES_DISPLAY_PIXELS,
                                                             r.RES_DISPLAY_COG,
                                                             r.RES_SEE_OUTLINES,
                                                             r.RES_GLUT_FONT,
                                                             r.CURVE,
                                                             r.RES_USE_SCROLLBARS,
                                                             r.RES_BUF_FRAMES,
                                                             r.RES_UPDATE_VOLUME,
                                                             r.RES_UPDATE_VOLUME_MAP,
                                                             r.RES_DICOM_UNITS})
      watch(x);
  } else {
    // The corner view does not follow the panorama, thickness, volume rendering or unit resources,
    // as its image is plane 1 whatever the other view shows.
    const reslice_info *p = reslice_plane(1);
    image_width = p ? (int)p->width : 1;
    image_height = p ? (int)p->height : 1;
    for (base_res_t *x : std::initializer_list<base_res_t *>{r.RES_BUF_FRAMES,
                                                             r.RES_CORNER_ZOOM,
                                                             r.RES_BACKGROUND,
                                                             r.IM,
                                                             r.LANDMARK,
                                                             r.RES_BUF_CURRENT_FRAME,
                                                             r.RESLICE,
                                                             r.RES_TOOL,
                                                             r.RES_SEE_MARK,
                                                             r.RES_SEE_DRAW,
                                                             r.RES_SEE_SSM,
                                                             r.OBJECT,
                                                             r.SURFACE,
                                                             r.FINDING_LOCATION,
                                                             r.RES_CMAP_CHANGED,
                                                             r.RES_CALIPERS,
                                                             r.RES_DISPLAY_PIXELS,
                                                             r.RES_DISPLAY_COG,
                                                             r.RES_SEE_OUTLINES,
                                                             r.RES_GLUT_FONT,
                                                             r.CURVE,
                                                             r.RES_USE_SCROLLBARS,
                                                             r.RES_CURRENT_VISUAL_PAGE})
      watch(x);
  }
  // Comes last because it needs both the image size and the zoom set above.
  set_zoomed_size();
}

reslice_model::~reslice_model() {
  // The resources must let go of the functor before it is deleted, or a later change would call
  // freed memory.
  unwatch_resources(changed_functor, watched);
  delete changed_functor;
}

void reslice_model::watch(base_res_t *r) { watch_resource(r, changed_functor, &watched); }

// For the corner view the plane is named only once it has an engine; otherwise the default source
// is returned.
shown_source reslice_model::source() const {
  if (role == reslice_view_role::centre) return current_source();
  shown_source s;
  const reslice_info *p = reslice_plane(1);
  if (p && p->engine) s.plane = 1;
  return s;
}

// Null while a panorama is shown, so callers have to test the result before using it.
reslice_info *reslice_model::plane() const {
  const shown_source s = source();
  return s.panorama ? nullptr : reslice_plane(s.plane);
}

// Returns true and sets *resize only when the size differs from the stored one. Otherwise *resize
// is left alone, so a request the caller has already made survives.
bool reslice_model::take_image_size(bool *resize) {
  int w = 0, h = 0;
  bool known = false;
  const shown_source s = source();
  if (role == reslice_view_role::centre) {
    if (s.panorama) {
      reslice_services().panorama_image(&w, &h);
      known = true;
    } else if (const reslice_info *p = plane(); p && p->located) {
      w = (int)p->width;
      h = (int)p->height;
      known = true;
    }
    have_image = known && w >= 1 && h >= 1;
    // The old size is kept while there is no image, so the zoomed size and offsets stay usable
    // until one arrives.
    if (!have_image) return false;
  } else {
    const reslice_info *p = plane();
    // have_image asks for a located plane, yet the size below is taken from any existing plane.
    // The mouse handler relies on this flag to ignore the corner view without an image.
    have_image = p && p->located;
    if (!p) return false;
    w = (int)p->width;
    h = (int)p->height;
  }
  if (w == image_width && h == image_height) return false;
  image_width = w;
  image_height = h;
  set_zoomed_size();
  *resize = true;
  return true;
}

void reslice_model::zoom_changed(double z) {
  res->RES_ALERT_STRING->write(
      wxString::Format(role == reslice_view_role::centre ? "Centre zoom factor %.2lf" : "Corner zoom factor %.2lf", z));
  if (offsets_from_mouse) {
    // Used up by this one change; the next zoom that does not come from the mouse rescales the
    // offsets again.
    offsets_from_mouse = false;
  } else {
    // Has to run before zoom_x is overwritten, because the old zoom is needed for the ratio. One
    // old value serves both directions, as zoom_x and zoom_y are set together.
    offset_x = rescaled_offset(z, zoom_x, offset_x, window_width);
    offset_y = rescaled_offset(z, zoom_x, offset_y, window_height);
  }
  zoom_x = zoom_y = z;
  set_zoomed_size();
  // The limits come from the new zoomed size, so set_zoomed_size must come first. This also bounds
  // offsets set by the mouse, which may point beyond the image's edge.
  offset_x = clamped_offset(offset_x, zoomed_width, window_width);
  offset_y = clamped_offset(offset_y, zoomed_height, window_height);
}

// A found location was put at the middle of the planes: show their middles.
bool reslice_model::find_location() {
  bool moved = false;
  // A direction that fits the window keeps its offset. For 1000 zoomed pixels in a window of 600
  // the offset is 200, leaving 200 hidden on each side.
  if (zoomed_width > window_width) {
    offset_x = (zoomed_width - window_width) / 2;
    moved = true;
  }
  if (zoomed_height > window_height) {
    offset_y = (zoomed_height - window_height) / 2;
    moved = true;
  }
  return moved;
}

// Gathers all reasons into flags first, so that several resources changed in one batch lead to a
// single resize and a single repaint.
void reslice_model::reslice_canvas_changed() {
  resource_t &r = *res;
  const bool centre = role == reslice_view_role::centre;
  const shown_source s = source();
  const long page = r.RES_CURRENT_VISUAL_PAGE->value;
  bool repaint = false, resize = false;
  if (r.RES_SEE_DRAW->changed || r.RES_SEE_MARK->changed || r.RES_SEE_SSM->changed || r.RES_TOOL->changed ||
      r.RES_CURRENT_VISUAL_PAGE->changed || r.RES_CALIPERS->changed || r.RES_BUF_CURRENT_FRAME->changed ||
      r.RES_DISPLAY_PIXELS->changed || r.RES_DISPLAY_COG->changed || r.RES_SEE_OUTLINES->changed)
    repaint = true;
  if (centre && r.RES_DICOM_UNITS->changed && (page == volume_page || page == thickness_page)) repaint = true;
  const int index = centre ? s.plane : 1;
  // A negative first extent stands for all planes; otherwise only a change of the plane shown here
  // counts.
  const bool plane_named = r.RESLICE->changed && (r.RESLICE->extents[0] == index || r.RESLICE->extents[0] < 0);
  if (!s.panorama) {
    // The centre view may show no plane at all, and its negative index would then match a change
    // meant for all planes, hence the extra test.
    if ((centre ? s.plane >= 0 : true) && plane_named) need_intersections = repaint = true;
    if (r.LANDMARK->changed) repaint = true;
    if (r.OBJECT->changed || r.SURFACE->changed || r.RES_SEE_DRAW->changed || r.RES_SEE_SSM->changed)
      need_intersections = repaint = true;
  } else if (r.RES_REDISPLAY_PANORAMA->changed) {
    repaint = true;
  }
  if (centre) {
    if (page == volume_page && (r.RES_UPDATE_VOLUME->changed || r.RES_UPDATE_VOLUME_MAP->changed)) repaint = true;
    // Only marks the histogram as out of date; this line asks for no repaint.
    if (r.RES_BUF_FRAMES->changed) need_histogram = true;
    if (r.RES_REDISPLAY_THICKNESS->changed) repaint = true;
  }
  if (r.CURVE->changed) repaint = true;
  if (!centre && (r.RES_CMAP_CHANGED->changed)) repaint = true;
  if (r.RES_GLUT_FONT->changed) need_fonts = repaint = true;
  if (r.RES_USE_SCROLLBARS->changed) resize = repaint = true;
  // Runs before the zoom is handled, so that zoom_changed works with the new image size. It can
  // add to resize but not withdraw the request made for the scroll bars.
  if (take_image_size(&resize)) repaint = true;
  if (r.RES_CMAP_CHANGED->changed) repaint = true;
  if (r.RES_BACKGROUND->changed) {
    port.set_background(r.RES_BACKGROUND->value);
    repaint = true;
  }
  if (zoom_resource->changed) {
    const double z = usable_zoom(zoom_resource->value);
    // A write that yields the zoom already in use falls through to the ordinary path below.
    if (z != zoom_x) {
      zoom_changed(z);
      // After zoom_changed, so that the middle is worked out from the new zoomed size and replaces
      // the rescaled offsets.
      if (r.FINDING_LOCATION->changed) find_location();
      if (!memory.changing_scrollbars) do_size(window_width, window_height);
      port.repaint();
      return;
    }
  }
  // Reached when the zoom did not change. If the image fits the window both ways, nothing moves
  // and the flags gathered above decide.
  if (r.FINDING_LOCATION->changed && find_location()) {
    if (!memory.changing_scrollbars) do_size(window_width, window_height);
    port.repaint();
    return;
  }
  // The size is brought up to date before the repaint, so the drawing uses the new one. While the
  // scroll bars are being changed the call is left out.
  if (resize && !memory.changing_scrollbars) do_size(window_width, window_height);
  if (repaint) port.repaint();
}
