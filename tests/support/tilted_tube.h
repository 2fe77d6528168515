#pragma once
// A CT tube scanned with a tilted gantry, as tests/data/make/make_tilted_tube.py
// writes it: the series loaded as File, Open loads it, the tube's outer surface
// with the true wall thickness at each vertex, and a mapping's thickness errors
// sorted into bands of true thickness. Needs the catalogue with the surface and
// thickness records and the volume code installed.

#include "tests/support/command_output.h"
#include "tests/support/thickness_truth.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "surface/surf_mesh.h"
#include "surface/surface_interp.h"
#include "volume/dicom_utility.h"
#include "volume/document_files.h"
#include "volume/document_reset.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

struct tilted_tube {
  std::unique_ptr<surface_interp> surface;
  std::vector<double> truth_mm; // the wall's thickness along each vertex's normal
};

// Writes the series and vertices.txt into `folder` for a gantry tilt in
// degrees; `sizes` are the script's optional arguments (side, slices, around,
// rings), empty for its defaults. False with the script's output in *out.
inline bool write_tilted_tube(const std::filesystem::path &folder, double tilt, const std::string &sizes,
                              std::string *out) {
  int status = 0;
  *out = command_output("/usr/bin/python3 " + std::string(KEL_SOURCE_DIR) + "/tests/data/make/make_tilted_tube.py '" +
                            folder.string() + "' " + std::to_string(tilt) + " " + sizes + " 2>&1",
                        &status);
  return status == 0;
}

// Loads the series of `first` as a new document, as File, Open does; the
// number of frames loaded, 0 when the load failed.
inline long load_tube_series(const std::filesystem::path &first) {
  clear_static_resources();
  return read_other_file(wxString::FromUTF8(first.string())) ? (long)bufp->images.size() : 0;
}

// The surface of vertices.txt, the rings joined into quads split in two, with
// each vertex's normal as the script gives it; false when the file is short.
inline bool read_tube_surface(const std::filesystem::path &file, tilted_tube *t) {
  std::ifstream in(file);
  int around = 0, rings = 0;
  if (!(in >> around >> rings) || around < 3 || rings < 2) return false;
  std::vector<point_t> points;
  std::vector<triangle_t> triangles;
  for (int k = 0; k < around * rings; ++k) {
    point_t p;
    double thick = 0;
    in >> p.pos.x >> p.pos.y >> p.pos.z >> p.normal.x >> p.normal.y >> p.normal.z >> thick;
    points.push_back(p);
    t->truth_mm.push_back(thick);
  }
  if (!in) return false;
  for (int64_t j = 0; j + 1 < rings; ++j)
    for (int64_t i = 0; i < around; ++i) {
      const int64_t a = j * around + i, b = j * around + (i + 1) % around;
      triangles.push_back({{a, b, b + around}, 0});
      triangles.push_back({{a, b + around, a + around}, 0});
    }
  t->surface = std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  // The script's exact normals, so that the mapping measures along the lines
  // the truth is given for.
  t->surface->fill_direct(std::move(points), std::move(triangles));
  t->surface->calibration = matrix16d();
  return true;
}

// Mapped minus true thickness (mm) in bands of 0.5 mm from 1 to 4 mm; a vertex
// without a measurement counts as failed.
inline std::vector<thickness_band> tube_errors(const tilted_tube &t) {
  std::vector<thickness_band> bands;
  for (double from = 1; from < 4; from += 0.5)
    bands.push_back({from, from + 0.5, {}, 0});
  const surface_interp &s = *t.surface;
  for (int64_t i = 0; i < s.surf.np; ++i) {
    thickness_band *b = band_of(bands, t.truth_mm[(size_t)i]);
    if (!b) continue;
    if (s.vertex_thickness_error[i] == 1e10)
      ++b->failed;
    else
      b->errors.push_back(s.vertex_thickness[i] - t.truth_mm[(size_t)i]);
  }
  return bands;
}
