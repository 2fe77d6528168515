// CONT and OBJECT lines: reading and writing them, and the undo records built
// from the difference between the objects and their snapshot.

#include "resources/object_lines.h"
#include "core/object_name.h"

#include "core/geometry_limits.h"
#include "core/objects.h"
#include "resources/item_change.h"
#include "resources/section_text.h"

#include <algorithm>
#include <climits>
#include <wx/log.h>

namespace {

using set_iter = std::vector<contour_set>::iterator;

set_iter lower_frame(std::vector<contour_set> &sets, int frame) {
  return std::lower_bound(sets.begin(), sets.end(), frame, [](const contour_set &s, int f) { return s.frame < f; });
}

bool has_contours(const contour_set *s) { return s && !s->contours.empty(); }

// A set counts as unchanged when both sides carry the same measured area and
// the same contours: a contour moved or turned keeps its area, so the area alone
// only tells sets apart quickly. The comparison costs no more than the copy of
// the same sets that refreshes the snapshot afterwards.
bool unchanged_set(const contour_set &a, const contour_set *b) {
  if (!b || b->area != a.area || a.area == -1.0 || b->contours.size() != a.contours.size()) return false;
  for (size_t k = 0; k < a.contours.size(); ++k)
    if (a.contours[k].closed != b->contours[k].closed || a.contours[k].vertices != b->contours[k].vertices)
      return false;
  return true;
}

void append_dat(std::string &out, const char *head, long a, long b, long c, long d) {
  out += head;
  append_long(out, a);
  out += ' ';
  append_long(out, b);
  out += ' ';
  append_long(out, c);
  out += ' ';
  append_long(out, d);
  out += '\n';
}

bool same_properties(const contour_object &a, const contour_object &b) {
  return a.name == b.name && a.colour.r == b.colour.r && a.colour.g == b.colour.g && a.colour.b == b.colour.b &&
         a.opacity == b.opacity && a.roughness == b.roughness && a.metallic == b.metallic &&
         a.anisotropy == b.anisotropy && a.solid == b.solid;
}

// Makes the snapshot's set of frame f equal to the current one (or removes it).
void refresh_frame(contour_object &saved, const contour_object &cur, int f, long c) {
  const contour_set *now = find_frame_set(cur, f);
  auto it = lower_frame(saved.sets, f);
  const bool have = it != saved.sets.end() && it->frame == f;
  if (!now) {
    if (have) saved.sets.erase(it);
    return;
  }
  if (!have) {
    it = saved.sets.insert(it, *now);
    return;
  }
  contour_set &old = *it;
  const long m = static_cast<long>(old.contours.size());
  const long k = static_cast<long>(now->contours.size());
  // One contour added, removed or changed is the common step: touch only it.
  if (c >= 0 && k == m + 1 && c < k)
    old.contours.insert(old.contours.begin() + c, now->contours[c]);
  else if (c >= 0 && m == k + 1 && c < m)
    old.contours.erase(old.contours.begin() + c);
  else if (c >= 0 && m == k && c < k)
    old.contours[c] = now->contours[c];
  else
    old.contours = now->contours;
  old.frame = now->frame;
  old.left = now->left;
  old.top = now->top;
  old.width = now->width;
  old.height = now->height;
  old.fault_x = now->fault_x;
  old.fault_y = now->fault_y;
  old.area = now->area;
  old.centroid = now->centroid;
}

} // namespace

contour_set *find_frame_set(contour_object &o, int frame) {
  auto it = lower_frame(o.sets, frame);
  return (it != o.sets.end() && it->frame == frame) ? &*it : nullptr;
}

const contour_set *find_frame_set(const contour_object &o, int frame) {
  return find_frame_set(const_cast<contour_object &>(o), frame);
}

// --- CONT ---

line_read read_cont_line(const wxString &text, cont_fields *out) {
  line_tokens t(text);
  long object = 0, frame = 0, closed = 0;
  // Negative slots are not part of the format; they must never index the array.
  if (!t.next_long(&object) || object < 0) {
    wxLogError("Problem reading object number in CONT line");
    return line_read::failed;
  }
  if (object > last_object_slot) {
    wxLogWarning("Ignoring objects greater than %i in CONT line", (int)last_object_slot);
    return line_read::dropped;
  }
  if (!t.next_long(&frame) || frame < 0 || frame > INT_MAX) {
    wxLogError("Problem reading frame number in CONT line");
    return line_read::failed;
  }
  if (!t.next_long(&closed)) {
    wxLogError("Problem reading contour closed status in CONT line");
    return line_read::failed;
  }
  out->object = object;
  out->frame = frame;
  out->c = contour();
  out->c.closed = closed != 0;
  double x = 0, y = 0;
  while (t.next_double(&x)) {
    if (!t.next_double(&y)) {
      wxLogError("Problem reading vertex in CONT line");
      return line_read::failed;
    }
    out->c.vertices.emplace_back(x, y);
  }
  for (const vertex2d &v : out->c.vertices)
    if (!geometry_value_ok(v)) {
      warn_geometry_line("CONT", "CONT", text);
      out->c = contour();
      return line_read::dropped;
    }
  return line_read::taken;
}

