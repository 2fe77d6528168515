/*
 * Keeps the 3D view's centre, extent, zoom, scroll position and matrices in step with the
 * program's resources. A change procedure watches those resources, turns their flags into "need"
 * and "stale" marks, and ends with at most one repaint request of its own. Centring, fitting the
 * zoom and placing the scroll bars call one another, and the remembered fit values and
 * changing_scrollbars keep that from running on. Nothing reaches the matrices until init_viewport
 * runs, so code that changes the centre, focus or zoom sets need_viewport. The click mappings use
 * the matrices of the last such run.
 */
#include "view3d/logic/outline_model.h"

#include "core/landmark.h"
#include "core/objects.h"
#include "core/reslice_info.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"
#include "resources/res_objects.h"
#include "resources/res_watch.h"
#include "volume/colour_tables.h"

#include <algorithm>

namespace {

// The parts a section flag's first extent names: one index, or all below `count`
// when it is negative.
template <class F> void for_each_named(long extent, int count, F &&f) {
  // With a count of 3, an extent of -1 visits 0, 1 and 2, an extent of 1 visits only 1, and an
  // extent of 5 visits nothing, so callers can index arrays of `count` entries without a further
  // check.
  if (extent < 0) {
    for (int i = 0; i < count; ++i)
      f(i);
  } else if (extent < count) {
    f((int)extent);
  }
}

// RES_BACKGROUND as the toolkit colour it stands for (grey when it does not parse).
wxString background_colour() {
  unsigned char c[3];
  background_rgb(c);
  return wxString::Format("#%02x%02x%02x", c[0], c[1], c[2]);
}

// Narrows the sixteen doubles to floats in the same element order; nothing is transposed.
void copy_floats(const matrix16d &m, float *out) {
  for (int i = 0; i < 16; ++i)
    out[i] = (float)m.m[i];
}

} // namespace

outline_model::outline_model(canvas_port &port_) : port(port_) {
  // -1 means no object, which abandon_drawn_curve tests before it touches an opacity.
  drawn_curve.object = -1;
  compute_calibration();
  // The functor has to exist before the first watch call, since watch hands it to each resource.
  change_proc = new pmf_functor<outline_model>(this, &outline_model::outline_canvas_changed);
  resource_t &r = *res;
  for (base_res_t *w : std::initializer_list<base_res_t *>{r.RES_BACKGROUND,
                                                           r.RES_BACKGROUND_CONST,
                                                           r.RES_BUF_CURRENT_FRAME,
                                                           r.RES_BUF_FRAMES,
                                                           r.RES_BUF_WIDTH,
                                                           r.RES_BUF_HEIGHT,
                                                           r.RES_XTRANS,
                                                           r.RES_YTRANS,
                                                           r.RES_ZTRANS,
                                                           r.RES_AZIMUTH,
                                                           r.RES_ELEVATION,
                                                           r.RES_ROLL,
                                                           r.RES_XSCALE,
                                                           r.RES_YSCALE,
                                                           r.RES_CMAP_CHANGED,
                                                           r.RES_OUTLINE_ZOOM,
                                                           r.RES_OUTLINE_VIEW_ANGLE,
                                                           r.FINDING_LOCATION,
                                                           r.RES_RESLICE_OPACITY,
                                                           r.RES_CORRECTED_POS,
                                                           r.RES_CORRECTED_PRESSURE,
                                                           r.RESLICE})
    watch(w);
  // These are the view's own copies. The change procedure compares the resources with them to tell
  // a real change of size, zoom or angle from a write of the same value.
  frame_width = (int)r.RES_BUF_WIDTH->value;
  frame_height = (int)r.RES_BUF_HEIGHT->value;
  zoom = usable_zoom(r.RES_OUTLINE_ZOOM->value);
  view_angle = usable_view_angle(r.RES_OUTLINE_VIEW_ANGLE->value);
  // Planes located before this view existed raise no flag for it, so each is looked up once here
  // and its texture marked for loading.
  for (int k = 0; k < outline_reslice_planes; ++k) {
    plane_texture_changed[k] = true;
    locate_reslice_plane(k);
  }
  watch(r.SURFACE);
  for (base_res_t *w : std::initializer_list<base_res_t *>{r.RES_POS_REC,
                                                           r.RES_DICOM_REDRAW,
                                                           r.RES_MASKED_DATA,
                                                           r.RES_CMAP_LABELS,
                                                           r.OBJECT,
                                                           r.CONT,
                                                           r.LANDMARK,
                                                           r.RES_SEE_OUTLINES,
                                                           r.RES_SEE_DRAW,
                                                           r.RES_SEE_MARK,
                                                           r.RES_SEE_SSM,
                                                           r.RES_TOOL_JUST_CURRENT,
                                                           r.CURRENT_OBJECT,
                                                           r.RES_CURRENT_VISUAL_PAGE,
                                                           r.RES_REDISPLAY_THICKNESS,
                                                           r.RES_REDISPLAY_VOLUME,
                                                           r.RES_UPDATE_VOLUME,
                                                           r.RES_UPDATE_VOLUME_MAP,
                                                           r.RES_DISPLAY_PIXELS,
                                                           r.RES_DISPLAY_COG,
                                                           r.RES_SPINE_DISP_LANDMARK_NAMES,
                                                           r.RES_SHADER,
                                                           r.RES_TRANSLUCENT_LAYERS,
                                                           r.RES_OCCLUSION_RANGE,
                                                           r.RES_RADIANT_SHADOWS,
                                                           r.RES_AMBIENT_SCATTER,
                                                           r.RES_FOCUS_RANGE,
                                                           r.RES_FOCUS_DEPTH,
                                                           r.RES_LIGHTING_FRONT_SIDE,
                                                           r.RES_LIGHTING_LEFT_RIGHT,
                                                           r.RES_LIGHTING_UP_DOWN,
                                                           r.RES_LIGHTING_NEAR_FAR,
                                                           r.RES_LIGHTING_LANDMARK,
                                                           r.RES_LIGHTING_AMBIENT,
                                                           r.RES_GLUT_FONT,
                                                           r.CURVE,
                                                           r.RES_USE_SCROLLBARS,
                                                           r.RES_OUTLINE_VIEWX_X,
                                                           r.RES_OUTLINE_VIEWX_Y,
                                                           r.RES_OUTLINE_VIEWX_Z,
                                                           r.RES_OUTLINE_VIEWZ_X,
                                                           r.RES_OUTLINE_VIEWZ_Y,
                                                           r.RES_OUTLINE_VIEWZ_Z})
    watch(w);
}

