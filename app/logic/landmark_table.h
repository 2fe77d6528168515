#pragma once
// The landmark table: one line per landmark, naming the data file it came
// from, so that the landmarks of many data sets gather in one file. Fields
// are separated by a comma and a blank; a field holding a comma, a double
// quote or a line break is quoted as CSV does.

#include "core/landmark.h"
#include "core/write_gate.h"

#include <functional>

// The first line of a new table, with its line end.
extern const char *const landmark_table_header;

// One landmark's line, with its line end: the data file, the name, the type
// ("3D", "Fiducial", "2D", "Surface" or "Spine"), the surface (the object's
// name) or the vertebra ("T12"; empty for the spine's reference landmarks),
// the frame of a 2D landmark, and x, y and z in mm with eight decimals (a 2D
// landmark's x and y lie in its frame and its z is empty).
wxString landmark_table_line(const landmark_t &l, const wxString &data_file, const wxString &object_name);
// Every landmark's line in store order; object_name gives an object's name
// by its number.
wxString landmark_table_lines(const landmarks &store, const wxString &data_file,
                              const std::function<wxString(int)> &object_name);

// Adds the lines (UTF-8) to the end of an existing file, leaving what it
// holds untouched; or makes a new file of the header and the lines, put in
// place only once complete. The write gate's pass must name the file. False,
// with a message naming the file in *error, when anything failed; the file is
// then as it was.
bool write_landmark_table(const write_pass &pass, const wxString &path, const wxString &lines, bool append,
                          wxString *error);
