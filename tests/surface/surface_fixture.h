#pragma once
// A document of posed frames and one object whose contours the tests compute
// from the geometry of the solid they stand for.

#include "core/contour.h"
#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "support/store_fixture.h"
#include "surface/surface_interp.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

// Centre (1, 1, lift) and its ring (0,0) (1,0) (2,0) (2,1) (2,2) (1,2) (0,2)
// (0,1) at z = 0, eight triangles wound anticlockwise seen from +z.
inline void fan_mesh(double lift, std::vector<point_t> *pts, std::vector<triangle_t> *tris) {
  pts->assign(9, point_t());
  (*pts)[0].pos = vertex3d(1, 1, lift);
  const int ring[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
  for (int k = 0; k < 8; ++k)
    (*pts)[1 + k].pos = vertex3d(ring[k][0], ring[k][1], 0);
  tris->clear();
  for (int64_t k = 0; k < 8; ++k)
    tris->push_back({{0, 1 + k, 1 + (k + 1) % 8}, 0});
}

class surface_fixture : public catalogue_fixture {
protected:
  void SetUp() override {
    // Before the catalogue, which makes the import object through it.
    store_fixture::SetUp();
    install_surface_record();
    make_catalogue();
  }

  // Pixel size (cm) and frame spacing (0: freehand).
  void scales(double pixel, double spacing) {
    res->RES_XSCALE->write(pixel);
    res->RES_YSCALE->write(pixel);
    res->RES_ZSCALE->write(spacing);
  }

  // Appends a frame with this pose; returns its number.
  int add_frame(std::initializer_list<float> pose) {
    bufp->images.push_back(cip_t());
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]));
    std::copy(pose.begin(), pose.end(), bufp->positions.back().get());
    res->RES_BUF_FRAMES->write((long)bufp->images.size());
    return static_cast<int>(bufp->images.size()) - 1;
  }

  contour_object &object(int i = 0) { return res->RES_OBJECT->read(nullptr)[i]; }

  // A closed regular n-gon of radius r (pixels) about (cx, cy).
  static contour circle(double cx, double cy, double r, int n = 256) {
    contour c;
    c.closed = true;
    for (int i = 0; i < n; ++i) {
      const double t = 2 * M_PI * i / n;
      c.vertices.emplace_back(cx + r * std::cos(t), cy + r * std::sin(t));
    }
    return c;
  }

  // A surface of these points and triangles, filled directly, as object `object`.
  static std::unique_ptr<surface_interp> surface_of(const std::vector<point_t> &points,
                                                    const std::vector<triangle_t> &triangles,
                                                    surface_type_t type = from_mesh, int object = 0) {
    auto s = std::make_unique<surface_interp>(1, 0, 0, false, object, nullptr, type, -1);
    s->fill_direct(points, triangles);
    return s;
  }

  std::unique_ptr<surface_interp> build(int step, int smooth = 0, int prioritise = 0, bool cover = false,
                                        ui_port *progress = nullptr) {
    return std::make_unique<surface_interp>(step, smooth, prioritise, cover, 0, progress, from_contours, -1);
  }
};
