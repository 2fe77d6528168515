#pragma once
// The import mesh held by RES_WRL_OBJECT: a mesh just read from a VRML or PLY
// file, in the file's millimetres, until a surface is built from it (which
// empties it) or a piece of a surface is moved into it.

#include "core/geometry.h"

#include <cstdint>
#include <vector>
#include <wx/string.h>

struct wrl_triangle_t {
  int64_t v[3] = {0, 0, 0};
};

struct wrl_curve_t {
  wxString name;
  std::vector<vertex3d> points; // cm
  std::vector<vertex3d> normals;
  bool closed = false;
};

struct wrl_landmark_t {
  wxString name;
  vertex3d position; // cm
  vertex3d normal;
};

class wrl_object {
public:
  std::vector<vertex3d> points; // mm
  std::vector<vertex3d> normals;
  std::vector<wrl_triangle_t> triangles;
  std::vector<wrl_curve_t> curves;
  std::vector<wrl_landmark_t> landmarks;
  int64_t n_points = 0;
  int64_t n_normals = 0;
  int64_t n_triangles = 0;

  // The PLY callbacks' vertex, normal and face in the making.
  struct ply_pending {
    double point[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
    int point_axes = 0, normal_axes = 0; // bit k: axis k has arrived
    int64_t face[3] = {0, 0, 0};
    bool refused_value = false; // a point or normal number broke the geometry rule
  } pending;

  void clear_wrl_object();

  // Read the named file into the record; true when it holds a usable mesh,
  // moved by its companion files. A VRML file gives points, normals and
  // triangles (the faces of each later shape offset past the earlier shapes'
  // points); a PLY file also its landmark and curve comments (positions / 10).
  // A failed PLY read leaves the record empty, with a warning.
  bool parse_wrl_file(const wxString &name);
  bool parse_ply_file(const wxString &name);
  // Refuses a mesh without triangles or points (with a warning), then applies
  // the companions beside `name` (extension "mtx", then "euler") to the
  // points and normals. Landmarks and curves stay where they are.
  bool check_file_and_mtx(const wxString &name);
};

// Read callbacks for the PLY layer; the user data is the record. The vertex
// and normal callbacks take the axis (0, 1, 2) as their number; the face
// callback refuses (returns 0) a face that is not a triangle or an index
// outside the points.
struct t_ply_argument_;
int ply_vertex_cb(t_ply_argument_ *argument);
int ply_normal_cb(t_ply_argument_ *argument);
int ply_face_cb(t_ply_argument_ *argument);

// Lets the catalogue make and free the record (before the catalogue is made).
void install_wrl_object_record();
