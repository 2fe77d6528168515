// The VRML 2.0 and 1.0 text layouts of a surface file.

#include "surface/surface_file.h"

#include <cstdarg>
#include <cstdio>

// Turns a surface_export into VRML text. Both writers send fixed text and numbers to a
// stream_sink, sharing the helpers for points, normals, colours, triangles and material, and
// finish with flush, whose result tells the caller whether the stream took it all. Names pass
// through file_safe_name first, which swaps control characters for spaces: a line break in a name
// would otherwise end the comment line it is written on.
std::string file_safe_name(const wxString &name) {
  wxString clean = name;
  for (auto it = clean.begin(); it != clean.end(); ++it) {
    const wxUniChar c = *it;
    const unsigned long v = c.GetValue();
    if (v < 0x20 || v == 0x7f || (v >= 0x80 && v < 0xa0)) *it = ' ';
  }
  const wxScopedCharBuffer utf8 = clean.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

// Meant for short numeric lines: text past 255 characters is cut. Names go through put instead,
// which also keeps a percent sign in them from being read as a conversion.
void stream_sink::format(const char *fmt, ...) {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  const int n = vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  // vsnprintf returns the length the full text would need, so it is capped to what the buffer
  // really holds.
  if (n > 0) put(line, std::min<size_t>(size_t(n), sizeof line - 1));
}

// Once a write has failed, ok_ stays false here and later data is discarded, so the buffer cannot
// grow and the final flush still reports the failure.
bool stream_sink::flush() {
  if (!buf_.empty() && ok_) {
    out_->Write(buf_.data(), buf_.size());
    ok_ = out_->LastWrite() == buf_.size() && out_->IsOk();
  }
  buf_.clear();
  return ok_;
}

namespace {

// Items joined by "," and a line end, the last followed by a line end alone,
// so that an empty list leaves one empty line.
template <class F> void list(stream_sink &out, size_t n, F item) {
  for (size_t i = 0; i < n; ++i) {
    item(i);
    if (i + 1 < n) out.put(",\n", 2);
  }
  out.put("\n", 1);
}

void positions(stream_sink &out, const surface_export &s) {
  list(out, s.positions.size(),
       [&](size_t i) { out.format("   %.5lf %.5lf %.5lf", s.positions[i].x, s.positions[i].y, s.positions[i].z); });
}

void normals(stream_sink &out, const surface_export &s) {
  list(out, s.normals.size(),
       [&](size_t i) { out.format("   %.5lf %.5lf %.5lf", s.normals[i].x, s.normals[i].y, s.normals[i].z); });
}

void colours(stream_sink &out, const surface_export &s) {
  list(out, s.colours.size(), [&](size_t i) {
    // Colours are held as 0 to 255 and VRML wants 0 to 1: 51 is written as 0.200.
    out.format("   %.3lf %.3lf %.3lf", s.colours[i].x / 255.0, s.colours[i].y / 255.0, s.colours[i].z / 255.0);
  });
}

void triangles(stream_sink &out, const surface_export &s) {
  list(out, s.triangles.size(), [&](size_t i) {
    const auto &t = s.triangles[i];
    // The -1 ends each face in the index list.
    out.format("   %li, %li, %li, -1", long(t[0]), long(t[1]), long(t[2]));
  });
}

// Writes nothing when there are vertex colours, which the writers then send separately.
void diffuse(stream_sink &out, const surface_export &s) {
  if (s.colours.empty())
    out.format("  diffuseColor %.3lf %.3lf %.3lf\n", s.colour.r / 255.0, s.colour.g / 255.0, s.colour.b / 255.0);
}

void transparency(stream_sink &out, const surface_export &s) {
  out.put("  specularColor 0.1 0.1 0.1\n"
          "  emissiveColor 0 0 0\n"
          "  shininess     0.2\n");
  // VRML states transparency, the reverse of opacity: 0.75 becomes 0.250.
  out.format("  transparency  %.3lf\n", 1.0 - s.opacity);
}

} // namespace

// Without the header the text can follow a scene already begun, as the VRML line may only open a
// file. Landmarks and curves go out as comments with positions only.
bool write_vrml2(const surface_export &s, stream_sink &out, bool header) {
  if (header) out.put("#VRML V2.0 utf8\n");
  for (const auto &l : s.landmarks) {
    out.put("# LANDMARK \"" + l.name + "\"");
    out.format(" %.5lf %.5lf %.5lf\n", l.position.x, l.position.y, l.position.z);
  }
  for (const auto &c : s.curves) {
    out.put(std::string(c.closed ? "# CLOSED_" : "# OPEN_") + "LANDCURVE \"" + c.name + "\"");
    out.format(" %li\n", long(c.positions.size()));
    for (const vertex3d &p : c.positions)
      out.format("# %.5lf %.5lf %.5lf\n", p.x, p.y, p.z);
  }
  out.put("Transform { children [ Shape {\n"
          " appearance Appearance { material Material {\n"
          "  ambientIntensity 0.2\n");
  diffuse(out, s);
  transparency(out, s);
  out.put(" } }\n"
          " geometry IndexedFaceSet {\n"
          "  coord Coordinate { point [\n");
  positions(out, s);
  out.put("  ] }\n"
          "  normal Normal { vector [\n");
  normals(out, s);
  out.put("  ] }\n");
  // No colour or normal index is written, so coordIndex serves for these lists too; they must
  // match the points in number and order.
  if (!s.colours.empty()) {
    out.put("  colorPerVertex TRUE\n"
            "  color Color { color [\n");
    colours(out, s);
    out.put("  ] }\n");
  }
  out.put("  coordIndex [\n");
  triangles(out, s);
  out.put("  ]\n"
          " }\n"
          "} ] }\n");
  return out.flush();
}

// Writes no landmarks or curves. The Separator keeps the material and binding settings from
// leaking into whatever follows it.
bool write_vrml1(const surface_export &s, stream_sink &out, bool header) {
  if (header) out.put("#VRML V1.0 ascii\n");
  out.put("Separator {\n"
          " ShapeHints {\n"
          "  vertexOrdering COUNTERCLOCKWISE\n"
          "  shapeType SOLID\n"
          "  faceType CONVEX\n"
          " }\n"
          " MaterialBinding {\n"
          "  value OVERALL\n"
          " }\n"
          " Material {\n"
          "  ambientColor 0.2 0.2 0.2\n");
  diffuse(out, s);
  transparency(out, s);
  out.put(" }\n"
          " Coordinate3 {\n"
          "  point [\n");
  positions(out, s);
  out.put("  ]\n"
          " }\n"
          " NormalBinding {\n"
          "  value PER_VERTEX_INDEXED\n"
          " }\n"
          " Normal {\n"
          "  vector [\n");
  normals(out, s);
  out.put("  ]\n"
          " }\n");
  // This second binding and material take over from the OVERALL ones above for the face set that
  // follows.
  if (!s.colours.empty()) {
    out.put(" MaterialBinding {\n"
            "  value PER_VERTEX_INDEXED\n"
            " }\n"
            " Material {\n"
            "  diffuseColor [\n");
    colours(out, s);
    out.put("  ]\n"
            " }\n");
  }
  out.put(" IndexedFaceSet {\n"
          "  coordIndex [\n");
  triangles(out, s);
  out.put("  ]\n"
          " }\n"
          "}\n");
  return out.flush();
}