void append_cont_line(std::string &out, long object, int frame, const contour &c, bool exact) {
  out += "CONT ";
  append_long(out, object);
  out += ' ';
  append_long(out, frame);
  out += c.closed ? " 1" : " 0";
  for (const vertex2d &v : c.vertices) {
    for (double u : {v.x, v.y}) {
      out += ' ';
      exact ? append_exact(out, u) : append_fixed(out, u, 2);
    }
  }
  out += '\n';
}

void append_cont_lines(std::string &out, const contour_object *objects, long count) {
  count = std::clamp(count, 0L, object_slots);
  for (long i = 0; i < count; ++i)
    for (const contour_set &s : objects[i].sets)
      for (const contour &c : s.contours)
        append_cont_line(out, i, s.frame, c);
}

// --- OBJECT ---

namespace {

// The name of a slot from the words of its line.
wxString name_of_words(long slot, wxString words) {
  if (words.empty()) words = default_object_name(slot);
  // A cut may end on the blank between two words, which a line would not read back.
  if (bound_object_name(&words)) words.Trim(true);
  return words;
}

} // namespace

wxString kept_object_name(long slot, const wxString &name) {
  const wxString words = line_tokens(name).rest_joined();
  const wxString kept = name_of_words(slot, words);
  if (words != name || words.empty()) wxLogWarning("%s", kept_name_warning("object", name, kept));
  return kept;
}

line_read read_object_line(const wxString &text, contour_object *objects, long *slot) {
  line_tokens t(text);
  long object = 0;
  if (!t.next_long(&object) || object < 0) {
    wxLogError("Problem reading object number in OBJECT line");
    return line_read::failed;
  }
  if (object > last_object_slot) {
    wxLogWarning("Ignoring objects greater than %i in OBJECT line", (int)last_object_slot);
    return line_read::dropped;
  }
  long type = 0, red = 0, green = 0, blue = 0;
  double opacity = 0;
  if (!t.next_long(&type)) {
    wxLogError("Problem reading object type in OBJECT line");
    return line_read::failed;
  }
  if (!t.next_long(&red) || !t.next_long(&green) || !t.next_long(&blue)) {
    wxLogError("Problem reading colour in OBJECT line");
    return line_read::failed;
  }
  if (!t.next_double(&opacity)) {
    wxLogError("Problem reading alpha value in OBJECT line");
    return line_read::failed;
  }
  contour_object &o = objects[object];
  double rough = o.roughness, metal = o.metallic, aniso = o.anisotropy;
  auto unit = [&t](double *v) { return t.next_double(v) && *v >= 0.0 && *v <= 1.0; };
  const size_t name_start = t.mark();
  double a = 0, b = 0, c = 0;
  if (unit(&a) && unit(&b)) {
    rough = a;
    metal = b;
    const size_t third = t.mark();
    if (unit(&c))
      aniso = c;
    else
      t.rewind(third);
  } else {
    t.rewind(name_start);
  }
  o.name = name_of_words(object, t.rest_joined());
  o.colour = colour_t(static_cast<unsigned char>(red & 0xff), static_cast<unsigned char>(green & 0xff),
                      static_cast<unsigned char>(blue & 0xff), 255);
  o.opacity = opacity;
  o.roughness = rough;
  o.metallic = metal;
  o.anisotropy = aniso;
  o.solid = type != 0;
  if (slot) *slot = object;
  return line_read::taken;
}

void append_object_line(std::string &out, long slot, const contour_object &o, bool exact) {
  out += "OBJECT ";
  append_long(out, slot);
  out += o.solid ? " 1 " : " 0 ";
  append_long(out, o.colour.Red());
  out += ' ';
  append_long(out, o.colour.Green());
  out += ' ';
  append_long(out, o.colour.Blue());
  for (double v : {o.opacity, o.roughness, o.metallic, o.anisotropy}) {
    out += ' ';
    exact ? append_exact(out, v) : append_fixed(out, v, 3);
  }
  out += ' ';
  append_text(out, o.name);
  out += '\n';
}

void append_object_lines(std::string &out, const contour_object *objects, long count) {
  count = std::clamp(count, 0L, object_slots);
  for (long i = 0; i < count; ++i)
    append_object_line(out, i, objects[i]);
}

