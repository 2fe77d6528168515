// LANDMARK, FIDUCIAL and CURVE lines, and the undo records of landmark and
// curve steps built against their snapshots.

#include "resources/landmark_lines.h"

#include "core/geometry_limits.h"
#include "resources/item_change.h"
#include "resources/section_text.h"

#include <wx/log.h>

#include <map>
#include <vector>

namespace {

// With x_done the caller has already put x into p->x, so reading starts at y and x_msg is never
// used. On failure the coordinates read before it stay in *p; the readers here then give up the
// whole landmark.
bool read_xyz(line_tokens &t, vertex3d *p, const char *x_msg, const char *y_msg, const char *z_msg, bool x_done) {
  if (!x_done && !t.next_double(&p->x)) {
    wxLogError("%s", x_msg);
    return false;
  }
  if (!t.next_double(&p->y)) {
    wxLogError("%s", y_msg);
    return false;
  }
  if (!t.next_double(&p->z)) {
    wxLogError("%s", z_msg);
    return false;
  }
  return true;
}

// With exact the numbers keep every digit (undo records); a data file keeps
// the given decimals.
void append_xyz(std::string &out, double x, double y, double z, int decimals, bool exact) {
  // Each number brings its own leading blank, so callers end the keyword or object number without
  // one and add a blank only before the name.
  for (double v : {x, y, z}) {
    out += ' ';
    exact ? append_exact(out, v) : append_fixed(out, v, decimals);
  }
}

bool same_item(const landmark_t &x, const landmark_t &y) {
  return x.position == y.position && x.name == y.name && x.kind == y.kind && x.normal == y.normal &&
         x.object == y.object && x.side == y.side && x.vertebra == y.vertebra;
}

// What a curve line carries: the nearest mesh vertices and whether the points
// lie on the surface are found again from the surface.
bool same_item(const curve &x, const curve &y) {
  // The point counts must match before the loop below, which indexes both lists by k.
  if (x.closed != y.closed || x.name != y.name || x.object != y.object || x.points.size() != y.points.size())
    return false;
  for (size_t k = 0; k < x.points.size(); ++k)
    if (x.points[k].pos != y.points[k].pos || x.points[k].normal != y.points[k].normal) return false;
  return true;
}

// The record scheme shared by landmarks and curves. A change the extents do
// not describe as one item is recorded as the whole list.
template <class List, class Line>
void append_list_undo(std::string &out, const List &current, List &saved, long a, long b, bool record, long *kind,
                      const char *dat, Line line) {
  // m is the count before the step, b the count after it, and a the changed index. Removing item 1
  // of 3 gives a = 1, b = 2, m = 3: the record is "DAT 1 3" and the line of the old item 1, with
  // kind 2. Replay inserts a placeholder at 1, which that line then overwrites.
  const long m = static_cast<long>(saved.size());
  // From here on a negative a means the whole list. Any other a has been checked against both
  // lists, which differ in length by at most one, so the indexing, erase and insert below stay in
  // range.
  if (!only_item_differs(current, saved, a, b, [](const auto &x, const auto &y) { return same_item(x, y); })) a = -1;
  if (record) {
    out += dat;
    append_long(out, a);
    out += ' ';
    append_long(out, m);
    out += '\n';
    // An added item has no old state. Adding a third item at index 2 writes "DAT 2 2" alone, and
    // replay just erases index 2.
    bool old_lines = true;
    if (b == m)
      *kind = 0;
    else if (b < m)
      *kind = 2;
    else
      *kind = 1, old_lines = a < 0;
    if (old_lines) {
      if (a < 0) {
        for (const auto &item : saved)
          line(out, item);
      } else if (a < m) {
        line(out, saved[a]);
      }
    }
  }
  // The snapshot changes only after the old lines are written from it, and does so even when
  // nothing is recorded, so that the next step is compared with the list as it is now. A single
  // change touches one item instead of copying the whole list.
  if (a < 0)
    saved = current;
  else if (b == m)
    saved[a] = current[a];
  else if (b < m)
    saved.erase(saved.begin() + a);
  else
    saved.insert(saved.begin() + a, current[a]);
}

// Undoes the change of length that append_list_undo recorded, where m is the count to return to.
// Equal counts leave the list alone, since the line that follows overwrites the item in place. An
// index outside the list changes nothing and still returns true.
template <class List>
bool replay_dat(line_tokens &t, List &list, const char *msg, typename List::value_type placeholder, long *a, long *m) {
  if (!t.next_long(a) || !t.next_long(m)) {
    wxLogDebug("%s", msg);
    return false;
  }
  const long count = static_cast<long>(list.size());
  // The whole old list follows as lines, each appended because its index is negative too, so the
  // list has to start empty.
  if (*a < 0)
    list.clear();
  else if (*m < count && *a < count)
    list.erase(list.begin() + *a);
  else if (*m > count && *a <= count)
    list.insert(list.begin() + *a, placeholder);
  return true;
}

// The points of a CURVE line: groups of six numbers, up to the first group
// that is not; the name follows them.
void read_curve_points(line_tokens &t, curve *c) {
  for (;;) {
    // The place before the group is kept because a name may begin with numbers. In "1 2 3 0 0 1 7
    // 8 tip" the first six make a point; the next group stops at "tip" after 7 and 8, and going
    // back leaves "7 8 tip" as the name.
    const size_t group = t.mark();
    double v[6];
    int k = 0;
    while (k < 6 && t.next_double(&v[k]))
      ++k;
    if (k < 6) {
      t.rewind(group);
      break;
    }
    surf_intersection_t p;
    p.pos = vertex3d(v[0], v[1], v[2]);
    p.normal = vertex3d(v[3], v[4], v[5]);
    p.vertex = 0;
    c->points.push_back(p);
  }
}

} // namespace

