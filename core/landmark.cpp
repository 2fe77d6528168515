/*
 * Keeps the landmark list and its naming rules. The lookups share one scan, first_match, and
 * differ only in the test they hand it; the adds build a record, fill in what their kind needs and
 * append it. Spine landmarks are tied to their names: spine_name turns side and vertebra into a
 * name, and create_indices_from_name turns a name back into both. Names are compared either bare
 * or as the list text, which carries the object number for surface landmarks, so the choice
 * decides what counts as a duplicate.
 */
#include "core/landmark.h"

#include <algorithm>
#include <vector>
#include <wx/log.h>

// The position in this table is the vertebra number kept in landmarks: "C3" is 0, "T1" 5, "L5" 21.
// Reordering it would change the meaning of the numbers already held.
const char *const spine_vertebrae[spine_vertebra_count] = {"C3",  "C4", "C5", "C6", "C7", "T1", "T2",  "T3",
                                                           "T4",  "T5", "T6", "T7", "T8", "T9", "T10", "T11",
                                                           "T12", "L1", "L2", "L3", "L4", "L5"};
const char *const spine_landmarks[spine_side_count] = {"Left Lamina", "Spinous Process", "Right Lamina"};
const char *const spine_refs[spine_side_count] = {"Left Lower", "Central Upper", "Right Lower"};

wxString spine_name(int side, int vertebra) {
  // Vertebra -1 passes, as it selects a reference name. The empty result is what add tests to turn
  // down a pair outside the scheme.
  if (side < 0 || side >= spine_side_count || vertebra < -1 || vertebra >= spine_vertebra_count) return wxString();
  if (vertebra < 0) return wxString("Spine ") + spine_refs[side];
  return wxString(spine_vertebrae[vertebra]) + " " + spine_landmarks[side];
}

wxString landmark_list_text(const landmark_t &l) {
  if (l.kind == LMARK_SURFACE) return wxString::Format("%i:", (int)l.object) + l.name;
  return l.name;
}

