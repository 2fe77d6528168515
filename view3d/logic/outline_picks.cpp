// The picks of the Mark, Draw, Measure and Erase tools: landmarks placed and
// dragged, surface curves drawn and their points moved, measuring at a
// surface point, and erasing, renaming and splitting along curves with the
// replacement of a split-off piece.

#include "analysis/object_surfaces.h"
#include "analysis/thickness.h"
#include "core/landmark.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/curve_names.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "resources/res_objects.h"
#include "surface/surface_interp.h"
#include "view3d/logic/outline_interaction.h"

#include <wx/log.h>

#include <memory>

namespace {

// The spine value is compared with RES_CURRENT_TASK_PAGE, the other two with
// RES_CURRENT_VISUAL_PAGE; the two numberings are separate.
constexpr long spine_page = 6;
constexpr long volume_visual_page = 3;
constexpr long thickness_visual_page = 4;

landmarks &landmark_list() { return *res->RES_LANDMARKS->value; }
curve_set &curves() { return *res->RES_CURVE->value; }
contour_object &object_record(int k) { return res->RES_OBJECT->value[k]; }
// Gives null both for an index outside the table, such as the -1 draw_press leaves in
// drawn_curve.object, and for a slot without a surface, so a caller can test just the pointer.
surface_interp *surface_of(int k) {
  surface_interp *const *s = res->RES_SURFACE->value;
  return s && k >= 0 && k < res_object_count ? s[k] : nullptr;
}

// The first landmark other than a 2D one within r of p, in list order; -1 when none.
long landmark_near(const vertex3d &p, double r) {
  const landmarks &l = landmark_list();
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].kind != LMARK_2D && (l[i].position - p).length() < r) return long(i);
  return -1;
}

} // namespace

// The reach shrinks in world units as the zoom grows, which keeps it the same size on screen. A
// sensitivity of 8 with a scale of 0.5 gives 4 at zoom 1 and 2 at zoom 2.
double outline_interaction::pick_radius() const {
  return res->RES_MOUSE_SENSITIVITY->value * res->RES_XSCALE->value / view.zoom;
}

// Supplies the far end of the line through the pointer, to go with the depth point as its near
// end. There is no failing case, so callers ignore the result.
bool outline_interaction::far_point(int x, int y, vertex3d *q) const {
  *q = view.click_to_world(x, y, 1);
  return true;
}

// The opacity and the stale mark must change together, or the surface would keep colours made for
// the old opacity. An index outside the table is ignored.
void outline_interaction::set_object_opacity(int object, double opacity) {
  if (object < 0 || object >= res_object_count) return;
  object_record(object).opacity = opacity;
  view.surface_colours_stale[object] = true;
}

// ---- Mark -------------------------------------------------------------------------------

void outline_interaction::mark_press(const mouse_input &e, const vertex3d &p) {
  resource_t &r = *res;
  landmarks &l = landmark_list();
  const double radius = pick_radius();
  const long near = landmark_near(p, radius);
  // A landmark in reach is grabbed instead of a new one being placed. Its position, and for a
  // surface landmark its normal, are copied to the working values because mark_release writes
  // those back even when no drag came between.
  if (near >= 0) {
    view.selected_landmark = near;
    view.moving_landmark = true;
    view.landmark_position = l[size_t(near)].position;
    if (l[size_t(near)].kind == LMARK_SURFACE) {
      landmark_normal = l[size_t(near)].normal;
      landmark_object = l[size_t(near)].object;
    }
    return;
  }
  // A press in the middle of a landmark drag, with no landmark in reach, must not place a second
  // one.
  if (view.moving_landmark) return;
  vertex3d q;
  far_point(e.x, e.y, &q);
  const crossing_list c = crossings_under(p, q);
  // The cycle tells which of several crossings along the line is meant. It advances here at the
  // press; mark_drag reuses it unchanged, so a drag does not step through the layers.
  hit_cycle = next_hit_cycle(hit_cycle, e.any_modifier());
  const int side = host.pages().spine_armed_side();
  long placed;
  // An armed side on the spine page takes precedence over any surface crossing. After that, a line
  // that meets no surface gives a data landmark at the depth point.
  if (r.RES_CURRENT_TASK_PAGE->value == spine_page && side >= 0) {
    placed = l.add(p, side, host.pages().spine_armed_vertebra());
    view.landmark_position = p;
  } else if (c.empty()) {
    placed = l.add(p, LMARK_DATA);
    view.landmark_position = p;
  } else {
    const size_t k = chosen_crossing(hit_cycle, c.size());
    // On the volume page the depth point can lie away from the chosen crossing, and beyond the
    // pick radius the depth point wins. With a radius of 2, a crossing 5 away gives a data
    // landmark at p, one 1 away a surface landmark.
    if (r.RES_CURRENT_VISUAL_PAGE->value == volume_visual_page && (c.positions[k] - p).length() > radius) {
      placed = l.add(p, LMARK_DATA);
      view.landmark_position = p;
    } else {
      view.landmark_position = c.positions[k];
      landmark_normal = c.normals[k];
      landmark_object = c.objects[k];
      placed = l.add(c.positions[k], c.normals[k], c.objects[k]);
    }
  }
  if (placed < 0) return;
  view.selected_landmark = placed;
  view.moving_landmark = true;
  raise(r.LANDMARK, placed, long(l.size()));
}

