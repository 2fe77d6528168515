#pragma once
// The "Object deletion" choice: what to remove from one object, from a
// selection or from every object in use, or which object to hand them to.

#include <vector>
#include <wx/string.h>

// What the listed objects hold; each is true when at least one of them has it.
struct deletion_facts {
  bool contours = false;
  bool surface = false;
  bool frame_contours = false; // a non-empty contour set in the current frame
  bool landmarks = false;      // a surface landmark
  bool curves = false;
};

enum class deletion_action { first, revert, frame, landmarks, curves, reassign };

struct deletion_row {
  wxString text;
  deletion_action action = deletion_action::first;
  int target = -1; // the object handed to, for a re-assign row
};

// The name the texts use: the object's own name for one object, "all objects"
// for as many objects as slots in use, "selected objects" otherwise.
wxString deletion_name(std::size_t listed, long slots_in_use, const wxString &own_name);

// The dialog's rows in order; the first always exists (empty text when there
// is nothing to delete), so a revert row is always the second. slot_names
// holds the name of every slot in use, for the re-assign rows.
std::vector<deletion_row> deletion_rows(const deletion_facts &facts, const wxString &name,
                                        const std::vector<wxString> &slot_names);

// What the listed objects hold now, in the document.
deletion_facts gather_deletion_facts(const std::vector<int> &objects);

// The whole operation on the objects listed (numbers outside 0 to 199 are
// left out): the question, the guard, and the chosen row carried out on each
// object in list order, in one batch.
void delete_objects(const std::vector<int> &objects);

// Removes the surface landmarks, or the curves, of one object and raises the
// list's change flag (not applied).
void erase_landmarks(int object);
void erase_curves(int object);
