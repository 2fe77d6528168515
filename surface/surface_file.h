#pragma once
// One surface as it goes into a surface file: the kept vertices and triangles
// in file units (millimetres), the colours, the object's landmarks and curves.
// save_surface fills it; the VRML and PLY layouts only format it.

#include "core/colour.h"
#include "core/geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <wx/stream.h>
#include <wx/string.h>

struct surface_export {
  std::vector<vertex3d> positions; // mm
  std::vector<vertex3d> normals;   // unit (or zero)
  // Per vertex, red, green and blue from 0 to 255 (fractions kept); empty
  // when the shape has one colour.
  std::vector<vertex3d> colours;
  std::vector<std::array<int64_t, 3>> triangles; // indices into the kept vertices
  colour_t colour;                               // the object's
  double opacity = 1.0;

  struct landmark {
    std::string name;  // UTF-8, control characters blanked
    vertex3d position; // mm
    vertex3d normal;
  };
  struct curve {
    std::string name;
    bool closed = false;
    std::vector<vertex3d> positions; // mm
    std::vector<vertex3d> normals;
  };
  std::vector<landmark> landmarks;
  std::vector<curve> curves;
};

// A name as it may stand in a file: UTF-8, with every control character
// (which could end the line and start a new one) replaced by a blank.
std::string file_safe_name(const wxString &name);

// Buffered bytes onto a stream; ok() is false once any byte failed to arrive.
class stream_sink {
public:
  explicit stream_sink(wxOutputStream *out) : out_(out) { buf_.reserve(1 << 16); }
  ~stream_sink() { flush(); }
  void put(const char *text, size_t n) {
    buf_.append(text, n);
    if (buf_.size() >= (1 << 16)) flush();
  }
  void put(const std::string &s) { put(s.data(), s.size()); }
  // printf-style, for the short number lines of the text layouts.
  void format(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
  bool flush();
  bool ok() const { return ok_; }

private:
  wxOutputStream *out_;
  std::string buf_;
  bool ok_ = true;
};

bool write_vrml2(const surface_export &s, stream_sink &out, bool header);
bool write_vrml1(const surface_export &s, stream_sink &out, bool header);
// Logs the failure in the writer's own words.
bool write_ply(const surface_export &s, wxOutputStream *out);