void outline_interaction::mark_drag(const mouse_input &e) {
  landmarks &l = landmark_list();
  vertex3d p, q;
  if (view.selected_landmark < 0 || view.selected_landmark >= long(l.size()) || !host.depth_point(e.x, e.y, &p)) return;
  landmark_t &m = l[size_t(view.selected_landmark)];
  // A surface landmark moves only while the line meets a surface; elsewhere it keeps its last
  // position. The object index changes at once, but position and normal wait in the working values
  // until mark_release stores them.
  if (m.kind == LMARK_SURFACE) {
    far_point(e.x, e.y, &q);
    const crossing_list c = crossings_under(p, q);
    if (!c.empty()) {
      const size_t k = chosen_crossing(hit_cycle, c.size());
      view.landmark_position = c.positions[k];
      landmark_normal = c.normals[k];
      m.object = c.objects[k];
      m.kind = LMARK_SURFACE;
    }
  } else {
    view.landmark_position = p;
  }
  host.redraw();
}

void outline_interaction::mark_release() {
  view.moving_landmark = false;
  landmarks &l = landmark_list();
  const long i = view.selected_landmark;
  if (i < 0 || i >= long(l.size())) return;
  // The list receives the dragged position here, not during the drag, so the event is raised once
  // per release. The normal is written for surface landmarks only, as landmark_normal may still
  // belong to an earlier one.
  l[size_t(i)].position = view.landmark_position;
  if (l[size_t(i)].kind == LMARK_SURFACE) l[size_t(i)].normal = landmark_normal;
  raise(res->LANDMARK, i, long(l.size()));
}

// ---- Draw -------------------------------------------------------------------------------

