/*
 * Turns cuts, target points, landmarks, curves and thickness lines into window positions, colours
 * and labels, without drawing anything. Positions in world centimetres first go through a
 * frame_transform, are tested or clipped against a slab around the frame's plane, and only then
 * are mapped to the window. Cuts and thickness lines skip that step, since they are mapped
 * directly. Only current_frame_transform reads shared state, the resources and the current pose;
 * the other functions work from their arguments. An empty transform leaves out everything that
 * needs the plane, while 2D landmarks still appear.
 */
#include "views/logic/frame_overlays.h"

#include "core/objects.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"

#include <algorithm>
#include <cmath>

rgba_f lightened_or_darkened(colour_t c) {
  const float r = c.r / 255.0f, g = c.g / 255.0f, b = c.b / 255.0f;
  // The three channels sum to at most 3, so only near-white colours are darkened. Black and white
  // both end at about 0.67 grey: (0 + 2) / 3 and 1 / 1.5.
  if (r + g + b < 2.5f) return {(r + 2) / 3, (g + 2) / 3, (b + 2) / 3, 1};
  return {r / 1.5f, g / 1.5f, b / 1.5f, 1};
}

vertex3d frame_transform::operator()(const vertex3d &world) const {
  const vertex3d q = to_frame * world;
  // Only x and y become pixels. z stays in centimetres, so callers that compare it with a pixel
  // slab divide it by xscale themselves.
  return {q.x / xscale, q.y / yscale, q.z};
}

std::optional<frame_transform> current_frame_transform() {
  counted_array_ptr<float> pose;
  if (!get_current_pos(&pose)) return std::nullopt;
  frame_transform t;
  t.to_frame = world_to_frame(pose.get());
  t.xscale = res->RES_XSCALE->read(nullptr);
  t.yscale = res->RES_YSCALE->read(nullptr);
  return t;
}

overlay_label point_label(const wxString &text, vertex2d p) { return {text, {p.x - 1, p.y - 1}, {0.32, 0.6}}; }

namespace {

// Object records' colours, for an object number that may come from a file.
const contour_object *object_record(const contour_object *objects, long object) {
  // A null result makes the callers fall back to a fixed colour instead of reading outside the
  // array.
  return objects && object >= 0 && object < object_records ? &objects[object] : nullptr;
}

} // namespace

// ---- surface cuts ----------------------------------------------------------------------

surface_cut_marks surface_cut_geometry(const contour_set &cut, const image_to_window &map,
                                       const std::optional<vertex3d> &centroid, double xscale, const wxString &name) {
  surface_cut_marks m;
  if (cut.contours.empty()) return m;
  // z and xscale are both in centimetres, so this is half a pixel either side of the plane.
  if (centroid && std::fabs(centroid->z) < xscale / 2) {
    m.centre = true;
    const double X = map.x(centroid->x), Y = map.y(centroid->y);
    m.cross.push_back({{X - 2, Y}, {X + 3, Y}});
    m.cross.push_back({{X, map.y(centroid->y, -2)}, {X, map.y(centroid->y, 3)}});
    m.label = point_label(name, {X, Y});
  }
  for (const contour &c : cut.contours) {
    if (c.vertices.size() < 2) continue;
    std::vector<vertex2d> strip;
    for (const vertex2d &p : c.vertices)
      strip.push_back(map(p));
    // The size check above guarantees that the strip has a first point to repeat.
    if (c.closed) strip.push_back(strip.front());
    m.strips.push_back(std::move(strip));
  }
  return m;
}

// ---- shape-model target points -----------------------------------------------------------

double target_slab(int compounding) { return compounding >= 1 ? compounding : 0.5; }

