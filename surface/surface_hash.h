#pragma once
// A uniform grid over the triangles of one or several meshes, each triangle
// filed in the cell of its centroid, for nearest-point and line-crossing
// queries. The meshes are not owned: they must stay alive and unchanged while
// the hash is used (a rebuilt, split or cut surface needs a new hash).
// Positions are in centimetres.

#include "core/geometry.h"
#include "surface/surf_mesh.h"

#include <cstdint>
#include <vector>

class surface_hash {
public:
  // One list of triangle ids per cell; cell (x, y, z) is x + nx * (y + ny * z).
  // With one mesh an id is the triangle's index; with several it is the index
  // shifted left by 8 bits or-ed with the mesh's place in `surfaces`.
  std::vector<std::vector<int64_t>> cells;
  std::vector<surf_t *> surfaces;
  vertex3d origin;
  double cell_size = 1.0;
  double longest_edge = 0.0;
  int64_t cell_count = 0;
  int64_t nx = 0, ny = 0, nz = 0;

  surface_hash() = default;
  // skip_caps leaves cap triangles (type 2) out.
  surface_hash(surf_t *s, bool skip_caps);
  // The surface of object 0-199 from RES_SURFACE, or with -2 those of every
  // object slot in use; any other number leaves the hash empty.
  surface_hash(int object, bool skip_caps);

  void clear_hash();
  void setup_hash(bool skip_caps);

  // Points list at the cell's triangle ids; false for a cell outside the
  // grid or an empty one.
  bool values(long cell, std::vector<int64_t> **list);
  // The triangle an id names, and the point array of its mesh.
  point_t *triangle_and_points(int64_t id, triangle_t **triangle) const;
  // The place in `surfaces` of the mesh an id's triangle belongs to.
  size_t mesh_of(int64_t id) const { return surfaces.size() > 1 ? size_t(id & 0xff) : 0; }

  // Narrows lower and upper (in cells) to the distances from g (grid
  // coordinates) between which any cell can lie; 1e10 both on an empty hash.
  void distance_to_all_sections(vertex3d g, double &lower, double &upper) const;
  // How near to q (cm) a triangle filed in `cell` can come (cm, not below 0).
  double least_distance_to_section(vertex3d q, long cell) const;
  // The non-empty cells within r_in .. r_out (cm) of q, in growing rings,
  // stopping once no farther cell can hold a nearer triangle, or with
  // first_ring after the first ring that lists one.
  void indices_near_point(vertex3d q, double r_in, double r_out, std::vector<long> &cells_out, bool first_ring) const;
  // The non-empty cells along the line through q with unit direction u, out
  // to half (cm) each way (0: the whole line), nearest slabs first.
  void indices_along_line(vertex3d q, vertex3d u, double half, std::vector<long> &cells_out) const;

  // The surface point nearest p within r (cm), or with a non-zero dir the
  // nearest crossing of the line through p along dir (a negative r: the one
  // whose normal lies more along the line of the nearest on each side).
  // distance is 1e10 when nothing was found or the nearest point lies on an
  // open edge.
  void surface_nearest(vertex3d p, vertex3d dir, double r_in, double r, double &distance, vertex3d &point,
                       vertex3d &normal, bool first_ring) const;
  // Appends every crossing of the line through a and b within the thickness
  // line's reach of a: the signed distance from a (mm, positive towards b)
  // and the point; both lists are then sorted by distance and crossings
  // closer than 1e-10 mm to the previous one dropped.
  void surface_intersection(vertex3d a, vertex3d b, std::vector<double> &distances,
                            std::vector<vertex3d> &points) const;

private:
  // Empties out for a cell search; false when there is nothing to search: an
  // empty hash (out left as it was) or a single cell (out holds it).
  bool begin_search(std::vector<long> &out) const;
  // The search margin in cells: how far a triangle can reach past the centre
  // of the cell its centroid lies in.
  double margin() const;
  vertex3d grid_of(vertex3d q) const { return (q - origin) / cell_size; }
};