outline_model::~outline_model() {
  // The resources are told to forget the functor before it is deleted; the other order would leave
  // them a dangling pointer.
  unwatch_resources(change_proc, watched);
  delete change_proc;
}

// Also records the resource in `watched`, the list the destructor works through.
void outline_model::watch(base_res_t *r) { watch_resource(r, change_proc, &watched); }

double outline_model::xscale() const { return res->RES_XSCALE->value; }

// A missing list and an empty one both count as no landmarks.
bool outline_model::landmarks_exist() const {
  const landmarks *l = res->RES_LANDMARKS->value;
  return l && !l->empty();
}

void outline_model::compute_calibration() { calibration = probe_calibration(); }

// ---- change procedure --------------------------------------------------------------

void outline_model::abandon_drawn_curve() {
  // Taken before the reset below clears it, because the opacity still has to be given back to this
  // object.
  const int object = drawn_curve.object;
  // The object is dimmed only while a curve is drawn or a point dragged; after
  // that saved_opacity is stale and the opacity may have been set since.
  const bool dimmed = moving_curve_point || !drawn_curve.points.empty();
  // The index is checked against the present count and array, since objects may have gone since
  // the curve was begun.
  if (dimmed && object >= 0 && object < res_object_count && res->RES_OBJECT->value)
    res->RES_OBJECT->value[object].opacity = saved_opacity;
  moving_curve_point = false;
  drawn_curve.points.clear();
  drawn_curve.closed = false;
  drawn_curve.on_surface = false;
  drawn_curve.object = -1;
}