namespace {

// List is deduced as const or not, so both forms of each lookup share one body. *found is written
// on a miss too.
template <class List, class It, class Match> bool first_match(List &list, It *found, Match match) {
  *found = std::find_if(list.begin(), list.end(), match);
  return *found != list.end();
}

template <class List, class It> bool find_named(List &list, const wxString &name, It *found) {
  return first_match(list, found, [&](const landmark_t &l) {
    // The bare name matches on whichever object comes first in the list; "2:Tip" reaches the one
    // on object 2.
    return l.name == name || (l.kind == LMARK_SURFACE && landmark_list_text(l) == name);
  });
}

template <class List, class It> bool find_on_object(List &list, const wxString &name, int object, It *found) {
  return first_match(list, found, [&](const landmark_t &l) {
    return l.kind == LMARK_SURFACE && l.object == object && l.name == name;
  });
}

template <class List, class It> bool find_spine(List &list, int side, int vertebra, It *found) {
  return first_match(list, found, [&](const landmark_t &l) {
    // The kind must be tested: side and vertebra are 0 by default, so other landmarks would pass
    // for "C3 Left Lamina".
    return l.kind == LMARK_SPINE && l.side == side && l.vertebra == vertebra;
  });
}

// n counts down only on surface landmarks of this object, because && stops before n-- for the
// others. With n = 1 the first match lowers it to 0 and the second is taken. The test captures n
// by reference, so copies of it made by find_if share the count.
template <class List, class It> bool find_nth_surface(List &list, int n, int object, It *found) {
  return first_match(list, found,
                     [&](const landmark_t &l) { return l.kind == LMARK_SURFACE && l.object == object && n-- == 0; });
}

// Normal, object, side and vertebra keep their defaults; the caller sets those its kind uses.
landmark_t record(vertex3d position, const wxString &name, lmark_t kind) {
  landmark_t l;
  l.position = position;
  l.name = name;
  l.kind = kind;
  return l;
}

bool white_space(wxUniChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

bool landmarks::find(const wxString &name, iterator *found) { return find_named(*this, name, found); }
bool landmarks::find(const wxString &name, const_iterator *found) const { return find_named(*this, name, found); }

bool landmarks::find(const wxString &name, int object, iterator *found) {
  return find_on_object(*this, name, object, found);
}
bool landmarks::find(const wxString &name, int object, const_iterator *found) const {
  return find_on_object(*this, name, object, found);
}

bool landmarks::find(int side, int vertebra, iterator *found) { return find_spine(*this, side, vertebra, found); }
bool landmarks::find(int side, int vertebra, const_iterator *found) const {
  return find_spine(*this, side, vertebra, found);
}

bool landmarks::find_surf(int n, int object, iterator *found) { return find_nth_surface(*this, n, object, found); }
bool landmarks::find_surf(int n, int object, const_iterator *found) const {
  return find_nth_surface(*this, n, object, found);
}

long landmarks::append(const landmark_t &l) {
  push_back(l);
  return long(size()) - 1;
}

// The loop ends because a finite list cannot bear every number. Gaps are filled: with "Surface 1"
// and "Surface 3" held, the result is "Surface 2". Bare names are compared, not list texts.
wxString landmarks::free_name(const wxString &stem, int object) const {
  for (int n = 1;; ++n) {
    const wxString name = wxString::Format(stem, n);
    const bool taken = std::any_of(begin(), end(), [&](const landmark_t &l) {
      return l.name == name && (object < 0 || (l.kind == LMARK_SURFACE && l.object == object));
    });
    if (!taken) return name;
  }
}

long landmarks::add(vertex3d position, int side, int vertebra) {
  const wxString name = spine_name(side, vertebra);
  if (name.empty()) return -1;
  iterator at;
  // A landmark already there keeps its name and its index, so indices held elsewhere stay right.
  if (find(side, vertebra, &at)) {
    at->position = position;
    return long(at - begin());
  }
  landmark_t l = record(position, name, LMARK_SPINE);
  l.side = side;
  l.vertebra = vertebra;
  return append(l);
}

long landmarks::add(vertex3d position, vertex3d normal, int object, const wxString &name) {
  landmark_t l = record(position, name, LMARK_SURFACE);
  l.normal = normal;
  l.object = object;
  return append(l);
}

long landmarks::add(vertex3d position, const wxString &name, lmark_t kind) {
  // These kinds need an object or a side and vertebra, which this overload is not given.
  if (kind == LMARK_SURFACE || kind == LMARK_SPINE) return -1;
  landmark_t l = record(position, name, kind);
  create_indices_from_name(l);
  return append(l);
}

long landmarks::add(vertex3d position, vertex3d normal, int object) {
  // Numbers run separately for each object, so two objects can both have a "Surface 1"; their list
  // texts still differ.
  return add(position, normal, object, free_name("Surface %i", object));
}

long landmarks::add(vertex3d position, lmark_t kind) {
  landmark_t l = record(position, free_name(kind == LMARK_FIDUCIAL ? "Fiducial %i" : "Landmark %i", -1), kind);
  create_indices_from_name(l);
  return append(l);
}

long landmarks::add(vertex3d position, lmark_t kind, iterator *out) {
  // The iterator is made only after the append, which may move the vector's storage and so
  // invalidate earlier iterators.
  const long i = add(position, kind);
  *out = begin() + i;
  return i;
}

void landmarks::change_object(int from, int to) {
  for (landmark_t &l : *this)
    if (l.kind == LMARK_SURFACE && l.object == from) l.object = to;
}

// Erasing shifts the indices of the landmarks that remain, and shrink_to_fit may move them, so
// iterators and indices taken before the call no longer hold.
void landmarks::clear_data_landmarks() {
  std::erase_if(*this, [](const landmark_t &l) { return l.kind != LMARK_FIDUCIAL; });
  shrink_to_fit();
}

void landmarks::clear_fiducial_landmarks() {
  std::erase_if(*this, [](const landmark_t &l) { return l.kind == LMARK_FIDUCIAL; });
  shrink_to_fit();
}

void landmarks::create_indices_from_name(landmark_t &l) {
  if (l.kind != LMARK_DATA && l.kind != LMARK_SPINE) return;
  // The spine kind is set provisionally, and either search below puts it back to data when it
  // finds nothing. "T12 Spinous Process" gives vertebra 16 and side 1; "T12 tip" sets vertebra 16
  // but ends as data, which does no harm since find_spine checks the kind.
  l.kind = LMARK_SPINE;
  // The blank after the vertebra keeps "T1" from taking "T10" to "T12".
  int v = 0;
  while (v < spine_vertebra_count && !l.name.StartsWith(wxString(spine_vertebrae[v]) + " "))
    ++v;
  if (v < spine_vertebra_count)
    l.vertebra = v;
  else
    l.kind = LMARK_DATA;
  int s = 0;
  while (s < spine_side_count && !l.name.EndsWith(spine_landmarks[s]))
    ++s;
  if (s < spine_side_count)
    l.side = s;
  else
    l.kind = LMARK_DATA;
  // Reference names come last because they fail both searches above, which have just made the
  // landmark a data one; a match here overrides that.
  for (int r = 0; r < spine_side_count; ++r)
    if (l.name == wxString("Spine ") + spine_refs[r]) {
      l.kind = LMARK_SPINE;
      l.side = r;
      l.vertebra = -1;
      return;
    }
}

bool landmarks::check_name(const wxString &name, lmark_t kind, bool allow_existing, iterator *out) {
  *out = std::find_if(begin(), end(), [&](const landmark_t &l) { return landmark_list_text(l) == name; });
  // A taken name is settled here, before the rules on the name itself: with allow_existing it is
  // accepted without a call to name_allowed.
  if (*out != end()) {
    if (allow_existing) return true;
    wxLogWarning("Landmark name must not be the same as another landmark name");
    return false;
  }
  return name_allowed(name, kind);
}

bool landmarks::name_allowed(const wxString &name, lmark_t kind) {
  // The test for an empty name guards name[0]; the empty name gets its own warning next.
  if (!name.empty() && white_space(name[0])) {
    wxLogWarning("Landmark name must not begin with white space");
    return false;
  }
  if (name.empty()) {
    wxLogWarning("Landmark name must not be empty!");
    return false;
  }
  // The prefix is compared with case, and it keeps the two groups apart: a fiducial cannot take a
  // data landmark's name, nor the other way round.
  const bool fiducial_name = name.StartsWith("Fiducial");
  if (kind == LMARK_FIDUCIAL && !fiducial_name) {
    wxLogWarning("Fiducial landmark names must begin with the word Fiducial");
    return false;
  }
  if (kind != LMARK_FIDUCIAL && fiducial_name) {
    wxLogWarning("Data landmark names must not begin with the word Fiducial");
    return false;
  }
  return true;
}

bool landmarks::bears(const wxString &text) const {
  return std::any_of(begin(), end(), [&](const landmark_t &l) { return landmark_list_text(l) == text; });
}

wxString landmarks::unique_name(const landmark_t &l) const {
  // One look at each landmark, noting the numbers "<name> n" takes: trying one
  // number after another against the whole list made a file of many landmarks
  // of one name take minutes to read.
  const wxString text = landmark_list_text(l), stem = text + ' ';
  bool held = false;
  std::vector<bool> taken(size() + 2); // the smallest free number is at most size() + 1
  for (const landmark_t &other : *this) {
    const wxString t = landmark_list_text(other);
    // Only digits written as "%lu" would write them count: "Tip 02" parses as 2 but does not take
    // "Tip 2". Numbers beyond the table are skipped, as they cannot affect the smallest free one.
    wxString digits;
    unsigned long n = 0;
    if (t == text)
      held = true;
    else if (t.StartsWith(stem, &digits) && digits.ToULong(&n) && n < taken.size() &&
             digits == wxString::Format("%lu", n))
      taken[n] = true;
  }
  if (!held) return l.name;
  // The search stays inside the table: one landmark holds the plain text, so at most size() - 1 of
  // the size() numbers from 2 to size() + 1 are taken. With "Tip", "Tip 2" and "Tip 4" held, n is
  // 3.
  size_t n = 2;
  while (taken[n])
    ++n;
  return wxString::Format("%s %zu", l.name, n);
}

vertex3d vertebra_centre(const vertex3d &A, const vertex3d &B, const vertex3d &C) {
  vertex3d d = C - A;
  const double l = d.length();
  // When A and C coincide, d stays zero and the result is A, with no division by zero. Otherwise d
  // has unit length, so the dot product is the distance along the line: A (0, 0, 0), B (1, 2, 0),
  // C (4, 0, 0) give (1, 0, 0).
  if (l > 0) d = d / l;
  return A + d * (B - A).dot(d);
}