void outline_interaction::draw_press(const mouse_input &e) {
  // A second button during a drag: the drag ends first, as its release would,
  // so the dimmed opacity is not taken for the object's own.
  if (view.moving_curve_point) draw_release();
  vertex3d p, q;
  if (!host.depth_point(e.x, e.y, &p)) return;
  far_point(e.x, e.y, &q);
  curve &drawn = view.drawn_curve;
  surface_hit h;
  // The first point may fall on any surface that nearest_surface finds. Later points are tested
  // only against the curve's own object, so one curve cannot run across two objects.
  if (drawn.points.empty()) {
    h = nearest_surface(p, q);
  } else if (visible_surface(drawn.object) &&
             surface_of(drawn.object)->surface_intersection(p, q, &h.hit, &h.distance)) {
    h.object = drawn.object;
  }
  // Written as a negated less-than so that a NaN distance is rejected as well.
  if (h.object < 0 || !(h.distance < 1e10)) return;
  // Twice pick_radius(), the reach erase_press also uses for curves, so a curve can be grabbed
  // from as far away as it can be erased.
  const double reach = 2 * res->RES_MOUSE_SENSITIVITY->value * res->RES_XSCALE->value / view.zoom;
  if (drawn.points.empty()) {
    // Recorded even when a point of a stored curve is grabbed below: draw_drag and draw_release
    // take the surface from drawn_curve although its points stay empty.
    drawn.object = h.object;
    curve_set &all = curves();
    for (size_t i = 0; i < all.size(); ++i) {
      curve &c = all[i];
      if (c.object != h.object || c.on_surface) continue;
      curve::iterator a, b;
      if (!c.close(h.hit.pos, &a, &b, reach)) continue;
      // Equal iterators mean an existing point was hit. Otherwise the hit is inserted before b and
      // becomes the point being dragged; the iterator that insert returns must be used, since the
      // old ones may be invalid once the vector has grown.
      if (a != b) b = c.points.insert(b, h.hit);
      selected_point = long(b - c.points.begin());
      selected_curve = long(i);
      view.moving_curve_point = true;
    }
    if (!view.moving_curve_point) {
      drawn.points.push_back(h.hit);
      selected_point = long(drawn.points.size()) - 1;
      selected_curve = -1;
      view.moving_curve_point = true;
    }
    // Saved at the first press only, before dimming: an opacity of 1.0 shows as 0.8 while the
    // curve is drawn, and later points do not dim it again. It goes back to 1.0 when the curve
    // finishes or, for a grabbed stored point, in draw_release.
    view.saved_opacity = object_record(h.object).opacity;
    set_object_opacity(h.object, 0.8 * view.saved_opacity);
    host.redraw();
    return;
  }
  // Once finish accepts the click, a named copy joins the set and the working curve is emptied for
  // the next one. The object index is put aside first, because its opacity is restored after
  // drawn.object has become -1.
  if (drawn.finish(h.hit.pos, reach)) {
    curve stored = drawn;
    stored.name = next_curve_name(curves(), drawn.object);
    curves().push_back(stored);
    const int object = drawn.object;
    drawn.points.clear();
    drawn.closed = drawn.on_surface = false;
    drawn.object = -1;
    set_object_opacity(object, view.saved_opacity);
    view.moving_curve_point = false;
    raise(res->CURVE, long(curves().size()) - 1, long(curves().size()));
    return;
  }
  drawn.points.push_back(h.hit);
  selected_point = long(drawn.points.size()) - 1;
  selected_curve = -1;
  view.moving_curve_point = true;
  host.redraw();
}

void outline_interaction::draw_drag(const mouse_input &e) {
  vertex3d p, q;
  const int o = view.drawn_curve.object;
  if (host.depth_point(e.x, e.y, &p) && visible_surface(o)) {
    far_point(e.x, e.y, &q);
    surf_intersection_t hit;
    double d;
    if (surface_of(o)->surface_intersection(p, q, &hit, &d)) {
      std::vector<surf_intersection_t> *points = &view.drawn_curve.points;
      // A selected_curve of -1 means the point belongs to the curve still being drawn; otherwise
      // the stored curve's points are changed in place.
      if (selected_curve >= 0 && selected_curve < long(curves().size()))
        points = &curves()[size_t(selected_curve)].points;
      if (selected_point >= 0 && selected_point < long(points->size())) (*points)[size_t(selected_point)] = hit;
    }
  }
  host.redraw();
}

void outline_interaction::draw_release() {
  view.moving_curve_point = false;
  const int o = view.drawn_curve.object;
  if (surface_interp *s = surface_of(o)) s->update_intersections(false);
  // An unfinished curve keeps its object dimmed and raises no event, since more points are to
  // follow. Only with no curve under way is the opacity restored and the change announced.
  if (!view.drawn_curve.points.empty()) {
    host.redraw();
    return;
  }
  if (o >= 0) set_object_opacity(o, view.saved_opacity);
  // Copied before the selection is reset, so that the event still names the curve whose point
  // moved.
  const long i = selected_curve;
  selected_curve = selected_point = -1;
  raise(res->CURVE, i, long(curves().size()));
}

// ---- Measure ----------------------------------------------------------------------------