// Several resources may have changed by one call, so the blocks are independent tests that only
// gather work. Recentring, sizing and the paint request wait until the end, when every flag has
// been looked at.
void outline_model::outline_canvas_changed() {
  resource_t &r = *res;
  bool repaint = false, resize = false;
  // Frames count as posed only when there is at least one and position recording is on. Without
  // that the frame texture is not refreshed by the frame resources below.
  const bool posed_frames = r.RES_BUF_FRAMES->value > 0 && r.RES_POS_REC->value;

  if (r.RES_BUF_FRAMES->changed || r.RES_POS_REC->changed) {
    if (posed_frames) {
      need_cg = need_viewport = have_scene = frame_texture_changed = true;
    } else {
      // With no posed frames the landmarks alone decide whether there is a scene to show.
      need_volume_reset = true;
      frame_texture_changed = false;
      have_scene = landmarks_exist();
    }
    repaint = true;
  }
  if ((r.RES_BUF_CURRENT_FRAME->changed || r.RES_DICOM_REDRAW->changed || r.RES_CMAP_LABELS->changed ||
       r.RES_CORRECTED_POS->changed || r.RES_CORRECTED_PRESSURE->changed || r.RES_MASKED_DATA->changed) &&
      posed_frames) {
    // The texture is marked even while the outlines are hidden, so that it is brought up to date
    // when they are shown again. Only the paint depends on their being visible.
    frame_texture_changed = true;
    if (r.RES_SEE_OUTLINES->value != 0) repaint = true;
  }
  // Compared by value and not by flag. This has to stand before the scale test below, which picks
  // up need_outline_buffer and asks for the repaint that this block does not.
  if (r.RES_BUF_WIDTH->value != frame_width || r.RES_BUF_HEIGHT->value != frame_height) {
    frame_width = (int)r.RES_BUF_WIDTH->value;
    frame_height = (int)r.RES_BUF_HEIGHT->value;
    need_viewport = need_cg = need_outline_buffer = true;
  }
  if (r.RES_RESLICE_OPACITY->changed) repaint = true;
  if (r.RESLICE->changed) {
    // The first extent names the plane: 1 relocates and reloads plane 1 only, and a negative one
    // does all of them.
    for_each_named(r.RESLICE->extents[0], outline_reslice_planes, [&](int k) {
      locate_reslice_plane(k);
      plane_texture_changed[k] = true;
    });
    // A reslice change takes the volume off, but the visual page block further down can switch it
    // on again within the same call.
    volume_active = false;
    repaint = true;
  }
  if (r.SURFACE->changed) {
    for_each_named(r.SURFACE->extents[0], outline_surface_slots, [&](int k) { surface_buffers_stale[k] = true; });
    // A curve in progress was placed on the surface as it was, so it is dropped and its object's
    // opacity restored.
    abandon_drawn_curve();
    repaint = true;
  }
  if (r.RES_DISPLAY_PIXELS->changed) {
    frame_texture_changed = true;
    std::fill(std::begin(plane_texture_changed), std::end(plane_texture_changed), true);
    repaint = true;
  }
  if (r.RES_DISPLAY_COG->changed || r.RES_SEE_OUTLINES->changed) repaint = true;
  if (r.RES_USE_SCROLLBARS->changed) repaint = resize = true;
  // need_outline_buffer is tested as well as the flags because the frame size block above may just
  // have set it.
  if (r.RES_XSCALE->changed || r.RES_YSCALE->changed || need_outline_buffer) {
    need_outline_buffer = true;
    repaint = true;
  }
  if (r.RES_XTRANS->changed || r.RES_YTRANS->changed || r.RES_ZTRANS->changed || r.RES_AZIMUTH->changed ||
      r.RES_ELEVATION->changed || r.RES_ROLL->changed || r.RES_XSCALE->changed || r.RES_YSCALE->changed) {
    // The calibration must be fresh before setup_centre_of_gravity runs at the end of this
    // procedure, since each frame's position is worked out through it.
    compute_calibration();
    need_cg = need_viewport = true;
    repaint = true;
  }
  if (r.RES_CMAP_CHANGED->changed) {
    frame_texture_changed = true;
    std::fill(std::begin(plane_texture_changed), std::end(plane_texture_changed), true);
    repaint = true;
  }
  if (r.RES_BACKGROUND->changed || r.RES_BACKGROUND_CONST->changed) {
    port.set_background(background_colour());
    repaint = true;
  }
  if (r.RES_OUTLINE_ZOOM->changed) {
    const double z = usable_zoom(r.RES_OUTLINE_ZOOM->value);
    // A write that comes out at the zoom already in use is ignored, with no alert and no resize.
    // That is how the zoom stored by do_size passes through here unnoticed.
    if (z != zoom) {
      r.RES_ALERT_STRING->write(wxString::Format("Outline zoom factor %.2lf", z));
      zoom = z;
      need_viewport = true;
      repaint = resize = true;
      volume_cancelled = false;
    }
  }
  if (r.RES_OUTLINE_VIEW_ANGLE->changed) {
    const long a = usable_view_angle(r.RES_OUTLINE_VIEW_ANGLE->value);
    if (a != view_angle) {
      view_angle = a;
      r.RES_ALERT_STRING->write(a != 0 ? wxString::Format("Outline perspective is %li degrees", a)
                                       : wxString("Outline view is orthographic"));
      need_viewport = true;
      repaint = true;
      volume_cancelled = false;
    }
  }
  if (r.FINDING_LOCATION->changed) {
    vertex3d w;
    // When the location has no world position the centre stays where it was; the view is still
    // rebuilt and painted.
    if (bscan_to_world(vertex2d(r.FIND_LOCATION_X->value, r.FIND_LOCATION_Y->value), &w)) cg = w;
    need_viewport = true;
    repaint = resize = true;
  }
  // set_viewpoint flushes its six numbers together, so one flag among them is enough to rebuild
  // the matrices.
  if (r.RES_OUTLINE_VIEWX_X->changed || r.RES_OUTLINE_VIEWX_Y->changed || r.RES_OUTLINE_VIEWX_Z->changed ||
      r.RES_OUTLINE_VIEWZ_X->changed || r.RES_OUTLINE_VIEWZ_Y->changed || r.RES_OUTLINE_VIEWZ_Z->changed) {
    need_viewport = true;
    repaint = true;
    volume_cancelled = false;
  }
  if (r.LANDMARK->changed) {
    if (landmarks_exist()) have_scene = true;
    need_viewport = need_lighting = true;
    repaint = true;
  }
  if (r.RES_SPINE_DISP_LANDMARK_NAMES->changed || r.CURVE->changed) repaint = true;
  if (r.RES_GLUT_FONT->changed) need_fonts = repaint = true;
  if (r.RES_SHADER->changed) {
    // A negative value turns shaders off in any case. With programs installed 0 to 3 turns them on
    // and 4 or more turns them off; without them a value of 0 or more leaves the setting as it is.
    const long s = r.RES_SHADER->value;
    if (s < 0)
      use_shaders = false;
    else if (programs_installed)
      use_shaders = s <= 3;
    repaint = true;
  }
  // These settings lead to a paint only while shaders are in use.
  if ((r.RES_TRANSLUCENT_LAYERS->changed || r.RES_OCCLUSION_RANGE->changed || r.RES_RADIANT_SHADOWS->changed ||
       r.RES_AMBIENT_SCATTER->changed || r.RES_FOCUS_DEPTH->changed || r.RES_FOCUS_RANGE->changed) &&
      use_shaders)
    repaint = true;
  if (r.RES_LIGHTING_FRONT_SIDE->changed || r.RES_LIGHTING_LEFT_RIGHT->changed || r.RES_LIGHTING_UP_DOWN->changed ||
      r.RES_LIGHTING_AMBIENT->changed || r.RES_LIGHTING_NEAR_FAR->changed || r.RES_LIGHTING_LANDMARK->changed)
    need_lighting = repaint = true;
  if (r.OBJECT->changed) {
    surface_interp **surfaces = r.RES_SURFACE->value;
    // Clamped to the number of slots kept here, so that an extent meaning "all" cannot run past
    // surface_colours_stale, and a negative maximum visits nothing.
    const int objects = (int)std::clamp(base_res_t::get_max_objects(), 0L, (long)outline_surface_slots);
    for_each_named(r.OBJECT->extents[0], objects, [&](int k) {
      // Slots without a surface have no colours to refresh and are passed over.
      if (surfaces && surfaces[k]) surface_colours_stale[k] = true;
    });
    repaint = true;
  }
  if (r.CONT->changed || r.RES_XSCALE->changed || r.RES_YSCALE->changed) contours_changed = repaint = true;
  if (r.RES_CURRENT_VISUAL_PAGE->changed || r.RES_SEE_DRAW->changed || r.RES_SEE_MARK->changed ||
      r.RES_SEE_SSM->changed || r.RES_REDISPLAY_THICKNESS->changed) {
    // The volume is shown on visual page 3 only. Entering it, or changing one of these settings
    // while there, also asks for new maps.
    volume_active = r.RES_CURRENT_VISUAL_PAGE->value == 3;
    if (volume_active) need_volume_maps = true;
    volume_cancelled = false;
    repaint = true;
  }
  if (r.RES_TOOL_JUST_CURRENT->changed) repaint = true;
  // Which object is current shows in the view only when the others are hidden, so otherwise the
  // change costs no paint.
  if (r.CURRENT_OBJECT->changed && r.RES_TOOL_JUST_CURRENT->value) repaint = true;
  if (r.RES_UPDATE_VOLUME->changed || r.RES_UPDATE_VOLUME_MAP->changed || r.RES_REDISPLAY_VOLUME->changed)
    volume_cancelled = false;
  if (r.RES_UPDATE_VOLUME->changed) {
    // The marks are set even with the volume off and wait until it is shown. Only the paint
    // depends on volume_active.
    need_volume_texture = need_volume_maps = true;
    if (volume_active) repaint = true;
  }
  if (r.RES_UPDATE_VOLUME_MAP->changed) {
    need_volume_maps = true;
    if (volume_active) repaint = true;
  }
  if (r.RES_REDISPLAY_VOLUME->changed && volume_active) repaint = true;

  // Done once, after every block that can ask for it, with the new calibration and frame size in
  // place. The call sizes the view itself and may change the zoom.
  if (need_cg) {
    setup_centre_of_gravity();
    need_cg = false;
  }
  if (resize && !changing_scrollbars) do_size(client_width, client_height);
  if (repaint) port.repaint();
}

