#include "resources/object_bookkeeping.h"

#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "resources/undo_surfaces.h"

#include <algorithm>
#include <utility>
#include <vector>
#include <wx/string.h>

namespace {

contour_object *object_table() { return res->RES_OBJECT->read(nullptr); }
surface_interp **surface_table() { return res->RES_SURFACE->read(nullptr); }

// Destroys the surface of record i; true when there was one.
bool drop_surface(long i) {
  surface_interp **surfaces = surface_table();
  if (!surfaces || !surfaces[i]) return false;
  release_surface(i < user_objects ? i : -1, std::exchange(surfaces[i], nullptr));
  return true;
}

bool has_surface(long i) {
  surface_interp **surfaces = surface_table();
  return surfaces && surfaces[i];
}

// Drops empty contours and sets and measures what remains unmeasured.
// With frame >= 0 only that frame's set is tidied.
void tidy_sets(contour_object &o, long frame, long contour) {
  auto &sets = o.sets;
  for (size_t s = 0; s < sets.size();) {
    contour_set &set = sets[s];
    if (frame >= 0 && set.frame != frame) {
      ++s;
      continue;
    }
    if (!set.contours.empty()) {
      auto &cs = set.contours;
      if (contour < 0) {
        std::erase_if(cs, [](const ::contour &c) { return c.vertices.empty(); });
      } else {
        const size_t at = static_cast<size_t>(contour);
        while (at < cs.size() && cs[at].vertices.empty())
          cs.erase(cs.begin() + static_cast<long>(at));
      }
    }
    if (set.contours.empty()) {
      sets.erase(sets.begin() + static_cast<long>(s));
      continue; // the set that followed is now at s
    }
    if (set.area < 0.0) set.region(1, true);
    ++s;
  }
}

const contour_set *set_of_frame(const contour_object &o, long frame) {
  for (const contour_set &s : o.sets)
    if (s.frame == frame) return &s;
  return nullptr;
}

// Processes one record; returns whether a surface was destroyed.
bool process(long i, bool props, bool contours, bool surface, long object, long frame, long contour, bool clean) {
  if (props && object >= 0) res->OBJECT->write_no_changeprocs(object, -2, -2, -2);
  if (i >= res_object_count) { // no such record: only its flags
    if (surface && object >= 0) res->SURFACE->write_no_changeprocs(object, -2, -2, -2);
    return false;
  }
  contour_object &o = object_table()[i];
  bool destroyed = false;
  if (contours) {
    if (!surface) destroyed = drop_surface(i);
    if (clean) tidy_sets(o, frame, contour);
    if (frame >= 0) {
      const contour_set *set = set_of_frame(o, frame);
      if (set && contour >= 0)
        res->CONT->write_no_changeprocs(object, frame, contour, static_cast<long>(set->contours.size()));
      else
        res->CONT->write_no_changeprocs(object, frame, -2, -2);
    }
  }
  if ((surface || destroyed) && object >= 0) res->SURFACE->write_no_changeprocs(object, -2, -2, -2);
  return destroyed;
}

// The look of an untouched slot: its palette colour, opaque, the default
// material.
void give_untouched_look(long i, contour_object &o) {
  o.colour = object_palette_colour(i);
  o.opacity = 1.0;
  o.roughness = 0.4;
  o.metallic = 0.0;
  o.anisotropy = 0.0;
}

// Whether the record holds something the user gave it besides contours and a
// surface: a name other than the slot's own "Object n" (another slot's
// included), another look than an untouched slot's, or an open surface. Its
// row stays shown and in the data file.
bool holds_users_own(long i, const contour_object &o) {
  if (o.name != default_object_name(i) || !o.solid) return true;
  contour_object untouched;
  give_untouched_look(i, untouched);
  return o.colour.r != untouched.colour.r || o.colour.g != untouched.colour.g || o.colour.b != untouched.colour.b ||
         o.opacity != untouched.opacity || o.roughness != untouched.roughness || o.metallic != untouched.metallic ||
         o.anisotropy != untouched.anisotropy;
}

// The rows the objects below n need: the next multiple of 6 above n and one
// more row of six.
long rows_for(long n) { return std::min<long>(6 * ((n + 6) / 6) + 6, user_objects); }

// The rows the objects below n need, more while a row below `shown` beyond
// them holds something of the user's own.
long rows_keeping_users_own(long n, long shown) {
  n = rows_for(n);
  if (n >= shown) return n;
  const contour_object *objects = object_table();
  for (long l = n; l < shown && l < res_object_count; ++l)
    if (holds_users_own(l, objects[l])) n = l + 1;
  const long rounded = 6 * ((n + 5) / 6);
  return rounded > 198 ? user_objects : rounded;
}

void keep_current_within(long rows) {
  if (res->CURRENT_OBJECT->read(nullptr) >= rows) res->CURRENT_OBJECT->write_no_changeprocs(0);
}

} // namespace

