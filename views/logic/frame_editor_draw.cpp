// The Draw and Select tools: strokes, click-by-click polylines, regions grown
// from a click, and dragging a vertex of an existing contour, which may close,
// split or merge contours. Each finished edit is one batch.

#include "views/logic/frame_editor.h"

#include "analysis/object_surfaces.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "views/logic/contour_edits.h"
#include "views/logic/frame_masking.h"
#include "views/logic/review_model.h"
#include "views/logic/segmentation_hooks.h"

#include <wx/defs.h>

#include <climits>
#include <cmath>

namespace {

// A confirmation the user may be asked: not in expert mode, and never while a
// script runs; unasked, it is granted.
bool confirmed(const wxString &message, const wxString &caption) {
  if (res->RES_EXPERT_MODE->read(nullptr) || base_res_t::in_script()) return true;
  return ui().question(message, caption, false) == wxYES;
}

long current_object() {
  const long o = res->CURRENT_OBJECT->read(nullptr);
  return o >= 0 && o < user_objects ? o : -1;
}

double simplify_tolerance() { return res->RES_SIMPLIFY_THRESH->read(nullptr) / 10.0; }

} // namespace

// The first contour of the current frame under the pointer, objects in order (only
// the current one with RES_TOOL_JUST_CURRENT). With vertices_only a contour hit
// inside a segment is passed over.
bool frame_editor::hit_contour(bool vertices_only, contour_ref *hit, long *vertex, bool *on_segment,
                               long *segment_end) {
  return each_tool_contour([&](const contour_ref &ref, contour &c) {
    contour::iterator a, b;
    if (c.vertices.empty() || !c.close(p, &a, &b, tol) || (vertices_only && a != b)) return false;
    *hit = ref;
    *vertex = a - c.vertices.begin();
    *on_segment = a != b;
    *segment_end = b - c.vertices.begin();
    return true;
  });
}

void frame_editor::draw_press() {
  contour_ref hit;
  long vertex = -1, segment_end = -1;
  bool on_segment = false;
  if (drawing_polyline) {
    polyline_click();
  } else if (!selecting && hit_contour(false, &hit, &vertex, &on_segment, &segment_end)) {
    contour &c = *contour_at(hit);
    edit_before = c;
    if (on_segment) {
      // Between the segment's ends; the closing segment's second end is the first vertex.
      vertex = segment_end == 0 ? (long)c.vertices.size() : segment_end;
      c.vertices.insert(c.vertices.begin() + vertex, p);
      c.concavity.clear();
    }
    edit_vertex = vertex;
    attach_object = hit.object;
    attach_direction = 0;
    edited = hit;
    editing_vertex = true;
    // The surface goes when the edit is written, in the edit's own step.
    res->CURRENT_OBJECT->write(hit.object);
    invalid = true;
  } else {
    if (!drawn) drawn = std::make_unique<contour>();
    drawn->vertices.push_back(p);
    drawing_stroke = true;
    invalid = true;
  }
  if (!drawing_polyline && !drawing_stroke) selecting = false;
}

void frame_editor::stroke_event(const mouse_input &e) {
  if (e.dragging()) {
    drawn->vertices.push_back(p);
    invalid = true;
    return;
  }
  if (e.ends_stroke()) {
    drawing_stroke = false;
    end_stroke();
  }
}

void frame_editor::end_stroke() {
  invalid = true;
  contour &s = *drawn;
  if (s.vertices.size() == 1) return click();
  if (!moved) {
    s.vertices.resize(1);
    return click();
  }
  // Where the end came back onto the stroke the lead-in goes and the end point
  // would double the start.
  const vertex2d end = s.vertices.back();
  if (s.finish(end, 2 * tol) && s.closed) s.vertices.pop_back();
  s.closed = true;
  s.simplify(simplify_tolerance());
  if (selecting) {
    if (s.vertices.size() > 2) mask();
    drawn.reset();
    selecting = false;
    return;
  }
  insert_drawn();
}

// The drawn contour goes into the current object at the current frame, one batch;
// one of two points or fewer is dropped.
void frame_editor::insert_drawn() {
  const contour c = *drawn;
  drawn.reset();
  const long object = current_object();
  if (c.vertices.size() <= 2 || object < 0) return;
  if (check_surface_taken((int)object)) return;
  const long frame = current_frame();
  const auto set = res->RES_OBJECT->read(nullptr)[object].insert_at_frame((int)frame, c);
  updated_object(false, true, false, object, frame, (long)set->contours.size() - 1, true);
  base_res_t::make_pending_writes_happen();
}

void frame_editor::mask() {
  mask_data_with_contour(selection, drawn.get(), selection_map, &view.port);
  selection = contour_set();
  invalid = true;
}