// Goes through the same tokens and rest_joined as the readers, so "  tip   left " becomes "tip
// left" here just as it would on reading.
wxString landmark_line_name(const wxString &name) { return line_tokens(name).rest_joined(); }

wxString curve_line_name(const wxString &name) {
  line_tokens t(name);
  curve c;
  read_curve_points(t, &c);
  // "1 2 3 tip" gives no whole group, so the tokens are rewound and the name is kept. "1 2 3 4 5 6
  // tip" gives a point, and the result is empty.
  return c.points.empty() ? t.rest_joined() : wxString();
}

line_read read_landmark_line(const wxString &text, landmark_t *out, bool as_written) {
  line_tokens t(text);
  // The first token is taken as text because it is either a keyword or, for a data landmark, the x
  // coordinate itself. *out is written only when the line is taken; a failed or dropped line
  // leaves it as it was.
  wxString first;
  if (!t.next(&first)) {
    wxLogError("Problem reading x/2D/SURF token in LANDMARK line");
    return line_read::failed;
  }
  landmark_t l;
  if (first == "2D") {
    l.kind = LMARK_2D;
    if (!t.next_double(&l.position.x)) {
      wxLogError("Problem reading x coordinate in LANDMARK line");
      return line_read::failed;
    }
  } else if (first == "SURF") {
    l.kind = LMARK_SURFACE;
    long object = 0;
    if (!t.next_long(&object)) {
      wxLogError("Problem reading object in LANDMARK SURF line");
      return line_read::failed;
    }
    // One landmark on an object that cannot exist costs only that landmark.
    if (object < 0 || object > last_object_slot) {
      wxLogWarning("Ignoring objects outside 0 to %i in LANDMARK SURF line: LANDMARK %s", (int)last_object_slot, text);
      return line_read::dropped;
    }
    l.object = static_cast<int32_t>(object);
    if (!t.next_double(&l.position.x)) {
      wxLogError("Problem reading x coordinate in LANDMARK SURF line");
      return line_read::failed;
    }
  } else {
    l.kind = LMARK_DATA;
    if (!token_to_double(first.wc_str(), first.wc_str() + first.length(), &l.position.x)) {
      wxLogError("Problem reading x coordinate in LANDMARK line");
      return line_read::failed;
    }
  }
  // Every branch above has read x by now, so its message is left empty.
  if (!read_xyz(t, &l.position, "", "Problem reading y coordinate in LANDMARK line",
                "Problem reading z coordinate in LANDMARK line", true))
    return line_read::failed;
  if (l.kind == LMARK_SURFACE) {
    if (!read_xyz(t, &l.normal, "Problem reading normal x coordinate in LANDMARK SURF line",
                  "Problem reading normal y coordinate in LANDMARK SURF line",
                  "Problem reading normal z coordinate in LANDMARK SURF line", false))
      return line_read::failed;
  }
  l.name = t.rest_joined();
  // Tested before the geometry check, so a line that has no name and also a bad value fails rather
  // than being dropped.
  if (l.name.empty()) {
    wxLogError("Problem reading name in LANDMARK line");
    return line_read::failed;
  }
  if (!geometry_value_ok(l.position) || !geometry_value_ok(l.normal)) {
    warn_geometry_line("LANDMARK", "LANDMARK", text);
    return line_read::dropped;
  }
  // Scaling a normal again could shift its last digits, and an undo record has to give back the
  // very numbers it wrote.
  if (!as_written) l.normal = l.normal.norm();
  *out = l;
  return line_read::taken;
}

