#pragma once
// A blurred cortical shell as a stack of 16-bit posed frames: outside and
// inside a background, between the outer surface (radius R(u) along each
// direction u from the centre) and the inner one (R(u) - T(u)) the cortex,
// blurred across the shell by a Gaussian. Loaded into the frame buffer with
// the catalogue's settings for a thickness mapping, and an icosphere placed on
// the outer surface.

#include "core/dynabuf.h"
#include "core/geometry.h"
#include "resources/res_catalogue.h"
#include "surface/surf_mesh.h"
#include "surface/surface_interp.h"
#include "tests/surface/cut_meshes.h"
#include "volume/dicom_utility.h"

#include <algorithm>
#include <cmath>

#include <functional>
#include <memory>
#include <vector>

struct shell_phantom {
  double pixel = 0.05; // cm, in plane and between frames
  long side = 110;     // pixels and frames
  double outside = 50, cortex = 1200, inside = 250;
  double sigma = 0.06;                                                                         // cm
  std::function<double(const vertex3d &)> outer_radius = [](const vertex3d &) { return 2.0; }; // cm
  std::function<double(const vertex3d &)> thickness = [](const vertex3d &) { return 0.2; };    // cm
  bool reversed_stack = false; // frame 0 at the top of the stack

  vertex3d centre() const { return vertex3d(1, 1, 1) * (side / 2 * pixel); }
  double value(const vertex3d &p) const;
  // Frames, poses and the settings of loaded 16-bit data (stored + 1024).
  void load() const;
  // The icosphere of `levels` splits on the outer surface, normals of the
  // mesh, as a surface of object 0 with the identity calibration.
  std::unique_ptr<surface_interp> surface(int levels) const;
};

// An ellipsoidal shell of density 1800 over a background of 100, its cortex
// 0.5 to 4 mm thick.
inline shell_phantom ellipsoid_shell() {
  shell_phantom p;
  p.outside = p.inside = 100;
  p.cortex = 1800;
  p.outer_radius = [](const vertex3d &u) {
    return 1 / std::sqrt(u.x * u.x / 4.0 + u.y * u.y / 2.89 + u.z * u.z / 2.25);
  };
  p.thickness = [](const vertex3d &u) { return 0.05 + 0.35 * (0.5 + 0.5 * u.x); };
  return p;
}

inline double shell_phantom::value(const vertex3d &p) const {
  const vertex3d d = p - centre();
  const double r = d.length();
  const vertex3d u = r > 0 ? d * (1 / r) : vertex3d(0, 0, 1);
  const double R = outer_radius(u), T = thickness(u);
  auto phi = [&](double x) { return 0.5 * std::erfc(-x / (sigma * std::sqrt(2.0))); };
  return outside + (cortex - outside) * phi(R - r) + (inside - cortex) * phi(R - T - r);
}

inline void shell_phantom::load() const {
  for (long f = 0; f < side; ++f) {
    const long slice = reversed_stack ? side - 1 - f : f;
    auto *p16 = new unsigned short[side * side];
    for (long row = 0; row < side; ++row)
      for (long col = 0; col < side; ++col) {
        // Pixel (col, row) covers [col, col + 1) x [row, row + 1) of the frame.
        const double v = value({(col + 0.5) * pixel, (row + 0.5) * pixel, slice * pixel});
        p16[row * side + col] = (unsigned short)std::lround(std::clamp(v + 1024, 0.0, 65535.0));
      }
    bufp->images.push_back(cip_t(nullptr, p16, side * side));
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, (float)(slice * pixel), 0, 0, 0}));
  }
  resource_t &r = *res;
  r.RES_BUF_WIDTH->write(side);
  r.RES_BUF_HEIGHT->write(side);
  r.RES_BUF_FRAMES->write(side);
  r.RES_XSCALE->write(pixel);
  r.RES_YSCALE->write(pixel);
  r.RES_DICOM_HUB->write(-1024.0);
  r.RES_BUF_DICOM->write(true);
  r.RES_POS_REC->write(true);
  dicom_utility::dicom = dicom_t();
  dicom_utility::dicom.loaded = true;
}

inline std::unique_ptr<surface_interp> shell_phantom::surface(int levels) const {
  test_mesh m = icosphere(levels, 1.0);
  for (point_t &p : m.points) {
    const vertex3d u = p.pos;
    p.pos = centre() + u * outer_radius(u);
  }
  auto s = std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  s->fill_direct(m.points, m.triangles);
  s->recalc_normals();
  s->calibration = matrix16d();
  return s;
}
