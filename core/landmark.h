#pragma once
// The named landmarks of the document, held by RES_LANDMARKS. The landmark
// code adds naming and the spine rules.

#include "core/geometry.h"

#include <cstdint>
#include <vector>
#include <wx/string.h>

enum lmark_t : int32_t { LMARK_DATA = 0, LMARK_FIDUCIAL = 1, LMARK_2D = 2, LMARK_SURFACE = 3, LMARK_SPINE = 4 };

struct landmark_t {
  // cm in the world; a 2D landmark holds x and y in cm in its frame and the
  // frame number as z.
  vertex3d position;
  wxString name;
  lmark_t kind = LMARK_DATA;
  vertex3d normal;      // unit length for surface landmarks
  int32_t object = 0;   // surface landmarks
  int32_t side = 0;     // spine side, 0 to 2
  int32_t vertebra = 0; // 0 to 21, -1 for a reference landmark
};

// The landmark list, in store order.
class landmarks : public std::vector<landmark_t> {
public:
  // Whether a landmark of that name exists (a surface landmark also answers
  // to its object number, a colon and its name); *where at the first one.
  bool find(const wxString &name, iterator *where);
  bool find(const wxString &name, const_iterator *where) const;
  // Appends a landmark of that kind and name; a 2D landmark holds its frame in z.
  void add(vertex3d position, const wxString &name, lmark_t kind);
};
