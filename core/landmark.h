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

// The vertebrae a spine landmark can mark, top down: "C3" to "C7", "T1" to
// "T12", "L1" to "L5".
constexpr int spine_vertebra_count = 22;
extern const char *const spine_vertebrae[spine_vertebra_count];

// The landmark list, in store order.
class landmarks : public std::vector<landmark_t> {
public:
  // The landmark of that name (a surface landmark is also found as its object
  // number, a colon and its name); false, *found untouched, when there is none.
  bool find(const wxString &name, iterator *found);
  bool find(const wxString &name, const_iterator *found) const;
  // The first spine landmark of that side and vertebra; false, with *found at the
  // end, when there is none.
  bool find(int side, int vertebra, iterator *found);
  bool find(int side, int vertebra, const_iterator *found) const;

  // Appends a landmark of that kind under the first free automatic name,
  // "Fiducial %i" for a fiducial and "Landmark %i" for any other kind, counting
  // from 1. Returns its index.
  long add(vertex3d position, lmark_t kind);
  // Appends a landmark of that kind and name. Returns its index.
  long add(vertex3d position, const wxString &name, lmark_t kind);
  // Appends a surface landmark of that object, name and normal. Returns its index.
  long add(vertex3d position, vertex3d normal, int object, const wxString &name);
  // The n-th surface landmark (from 0) of that object in store order; false,
  // *found untouched, when it has fewer.
  bool find_surf(int n, int object, const_iterator *found) const;
  // Appends a surface landmark on that object under the first free name
  // "Surface %i", counting from 1. Returns its index.
  long add(vertex3d position, vertex3d normal, int object);
  // Every surface landmark of object `from` moves to object `to`; other
  // landmarks stay as they are.
  void change_object(int from, int to);
  // Places the spine landmark of that side and vertebra: the spine rules move it
  // when it exists and append it otherwise. Returns its index, or -1 when nothing
  // was placed (no spine rules installed, or no such landmark).
  long add(vertex3d position, int side, int vertebra);

  // The spine rules, installed by the landmark code that names spine landmarks.
  using spine_placer = long (*)(landmarks &list, vertex3d position, int side, int vertebra);
  static spine_placer spine_proc;

private:
  // The stem (with one %i) with the smallest number from 1 no landmark has.
  wxString free_name(const wxString &stem) const;
};