std::vector<target_mark> target_point_marks(const fit_model &model, const std::vector<unsigned> &chosen,
                                            const std::optional<frame_transform> &to_frame, int compounding,
                                            int search_range, const image_to_window &map) {
  std::vector<target_mark> marks;
  if (!to_frame) return marks;
  const ssm_object_t &target = model.target_object;
  // Raising a negative n_points to 0 before the conversion to size_t keeps it from becoming a huge
  // count. The stored points bound it as well.
  const size_t count = std::min<size_t>(std::max(target.n_points, 0L), target.rigid_points.size());
  const double c = target_slab(compounding);
  auto gathered = [&](size_t k) { return std::find(chosen.begin(), chosen.end(), k) != chosen.end(); };
  auto add = [&](size_t k, bool matched) {
    // The transform expects centimetres, and the target points are stored in units of a tenth of
    // that.
    const vertex3d q = (*to_frame)(target.rigid_points[k] / 10);
    if (std::fabs(q.z / to_frame->xscale) < c) marks.push_back({map({q.x, q.y}), matched});
  };
  for (size_t k = 0; k < count; ++k)
    if (!gathered(k)) add(k, false);

  const ssm_object_t &fitted = model.model_object;
  // Written as a negation so that a NaN range also ends here, with just the unmatched marks.
  if (!(fitted.closest_range_sq > 0)) return marks;
  const double r = search_range / model.search_range_scale, r2 = r * r;
  const size_t vertices = std::min(fitted.closest_index.size(), fitted.closest_dist_sq.size());
  for (size_t j = 0; j < vertices; ++j) {
    const long k = fitted.closest_index[j];
    // Correspondences older than the last change of the targets may name none.
    if (k < 0 || (size_t)k >= count || gathered((size_t)k)) continue;
    // Distances are compared squared, which saves a square root per vertex. A target closest to
    // three vertices in range is added three times, after its unmatched mark, and add still
    // applies the slab test.
    if (fitted.closest_dist_sq[j] < r2) add((size_t)k, true);
  }
  return marks;
}

// ---- landmarks ----------------------------------------------------------------------------

double landmark_slab(double xscale, double yscale, double zscale) {
  // A zscale of 0 selects the freehand case: pixel sizes of 0.02 and 0.02 give 0.01 cm, half their
  // mean.
  return zscale != 0 ? std::fabs(zscale) * 0.5 : std::fabs(xscale + yscale) * 0.25;
}

std::vector<landmark_mark> landmark_marks(const landmarks &list, const std::optional<frame_transform> &to_frame,
                                          double xscale, double yscale, double zscale, long frame,
                                          const landmark_drag &drag, const contour_object *objects,
                                          const image_to_window &map) {
  std::vector<landmark_mark> marks;
  const double t = landmark_slab(xscale, yscale, zscale);
  const rgba_f cyan{0, 1, 1, 1}, spine{1, 1, 0.8f, 1};
  for (const landmark_t &l : list) {
    vertex2d p;
    double d = 0;
    if (l.kind == LMARK_2D) {
      // The frame number is stored as a coordinate: 6.5 lies on frame 7.
      if (std::round(l.position.z) != (double)frame) continue;
      p = {l.position.x / xscale, l.position.y / yscale};
    } else {
      if (!to_frame) continue;
      const vertex3d q = (*to_frame)(l.position);
      d = q.z;
      if (!(std::fabs(d) < (l.kind == LMARK_SURFACE ? 4 * t : t))) continue;
      p = {q.x, q.y};
    }
    // The dragged landmark is recognised by its address, so it must be an element of this same
    // list. Only the drawn position changes: the slab test and d still use the stored position, so
    // a circle keeps its radius during the drag.
    if (drag.dragging && drag.landmark == &l) p = drag.pos;
    landmark_mark m;
    m.at = map(p);
    if (l.kind == LMARK_SURFACE) {
      const contour_object *o = object_record(objects, l.object);
      m.colour = o ? lightened_or_darkened(o->colour) : cyan;
      const double radius = std::fabs(d) / xscale;
      // Both 0 and 360 degrees are included, so the last point closes the circle.
      for (int a = 0; a <= 360; a += 10) {
        const double rad = a * geometry::pi / 180;
        m.circle.push_back(map({p.x + radius * std::cos(rad), p.y + radius * std::sin(rad)}));
      }
    } else {
      m.colour = l.kind == LMARK_SPINE ? spine : cyan;
    }
    m.label = point_label(l.name, m.at);
    marks.push_back(std::move(m));
  }
  return marks;
}

// ---- surface curves -----------------------------------------------------------------------

