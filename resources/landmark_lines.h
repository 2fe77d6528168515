#pragma once
// The LANDMARK, FIDUCIAL and CURVE lines of data files and undo records, over
// the landmark list and the curve list.

#include "core/contour.h"
#include "core/landmark.h"
#include "resources/object_lines.h"

#include <string>
#include <wx/string.h>

// A landmark line as read: its kind (data, 2D, surface, or fiducial), position,
// normal and object (surface lines) and name.
line_read read_landmark_line(const wxString &text, landmark_t *out);
line_read read_fiducial_line(const wxString &text, landmark_t *out);
// The LANDMARK or FIDUCIAL line of one landmark. With exact the numbers keep
// every digit (undo records); a data file keeps six decimals.
void append_landmark_line(std::string &out, const landmark_t &l, bool exact = false);
void append_landmark_lines(std::string &out, const landmarks &list);

// Adds a landmark as read from a line through the store's rules (a data
// landmark bearing a spine name becomes a spine landmark). Returns its index.
long add_read_landmark(landmarks &list, const landmark_t &l);

line_read read_curve_line(const wxString &text, curve *out);
// With exact the numbers keep every digit (undo records); a data file keeps eight decimals.
void append_curve_line(std::string &out, const curve &c, bool exact = false);
void append_curve_lines(std::string &out, const curve_set &list);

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