// ---- sizing and scrolling ----------------------------------------------------------

void outline_model::do_size(int width, int height) {
  // Placing the bars makes the port lay the window out again, which can lead back here; that inner
  // call must not start another round.
  if (changing_scrollbars) return;
  int W = 0, H = 0;
  port.full_size(&W, &H);
  // While a landmark is moved or the zoom is locked, the present size and extent are recorded as
  // if fitted. Without this the view would jump to a new fit as soon as the lock ended.
  if (moving_landmark || res->RES_LOCK_ZOOM->value) {
    fit_width = W;
    fit_height = H;
    fit_extent = extent;
  } else if (W != fit_width || H != fit_height || extent != fit_extent) {
    // Remembered before the recentring below sizes again, so that sizing does
    // not fit a second time unless the extent moved.
    fit_width = W;
    fit_height = H;
    fit_extent = extent;
    const double z = fitted_zoom(W, H, xscale(), extent);
    // A result of zero or less means there is no fit to use, and the old zoom stays.
    if (z > 0) {
      zoom = z;
      setup_centre_of_gravity();
      // Stored first: the change procedure sees no new zoom and says nothing.
      res->RES_OUTLINE_ZOOM->write(zoom);
    }
  }
  // The client area can change without the full size doing so, for instance when a bar appears, so
  // it is compared separately from the fit.
  if (width != client_width || height != client_height) {
    client_width = width;
    client_height = height;
    need_viewport = true;
  }
  set_scroll_bars(W, H, width, height);
}