line_read read_fiducial_line(const wxString &text, landmark_t *out) {
  line_tokens t(text);
  landmark_t l;
  l.kind = LMARK_FIDUCIAL;
  if (!read_xyz(t, &l.position, "Problem reading x coordinate in FIDUCIAL line",
                "Problem reading y coordinate in FIDUCIAL line", "Problem reading z coordinate in FIDUCIAL line",
                false))
    return line_read::failed;
  l.name = t.rest_joined();
  if (l.name.empty()) {
    wxLogError("Problem reading name in FIDUCIAL line");
    return line_read::failed;
  }
  if (!geometry_value_ok(l.position)) {
    warn_geometry_line("FIDUCIAL", "FIDUCIAL", text);
    return line_read::dropped;
  }
  *out = l;
  return line_read::taken;
}

// A surface landmark "tip" on object 3 gives "LANDMARK SURF 3 1 2 3 0 0 1 tip", decimals left out
// here: object, position, normal, name. That is the order read_landmark_line takes them in.
void append_landmark_line(std::string &out, const landmark_t &l, bool exact) {
  switch (l.kind) {
  case LMARK_FIDUCIAL:
    out += "FIDUCIAL";
    break;
  case LMARK_2D:
    out += "LANDMARK 2D";
    break;
  case LMARK_SURFACE:
    out += "LANDMARK SURF ";
    append_long(out, l.object);
    break;
  // Every other kind is written as a plain LANDMARK line. A spine landmark gets its kind back from
  // its name when add_read_landmark stores it.
  default:
    out += "LANDMARK";
    break;
  }
  append_xyz(out, l.position.x, l.position.y, l.position.z, 6, exact);
  if (l.kind == LMARK_SURFACE) append_xyz(out, l.normal.x, l.normal.y, l.normal.z, 6, exact);
  out += ' ';
  append_text(out, l.name);
  out += '\n';
}

void append_landmark_lines(std::string &out, const landmarks &list) {
  for (const landmark_t &l : list)
    append_landmark_line(out, l);
}

long add_read_landmark(landmarks &list, const landmark_t &l) {
  if (l.kind == LMARK_SURFACE) return list.add(l.position, l.normal, l.object, l.name);
  return list.add(l.position, l.name, l.kind);
}