clipped_segment clip_curve_segment(vertex3d a, vertex3d b) {
  constexpr double slab = 5;
  clipped_segment s;
  // Past this test, an end outside the slab has its other end at a different z, so the division in
  // clip cannot be by zero.
  if ((a.z < -slab && b.z < -slab) || (a.z > slab && b.z > slab)) return s;
  auto clip = [&](vertex3d &end, const vertex3d &other) {
    const double limit = end.z < -slab ? -slab : end.z > slab ? slab : end.z;
    if (limit == end.z) return;
    // With z running from -10 to 10, a moves 5/20 of the way and lands on -5; b then moves 5/15 of
    // the way towards the new a and lands on 5.
    end = end + (other - end) * ((limit - end.z) / (other.z - end.z));
    // Setting the limit exactly removes rounding error, so alpha is exactly 0 there and not
    // slightly negative.
    end.z = limit;
  };
  clip(a, b);
  clip(b, a);
  s.drawn = true;
  s.middle = {(a.x + b.x) / 2, (a.y + b.y) / 2};
  auto alpha = [&](const vertex3d &p) { return float(1 - std::fabs(p.z) / slab); };
  // A z of 0 counts as not above the plane. A curve passing through -3, 0, 3 therefore crosses
  // only in its second segment and gets one dot.
  if ((a.z > 0) == (b.z > 0)) {
    s.line = {a, b};
    s.alpha = {alpha(a), alpha(b)};
    return s;
  }
  // With b.z = 3 and a.z = -1 the crossing lies 3/4 of the way from b to a. The signs differ here,
  // so the divisor is not zero.
  vertex3d c = b + (a - b) * (b.z / (b.z - a.z));
  c.z = 0;
  s.line = {b, c, a};
  s.alpha = {alpha(b), 1, alpha(a)};
  s.crosses = true;
  return s;
}

curve_marks curve_geometry(const curve &c, const std::optional<frame_transform> &to_frame,
                           const contour_object *objects, const image_to_window &map) {
  curve_marks m;
  const contour_object *o = object_record(objects, c.object);
  m.colour = o ? lightened_or_darkened(o->colour) : rgba_f{1, 1, 1, 1};
  if (!to_frame || c.points.empty()) return m;
  auto in_frame = [&](const surf_intersection_t &s) {
    const vertex3d q = (*to_frame)(s.pos);
    return vertex3d(q.x, q.y, q.z / to_frame->xscale);
  };
  // For a closed curve the first segment joins the last point to the first. For an open one it is
  // the first point paired with itself, so the label sits on that point when it lies in the slab.
  vertex3d previous = in_frame(c.closed ? c.points.back() : c.points.front());
  for (const surf_intersection_t &point : c.points) {
    const vertex3d current = in_frame(point);
    const clipped_segment s = clip_curve_segment(previous, current);
    // Advanced before the skip below, so that an undrawn segment still hands its end to the next
    // one.
    previous = current;
    if (!s.drawn) continue;
    curve_piece piece;
    for (size_t i = 0; i < s.line.size(); ++i)
      piece.line.push_back({map({s.line[i].x, s.line[i].y}), s.alpha[i]});
    piece.dot = s.crosses;
    if (!m.labelled) {
      m.labelled = true;
      m.label = point_label(c.name, map(s.middle));
    }
    m.pieces.push_back(std::move(piece));
  }
  return m;
}

// ---- the thickness line --------------------------------------------------------------------

thickness_marks thickness_geometry(const thickness &t, long frame, const image_to_window &map) {
  thickness_marks m;
  const size_t lines = std::min(t.line_start.size(), t.line_end.size());
  if (!t.sampled || lines == 0 || t.frame != frame) return m;
  m.shown = true;
  for (size_t i = 1; i < lines; ++i)
    m.dotted.push_back({map(t.line_start[i]), map(t.line_end[i])});
  const vertex2d S = t.line_start[0], E = t.line_end[0];
  m.main = {map(S), map(E)};
  const double L = t.line_length;
  // Without a length no edge has a place on the line.
  if (!t.fitted || !(L > 0)) return m;
  const rgba_f red{1, 0, 0, 1}, pink{1, 0.5f, 0.5f, 1};
  // Edges are distances from S, in the units of L: with L = 2, an edge at 0.5 falls a quarter of
  // the way to E. Values below 0 or above L fall outside the line's ends.
  auto edge = [&](double e, rgba_f colour) { m.edges.push_back({map(S + (E - S) * (e / L)), colour}); };
  if (t.outer_layer) {
    // A layer may start before S, but by less than half the line's length: with L = 2, -0.5 is
    // marked and -1 is not.
    if (t.outer_layer_start > -L / 2) edge(t.outer_layer_start, red);
    edge(t.outer_layer_end, red);
  }
  edge(t.outer_edge, red);
  // An endo edge beyond the inner edge shows both in pink; otherwise the inner edge alone is
  // marked, in red.
  if (t.endo_edge > t.inner_edge) {
    edge(t.inner_edge, pink);
    edge(t.endo_edge, pink);
  } else {
    edge(t.inner_edge, red);
  }
  if (t.inner_layer) {
    edge(t.inner_layer_start, red);
    if (t.inner_layer_end < 1.5 * L) edge(t.inner_layer_end, red);
  }
  return m;
}