void updated_object(bool props, bool contours, bool surface, long object, long frame, long contour, bool clean) {
  const long max_objects = base_res_t::get_max_objects();
  long last_visited;
  if (object < 0)
    last_visited = user_objects - 1;
  else if (object < max_objects)
    last_visited = max_objects - 1;
  else
    last_visited = object;

  long n = 0;
  bool any_destroyed = false;
  if (object >= res_object_count) process(object, props, contours, surface, object, frame, contour, clean);
  // Only records that exist are visited; a number past the table raises its
  // properties flag above and counts no rows.
  const long last_record = std::min<long>(last_visited, res_object_count - 1);
  for (long i = 0; i <= last_record; ++i) {
    if (object < 0 || i == object) any_destroyed |= process(i, props, contours, surface, object, frame, contour, clean);
    if (has_surface(i) || !object_table()[i].sets.empty()) n = i + 1;
  }

  if (object < 0) {
    if (props) res->OBJECT->write_no_changeprocs(-1, -2, -2, -2);
    if (surface || any_destroyed) res->SURFACE->write_no_changeprocs(-1, -2, -2, -2);
    if (contours && frame < 0) res->CONT->write_no_changeprocs(-1, -2, -2, -2);
  } else if (contours && frame < 0) {
    res->CONT->write_no_changeprocs(object, -2, -2, -2);
  }

  // An object the notice names beyond the rows, given something of the user's
  // own, is shown too: a row not shown is not saved.
  const long named_row = object >= 0 ? std::min<long>(object + 1, user_objects) : 0;
  n = rows_keeping_users_own(n, std::max(max_objects, named_row));
  base_res_t::set_max_objects(n);
  keep_current_within(n);
}

long object_rows_in_file() {
  const long shown = base_res_t::get_max_objects();
  long n = 0;
  for (long i = 0; i < std::min<long>(shown, user_objects); ++i)
    if (!object_table()[i].sets.empty()) n = i + 1;
  return std::min(rows_keeping_users_own(n, shown), shown);
}

void restore_rows_shown(long rows) {
  long n = 0;
  for (long i = 0; i < user_objects; ++i)
    if (has_surface(i) || !object_table()[i].sets.empty()) n = i + 1;
  // The rows the objects' notice would show: the step's rows, or the rows
  // shown now, bound only which rows holding something of the user's own stay
  // shown. No more: rows kept for what the history held then (changes left
  // unrecorded since) would go at the next notice, a change with no step.
  rows = rows_keeping_users_own(n, std::max(std::clamp(rows, 0L, long(user_objects)), base_res_t::get_max_objects()));
  base_res_t::set_max_objects(rows);
  keep_current_within(rows);
}

void clear_object(bool props, bool contours, bool surface, long object, long frame, long contour) {
  if (object >= user_objects) {
    if (props) updated_object(props, false, false, object, frame, contour, false);
    return;
  }
  contour_object *objects = object_table();
  bool contours_changed = false, clean = false, destroyed = false;
  const long first = object < 0 ? 0 : object, last = object < 0 ? user_objects - 1 : object;
  for (long i = first; i <= last; ++i) {
    contour_object &o = objects[i];
    if (props) {
      if (o.sets.empty()) {
        if (o.name != default_object_name(i)) o.name = default_object_name(i);
        o.solid = true;
      }
      give_untouched_look(i, o);
    }
    if (contours && frame < 0) {
      if (!o.sets.empty()) {
        std::vector<contour_set>().swap(o.sets);
        contours_changed = true;
      }
    } else if (contours) {
      auto it = std::find_if(o.sets.begin(), o.sets.end(), [frame](const contour_set &s) { return s.frame == frame; });
      if (it != o.sets.end()) {
        contours_changed = true;
        if (contour < 0) {
          o.sets.erase(it);
        } else {
          if (static_cast<size_t>(contour) < it->contours.size()) it->contours.erase(it->contours.begin() + contour);
          if (it->contours.empty()) {
            o.sets.erase(it);
          } else {
            it->area = -1.0;
            clean = true;
          }
        }
      }
    }
    if (surface) destroyed |= drop_surface(i);
  }
  if (destroyed) {
    res->SURFACE->write_no_changeprocs(object, -2, -2, -2);
    updated_object(props, contours_changed, true, object, frame, contour, clean);
  } else if (contours_changed || props) {
    updated_object(props, contours_changed, false, object, frame, contour, clean);
  }
}

void store_surface(long object, surface_interp *s) {
  surface_interp **surfaces = surface_table();
  if (!surfaces || object < 0 || object >= res_object_count) return;
  if (surfaces[object] != s) release_surface(object < user_objects ? object : -1, std::exchange(surfaces[object], s));
}