// The kind and object of *l must be set before the call, since the list text compared may include
// the object. *l itself must not stand in the list under that text, or it would count as its own
// rival.
void name_new_landmark(const landmarks &list, landmark_t *l, const wxString &where) {
  landmark_t named = *l;
  named.name = landmark_line_name(l->name);
  const char *reason = "a data file cannot hold its name";
  if (named.name.empty()) named.name = list.free_name(l->kind == LMARK_FIDUCIAL ? "Fiducial %i" : "Landmark %i", -1);
  // Tested on the cleaned or freshly made name, not the one given. When both reasons apply, the
  // warning gives this one.
  if (list.bears(landmark_list_text(named))) {
    named.name = list.unique_name(named);
    reason = "another landmark bears its name";
  }
  // A name that needed no change passes without a warning.
  if (named.name == l->name) return;
  // The names as the user gave them, without the object a surface landmark's
  // list text puts before them.
  wxLogWarning("Landmark \"%s\" %s is named \"%s\": %s.", l->name, where, named.name, reason);
  l->name = named.name;
}

void move_landmarks(landmarks &list, int from, int to) {
  // Without this return each landmark would meet its own list text in the list and be given a new
  // name for nothing.
  if (from == to) return;
  const wxString where = wxString::Format("moved to object %i", to);
  for (landmark_t &l : list) {
    if (l.kind != LMARK_SURFACE || l.object != from) continue;
    // The copy carries the new object while the entry in the list still has the old one, so the
    // landmark does not clash with itself. Those moved earlier in the loop already count as
    // standing on the new object.
    landmark_t moved = l;
    moved.object = to;
    name_new_landmark(list, &moved, where);
    l.object = to;
    l.name = moved.name;
  }
}

long add_new_landmark(landmarks &list, vertex3d position, vertex3d normal, int object, const wxString &name,
                      const wxString &where) {
  // This landmark serves only to settle the name; position and normal go straight to the list.
  landmark_t l;
  l.kind = LMARK_SURFACE;
  l.object = object;
  l.name = name;
  name_new_landmark(list, &l, where);
  return list.add(position, normal, object, l.name);
}

namespace {

// The data file whose lines are being read, which landmarks (by index) its
// lines made or moved, and the name its line gave each one named anew.
struct file_lines_state {
  bool active = false;
  wxString file;
  // Kept by index, so landmarks must not be erased or reordered while the lines of a file are
  // being read. It may be shorter than the list; indexes past its end count as not from the file.
  std::vector<bool> from_file;
  std::map<long, wxString> named_anew;
};
// One state for the whole program, so only one landmark_file_lines may live at a time: a second
// would replace the state of the first, and its end would clear it.
file_lines_state file_lines;

void note_from_file(long i) {
  // A negative index comes from an add that stored nothing.
  if (!file_lines.active || i < 0) return;
  if (file_lines.from_file.size() <= size_t(i)) file_lines.from_file.resize(size_t(i) + 1);
  file_lines.from_file[size_t(i)] = true;
}

bool from_file(long i) {
  return file_lines.active && i >= 0 && size_t(i) < file_lines.from_file.size() && file_lines.from_file[size_t(i)];
}

} // namespace

landmark_file_lines::landmark_file_lines(const wxString &file) { file_lines = {true, file, {}, {}}; }
landmark_file_lines::~landmark_file_lines() { file_lines = file_lines_state(); }

