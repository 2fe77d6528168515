#pragma once
// The LANDMARK, FIDUCIAL and CURVE lines of data files and undo records, over
// the landmark list and the curve list.

#include "core/contour.h"
#include "core/landmark.h"
#include "resources/object_lines.h"

#include <string>
#include <wx/string.h>

// A landmark line as read: its kind (data, 2D, surface, or fiducial), position,
// normal and object (surface lines) and name. A surface normal is made of unit
// length, except in a line written with every digit from a landmark held (an
// undo record, `as_written`), which gives that landmark back exactly.
line_read read_landmark_line(const wxString &text, landmark_t *out, bool as_written = false);
line_read read_fiducial_line(const wxString &text, landmark_t *out);
// The LANDMARK or FIDUCIAL line of one landmark. With exact the numbers keep
// every digit (undo records); a data file keeps six decimals.
void append_landmark_line(std::string &out, const landmark_t &l, bool exact = false);
void append_landmark_lines(std::string &out, const landmarks &list);

// Adds a landmark as read from a line through the store's rules (a data
// landmark bearing a spine name becomes a spine landmark). Returns its index.
long add_read_landmark(landmarks &list, const landmark_t &l);
// Stores a landmark read from a line of a data file (not of an undo record):
// a landmark of its name already held (a surface landmark: of its name and
// object) takes its position, and its kind or normal; otherwise it is added.
// See landmark_file_lines for a second line of one name.
void take_read_landmark(landmarks &list, landmark_t l);

// A name as a LANDMARK or FIDUCIAL line reads it back: runs of blanks, tabs
// and line ends become one blank, with none at either end. Empty when no such
// line can hold it.
wxString landmark_line_name(const wxString &name);
// The same for a CURVE line, which cannot hold a name that begins with six
// numbers either: they read as one more point.
wxString curve_line_name(const wxString &name);

// Gives a landmark about to be made (imported, placed, fitted, or read from a
// second line of its name) a name a data file keeps for it: its name as its
// line reads it back, "Landmark n" (or "Fiducial n") when that is empty, and
// when another landmark of the list bears that (as landmarks::bears tells)
// "<name> n" with the first n from 2 that none does. When the name changes a
// warning names the landmark as `where` places it ("in ply file x.ply").
void name_new_landmark(const landmarks &list, landmark_t *l, const wxString &where);

// Every surface landmark of object `from` moves to object `to`; one whose
// list text a landmark there bears is named anew by name_new_landmark, so
// that every list text stays one landmark's.
void move_landmarks(landmarks &list, int from, int to);

// Adds a surface landmark of that object made by the program, named by
// name_new_landmark. Returns its index.
long add_new_landmark(landmarks &list, vertex3d position, vertex3d normal, int object, const wxString &name,
                      const wxString &where);

// While one lives, LANDMARK and FIDUCIAL lines are those of the data file
// named: a line of a name that an earlier line of the same file gave a
// landmark makes a landmark of its own (named by name_new_landmark) instead
// of moving that one; a line of the name such a landmark was given keeps its
// name, and that landmark is named anew. A landmark held from before the
// file, as a fiducial kept over a close, still takes the line of its name.
class landmark_file_lines {
public:
  explicit landmark_file_lines(const wxString &file);
  ~landmark_file_lines();
  landmark_file_lines(const landmark_file_lines &) = delete;
  landmark_file_lines &operator=(const landmark_file_lines &) = delete;
};

line_read read_curve_line(const wxString &text, curve *out);
// With exact the numbers keep every digit (undo records); a data file keeps eight decimals.
void append_curve_line(std::string &out, const curve &c, bool exact = false);
void append_curve_lines(std::string &out, const curve_set &list);

// The index of the first landmark, or curve, whose data file line its reader
// refuses (an empty name, one that reads as numbers), or -1. A reader that
// refuses a line refuses the whole file: the writer refuses to write it.
long first_landmark_not_read_back(const landmarks &list);
long first_curve_not_read_back(const curve_set &list);

// Undo records of landmark and curve steps: a and b are the changed index (-1
// several) and the count after the step. Writes the record when record is set,
// sets *kind and brings the snapshot up to date.
void append_landmark_undo(std::string &out, const landmarks &current, landmarks &saved, long a, long b, bool record,
                          long *kind);
void append_curve_undo(std::string &out, const curve_set &current, curve_set &saved, long a, long b, bool record,
                       long *kind);

// Replaying: a "DAT" line reshapes the list (its a and m are returned for the
// flag); the lines after it are stored by index i, the flag's first extent.
// *was_dat tells which it was.
bool replay_landmark_line(const wxString &text, bool fiducial, landmarks &list, long index, bool *was_dat, long *a,
                          long *m);
bool replay_curve_line(const wxString &text, curve_set &list, long index, bool *was_dat, long *a, long *m);
