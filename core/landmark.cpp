#include "core/landmark.h"

landmarks::spine_placer landmarks::spine_proc = nullptr;

namespace {

template <class List, class It> bool find_in(List &list, const wxString &name, It *found) {
  for (It i = list.begin(); i != list.end(); ++i)
    if (i->name == name || (i->kind == LMARK_SURFACE && wxString::Format("%d:", (int)i->object) + i->name == name)) {
      *found = i;
      return true;
    }
  return false;
}

} // namespace

bool landmarks::find(const wxString &name, iterator *found) { return find_in(*this, name, found); }

bool landmarks::find(const wxString &name, const_iterator *found) const { return find_in(*this, name, found); }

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
  const long i = add(position, free_name("Surface %i"), LMARK_SURFACE);
  (*this)[i].normal = normal;
  (*this)[i].object = object;
  return i;
}

long landmarks::add(vertex3d position, const wxString &name, lmark_t kind) {
  landmark_t l;
  l.position = position;
  l.name = name;
  l.kind = kind;
  push_back(l);
  return (long)size() - 1;
}

long landmarks::add(vertex3d position, int side, int vertebra) {
  return spine_proc ? spine_proc(*this, position, side, vertebra) : -1;
}