// Take a file with the lines X, X and "X 2". The first X is added. The second finds it marked as
// from this file and is added as "X 2", with X noted as its given name. The third finds that
// landmark, renames it "X 3" and takes "X 2" for itself.
void take_read_landmark(landmarks &list, landmark_t l) {
  landmarks::iterator held;
  // Surface landmarks of one name may stand on different objects, so the object is part of their
  // search.
  const bool found = l.kind == LMARK_SURFACE ? list.find(l.name, l.object, &held) : list.find(l.name, &held);
  const long at = found ? long(held - list.begin()) : -1;
  // Outside the life of a landmark_file_lines from_file is false for every index, so a line of a
  // held name then always moves that landmark.
  if (found && !from_file(at)) {
    held->position = l.position;
    if (l.kind == LMARK_SURFACE) {
      held->normal = l.normal;
    } else {
      held->kind = l.kind;
      // The fields were set directly rather than through list.add, so what depends on the name is
      // worked out again, after the kind from the line is in place.
      landmarks::create_indices_from_name(*held);
    }
    // Marks the held landmark as used by this file, so that a second line of its name makes a new
    // landmark instead of moving it again.
    note_from_file(at);
    return;
  }
  // Older files hold a second line of a name where the list held two
  // landmarks of it: moving the first would lose the second.
  const wxString where = "in data file " + file_lines.file, given = l.name;
  // When nothing was found at is -1, which is never a key, as only indexes from 0 up are stored.
  const auto anew = file_lines.named_anew.find(at);
  if (anew != file_lines.named_anew.end()) {
    // An earlier line's landmark bears the name only as a free one given to
    // it: the line of the name keeps its own, and that landmark moves on.
    landmark_t earlier = *held;
    // Naming starts again from the name its own line gave, so X becomes "X 3" and not "X 2 2". The
    // entry in the list still bears "X 2" during the call, which keeps that number from being
    // chosen again.
    earlier.name = anew->second;
    name_new_landmark(list, &earlier, where);
    held->name = earlier.name;
  } else if (found) {
    name_new_landmark(list, &l, where);
  }
  // Adding may move the list's storage, so held must not be used from here on.
  const long added = add_read_landmark(list, l);
  note_from_file(added);
  // Noted only when the name was changed; a landmark that kept its own name does not give way to a
  // later line.
  if (l.name != given && added >= 0) file_lines.named_anew[added] = given;
}

line_read read_curve_line(const wxString &text, curve *out) {
  line_tokens t(text);
  long object = 0, closed = 0;
  if (!t.next_long(&object)) {
    wxLogError("Problem reading object number in CURVE line");
    return line_read::failed;
  }
  if (object < 0) {
    wxLogWarning("Ignoring objects outside 0 to %i in CURVE line: CURVE %s", (int)last_object_slot, text);
    return line_read::dropped;
  }
  if (object > last_object_slot) {
    wxLogWarning("Ignoring objects greater than %i in CURVE line", (int)last_object_slot);
    return line_read::dropped;
  }
  if (!t.next_long(&closed)) {
    wxLogError("Problem reading curve closed status in CURVE line");
    return line_read::failed;
  }
  curve c;
  c.object = static_cast<int32_t>(object);
  // Any number but 0 means closed.
  c.closed = closed != 0;
  c.on_surface = false;
  read_curve_points(t, &c);
  c.name = t.rest_joined();
  // A curve without points is accepted as long as it has a name. A name made of exactly six
  // numbers has been read as a point by now, which leaves none and fails the line.
  if (c.name.empty()) {
    wxLogError("Problem reading name in CURVE line");
    return line_read::failed;
  }
  // One bad point drops the whole curve, with a single warning.
  for (const surf_intersection_t &p : c.points)
    if (!geometry_value_ok(p.pos) || !geometry_value_ok(p.normal)) {
      warn_geometry_line("CURVE", "CURVE", text);
      return line_read::dropped;
    }
  *out = std::move(c);
  return line_read::taken;
}

void append_curve_line(std::string &out, const curve &c, bool exact) {
  out += "CURVE ";
  append_long(out, c.object);
  out += c.closed ? " 1" : " 0";
  for (const surf_intersection_t &p : c.points) {
    append_xyz(out, p.pos.x, p.pos.y, p.pos.z, 8, exact);
    append_xyz(out, p.normal.x, p.normal.y, p.normal.z, 8, exact);
  }
  out += ' ';
  append_text(out, c.name);
  out += '\n';
}

void append_curve_lines(std::string &out, const curve_set &list) {
  for (const curve &c : list)
    append_curve_line(out, c);
}

namespace {

// The first item whose line, as `write` makes it, `read` fails on; the
// reader's own messages are kept back.
template <class List, class Write, class Read> long first_not_read_back(const List &list, Write write, Read read) {
  wxLogNull quiet;
  for (size_t k = 0; k < list.size(); ++k) {
    std::string line;
    write(line, list[k]);
    // The readers take the text after the keyword, so "LANDMARK SURF 3 ..." is passed on as "SURF
    // 3 ...".
    const size_t keyword_end = line.find(' ');
    const wxString rest =
        wxString::FromUTF8(keyword_end == std::string::npos ? std::string() : line.substr(keyword_end + 1));
    // Only a failed line counts. A dropped one costs its own item and does not stop the file from
    // being read.
    if (read(rest.BeforeLast('\n'), list[k]) == line_read::failed) return static_cast<long>(k);
  }
  return -1;
}

} // namespace