void outline_interaction::measure_press(const mouse_input &e) {
  resource_t &r = *res;
  hit_cycle = next_hit_cycle(hit_cycle, e.any_modifier());
  vertex3d p, q;
  if (!host.depth_point(e.x, e.y, &p)) return;
  far_point(e.x, e.y, &q);
  const crossing_list c = crossings_under(p, q);
  if (c.empty()) return;
  const size_t k = chosen_crossing(hit_cycle, c.size());
  const vertex3d P = c.positions[k], N = c.normals[k], D = c.directions[k];
  const int o = c.objects[k];
  if (r.RES_CURRENT_VISUAL_PAGE->value == thickness_visual_page) {
    crossing_list along;
    // The second point sets the direction of the measurement: P - D normally, P + D with the
    // reverse switch on.
    if (surface_interp *s = surface_of(o))
      s->report_intersecting_measurement(P, r.RES_THICKNESS_REVERSE->value ? P + D : P - D, along.distances,
                                         along.positions, along.normals, along.directions, along.objects, along.texts,
                                         0);
    const double gap = thickness_gap(along.distances);
    const measure_frame f = nearest_frame(P, view.calibration);
    thickness *fitter = r.RES_THICKNESS->value;
    if (f.frame >= 0 && fitter) {
      const matrix16d &G = f.to_frame;
      const vertex3d t = G.get_t();
      const vertex3d g = G * P;
      vertex3d v(g.x / r.RES_XSCALE->value, g.y / r.RES_YSCALE->value, g.z / r.RES_XSCALE->value);
      // Multiplying a direction as if it were a point adds the translation, so t is taken off
      // again. With t = (0, 0, 10) and no rotation, N = (1, 0, 0) becomes (1, 0, 10) and then (1,
      // 0, 0).
      vertex3d Nf = G * N - t, Df = G * D - t;
      // The point and both directions flip in z together, otherwise they would describe different
      // coordinate systems to the fitter.
      if (f.frame_order > 0) {
        v.z = -v.z;
        Nf.z = -Nf.z;
        Df.z = -Df.z;
      }
      // When normal and direction coincide, the shared vector is passed once and a zero vector
      // stands in the normal's place.
      if (!(Nf == Df))
        fitter->fit_at_point(f.frame, v, Df, false, gap, Nf, 1e10);
      else
        fitter->fit_at_point(f.frame, v, Nf, false, gap, vertex3d(0, 0, 0), 1e10);
      if (fitter->fitted) r.RES_REDISPLAY_THICKNESS->write_no_changeprocs(-1, -2, -2, -2);
    }
  }
  r.RES_ALERT_STRING->write_no_changeprocs(c.texts[k]);
  apply();
}

// ---- Erase ------------------------------------------------------------------------------

void outline_interaction::erase_press(const mouse_input &e) {
  resource_t &r = *res;
  vertex3d p, q;
  // The order of the tests decides what a click erases: a landmark, then a stored curve, then a
  // surface. Landmarks are considered only while shown, and the rest only while RES_SEE_DRAW is
  // set.
  if (!host.depth_point(e.x, e.y, &p)) {
    start_contour_sweep(e);
    return;
  }
  const double radius = pick_radius();
  if (r.RES_SEE_MARK->value) {
    const long near = landmark_near(p, radius);
    if (near >= 0) {
      landmarks &l = landmark_list();
      l.erase(l.begin() + near);
      raise(r.LANDMARK, near, long(l.size()));
      return;
    }
  }
  if (!r.RES_SEE_DRAW->value) return;
  if (view.drawn_curve.points.empty()) {
    curve_set &all = curves();
    for (size_t i = 0; i < all.size(); ++i) {
      curve &c = all[i];
      curve::iterator a, b;
      if (c.on_surface || !c.close(p, &a, &b, 2 * radius)) continue;
      curve_operation(long(i), a, b);
      return;
    }
  }
  far_point(e.x, e.y, &q);
  const surface_hit h = nearest_surface(p, q);
  if (h.object < 0) {
    start_contour_sweep(e);
    return;
  }
  // The first curve in the list that belongs to the hit object decides: if it lies on the surface,
  // the piece is offered as a replacement, otherwise an object sweep starts, as it does for an
  // object without curves.
  for (const curve &c : curves())
    if (c.object == h.object) {
      if (c.on_surface) {
        replace_patch(h.object, h.hit);
        return;
      }
      break;
    }
  start_object_sweep(h.object);
}