void outline_model::set_scroll_bars(int W, int H, int w, int h) {
  // The scene is as wide as it is high, so one pixel size serves both directions.
  const int p = scene_pixels(extent, zoom, xscale());
  const bars_needed need = needed_bars(p, p, W, H, w, h);
  const bool use = res->RES_USE_SCROLLBARS->value;
  // Sets one bar and returns whether it is to be visible. With the bars turned off by
  // RES_USE_SCROLLBARS the offset still follows the focus, so the scene can be panned, but the
  // port gets an empty range.
  auto place = [&](bool horizontal, bool needed, int client, double *focus, int *scroll) {
    if (needed) {
      *scroll = focus_offset(p, client, *focus, true);
      if (use)
        port.set_scroll_bar(horizontal, *scroll, client, p);
      else
        port.set_scroll_bar(horizontal, 0, 0, 0);
    } else {
      port.set_scroll_bar(horizontal, 0, 0, 0);
      *scroll = 0;
      // A scene that fits its window goes back to the middle. During a zoom the focus is kept, so
      // that passing through a small size does not lose the place.
      if (!zooming) *focus = 0.5;
    }
    return needed && use;
  };
  const bool shown_x = place(true, need.horizontal, w, &focus_x, &scroll_x);
  const bool shown_y = place(false, need.vertical, h, &focus_y, &scroll_y);
  // The window is laid out again only when a bar appears or goes. The guard makes any do_size
  // during that relayout return at once, and the new state is recorded afterwards.
  if (shown_x != scrollbarx_on || shown_y != scrollbary_on) {
    changing_scrollbars = true;
    port.relayout();
    changing_scrollbars = false;
    scrollbarx_on = shown_x;
    scrollbary_on = shown_y;
  }
}

