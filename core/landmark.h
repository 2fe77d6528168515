#pragma once
// The named landmarks of the document, held by RES_LANDMARKS for the whole
// run: plain data with the naming and spine rules. Nothing here shows
// anything or raises a flag; whoever changes the list raises LANDMARK after.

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

// The spine scheme. A vertebra landmark is named "<vertebra> <side>" ("T12
// Spinous Process"), a reference landmark (vertebra -1) "Spine <ref>".
constexpr int spine_vertebra_count = 22;
constexpr int spine_side_count = 3;
extern const char *const spine_vertebrae[spine_vertebra_count]; // "C3" to "C7", "T1" to "T12", "L1" to "L5"
extern const char *const spine_landmarks[spine_side_count];     // "Left Lamina", "Spinous Process", "Right Lamina"
extern const char *const spine_refs[spine_side_count];          // "Left Lower", "Central Upper", "Right Lower"
// The scheme's name of a spine landmark; empty outside the scheme.
wxString spine_name(int side, int vertebra);
// The centre point of a vertebra with left lamina A, spinous process B and right
// lamina C: the foot of B on the line from A to C.
vertex3d vertebra_centre(const vertex3d &A, const vertex3d &B, const vertex3d &C);

// The text that tells a landmark from the others, as the lists show it and the
// name check and the lookups by name compare it: "<object>:<name>" for a
// surface landmark, the bare name for any other.
wxString landmark_list_text(const landmark_t &l);

// The landmark list, in the order the landmarks were added. Others count,
// index, insert, erase and copy it as the vector it is (undo addresses
// landmarks by index). Every addition appends, so a new landmark's index is
// the size minus one; the adds return it, or -1 when nothing was added.
class landmarks : public std::vector<landmark_t> {
public:
  // Places the spine landmark of that side (0 to 2) and vertebra (-1 to 21):
  // the first one of that pair only moves, otherwise one is appended under the
  // scheme's name. Outside those ranges nothing happens. Returns its index.
  long add(vertex3d position, int side, int vertebra);
  // A surface landmark exactly as given: no name check, no duplicate test.
  long add(vertex3d position, vertex3d normal, int object, const wxString &name);
  // A landmark of that name and kind, a spine landmark when a data landmark
  // bears a spine name. Surface and spine kinds add nothing here.
  long add(vertex3d position, const wxString &name, lmark_t kind);
  // A surface landmark of that object named "Surface %i", the first number
  // from 1 no landmark of that object bears.
  long add(vertex3d position, vertex3d normal, int object);
  // A landmark of that kind named "Fiducial %i" (fiducials) or "Landmark %i"
  // (others), the first number from 1 no landmark of any kind bears. A spine
  // kind gives a data landmark: its name is no spine name.
  long add(vertex3d position, lmark_t kind);
  long add(vertex3d position, lmark_t kind, iterator *out);

  // Lookups scan in list order and take the first match; a miss returns false
  // with the iterator at the end.
  // By name; a surface landmark also as "<object>:<name>" ("2:Tip").
  bool find(const wxString &name, iterator *found);
  bool find(const wxString &name, const_iterator *found) const;
  // The surface landmark of that object with exactly that name.
  bool find(const wxString &name, int object, iterator *found);
  bool find(const wxString &name, int object, const_iterator *found) const;
  // The spine landmark of that side and vertebra.
  bool find(int side, int vertebra, iterator *found);
  bool find(int side, int vertebra, const_iterator *found) const;
  // The n-th surface landmark (from 0) of that object.
  bool find_surf(int n, int object, iterator *found);
  bool find_surf(int n, int object, const_iterator *found) const;

  // Every surface landmark of object `from` moves to object `to`.
  void change_object(int from, int to);
  // Erase every landmark but the fiducials / only the fiducials; the rest keep
  // their order.
  void clear_data_landmarks();
  void clear_fiducial_landmarks();

  // A data or spine landmark becomes a spine landmark with its side and
  // vertebra when its name is a spine name, else a data landmark; other kinds
  // stay as they are.
  static void create_indices_from_name(landmark_t &l);
  // Whether `name` may become the name of a landmark of that kind; a refusal
  // is logged as a warning. A name taken by another landmark (a surface one
  // in its "<object>:<name>" form) sets *out to it and is accepted only with
  // allow_existing; *out is at the end when no landmark bears it.
  bool check_name(const wxString &name, lmark_t kind, bool allow_existing, iterator *out);
  // The rules of check_name that look at the name alone: not empty, no white
  // space first, and the word Fiducial first for a fiducial only.
  static bool name_allowed(const wxString &name, lmark_t kind);

  // Whether a landmark's list text is `text`.
  bool bears(const wxString &text) const;
  // A name for l that no landmark's list text takes from it: its own when
  // free, otherwise "<name> n" with the smallest n from 2 that is.
  wxString unique_name(const landmark_t &l) const;
  // The stem (with one %i) with the smallest number from 1 that no landmark
  // (of that object, when object >= 0, among surface landmarks) bears.
  wxString free_name(const wxString &stem, int object) const;

private:
  long append(const landmark_t &l);
};