// --- undo records of contours ---

bool append_contour_undo(std::string &out, contour_object *current, long max_objects, const object_snapshot &saved,
                         long o, long f, long c, long n, bool record, long *kind) {
  if (o > last_object_slot) return false;
  max_objects = std::clamp(max_objects, 0L, object_slots);
  contour_object *snap = saved.objects;
  const int frame = static_cast<int>(f);
  // One contour named stands for that contour alone only when the frame
  // differs from its snapshot in it alone; otherwise the whole frame is
  // recorded and refreshed.
  if (o >= 0 && f >= 0 && c >= 0) {
    static const std::vector<contour> none;
    const contour_set *old = find_frame_set(snap[o], frame), *now = find_frame_set(current[o], frame);
    auto same = [](const contour &a, const contour &b) { return a.closed == b.closed && a.vertices == b.vertices; };
    if (!only_item_differs(now ? now->contours : none, old ? old->contours : none, c, n, same)) c = -1;
  }
  if (record) {
    long k = 0, n_written = n;
    bool lines = true;
    if (o < 0) {
      k = 0;
    } else if (f < 0) {
      if (snap[o].sets.empty())
        k = 1;
      else
        k = current[o].sets.empty() ? 2 : 0;
    } else {
      const contour_set *old = find_frame_set(snap[o], frame);
      const contour_set *now = find_frame_set(current[o], frame);
      if (!old) {
        k = 1;
        n_written = 0;
        lines = false;
      } else if (c < 0) {
        if (!has_contours(now))
          k = 2;
        else if (old->contours.empty())
          k = 1, lines = false;
        else
          k = 0;
      } else {
        const long m = static_cast<long>(old->contours.size());
        if (m < n)
          k = 1, n_written = m, lines = false;
        else if (m == n)
          k = 0;
        else
          k = 2, n_written = m;
      }
    }
    *kind = k;
    // A contour index names one contour only within one frame of one object.
    // Merged over several sets it still says "contour c" of each, but the replay
    // rebuilds those sets from the lines alone, so they must come back whole.
    if (o < 0 || f < 0) c = -1;
    std::string dat;
    append_dat(dat, "CONT DAT ", o, f, c, n_written);
    out += dat;
    if (lines) {
      auto named = [o](long i) { return o < 0 || i == o; };
      // Every slot, not only the rows shown: an operation may fill objects far
      // past them.
      if (f < 0) {
        for (long i = 0; i < object_slots; ++i) {
          if (!named(i)) continue;
          if (snap[i].sets.empty()) {
            if (current[i].sets.empty()) continue;
            out += "CONT ERASE ";
            append_long(out, i);
            out += " -1\n";
            continue;
          }
          for (const contour_set &s : current[i].sets) {
            if (s.contours.empty() || unchanged_set(s, find_frame_set(snap[i], s.frame))) continue;
            out += "CONT ERASE ";
            append_long(out, i);
            out += ' ';
            append_long(out, s.frame);
            out += '\n';
          }
        }
      }
      for (long i = 0; i < object_slots; ++i) {
        if (!named(i)) continue;
        for (const contour_set &s : snap[i].sets) {
          if (s.contours.empty()) continue;
          if (f >= 0 ? s.frame != frame : unchanged_set(s, find_frame_set(current[i], s.frame))) continue;
          if (c >= 0) {
            if (c < static_cast<long>(s.contours.size())) append_cont_line(out, i, s.frame, s.contours[c], true);
          } else {
            for (const contour &ct : s.contours)
              append_cont_line(out, i, s.frame, ct, true);
          }
        }
      }
    }
    out += dat;
  }
  // Refresh the snapshot. The named object is refreshed even when it lies past the
  // slots in use, so the snapshot never falls behind the records.
  for (long i = 0; i < object_slots; ++i) {
    if (o >= 0 && i != o) continue;
    if (f < 0)
      snap[i].sets = current[i].sets;
    else
      refresh_frame(snap[i], current[i], frame, c);
  }
  *saved.max_contours = max_objects;
  return true;
}