long first_landmark_not_read_back(const landmarks &list) {
  return first_not_read_back(
      list, [](std::string &out, const landmark_t &l) { append_landmark_line(out, l); },
      [](const wxString &text, const landmark_t &l) {
        landmark_t back;
        // The keyword has been cut off, so the kind has to choose the reader.
        return l.kind == LMARK_FIDUCIAL ? read_fiducial_line(text, &back) : read_landmark_line(text, &back);
      });
}

long first_curve_not_read_back(const curve_set &list) {
  return first_not_read_back(
      list, [](std::string &out, const curve &c) { append_curve_line(out, c); },
      [](const wxString &text, const curve &) {
        curve back;
        return read_curve_line(text, &back);
      });
}

void append_landmark_undo(std::string &out, const landmarks &current, landmarks &saved, long a, long b, bool record,
                          long *kind) {
  // The header says LANDMARK even when the item is a fiducial, as both kinds share one list. That
  // is why replay looks for DAT only on LANDMARK lines.
  append_list_undo(out, current, saved, a, b, record, kind, "LANDMARK DAT ",
                   [](std::string &o, const landmark_t &l) { append_landmark_line(o, l, true); });
}

void append_curve_undo(std::string &out, const curve_set &current, curve_set &saved, long a, long b, bool record,
                       long *kind) {
  append_list_undo(out, current, saved, a, b, record, kind, "CURVE DAT ",
                   [](std::string &o, const curve &c) { append_curve_line(o, c, true); });
}

bool replay_landmark_line(const wxString &text, bool fiducial, landmarks &list, long index, bool *was_dat, long *a,
                          long *m) {
  *was_dat = false;
  line_tokens t(text);
  if (!fiducial) {
    wxString first;
    t.next(&first);
    if (first == "DAT") {
      *was_dat = true;
      landmark_t dummy;
      dummy.name = "Dummy Undo Landmark";
      return replay_dat(t, list, "Problem reading level in LANDMARK DAT line", dummy, a, m);
    }
  }
  landmark_t l;
  // The reader starts from the whole text again, because the test for DAT has already used up the
  // first token.
  const line_read r = fiducial ? read_fiducial_line(text, &l) : read_landmark_line(text, &l, true);
  // A dropped line counts as replayed, so the rest of the record still goes on; only a failed one
  // stops it.
  if (r != line_read::taken) return r == line_read::dropped;
  // A negative index belongs to a whole-list record and appends. An index past the end stores
  // nothing and still returns true.
  if (index < 0) {
    add_read_landmark(list, l);
  } else if (index < static_cast<long>(list.size())) {
    // Writing into the slot goes round list.add, so the indices that come from the name are made
    // here first.
    landmarks::create_indices_from_name(l);
    list[index] = l;
  }
  return true;
}

bool replay_curve_line(const wxString &text, curve_set &list, long index, bool *was_dat, long *a, long *m) {
  *was_dat = false;
  line_tokens t(text);
  wxString first;
  t.next(&first);
  if (first == "DAT") {
    *was_dat = true;
    curve empty;
    // No CURVE line that is taken can have object -1, so the placeholder cannot pass for a real
    // curve before its line overwrites it.
    empty.object = -1;
    return replay_dat(t, list, "Problem reading level in CURVE DAT line", empty, a, m);
  }
  curve c;
  const line_read r = read_curve_line(text, &c);
  if (r == line_read::failed) return false;
  if (r == line_read::dropped) return true;
  // The same index rule as for landmarks, but curves go in as read, with nothing to work out from
  // their names.
  if (index < 0)
    list.push_back(std::move(c));
  else if (index < static_cast<long>(list.size()))
    list[index] = std::move(c);
  return true;
}
