/*
 * Keeps the frame view's image, pose, zoom and offsets in step with the resources. The constructor
 * hooks one functor to all of them and takes the starting size and zoom; after that each batch of
 * changes runs review_canvas_changed. That procedure updates the image size, then the frame, the
 * zoom and the sought location, since later steps use the sizes set by earlier ones. The steps
 * only collect flags, so layout and repaint happen at most once, at the end.
 */
#include "views/logic/review_model.h"

#include "analysis/thickness.h"
#include "resources/res_catalogue.h"
#include "resources/res_watch.h"

#include <cmath>

review_model::review_model(canvas_port &port_) : canvas_model(port_, res->RES_REVIEW_ZOOM, true) {
  changed_functor = new pmf_functor<review_model>(this, &review_model::review_canvas_changed);
  resource_t &r = *res;
  for (base_res_t *w : {(base_res_t *)r.RES_BUF_WIDTH, (base_res_t *)r.RES_BUF_HEIGHT, (base_res_t *)r.RES_BUF_FRAMES,
                        (base_res_t *)r.RES_REVIEW_ZOOM})
    watch(w);
  image_width = (int)r.RES_BUF_WIDTH->value;
  image_height = (int)r.RES_BUF_HEIGHT->value;
  // The zoom and image size must be in place before set_zoomed_size, and zoom_y follows from
  // zoom_x.
  zoom_x = usable_zoom(r.RES_REVIEW_ZOOM->value);
  zoom_y = zoom_x * y_ratio();
  set_zoomed_size();
  // A resource tested in review_canvas_changed must be watched, or a batch that changes it alone
  // does not start the procedure. The list type is spelled out because pointers to different
  // resource types give no common type to deduce.
  for (base_res_t *w : std::initializer_list<base_res_t *>{r.RES_BACKGROUND,
                                                           r.IM,
                                                           r.RES_BUF_CURRENT_FRAME,
                                                           r.RES_DICOM_REDRAW,
                                                           r.RES_MASKED_DATA,
                                                           r.RES_CMAP_LABELS,
                                                           r.RES_TOOL,
                                                           r.RES_TOOL_JUST_CURRENT,
                                                           r.CURRENT_OBJECT,
                                                           r.LANDMARK,
                                                           r.RES_REDISPLAY_THICKNESS,
                                                           r.OBJECT,
                                                           r.CONT,
                                                           r.RES_CURRENT_TASK_PAGE,
                                                           r.RES_CURRENT_VISUAL_PAGE,
                                                           r.RES_POS_REC,
                                                           r.RES_CORRECTED_POS,
                                                           r.RES_CORRECTED_PRESSURE,
                                                           r.RES_XTRANS,
                                                           r.RES_YTRANS,
                                                           r.RES_ZTRANS,
                                                           r.RES_AZIMUTH,
                                                           r.RES_ELEVATION,
                                                           r.RES_ROLL,
                                                           r.RES_XSCALE,
                                                           r.RES_YSCALE,
                                                           r.RES_CALIPERS,
                                                           r.RES_INVERT_BSCAN,
                                                           r.RES_SEE_DRAW,
                                                           r.RES_SEE_MARK,
                                                           r.RES_SEE_SSM,
                                                           r.RES_GLUT_FONT,
                                                           r.CURVE,
                                                           r.RES_USE_SCROLLBARS,
                                                           r.SURFACE,
                                                           r.FINDING_LOCATION,
                                                           r.RES_CMAP_CHANGED,
                                                           r.RES_DISPLAY_PIXELS,
                                                           r.RES_DISPLAY_COG,
                                                           r.RES_SEE_OUTLINES})
    watch(w);
}

review_model::~review_model() {
  // Unhook first: the resources would otherwise be left with a pointer to a deleted functor.
  unwatch_resources(changed_functor, watched);
  delete changed_functor;
}

void review_model::watch(base_res_t *r) { watch_resource(r, changed_functor, &watched); }

void review_model::fetch_frame() {
  resource_t &r = *res;
  if (r.RES_BUF_FRAMES->value > 0 && bufp) {
    const long c = r.RES_BUF_CURRENT_FRAME->value;
    // An index outside the buffer leaves the image handle as it was; the pose has its own range
    // check because positions may be fewer than images.
    if (c >= 0 && c < (long)bufp->images.size()) image = bufp->imagecp(c);
    if (r.RES_POS_REC->value && c >= 0 && c < (long)bufp->positions.size()) pose = bufp->positioncp(c);
    // Cleared first, so an empty image size or a null image leaves it false.
    have_image = false;
    if (image_width * image_height >= 1 && image.ptr) {
      image.update();
      have_image = image.ptr->pixels != nullptr;
    }
  } else {
    have_image = false;
  }
}

bool review_model::zoom_changed(double z) {
  res->RES_ALERT_STRING->write(wxString::Format("Review zoom factor %.2lf", z));
  // The flag serves one zoom change: the mouse has already worked out offsets for the new zoom,
  // and rescaling them again would shift the view.
  if (offsets_from_mouse) {
    offsets_from_mouse = false;
  } else {
    // Needs the old zoom, so it must run before zoom_x is overwritten below.
    offset_x = rescaled_offset(z, zoom_x, offset_x, window_width);
    offset_y = rescaled_offset(z, zoom_x, offset_y, window_height);
  }
  zoom_x = z;
  zoom_y = z * y_ratio();
  set_zoomed_size();
  // Clamping comes after set_zoomed_size because the limits depend on the new zoomed size.
  offset_x = clamped_offset(offset_x, zoomed_width, window_width);
  offset_y = clamped_offset(offset_y, zoomed_height, window_height);
  return true;
}

