#include "core/landmark.h"

landmarks::spine_placer landmarks::spine_proc = nullptr;

const char *const spine_vertebrae[spine_vertebra_count] = {"C3",  "C4", "C5", "C6", "C7", "T1", "T2",  "T3",
                                                           "T4",  "T5", "T6", "T7", "T8", "T9", "T10", "T11",
                                                           "T12", "L1", "L2", "L3", "L4", "L5"};

namespace {

template <class List, class It> bool find_in(List &list, const wxString &name, It *found) {
  for (It i = list.begin(); i != list.end(); ++i)
    if (i->name == name || (i->kind == LMARK_SURFACE && wxString::Format("%d:", (int)i->object) + i->name == name)) {
      *found = i;
      return true;
    }
  return false;
}

template <class List, class It> bool find_spine(List &list, int side, int vertebra, It *found) {
  for (It i = list.begin(); i != list.end(); ++i)
    if (i->kind == LMARK_SPINE && i->side == side && i->vertebra == vertebra) {
      *found = i;
      return true;
    }
  *found = list.end();
  return false;
}

} // namespace

bool landmarks::find(const wxString &name, iterator *found) { return find_in(*this, name, found); }

bool landmarks::find(const wxString &name, const_iterator *found) const { return find_in(*this, name, found); }

bool landmarks::find(int side, int vertebra, iterator *found) { return find_spine(*this, side, vertebra, found); }

bool landmarks::find(int side, int vertebra, const_iterator *found) const {
  return find_spine(*this, side, vertebra, found);
}

wxString landmarks::free_name(const wxString &stem) const {
  const_iterator taken;
  int n = 1;
  while (find(wxString::Format(stem, n), &taken))
    ++n;
  return wxString::Format(stem, n);
}

long landmarks::add(vertex3d position, lmark_t kind) {
  return add(position, free_name(kind == LMARK_FIDUCIAL ? "Fiducial %i" : "Landmark %i"), kind);
}

long landmarks::add(vertex3d position, vertex3d normal, int object) {
  return add(position, normal, object, free_name("Surface %i"));
}

long landmarks::add(vertex3d position, const wxString &name, lmark_t kind) {
  landmark_t l;
  l.position = position;
  l.name = name;
  l.kind = kind;
  push_back(l);
  return (long)size() - 1;
}

long landmarks::add(vertex3d position, vertex3d normal, int object, const wxString &name) {
  const long i = add(position, name, LMARK_SURFACE);
  (*this)[i].normal = normal;
  (*this)[i].object = object;
  return i;
}

bool landmarks::find_surf(int n, int object, const_iterator *found) const {
  for (const_iterator i = begin(); i != end(); ++i)
    if (i->kind == LMARK_SURFACE && i->object == object && n-- == 0) {
      *found = i;
      return true;
    }
  return false;
}

long landmarks::add(vertex3d position, int side, int vertebra) {
  return spine_proc ? spine_proc(*this, position, side, vertebra) : -1;
}

void landmarks::change_object(int from, int to) {
  for (landmark_t &l : *this)
    if (l.kind == LMARK_SURFACE && l.object == from) l.object = to;
}
