// The PLY layout of a surface file: binary little-endian, the landmarks and
// curves as header comments.

#include "surface/ply_file.h"
#include "surface/surface_file.h"

#include <cstdio>
#include <wx/log.h>

namespace {

// Writes a surface as PLY in two stages: declare sends comments, elements and properties and
// closes the header, then data sends the bare values. The file carries no names beside the values,
// so data must follow exactly the order in which declare listed the properties. Library messages
// go to the debug log, while the functions here log a warning for the stage that failed and return
// false, which stops the rest.
void quiet_error(p_ply, const char *message) { wxLogDebug("PLY: %s", message); }

// The format must hold exactly six floating-point conversions; text beyond 255 characters is cut.
std::string numbers(const char *fmt, vertex3d a, vertex3d b) {
  char text[256];
  snprintf(text, sizeof text, fmt, a.x, a.y, a.z, b.x, b.y, b.z);
  return text;
}

// Has to run before the header is written, as comments are part of it. A curve gives one line with
// its point count, then one line per point, so a reader knows how many lines belong to it.
bool comments(p_ply ply, const surface_export &s) {
  for (const auto &l : s.landmarks) {
    const std::string c =
        "LANDMARK \"" + l.name + "\"" + numbers(" %.5lf %.5lf %.5lf %.5lf %.5lf %.5lf", l.position, l.normal);
    if (!ply_add_comment(ply, c.c_str())) return false;
  }
  for (const auto &c : s.curves) {
    const std::string head = std::string(c.closed ? "CLOSED" : "OPEN") + "_LANDCURVE \"" + c.name + "\" " +
                             std::to_string(c.positions.size());
    if (!ply_add_comment(ply, head.c_str())) return false;
    for (size_t i = 0; i < c.positions.size(); ++i)
      if (!ply_add_comment(ply, numbers("%.5lf %.5lf %.5lf %.5lf %.5lf %.5lf", c.positions[i], c.normals[i]).c_str()))
        return false;
  }
  return true;
}

bool declare(p_ply ply, const surface_export &s) {
  if (!comments(ply, s)) {
    wxLogWarning("Could not add comment to ply file");
    return false;
  }
  if (!ply_add_element(ply, "vertex", long(s.positions.size()))) {
    wxLogWarning("Could not add element to ply file");
    return false;
  }
  for (const char *p : {"x", "y", "z", "nx", "ny", "nz"})
    if (!ply_add_scalar_property(ply, p, PLY_FLOAT)) {
      wxLogWarning("Could not add property to ply file");
      return false;
    }
  // Declared even when the surface has a single colour; data then repeats that colour for each
  // vertex.
  for (const char *p : {"red", "green", "blue"})
    if (!ply_add_scalar_property(ply, p, PLY_UCHAR)) {
      wxLogWarning("Could not add property to ply file");
      return false;
    }
  if (!ply_add_element(ply, "face", long(s.triangles.size()))) {
    wxLogWarning("Could not add element to ply file");
    return false;
  }
  if (!ply_add_list_property(ply, "vertex_indices", PLY_UCHAR, PLY_UINT)) {
    wxLogWarning("Could not add property to ply file");
    return false;
  }
  if (!ply_write_header(ply)) {
    wxLogWarning("Could not write header to ply file");
    return false;
  }
  return true;
}

bool data(p_ply ply, const surface_export &s) {
  const vertex3d plain(s.colour.r, s.colour.g, s.colour.b);
  for (size_t i = 0; i < s.positions.size(); ++i) {
    const vertex3d &p = s.positions[i], &n = s.normals[i];
    // When colours is not empty it must be as long as positions, and normals must be in either
    // case.
    const vertex3d &c = s.colours.empty() ? plain : s.colours[i];
    for (double v : {p.x, p.y, p.z, n.x, n.y, n.z, c.x, c.y, c.z})
      if (!ply_write(ply, v)) {
        wxLogWarning("Could not write vertex to ply file");
        return false;
      }
  }
  for (const auto &t : s.triangles) {
    // A list property starts with its length, so each triangle goes out as 3 and then its three
    // indices.
    if (!ply_write(ply, 3)) {
      wxLogWarning("Could not write vertex index list length to ply file");
      return false;
    }
    for (int64_t v : t)
      if (!ply_write(ply, double(v))) {
        wxLogWarning("Could not write vertex index to ply file");
        return false;
      }
  }
  return true;
}

} // namespace

bool write_ply(const surface_export &s, wxOutputStream *out) {
  p_ply ply = ply_create_to_stream(out, PLY_LITTLE_ENDIAN, quiet_error, 0, nullptr);
  if (!ply) {
    wxLogWarning("Could not write surface ply file");
    return false;
  }
  const bool written = declare(ply, s) && data(ply, s);
  // Closing writes out what the library still holds, after a failure too.
  const bool closed = ply_close(ply) != 0;
  // A failed close counts as a failed save, since the last buffered values may not have reached
  // the stream.
  return written && closed;
}