void outline_model::on_scroll(bool horizontal, scroll_kind kind, int position, int range, int thumb,
                              int event_position) {
  // Turns the scroll event into an offset first; the focus is then derived from it as a fraction
  // that outlives changes of size and zoom.
  const int q = scroll_to(kind, position, range, thumb, event_position);
  if (horizontal) {
    scroll_x = q;
    focus_x = focus_of_position(q, range, client_width, focus_x);
  } else {
    scroll_y = q;
    focus_y = focus_of_position(q, range, client_height, focus_y);
  }
  // The focus has to be stored before this call, because set_scroll_bars works the offset out
  // again from it.
  if (!changing_scrollbars) do_size(client_width, client_height);
  need_viewport = true;
  port.repaint();
}

// ---- centre, focus and orientation -------------------------------------------------

void outline_model::add_bscan_to_cg_counters(const counted_array_ptr<float> &pose) {
  // The frame's size is given in world units: 640 pixels at a scale of 0.01 make a width of 6.4.
  counters.add_frame(frame_to_world(pose.get(), calibration), frame_width * xscale(),
                     frame_height * res->RES_YSCALE->value);
}

void outline_model::set_cg_based_on_counters(double scale) {
  // Both results come from the same counters. A changed extent is what later makes do_size fit the
  // zoom again.
  const scene_centre s = centre_from_counters(counters, scale);
  cg = s.cg;
  extent = s.extent;
}

void outline_model::setup_centre_of_gravity() {
  initialise_cg_counters();
  if (bufp) {
    // Raised to at least 0 before the cast, since a negative count would turn into a huge unsigned
    // one. The loop is bounded by the positions held as well, and frames without a position add
    // nothing.
    const size_t frames = (size_t)std::max(res->RES_BUF_FRAMES->value, 0L);
    for (size_t i = 0; i < frames && i < bufp->positions.size(); ++i)
      if (bufp->positions[i]) add_bscan_to_cg_counters(bufp->positions[i]);
  }
  // 2D landmarks are left out of the centre and the extent; the other kinds each add their
  // position.
  if (const landmarks *l = res->RES_LANDMARKS->value)
    for (const landmark_t &m : *l)
      if (m.kind != LMARK_2D) add_point_to_cg_counters(m.position);
  set_cg_based_on_counters(1.5);
  // The new extent may call for another fit, and do_size then comes back here. It stores the
  // extent before doing so, and the second pass finds it unchanged and stops.
  if (!changing_scrollbars) do_size(client_width, client_height);
  port.refresh();
}

void outline_model::set_cg(const vertex3d &c) {
  cg = c;
  need_viewport = true;
  port.refresh();
}

void outline_model::set_focus(double fx, double fy) {
  // The focus is a fraction of the scene, so -0.2 becomes 0 and 1.4 becomes 1. The offsets are
  // then derived for both directions without moving the bars themselves.
  focus_x = std::clamp(fx, 0.0, 1.0);
  focus_y = std::clamp(fy, 0.0, 1.0);
  const int p = scene_pixels(extent, zoom, xscale());
  scroll_x = focus_offset(p, client_width, focus_x, false);
  scroll_y = focus_offset(p, client_height, focus_y, false);
  need_viewport = true;
  port.refresh();
}

