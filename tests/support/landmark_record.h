#pragma once
// A landmark record made in one line, for tests that fill a store by hand.

#include "core/landmark.h"

inline landmark_t landmark_record(lmark_t kind, const wxString &name, vertex3d position = {}, int object = 0) {
  landmark_t l;
  l.kind = kind;
  l.name = name;
  l.position = position;
  l.object = object;
  return l;
}
