#include "view3d/logic/plane_drawing.h"

std::vector<double> plane_faces(const reslice_info &plane) {
  if (plane.slice_half_thickness > 0) return {-1, 1};
  return {0};
}
