#include "core/landmark.h"

#include <utility>

bool landmarks::find(const wxString &name, const_iterator *where) const {
  for (const_iterator l = begin(); l != end(); ++l)
    if (l->name == name || (l->kind == LMARK_SURFACE && wxString::Format("%d:", int(l->object)) + l->name == name)) {
      *where = l;
      return true;
    }
  return false;
}

bool landmarks::find(const wxString &name, iterator *where) {
  const_iterator at;
  if (!std::as_const(*this).find(name, &at)) return false;
  *where = begin() + (at - cbegin());
  return true;
}

void landmarks::add(vertex3d position, const wxString &name, lmark_t kind) {
  landmark_t l;
  l.position = position;
  l.name = name;
  l.kind = kind;
  push_back(l);
}
