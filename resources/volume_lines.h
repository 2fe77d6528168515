#pragma once
// The VOLUME lines (rows of the volume-rendering transfer function) and the
// RESLICE lines (reslice plane geometry) of data, settings and
// volume-rendering files and of undo records.

#include "core/reslice_info.h"
#include "core/volume_object.h"
#include "resources/object_lines.h"

#include <string>
#include <wx/string.h>

constexpr long volume_rows = 10;
constexpr long reslice_planes = 4;
// Reslice images larger than this on a side are not made from a file's line.
constexpr long max_reslice_side = 16384;

// Reads a VOLUME line into rows[row]; *row names the row stored.
line_read read_volume_line(const wxString &text, volume_object *rows, long *row);
void append_volume_line(std::string &out, long row, const volume_object &v);
void append_volume_lines(std::string &out, const volume_object *rows);

struct reslice_fields {
  long plane = 0;
  long width = 0;
  long height = 0;
  vertex3d normal, centre, up;
};
line_read read_reslice_line(const wxString &text, reslice_fields *out);
// Plane 0 with its size and orientation, planes 1 and 2 with their centre;
// plane 3 has no line.
void append_reslice_line(std::string &out, long plane, const reslice_info &p);
void append_reslice_lines(std::string &out, const reslice_info *planes);

// Undo records (kind always 0) with the refresh of the snapshot.
void append_volume_undo(std::string &out, const volume_object *current, volume_object *saved, long r, bool record);
void append_reslice_undo(std::string &out, const reslice_info *current, reslice_info *saved, long p, bool record);