// A stroke that turned out to be a click grows a region when the threshold or
// label display is on, and otherwise starts a polyline.
void frame_editor::click() {
  resource_t &r = *res;
  const shared_image *im = view.image.ptr;
  const long w = r.RES_BUF_WIDTH->read(nullptr), h = r.RES_BUF_HEIGHT->read(nullptr);
  const bool binary = r.RES_CMAP_BINARY->read(nullptr), labels = r.RES_CMAP_LABELS->read(nullptr);
  if (!(im && im->pixels && w > 0 && h > 0 && im->size >= w * h && (binary || labels))) {
    drawing_polyline = true;
    attach_object = -1;
    return;
  }
  const vertex2d seed = drawn->vertices.front();
  const double fx = std::floor(seed.x), fy = std::floor(seed.y);
  const long object = current_object();
  const long frame = current_frame();
  const long jump = r.RES_JUMP_THRESH->read(nullptr), step = r.RES_SEGMENT_FRAME->read(nullptr);
  const segmentation_procs &grow = segmentation();
  // A seed outside the frame grows nothing.
  if (fx >= 0 && fy >= 0 && fx < w && fy < h && fx <= SHRT_MAX && fy <= SHRT_MAX) {
    const short x = (short)fx, y = (short)fy;
    if (binary && !labels) {
      // The Select tool grows a mask region in this frame only and never adds to
      // the objects: growing through the frames, and from labels, is for drawing.
      if (step > 0 && !selecting && grow.segment3) {
        grow.segment3((short)frame, x, y, jump, simplify_tolerance());
      } else if (grow.segment) {
        contour_set grown = grow.segment(im->pixels, x, y, jump, simplify_tolerance());
        if (selecting) {
          selection = std::move(grown);
          if (!selection.contours.empty()) mask();
        } else if (object >= 0 && !grown.contours.empty() && !check_surface_taken((int)object)) {
          for (const contour &c : grown.contours)
            r.RES_OBJECT->read(nullptr)[object].insert_at_frame((int)frame, c);
          updated_object(false, true, false, object, frame, -1, true);
        }
      }
    } else if (labels && !selecting && bufp && frame >= 0 && frame < (long)bufp->images.size()) {
      const cip_t source = bufp->imagecp(frame);
      const size_t at = (size_t)y * w + x;
      long value = 0;
      if (source.ptr && source.ptr->size > (int64_t)at) {
        if (sixteen_bit_data() && source.ptr->pixels16)
          value = source.ptr->pixels16[at];
        else if (source.ptr->pixels)
          value = source.ptr->pixels[at];
      }
      if (value != 0 && object >= 0 && grow.segment_label) grow.segment_label(value, object, frame, step, false);
    }
  }
  if (!selecting) base_res_t::make_pending_writes_happen();
  drawn.reset();
  selecting = false;
}

void frame_editor::polyline_click() {
  invalid = true;
  contour &s = *drawn;
  if (attach_object >= 0) {
    // The click after attaching: trace along the contour up to where it lands.
    contour *c = attached_contour();
    contour::iterator a, b;
    if (c && c->close(p, &a, &b, tol))
      trace_along(*c, (size_t)edit_vertex, attach_direction, (size_t)(a - c->vertices.begin()), s);
    attach_object = -1;
    return;
  }
  if (s.finish(p, tol)) {
    s.closed = true;
    drawing_polyline = false;
    if (selecting) {
      if (s.vertices.size() > 2) mask();
      drawn.reset();
      selecting = false;
      return;
    }
    if (s.vertices.size() == 2) s = circle_through(s.vertices[0], s.vertices[1]);
    insert_drawn();
    return;
  }
  contour_ref hit;
  long vertex = -1, segment_end = -1;
  bool on_segment = false;
  if (hit_contour(true, &hit, &vertex, &on_segment, &segment_end)) {
    edit_vertex = vertex;
    attach_object = hit.object;
    attached = hit;
    attach_direction = approach_direction(*contour_at(hit), (size_t)vertex, s.vertices.back(), p);
    return;
  }
  s.vertices.push_back(p);
}

void frame_editor::edit_event(const mouse_input &e) {
  contour *c = contour_at(edited);
  if (!c || edit_vertex < 0 || edit_vertex >= (long)c->vertices.size()) {
    // The contour went away under the gesture (an undo in between).
    editing_vertex = false;
    invalid = true;
    return;
  }
  if (e.dragging()) {
    c->vertices[edit_vertex] = p;
    invalid = true;
    return;
  }
  if (e.is_press()) {
    // Another button adds a vertex beside the dragged one, which stays dragged.
    if (attach_direction == 0) attach_direction = straighter_side(*c, (size_t)edit_vertex);
    if (attach_direction < 0) {
      c->vertices.insert(c->vertices.begin() + edit_vertex, p);
      ++edit_vertex;
    } else {
      c->vertices.insert(c->vertices.begin() + edit_vertex + 1, p);
    }
    c->concavity.clear();
    invalid = true;
    return;
  }
  if (e.ends_stroke()) {
    editing_vertex = false;
    end_edit();
  }
}

