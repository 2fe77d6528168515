#pragma once
// The CONT and OBJECT lines of data files and undo records, over the object
// records. The section procedures bind these to RES_OBJECT and the undo
// snapshot; everything here works on the arrays it is given.

#include "core/contour.h"

#include <string>
#include <wx/string.h>

// The highest object slot a line may name.
constexpr long last_object_slot = 199;
// Slots of the object array that hold objects (the one after them is the shape model's).
constexpr long object_slots = 200;

// Outcome of reading one line: stored, dropped with a warning (still counts as
// read), or refused after an error message.
enum class line_read { taken, dropped, failed };

// The contour set of a frame, or null.
contour_set *find_frame_set(contour_object &o, int frame);
const contour_set *find_frame_set(const contour_object &o, int frame);

// --- CONT lines: object, frame, closed, then x y pairs ---
struct cont_fields {
  long object = 0;
  long frame = 0;
  contour c;
};
line_read read_cont_line(const wxString &text, cont_fields *out);
// With exact the points keep every digit (undo records); a data file keeps two.
void append_cont_line(std::string &out, long object, int frame, const contour &c, bool exact = false);
// Every contour of slots 0 to count - 1, in slot, frame and contour order.
void append_cont_lines(std::string &out, const contour_object *objects, long count);

// --- OBJECT lines: object, type, red, green, blue, opacity, [materials], name ---
// The name an object of that slot is given by the user, a script or a file it
// is made from, kept in the form an OBJECT line reads it back: its words
// joined by single blanks, the slot's own "Object n" when it has none, cut to
// the length kept. The cut is logged, and a warning tells the user when the
// name kept differs from the one given in more than that.
wxString kept_object_name(long slot, const wxString &name);

// Stores the line's values straight into objects[slot]; *slot (when given) is
// the slot of a line taken.
line_read read_object_line(const wxString &text, contour_object *objects, long *slot = nullptr);
// With exact the numbers keep every digit (undo records); a data file keeps three decimals.
void append_object_line(std::string &out, long slot, const contour_object &o, bool exact = false);
void append_object_lines(std::string &out, const contour_object *objects, long count);

// --- undo records of contours ---
// The state a record is measured against: the copy of the objects as they were
// after the last recorded step, and how many slots were in use then.
struct object_snapshot {
  contour_object *objects = nullptr; // object_slots records
  long *max_contours = nullptr;
  long *max_objects = nullptr;
};

// Writes the record of a contour step with extents o, f, c, n (when record is
// true), sets *kind (0 change, 1 delete, 2 insert) and brings the snapshot up to
// date. False, writing nothing, for an object beyond the last slot.
bool append_contour_undo(std::string &out, contour_object *current, long max_objects, const object_snapshot &saved,
                         long o, long f, long c, long n, bool record, long *kind);

// Replays one CONT line of an undo record. On a closing "DAT" line *notify is
// set and *no, *nf, *nc name what changed.
struct cont_replay_state {
  bool between_dat_commands = false;
  long read_c = -1;
  // Where the contour line that follows an opening DAT line goes in (-1:
  // none); no contour is made before that line brings one.
  long insert_at = -1;
};
bool replay_cont_line(const wxString &text, contour_object *objects, long max_objects, cont_replay_state &state,
                      bool *notify, long *no, long *nf, long *nc);

// Writes the record of an object property step (kind is always 0) and refreshes
// the snapshot's properties.
void append_object_undo(std::string &out, const contour_object *current, long max_objects, const object_snapshot &saved,
                        long o, bool record);
