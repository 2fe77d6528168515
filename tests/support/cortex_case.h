#pragma once
// A CT of a bone shaft as tests/data/make/make_cortex_cases.py writes it for
// one case (padding outside a field of view, a metal plate, 8-bit values,
// caps, an image edge cutting the shaft, a surface ending on the stack's
// ends), with the surface it writes: each point's normal as the script gives
// it, the wall's true thickness along it and the case's tag. Needs the
// catalogue with the surface and thickness records and the volume code.

#include "tests/support/command_output.h"

#include "surface/surf_mesh.h"
#include "surface/surface_interp.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

struct cortex_case {
  std::unique_ptr<surface_interp> surface;
  std::vector<double> truth_mm; // the wall's thickness along each point's normal
  std::vector<double> tag;      // what the case tells of each point
  double low = 0, high = 0;     // the scan's values, HU, padding aside
};

// Writes the series of `name` into `folder`; false with the script's output
// in *out.
inline bool write_cortex_case(const std::filesystem::path &folder, const std::string &name, cortex_case *c,
                              std::string *out) {
  int status = 0;
  *out = command_output("/usr/bin/python3 " + std::string(KEL_SOURCE_DIR) + "/tests/data/make/make_cortex_cases.py '" +
                            folder.string() + "' " + name + " 2>&1",
                        &status);
  return status == 0 && (std::istringstream(*out) >> c->low >> c->high);
}

// The surface of surface.txt as object 0; false when the file is short.
inline bool read_cortex_surface(const std::filesystem::path &file, cortex_case *c) {
  std::ifstream in(file);
  int64_t np = 0, nt = 0;
  if (!(in >> np >> nt) || np < 3 || nt < 1) return false;
  std::vector<point_t> points((size_t)np);
  std::vector<triangle_t> triangles((size_t)nt);
  c->truth_mm.assign((size_t)np, 0);
  c->tag.assign((size_t)np, 0);
  for (int64_t i = 0; i < np; ++i) {
    point_t &p = points[(size_t)i];
    in >> p.pos.x >> p.pos.y >> p.pos.z >> p.normal.x >> p.normal.y >> p.normal.z >> c->truth_mm[(size_t)i] >>
        c->tag[(size_t)i];
  }
  for (triangle_t &t : triangles) {
    in >> t.v[0] >> t.v[1] >> t.v[2];
    for (int64_t v : t.v)
      if (v < 0 || v >= np) return false;
  }
  if (!in) return false;
  c->surface = std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  // The script's exact normals, so that the mapping measures along the lines
  // the truth is given for.
  c->surface->fill_direct(std::move(points), std::move(triangles));
  c->surface->calibration = matrix16d();
  return true;
}