void frame_editor::end_edit() {
  invalid = true;
  // Where the vertex was dropped: a question's event loop may pass the view
  // further events, each with a position of its own.
  const vertex2d at = p;
  const contour_ref ref = edited;
  contour *c = contour_at(ref);
  if (!c || edit_vertex >= (long)c->vertices.size()) return;
  const frame_sets before = sets_on_frame(ref.frame);
  const size_t n = c->vertices.size(), i = (size_t)edit_vertex;
  const bool end_vertex = i == 0 || i + 1 == n;
  bool changed_sets = false;
  long into = -1; // the other object a split or merge put a contour into
  if (!c->closed && n >= 2 && end_vertex && (at - c->vertices[i == 0 ? n - 1 : 0]).length() < 2 * tol) {
    // An end dropped onto the other end closes the contour there: the dragged
    // vertex goes and nothing takes its place.
    c->vertices.erase(c->vertices.begin() + (long)i);
    c->concavity.clear();
    c->closed = true;
  } else {
    c->vertices[i] = at;
    changed_sets = (c->closed && split_edited(*c, &into)) || merge_edited(at, &into);
  }
  if (into == ref.object) into = -1;
  // Each changed object's surface goes with its contours, and a layer built on
  // it with it; asked as drawing asks, a refusal gives every contour of the
  // frame back as the press found them.
  std::vector<long> changed{ref.object};
  if (into >= 0) changed.push_back(into);
  if (check_unsaved_results(changed) || check_cortical_object((int)ref.object) ||
      (into >= 0 && check_cortical_object((int)into))) {
    restore_frame_sets(ref.frame, before);
    if (contour *k = contour_at(ref)) *k = edit_before;
    return;
  }
  if (contour_set *set = set_at(ref.object, ref.frame)) {
    set->area = -1;
    for (contour &k : set->contours)
      k.concavity.clear();
  }
  if (changed_sets) {
    if (into >= 0) updated_object(false, true, false, into, ref.frame, -1, true);
    updated_object(false, true, false, ref.object, ref.frame, -1, true);
  } else {
    updated_object(false, true, false, ref.object, ref.frame, ref.index, true);
  }
  base_res_t::make_pending_writes_happen();
  invalid = true; // again: a question's event loop may have repainted meanwhile
}

// The dragged vertex of a closed contour dropped onto a vertex more than two
// places away cuts the contour in two there.
bool frame_editor::split_edited(contour &c, long *into) {
  size_t j = 0;
  const size_t i = (size_t)edit_vertex;
  if (!split_point(c, i, tol, &j)) return false;
  if (!confirmed("Split the contour at this point ?", "Contour split")) return false;
  contour *k = contour_at(edited); // the question's event loop may have run
  if (!k || i >= k->vertices.size() || j >= k->vertices.size()) return false;
  const contour part = split_at(*k, i, j);
  const long object = current_object();
  if (object >= 0) res->RES_OBJECT->read(nullptr)[object].insert_at_frame((int)edited.frame, part);
  *into = object;
  return true;
}

// The dragged vertex dropped at `at` onto a vertex of another contour of the
// current object joins the two contours there.
bool frame_editor::merge_edited(vertex2d at, long *into) {
  const long object = current_object();
  const long frame = edited.frame;
  contour_set *set = set_at(object, frame);
  for (size_t k = 0; set && k < set->contours.size(); ++k) {
    const contour_ref other_ref{object, frame, (long)k};
    if (other_ref == edited || set->contours[k].vertices.empty()) continue;
    contour::iterator a, b;
    contour &probe = set->contours[k];
    if (!probe.close(at, &a, &b, tol) || a != b) continue;
    const size_t h = (size_t)(a - probe.vertices.begin());
    if (!confirmed("Merge contours at this point ?", "Contour merge")) {
      set = set_at(object, frame);
      continue;
    }
    contour *other = contour_at(other_ref), *mine = contour_at(edited);
    if (!other || !mine || h >= other->vertices.size() || edit_vertex >= (long)mine->vertices.size()) return false;
    merge_into(*other, h, *mine, (size_t)edit_vertex);
    set_at(object, frame)->area = -1;
    contour_set *mine_set = set_at(edited.object, edited.frame);
    mine_set->contours.erase(mine_set->contours.begin() + edited.index);
    mine_set->area = -1;
    *into = object;
    return true;
  }
  return false;
}
