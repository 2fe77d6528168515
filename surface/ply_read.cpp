// The PLY reader: the mesh through the read callbacks, the landmarks and
// curves from the header comments.

#include "core/geometry_limits.h"
#include "resources/landmark_lines.h"
#include "surface/mesh_readers.h"
#include "surface/ply_file.h"
#include "surface/text_lines.h"
#include "surface/wrl_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <wx/log.h>

namespace {

void debug_error(p_ply, const char *message) { wxLogDebug("PLY: %s", message); }

wrl_object *record_of(p_ply_argument a, long *axis) {
  void *p = nullptr;
  ply_get_argument_user_data(a, &p, axis);
  return static_cast<wrl_object *>(p);
}

// Collects one coordinate; when the three have arrived the vector is whole.
bool collect(double (&v)[3], int &axes, long axis, double value) {
  if (axis < 0 || axis > 2) return false;
  v[axis] = value;
  axes |= 1 << axis;
  if (axes != 7) return false;
  axes = 0;
  return true;
}

// Up to n numbers from the blank-separated words of text; true when n read.
bool six_numbers(const wxString &text, double (&v)[6]) {
  const std::string s(text.utf8_str());
  size_t i = 0;
  for (int k = 0; k < 6; ++k) {
    i = s.find_first_not_of(" \t", i);
    if (i == std::string::npos) return false;
    const size_t e = s.find_first_of(" \t", i);
    if (!read_double(s.substr(i, e == std::string::npos ? std::string::npos : e - i), &v[k])) return false;
    i = e;
  }
  return true;
}

// The text between the first and the last double quote, and what follows.
bool quoted(const wxString &c, wxString *name, wxString *after) {
  const int first = c.Find('"'), last = c.Find('"', true);
  if (first == wxNOT_FOUND || last == first) return false;
  *name = c.Mid(first + 1, last - first - 1);
  *after = c.Mid(last + 1);
  return true;
}

struct curve_collection {
  bool active = false;
  int64_t count = 0;
  wrl_curve_t curve;
};

void read_comment(wrl_object &w, curve_collection &cc, const wxString &c, const wxString &file,
                  const std::function<bool(const wxString &)> &other) {
  wxString name, after;
  double v[6];
  if (c.Contains("_LANDCURVE")) {
    cc = curve_collection();
    if (!quoted(c, &name, &after)) return;
    const wxString token = after.Strip(wxString::leading).BeforeFirst(' ').BeforeFirst('\t');
    long long count = 0;
    if (!token.ToLongLong(&count) || count < 2) return;
    cc.active = true;
    cc.count = count;
    cc.curve.name = name;
    cc.curve.closed = c.Contains("CLOSED");
    return;
  }
  if (other && other(c)) return;
  if (c.Contains("LANDMARK") && !c.Contains("SEMILANDMARK")) {
    if (!quoted(c, &name, &after) || !six_numbers(after, v)) return;
    if (!geometry_values_ok(v, 6)) {
      wxLogWarning("Ignoring landmark \"%s\" in ply file %s: its position and normal must be " GEOMETRY_RULE_TEXT, name,
                   file);
      return;
    }
    w.landmarks.push_back({name_to_keep(name, landmark_line_name(name), w.landmarks, "Landmark", "in ply file " + file),
                           vertex3d(v[0], v[1], v[2]) / 10.0, vertex3d(v[3], v[4], v[5])});
    return;
  }
  if (!cc.active) return;
  const int hash = c.Find('#', true);
  if (!six_numbers(hash == wxNOT_FOUND ? c : c.Mid(hash + 1), v)) return;
  // One bad point costs the whole curve; its later points then read as
  // comments outside any curve.
  if (!geometry_values_ok(v, 6)) {
    wxLogWarning("Ignoring curve \"%s\" in ply file %s: its points and normals must be " GEOMETRY_RULE_TEXT,
                 cc.curve.name, file);
    cc = curve_collection();
    return;
  }
  cc.curve.points.push_back(vertex3d(v[0], v[1], v[2]) / 10.0);
  cc.curve.normals.push_back(vertex3d(v[3], v[4], v[5]));
  if (int64_t(cc.curve.points.size()) >= cc.count) {
    cc.curve.name =
        name_to_keep(cc.curve.name, curve_line_name(cc.curve.name), w.curves, "Curve", "in ply file " + file);
    w.curves.push_back(std::move(cc.curve));
    cc = curve_collection();
  }
}

} // namespace

// Comments are UTF-8; text that is not reads as Latin-1, so no comment is lost.
wxString ply_comment_text(const char *c) {
  wxString s = wxString::FromUTF8(c);
  if (s.empty() && *c) s = wxString(c, wxConvISO8859_1);
  return s;
}

