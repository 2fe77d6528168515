/*
 * Builds comma-separated text from landmarks and puts it on disk. A line is the file and name
 * fields followed by what kind_fields adds, so each kind must yield the same six fields to stay
 * under the header's eight columns. Building lines touches no file; write_landmark_table takes the
 * finished text and either appends it or writes a new file with the header in front.
 */
#include "app/logic/landmark_table.h"

#include "core/appending_file.h"
#include "core/atomic_file.h"
#include "core/csv_field.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

const char *const landmark_table_header = "File, Landmark, Type, Surface, Frame, x (mm), y (mm), z (mm)\n";

namespace {

wxString millimetres(const vertex3d &p) {
  return wxString::Format(", %.8lf, %.8lf, %.8lf", 10 * p.x, 10 * p.y, 10 * p.z);
}

// A 2D landmark's frame field: the integer part of z. A z beyond int (only a
// crafted file holds one) is written as it is rather than converted, which
// would be undefined.
wxString frame_field(double z) {
  // The cast drops the fraction, so anything strictly between these bounds fits an int:
  // 2147483647.9 becomes 2147483647. NaN fails both comparisons and takes the other branch.
  if (z > INT_MIN - 1.0 && z < INT_MAX + 1.0) return wxString::Format("%d", (int)z);
  return wxString::Format("%.0f", std::trunc(z));
}

// Type, surface, frame and coordinates.
wxString kind_fields(const landmark_t &l, const wxString &object_name) {
  // Each piece starts with its own comma, millimetres() included, so a trailing ", " leaves an
  // empty field. A fiducial gives ", Fiducial, , , x, y, z": surface and frame are empty. A 2D
  // line ends in ", " for its empty z.
  switch (l.kind) {
  case LMARK_FIDUCIAL:
    return ", Fiducial, , " + millimetres(l.position);
  case LMARK_2D:
    return ", 2D, , " + frame_field(l.position.z) +
           wxString::Format(", %.8lf, %.8lf, ", 10 * l.position.x, 10 * l.position.y);
  case LMARK_SURFACE:
    return ", Surface, " + table_field(object_name) + ", " + millimetres(l.position);
  case LMARK_SPINE: {
    // The reference landmarks belong to no vertebra.
    const bool vertebra = l.vertebra >= 0 && l.vertebra < spine_vertebra_count;
    return wxString(", Spine, ") + (vertebra ? spine_vertebrae[l.vertebra] : "") + ", " + millimetres(l.position);
  }
  default:
    return ", 3D, , " + millimetres(l.position);
  }
}

wxString failure(const char *what, const wxString &path, int err) {
  return wxString::Format("Could not %s the landmark file '%s': %s", what, path, errno_reason(err));
}

} // namespace

wxString landmark_table_line(const landmark_t &l, const wxString &data_file, const wxString &object_name) {
  return table_field(data_file) + ", " + table_field(l.name) + kind_fields(l, object_name) + "\n";
}

wxString landmark_table_lines(const landmarks &store, const wxString &data_file,
                              const std::function<wxString(int)> &object_name) {
  wxString out;
  // object_name is called for surface landmarks only, since the object number of other kinds is
  // not used.
  for (const landmark_t &l : store)
    out += landmark_table_line(l, data_file, l.kind == LMARK_SURFACE ? object_name(l.object) : wxString());
  return out;
}

bool write_landmark_table(const write_pass &pass, const wxString &path, const wxString &lines, bool append,
                          wxString *error) {
  if (append) {
    appending_file f(pass, path, false);
    if (f.write_and_close(lines.utf8_string())) return true;
    *error = failure("append to", path, f.error());
    return false;
  }
  const std::string text = (wxString(landmark_table_header) + lines).utf8_string();
  atomic_file f(pass, path);
  if (f.ok()) f.stream().Write(text.data(), text.size());
  // The order matters: commit runs only after the stream opened, took the text and finished. EIO
  // stands in when a step failed without leaving an error number.
  if (f.ok() && f.finish() && f.commit()) return true;
  *error = failure("write", path, f.error() ? f.error() : EIO);
  return false;
}
