#pragma once
// A bounding-box tree over the triangles of a surface hash, for answering many
// nearest-point queries: a query visits the boxes nearest the point first and
// drops every box farther than the best triangle yet, so that it costs about
// the logarithm of the triangle count near the surface and far from it alike
// (the hash's grid is tuned for queries near the surface, and a point far
// from it walks whole shells of cells).

#include "core/geometry.h"
#include "surface/surface_hash.h"
#include "surface/triangle_nearest.h"

#include <cstdint>
#include <vector>

class nearest_tree {
public:
  // The triangles the hash holds (the hash's meshes must outlive the tree).
  explicit nearest_tree(const surface_hash &hash);

  // As surface_hash::surface_nearest for a point (no direction, r_in 0): the
  // surface point nearest p nearer than r (cm), its interpolated normal and
  // distance; distance is 1e10 when there is none or it lies on an open edge.
  void nearest(const vertex3d &p, double r, double &distance, vertex3d &point, vertex3d &normal) const;

  bool empty() const { return nodes.empty(); }
  // The triangles of each mesh close a surface (caps the hash leaves out
  // leave it open): a point then passes from one side to the other only
  // through the surface, never around an edge of it.
  bool closed() const { return closes; }

private:
  struct node_t {
    vertex3d lo, hi;
    int32_t first = 0; // leaf: first triangle; inner: first of the two children
    int32_t count = 0; // triangles of a leaf, 0 for an inner node
  };
  struct tri_t {
    triangle_shape shape;
    vertex3d centre; // the centroid: no point of the triangle lies farther than `radius` from it
    double radius;
    int64_t id;
  };
  const surface_hash &hash;
  std::vector<node_t> nodes;
  std::vector<tri_t> tris;
  bool closes = false;
};