void read_ply_comments(p_ply ply, wrl_object &w, bool strip_cr, const wxString &file,
                       const std::function<bool(const wxString &)> &other) {
  curve_collection cc;
  for (const char *c = ply_get_next_comment(ply, nullptr); c; c = ply_get_next_comment(ply, c)) {
    wxString text = ply_comment_text(c);
    if (strip_cr && text.EndsWith("\r")) text.RemoveLast();
    read_comment(w, cc, text, file, other);
  }
}

namespace {
// Appends the point (or normal) of the vertex once its three parts are in; a
// number outside the geometry rule stops the read.
int collect_vector(p_ply_argument a, bool normal) {
  long axis = 0;
  wrl_object *w = record_of(a, &axis);
  auto &p = w->pending;
  double(&v)[3] = normal ? p.normal : p.point;
  const double value = ply_get_argument_value(a);
  if (!geometry_value_ok(value)) {
    p.refused_value = true;
    return 0;
  }
  if (collect(v, normal ? p.normal_axes : p.point_axes, axis, value))
    (normal ? w->normals : w->points).emplace_back(v[0], v[1], v[2]);
  return 1;
}
} // namespace

int ply_vertex_cb(p_ply_argument a) { return collect_vector(a, false); }

int ply_normal_cb(p_ply_argument a) { return collect_vector(a, true); }

int ply_face_cb(p_ply_argument a) {
  wrl_object *w = record_of(a, nullptr);
  long length = 0, index = 0;
  ply_get_argument_property(a, nullptr, &length, &index);
  if (length != 3) return 0;
  if (index < 0) return 1;
  const double v = ply_get_argument_value(a);
  if (!(v >= 0.0 && v < double(w->n_points)) || v != std::floor(v)) return 0;
  w->pending.face[index] = int64_t(v);
  if (index == 2) {
    wrl_triangle_t t;
    std::copy(w->pending.face, w->pending.face + 3, t.v);
    w->triangles.push_back(t);
  }
  return 1;
}

bool parse_ply_stream(wrl_object &w, FILE *fp, const wxString &file) {
  w.clear_wrl_object();
  p_ply ply = ply_open_from_file(fp, debug_error, 0, nullptr);
  if (!ply) {
    wxLogWarning("Could not open ply file");
    return false;
  }
  if (!ply_read_header(ply)) {
    ply_close(ply);
    wxLogWarning("Could not parse ply header");
    return false;
  }
  // A file written with carriage returns reads as one without.
  read_ply_comments(ply, w, true, file, nullptr);

  w.n_points = ply_set_read_cb(ply, "vertex", "x", ply_vertex_cb, &w, 0);
  ply_set_read_cb(ply, "vertex", "y", ply_vertex_cb, &w, 1);
  ply_set_read_cb(ply, "vertex", "z", ply_vertex_cb, &w, 2);
  w.n_normals = ply_set_read_cb(ply, "vertex", "nx", ply_normal_cb, &w, 0);
  ply_set_read_cb(ply, "vertex", "ny", ply_normal_cb, &w, 1);
  ply_set_read_cb(ply, "vertex", "nz", ply_normal_cb, &w, 2);
  w.n_triangles = ply_set_read_cb(ply, "face", "vertex_index", ply_face_cb, &w, 0);
  if (w.n_triangles == 0) w.n_triangles = ply_set_read_cb(ply, "face", "vertex_indices", ply_face_cb, &w, 0);

  // The counts come from the header and the users of the record go by them,
  // so a vertex without all of x, y and z (or of the normal's parts) fails
  // the file as a bad face does.
  const bool ok = ply_read(ply) && int64_t(w.points.size()) == w.n_points && int64_t(w.normals.size()) == w.n_normals &&
                  int64_t(w.triangles.size()) == w.n_triangles;
  ply_close(ply);
  if (!ok) {
    if (w.pending.refused_value)
      wxLogWarning("Could not parse ply file %s: its points and normals must be " GEOMETRY_RULE_TEXT, file);
    else
      wxLogWarning("Could not parse ply file");
    w.clear_wrl_object();
  }
  return ok;
}

bool wrl_object::parse_ply_file(const wxString &name) {
  clear_wrl_object();
  FILE *fp = fopen(name.fn_str(), "rb");
  if (!fp) {
    wxLogWarning("Could not open ply file");
    return false;
  }
  const bool ok = parse_ply_stream(*this, fp, name);
  fclose(fp);
  return ok && check_file_and_mtx(name);
}
