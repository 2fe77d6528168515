// Where the pixels of a reslice plane's image lie in the world, and back.

#include "core/reslice_info.h"

#include "resources/res_catalogue.h"

namespace {

// The unit directions of a plane's image and the world point of pixel (0, 0).
struct image_axes {
  vertex3d right, up, normal, origin;
  double pixel = 0;
};

image_axes axes_of(const reslice_info &p) {
  image_axes a;
  a.pixel = res->RES_XSCALE->read(nullptr);
  a.normal = p.normal.norm();
  a.up = p.up.norm();
  a.right = a.up.cross(a.normal);
  a.origin = p.centre - a.right * (a.pixel * (double)p.width / 2) - a.up * (a.pixel * (double)p.height / 2);
  return a;
}

} // namespace

void reslice_info::reslice_to_world(double x, double y, double d, vertex3d *out) const {
  const image_axes a = axes_of(*this);
  *out = a.origin + a.right * (a.pixel * x) + a.up * (a.pixel * y) + a.normal * d;
}

void reslice_info::world_to_reslice(const vertex3d *in, vertex3d *out, int n) const {
  const image_axes a = axes_of(*this);
  const double inv = 1.0 / a.pixel;
  for (int i = 0; i < n; ++i) {
    const vertex3d q = in[i] - a.origin;
    out[i] = vertex3d(q.dot(a.right) * inv, q.dot(a.up) * inv, q.dot(a.normal));
  }
}