void outline_interaction::curve_operation(long index, curve::iterator a, curve::iterator b) {
  resource_t &r = *res;
  curve_set &all = curves();
  curve &c = all[size_t(index)];
  // Equal iterators mean a single point was hit, and it goes without a question; a curve that
  // loses its last point is removed whole. After that removal c no longer refers to this curve, so
  // only the index and the list size are used.
  if (a == b) {
    c.points.erase(a);
    if (c.points.empty()) all.erase(all.begin() + index);
    raise(r.CURVE, index, long(all.size()));
    return;
  }
  wxArrayString choices;
  for (const char *c : {"Re-name this curve", "Erase this curve", "Split the surface using this curve"})
    choices.Add(c);
  // The answer is a position in the list above: 0 renames, 1 erases, 2 splits, and any other value
  // changes nothing.
  const int choice = ui().choice("What do you want to do with this curve?", "Surface curve operation", choices, 0);
  if (choice == 1) {
    all.erase(all.begin() + index);
    raise(r.CURVE, index, long(all.size()));
  } else if (choice == 2) {
    // The paths follow the curves when the Landmarks page sees them change;
    // the split must not wait for that.
    if (visible_surface(c.object)) surface_of(c.object)->update_intersections(false);
    if (visible_surface(c.object) && !surface_of(c.object)->cut_surface(&c))
      wxLogWarning("Surface splitting was not successful.\n\nThe curve must be closed in order to split the "
                   "surface.\nAlternatively, try defining more points between any two marked red,\nor reducing the "
                   "convexity at any single point marked red.");
    // The buffers are marked whether or not the cut succeeded. The wider update needs on_surface,
    // the same mark that keeps the curve from being grabbed again and lets erase_press reach
    // replace_patch.
    if (c.object >= 0 && c.object < res_object_count) {
      view.surface_buffers_stale[c.object] = true;
      // Other views follow the new mesh, as after a split from the Landmarks page.
      if (c.on_surface) {
        updated_object(false, false, true, c.object, -1, -1, true);
        apply();
      }
    }
    host.redraw();
  } else if (choice == 0) {
    wxString name = c.name;
    if (!host.ask_text("Name the currently selected surface curve:", "Surface curve name", &name)) return;
    const wxString kept = curve_rename(all, index, c.object, name,
                                       "Surface curve must have a different name to all other curves for this object.");
    // An empty or unchanged name leaves the curve as it is and raises no event.
    if (kept.empty() || kept == c.name) return;
    c.name = kept;
    raise(r.CURVE, index, long(all.size()));
  }
}

void outline_interaction::replace_patch(int o, const surf_intersection_t &hit) {
  std::vector<int> targets;
  wxArrayString choices;
  // Only slots with neither a surface nor contours are offered, so the answer counts free slots,
  // not objects, and targets maps it back. With objects 0 and 2 in use, choice 1 means object 3.
  for (long k = 0; k < std::min(base_res_t::get_max_objects(), long(res_object_count)); ++k)
    if (!surface_of(int(k)) && object_record(int(k)).sets.empty()) {
      targets.push_back(int(k));
      choices.push_back(wxString::Format("Replace %s with selection", object_record(int(k)).name));
    }
  if (choices.empty()) return;
  const int choice =
      ui().choice(wxString::Format("Which object do you want to replace with %s selection?", object_record(o).name),
                  "Replace object with selection", choices, 0);
  if (choice < 0 || choice >= int(targets.size())) return;
  const int t = targets[size_t(choice)];
  const surface_interp *s = surface_of(o);
  // The check on unsaved results comes before the first change, so stopping here leaves both
  // objects as they were.
  if (t == o || !s || check_unsaved_results({o})) return;
  // The piece leaves a copy, which takes the slot: the surface as it was,
  // with its measures, stays whole for Undo.
  std::unique_ptr<surface_interp> rest = s->copy();
  // The unique_ptr owns the copy until release() hands it to store_surface; a patch that fails
  // frees the copy and leaves the stored surface in place.
  if (!rest || !rest->patch_to_wrl_object(hit)) return;
  store_surface(o, rest.release());
  clear_object(false, true, true, t, -1, -1);
  store_surface(t, new surface_interp(0, 0, 0, false, t, nullptr, from_mesh, -1));
  view.surface_buffers_stale[t] = view.surface_buffers_stale[o] = true;
  updated_object(false, false, true, t, -1, -1, true);
  updated_object(false, false, true, o, -1, -1, true);
  apply();
}
