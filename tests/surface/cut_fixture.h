#pragma once
// Surfaces filled from hand-made meshes, frames to cut them with, and reslice
// planes placed as the reslicing code places them.

#include "cut_meshes.h"
#include "surface_fixture.h"

#include "core/reslice_info.h"

#include <memory>

class cut_fixture : public surface_fixture {
protected:
  void SetUp() override {
    surface_fixture::SetUp();
    scales(0.01, 0.0);
  }

  static std::unique_ptr<surface_interp> surface_of(const test_mesh &m) {
    return surface_fixture::surface_of(m.points, m.triangles);
  }

  // A located plane with an image builder (a stand-in: the cuts only ask
  // whether there is one).
  static reslice_info plane(vertex3d normal, vertex3d centre, vertex3d up, long width = 512, long height = 512) {
    static int builder;
    reslice_info p;
    p.normal = normal.norm();
    p.up = up.norm();
    p.centre = centre;
    p.offset = -p.normal.dot(centre);
    p.width = width;
    p.height = height;
    p.located = true;
    p.engine = reinterpret_cast<reslice_internals *>(&builder);
    return p;
  }

  // A frame without a pose record.
  int add_unposed_frame() {
    bufp->images.push_back(cip_t());
    bufp->positions.push_back(counted_array_ptr<float>());
    res->RES_BUF_FRAMES->write((long)bufp->images.size());
    return static_cast<int>(bufp->images.size()) - 1;
  }
};