// Centres the location in each direction in which the image overflows the window.
bool review_model::find_location() {
  resource_t &r = *res;
  bool moved = false;
  auto centre = [&](long at, int image, double zoom, long buffer, int window, int zoomed, int *offset) {
    // Nothing to scroll when the image fits the window; the buffer test also prevents a division
    // by zero.
    if (window >= zoomed || buffer <= 0) return;
    // Scales the buffer position to zoomed pixels and puts it mid-window. Position 300 of 640,
    // image 640, zoom 2 and window 400 give 600 - 200 = 400.
    int o = (int)((long)std::trunc(at * image * zoom) / buffer) - window / 2;
    // The far limit comes first, then zero. In the same example the limit is 1280 - 400 = 880, so
    // position 630 gives 1060, cut to 880, and position 50 gives -100, raised to 0.
    if (o > zoomed - window) o = zoomed - window;
    *offset = o < 0 ? 0 : o;
    moved = true;
  };
  centre(r.FIND_LOCATION_X->value, image_width, zoom_x, r.RES_BUF_WIDTH->value, window_width, zoomed_width, &offset_x);
  centre(r.FIND_LOCATION_Y->value, image_height, zoom_y, r.RES_BUF_HEIGHT->value, window_height, zoomed_height,
         &offset_y);
  return moved;
}

void review_model::review_canvas_changed() {
  resource_t &r = *res;
  bool repaint = false, resize = false;
  // A change of current object matters here only while the tool is limited to that object, hence
  // the extra test on its value.
  if (r.RES_TOOL->changed || r.RES_TOOL_JUST_CURRENT->changed || r.RES_SEE_DRAW->changed || r.RES_SEE_MARK->changed ||
      r.RES_SEE_SSM->changed || r.RES_CALIPERS->changed ||
      (r.CURRENT_OBJECT->changed && r.RES_TOOL_JUST_CURRENT->value))
    repaint = true;
  if (r.RES_CMAP_CHANGED->changed) texture_dirty = repaint = true;
  if (r.RES_BACKGROUND->changed) {
    port.set_background(r.RES_BACKGROUND->value);
    texture_dirty = repaint = true;
  }
  // Compares with the stored size instead of the changed flags, so rewriting the same size causes
  // no layout. It must precede fetch_frame, which checks the stored size.
  if (image_width != r.RES_BUF_WIDTH->value || image_height != r.RES_BUF_HEIGHT->value) {
    image_width = (int)r.RES_BUF_WIDTH->value;
    image_height = (int)r.RES_BUF_HEIGHT->value;
    set_zoomed_size();
    resize = true;
  }
  if (r.IM->changed || r.RES_BUF_CURRENT_FRAME->changed || r.RES_BUF_FRAMES->changed || r.RES_MASKED_DATA->changed ||
      r.RES_CMAP_LABELS->changed || r.RES_DICOM_REDRAW->changed || r.RES_CORRECTED_POS->changed ||
      r.RES_CORRECTED_PRESSURE->changed) {
    fetch_frame();
    texture_dirty = repaint = true;
    // A new frame count also resets the thickness object, if one is held.
    if (r.RES_BUF_FRAMES->changed && r.RES_THICKNESS->value) r.RES_THICKNESS->value->reset();
  }
  if (r.RES_REVIEW_ZOOM->changed) {
    const double z = usable_zoom(r.RES_REVIEW_ZOOM->value);
    // zoom_changed runs only for a zoom that really differs after usable_zoom, so an equal value
    // moves no offsets.
    if (z != zoom_x && zoom_changed(z)) repaint = resize = true;
  }
  // These alter what is drawn without touching the image, so texture_dirty is not set.
  if (r.RES_XTRANS->changed || r.RES_YTRANS->changed || r.RES_ZTRANS->changed || r.RES_AZIMUTH->changed ||
      r.RES_ELEVATION->changed || r.RES_ROLL->changed || r.RES_XSCALE->changed || r.RES_YSCALE->changed ||
      r.RES_REDISPLAY_THICKNESS->changed)
    repaint = true;
  if (r.RES_INVERT_BSCAN->changed) {
    texture_dirty = repaint = true;
    // Only an image taller than the window needs a new layout when it is inverted.
    if (window_height < zoomed_height) resize = true;
  }
  if (r.RES_DISPLAY_PIXELS->changed) texture_dirty = repaint = true;
  if (r.RES_DISPLAY_COG->changed || r.RES_SEE_OUTLINES->changed) repaint = true;
  if (r.RES_USE_SCROLLBARS->changed) repaint = resize = true;
  // Runs after the size and zoom steps, so a batch that changes both zoom and location centres
  // with the new zoom. The coordinates themselves are not watched: FINDING_LOCATION has to change
  // for them to be used.
  if (r.FINDING_LOCATION->changed && find_location()) repaint = resize = true;
  if (r.RES_GLUT_FONT->changed) need_fonts = true;
  if (r.RES_GLUT_FONT->changed || r.LANDMARK->changed || r.OBJECT->changed || r.SURFACE->changed || r.CONT->changed ||
      r.RES_CURRENT_TASK_PAGE->changed || r.RES_CURRENT_VISUAL_PAGE->changed || r.CURVE->changed)
    repaint = true;
  // Laid out before the repaint and skipped while the scrollbars are being changed, so that their
  // change does not start another layout from here.
  if (resize && !memory.changing_scrollbars) do_size(window_width, window_height);
  if (repaint) port.repaint();
}
