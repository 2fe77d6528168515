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
  std::vector<vertex3d> points;
  std::vector<vertex3d> normals;
  bool closed = false;
};

struct wrl_landmark_t {
  wxString name;
  vertex3d position;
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

  void clear_wrl_object();
};

// Lets the catalogue make and free the record (before the catalogue is made).
void install_wrl_object_record();