bool replay_cont_line(const wxString &text, contour_object *objects, long max_objects, cont_replay_state &st,
                      bool *notify, long *no, long *nf, long *nc) {
  *notify = false;
  max_objects = std::clamp(max_objects, 0L, object_slots);
  line_tokens t(text);
  const size_t start = t.mark();
  wxString first;
  t.next(&first);
  if (first == "DAT") {
    long o = 0, f = 0, c = 0, n = 0;
    if (!t.next_long(&o) || !t.next_long(&f) || !t.next_long(&c) || !t.next_long(&n) || f > INT_MAX || f < INT_MIN) {
      wxLogDebug("Problem reading level in CONT DAT line");
      return false;
    }
    if (o > last_object_slot) return false;
    st.read_c = c;
    st.insert_at = -1;
    if (!st.between_dat_commands) {
      const int frame = static_cast<int>(f);
      if (o < 0 && f >= 0) {
        for (long i = 0; i < max_objects; ++i) {
          auto it = lower_frame(objects[i].sets, frame);
          if (it != objects[i].sets.end() && it->frame == frame) objects[i].sets.erase(it);
        }
      } else if (o >= 0 && f >= 0) {
        auto &sets = objects[o].sets;
        auto it = lower_frame(sets, frame);
        // The frame may hold other contours than the step found (a change
        // left unrecorded moved them): a contour goes in only with the line
        // that brings it, so that none is made that the step does not hold.
        if (it != sets.end() && it->frame == frame) {
          const long k = static_cast<long>(it->contours.size());
          if (c < 0) {
            if (k > 0) sets.erase(it);
          } else if (n < k) {
            if (c < k) it->contours.erase(it->contours.begin() + c), it->area = -1;
          } else if (k == 0 || n != k) {
            // A hand-made index past the end inserts at the end.
            st.insert_at = std::min(c, k);
          }
        } else if (n >= 0 && c >= 0) {
          st.insert_at = 0;
        }
      }
      st.between_dat_commands = true;
    } else {
      *notify = true;
      *no = o;
      *nf = f;
      *nc = c;
      st.between_dat_commands = false;
    }
    return true;
  }
  if (first == "ERASE") {
    long o = 0, f = 0;
    if (!t.next_long(&o) || !t.next_long(&f) || f > INT_MAX || f < INT_MIN) {
      wxLogDebug("Problem reading level in CONT ERASE line");
      return false;
    }
    if (o > last_object_slot) return false;
    auto erase = [f](contour_object &obj) {
      if (f < 0) {
        obj.sets.clear();
        return;
      }
      auto it = lower_frame(obj.sets, static_cast<int>(f));
      if (it != obj.sets.end() && it->frame == f) obj.sets.erase(it);
    };
    if (o < 0)
      for (long i = 0; i < max_objects; ++i)
        erase(objects[i]);
    else
      erase(objects[o]);
    return true;
  }
  t.rewind(start);
  cont_fields line;
  const line_read r = read_cont_line(text, &line);
  if (r == line_read::failed) return false;
  if (r == line_read::dropped) return true;
  contour_object &obj = objects[line.object];
  contour_set *s = find_frame_set(obj, static_cast<int>(line.frame));
  if (!s) {
    obj.insert_at_frame(static_cast<int>(line.frame), line.c);
    st.insert_at = -1;
    return true;
  }
  if (st.between_dat_commands && st.insert_at >= 0) {
    const long at = std::min(st.insert_at, static_cast<long>(s->contours.size()));
    s->contours.insert(s->contours.begin() + at, std::move(line.c));
    s->area = -1;
    st.insert_at = -1;
    return true;
  }
  if (st.between_dat_commands && st.read_c >= 0 && st.read_c < static_cast<long>(s->contours.size()))
    s->contours[st.read_c] = std::move(line.c);
  else
    s->contours.push_back(std::move(line.c));
  s->area = -1;
  return true;
}

// --- undo records of object properties ---

void append_object_undo(std::string &out, const contour_object *current, long max_objects, const object_snapshot &saved,
                        long o, bool record) {
  max_objects = std::clamp(max_objects, 0L, object_slots);
  contour_object *snap = saved.objects;
  const long saved_max = std::clamp(*saved.max_objects, 0L, object_slots);
  if (record) {
    // The rows that were shown, and any slot beyond them whose properties
    // changed: an operation may name objects far past the rows (labels traced
    // into objects 99 and 199), and undo must give those names back too.
    for (long i = 0; i < object_slots; ++i)
      if (o < 0 ? i < saved_max || !same_properties(snap[i], current[i]) : i == o)
        append_object_line(out, i, snap[i], true);
    out += "OBJECT DAT ";
    append_long(out, o);
    out += '\n';
  }
  for (long i = 0; i < object_slots; ++i) {
    if (o >= 0 && i != o) continue;
    contour_object &s = snap[i];
    const contour_object &c = current[i];
    s.name = c.name;
    s.colour = c.colour;
    s.opacity = c.opacity;
    s.roughness = c.roughness;
    s.metallic = c.metallic;
    s.anisotropy = c.anisotropy;
    s.solid = c.solid;
  }
  *saved.max_objects = max_objects;
}
