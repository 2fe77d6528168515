#include "surface/wrl_object.h"

#include "resources/res_objects.h"

void wrl_object::clear_wrl_object() {
  // Swapping with empty vectors gives the memory back, not just the sizes.
  std::vector<vertex3d>().swap(points);
  std::vector<vertex3d>().swap(normals);
  std::vector<wrl_triangle_t>().swap(triangles);
  std::vector<wrl_curve_t>().swap(curves);
  std::vector<wrl_landmark_t>().swap(landmarks);
  n_points = n_normals = n_triangles = 0;
  pending = ply_pending();
}

void install_wrl_object_record() {
  document_objects.make_wrl_object = [] { return new wrl_object; };
  document_objects.free_wrl_object = [](wrl_object *w) { delete w; };
}