void outline_model::set_viewpoint(vertex3d vz, vertex3d vx) {
  const view_axes a = orthogonalised(vz, vx);
  // Vectors that give no usable pair of axes are dropped here, before any write, so the stored
  // orientation stays whole.
  if (!usable_axes(a)) return;
  resource_t &r = *res;
  // All six numbers are left pending and flushed together. Writing them one at a time with change
  // procedures would let the view see new front numbers beside old right ones.
  r.RES_OUTLINE_VIEWZ_X->write_no_changeprocs(a.z.x);
  r.RES_OUTLINE_VIEWZ_Y->write_no_changeprocs(a.z.y);
  r.RES_OUTLINE_VIEWZ_Z->write_no_changeprocs(a.z.z);
  r.RES_OUTLINE_VIEWX_X->write_no_changeprocs(a.x.x);
  r.RES_OUTLINE_VIEWX_Y->write_no_changeprocs(a.x.y);
  r.RES_OUTLINE_VIEWX_Z->write_no_changeprocs(a.x.z);
  base_res_t::make_pending_writes_happen();
}

void outline_model::get_viewpoint(vertex3d *vz, vertex3d *vx) const {
  // Reads the pending values, so a turn that starts before an earlier write has been flushed
  // builds on that write and not on the older orientation.
  const resource_t &r = *res;
  view_axes a = orthogonalised(vertex3d(r.RES_OUTLINE_VIEWZ_X->pending_value, r.RES_OUTLINE_VIEWZ_Y->pending_value,
                                        r.RES_OUTLINE_VIEWZ_Z->pending_value),
                               vertex3d(r.RES_OUTLINE_VIEWX_X->pending_value, r.RES_OUTLINE_VIEWX_Y->pending_value,
                                        r.RES_OUTLINE_VIEWX_Z->pending_value));
  // Stored numbers that give no usable axes are replaced by the default ones, so callers get a
  // pair in every case.
  if (!usable_axes(a)) a = view_axes();
  *vz = a.z;
  *vx = a.x;
}

// ---- matrices and mappings ---------------------------------------------------------

bool outline_model::init_viewport() {
  // Compares the client area with the size the viewport was last set for. The caller learns from
  // the result whether it changed.
  const bool resized = client_width != gl_viewport_width || client_height != gl_viewport_height;
  if (resized) {
    viewport = gl_viewport{0, 0, client_width, client_height};
    gl_viewport_width = client_width;
    gl_viewport_height = client_height;
  }
  const view_window w =
      window_on_scene(client_width, client_height, pixels_per_cm(zoom, xscale(), extent), extent, scroll_x, scroll_y);
  // The projection comes first because the modelview needs the eye distance it yields.
  const view_projection p = make_projection(w, extent, view_angle);
  projection = p.projection;
  view_axes a;
  get_viewpoint(&a.z, &a.x);
  modelview = make_modelview(cg, a, p.eye_distance);
  eye_distance = p.eye_distance;
  near_plane = p.near_plane;
  // Records the centre these matrices were built with. The centre dialog and the arrow keys start
  // from it, so they act on what is shown.
  cg_applied = cg;
  // The modelview stands on the right and so applies first: world to eye, then eye to normalised
  // coordinates.
  world_to_ndc = projection * modelview;
  copy_floats(projection, projection_f);
  copy_floats(modelview, modelview_f);
  copy_floats(world_to_ndc, world_to_ndc_f);
  return resized;
}

// Uses the matrices and viewport of the last init_viewport, so a centre or zoom set since then
// does not count yet.
vertex3d outline_model::click_to_world(int x, int y, double depth) const {
  return window_to_world(modelview, projection, viewport, x, y, depth);
}

bool outline_model::world_to_click(const vertex3d &p, vertex2d *pixel) const {
  // The combined matrix saves a second multiplication per point. The window depth is worked out
  // too but not passed on.
  const vertex3d w = world_to_window(world_to_ndc, viewport, p);
  *pixel = vertex2d(w.x, w.y);
  return true;
}

double outline_model::get_sphere_factor(const vertex3d &p, int font_size) const {
  return sphere_factor(font_size, xscale(), zoom, view_angle, modelview, eye_distance, p);
}

void outline_model::locate_reslice_plane(int k) {
  const reslice_info *planes = res->RES_RESLICE->value;
  // An index out of range, a missing array or a plane not yet located leaves the earlier half
  // vectors as they were.
  if (k < 0 || k >= outline_reslice_planes || !planes || !planes[k].located) return;
  const plane_vectors v = locate_plane(planes[k], xscale());
  plane_half_width[k] = v.half_width;
  plane_half_height[k] = v.half_height;
  plane_half_depth[k] = v.half_depth;
}
