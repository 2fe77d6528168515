/*
 * Turns a surface mesh into the byte blocks and index list that get drawn, and checks index lists
 * for being closed and connected. Colours take two steps: the surface's state and the object's
 * record are boiled down to a small rule, which then maps each vertex's grey to four bytes. The
 * full vertex array and the lone colour block fill their colours through the same helper, so a
 * refreshed block matches the layout of the first upload. The two checks work on bare index
 * triples, so they can be run on part of a list as well as on a whole mesh.
 */
#include "surface/surf_vertex_arrays.h"

#include "core/contour.h"
#include "core/objects.h"
#include "core/thick_cmap.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

surface_colouring colouring_of(bool measure_shown, double compound_depth) {
  if (measure_shown) return surface_colouring::thickness;
  if (compound_depth != 0.0) return surface_colouring::compounded;
  return surface_colouring::plain;
}

int thick_map_index(long disp_col) {
  if (disp_col < 0) return 0;
  // Clamped while still a long, so a huge value cannot wrap round to a wrong map when it is
  // narrowed to int.
  if (disp_col >= thick_cmap_count) return thick_cmap_count - 1;
  return static_cast<int>(disp_col);
}

unsigned char opacity_alpha(double opacity) {
  if (!(opacity > 0.0)) return 0; // also no number
  if (opacity >= 1.0) return 255;
  // The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127, and 255 is reached only from
  // 1.0 upwards.
  return static_cast<unsigned char>(255.0 * opacity);
}

vertex_colour_rule vertex_colour_rule_for(surface_colouring colouring, const contour_object &object, long disp_col) {
  vertex_colour_rule r;
  r.colouring = colouring;
  r.thick_map = thick_map_index(disp_col);
  r.colour = object.colour;
  r.alpha = opacity_alpha(object.opacity);
  return r;
}

// The rule holds copies of the colour, alpha and map number, so it must be built again after any
// of these change.
vertex_colour_rule surface_colour_rule(const surface_interp &surface, int object) {
  // An index outside the table draws as a default object rather than reading
  // past it.
  static const contour_object no_object;
  const contour_object &o = object >= 0 && object < object_records ? res->RES_OBJECT->read(nullptr)[object] : no_object;
  return vertex_colour_rule_for(colouring_of(surface.measure_shown(), surface.compound_depth), o,
                                res->RES_THICKNESS_DISP_COL->read(nullptr));
}

void vertex_colour(const vertex_colour_rule &rule, uint8_t grey, unsigned char *rgba) {
  const colour_t &c = rule.colour;
  switch (rule.colouring) {
  case surface_colouring::thickness: {
    // The grey is an index into the colour map here, not a brightness. The map number is used
    // unchecked and relies on thick_map_index having clamped it.
    const auto &e = thick_cmap[rule.thick_map][grey];
    rgba[0] = e[0], rgba[1] = e[1], rgba[2] = e[2];
    break;
  }
  case surface_colouring::compounded:
    // Grey 255 leaves the object colour as it is and 0 gives black; grey 128 on a red of 200 gives
    // 25600 / 255, cut to 100.
    rgba[0] = static_cast<unsigned char>(grey * c.r / 255);
    rgba[1] = static_cast<unsigned char>(grey * c.g / 255);
    rgba[2] = static_cast<unsigned char>(grey * c.b / 255);
    break;
  case surface_colouring::plain:
    rgba[0] = c.r, rgba[1] = c.g, rgba[2] = c.b;
    break;
  }
  rgba[3] = rule.alpha;
}

namespace {

void fill_colours(const surf_t &surf, const vertex_colour_rule &rule, unsigned char *out) {
  for (int64_t i = 0; i < surf.np; ++i)
    vertex_colour(rule, surf.points[i].grey, out + vertex_colour_bytes * i);
}

// Narrows to float and copies bytes, so the target needs no float alignment. The 12 bytes written
// must agree with vertex_position_bytes and vertex_normal_bytes.
void put(unsigned char *out, const vertex3d &v) {
  const float f[3] = {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
  std::memcpy(out, f, sizeof f);
}

} // namespace

std::vector<unsigned char> colour_block(const surf_t &surf, const vertex_colour_rule &rule) {
  std::vector<unsigned char> out(vertex_colour_bytes * size_t(surf.np));
  fill_colours(surf, rule, out.data());
  return out;
}

std::vector<unsigned char> vertex_blocks(const surf_t &surf, const vertex_colour_rule &rule) {
  std::vector<unsigned char> out(vertex_bytes * size_t(surf.np));
  // For 10 points the positions fill bytes 0 to 119, the normals start at 120, the colours at 240,
  // and the whole is 280 bytes.
  unsigned char *normals = out.data() + normal_block_offset(surf.np);
  for (int64_t i = 0; i < surf.np; ++i) {
    put(out.data() + vertex_position_bytes * i, surf.points[i].pos);
    put(normals + vertex_normal_bytes * i, surf.points[i].normal.norm());
  }
  fill_colours(surf, rule, out.data() + colour_block_offset(surf.np));
  return out;
}

surface_indices index_array(const surf_t &surf) {
  surface_indices r;
  r.indices.reserve(3 * size_t(surf.nt));
  // Two passes over the mesh, sides and then caps, keep the mesh order within each group without a
  // sort.
  for (bool caps : {false, true}) {
    for (int64_t i = 0; i < surf.nt; ++i) {
      const triangle_t &t = surf.triangles[i];
      if ((t.type == 2) != caps) continue;
      for (int64_t v : t.v)
        r.indices.push_back(static_cast<uint32_t>(v));
      ++(caps ? r.n_caps : r.n_side);
    }
  }
  return r;
}

bool closes_surface(const surf_t &surf, const uint32_t *indices, size_t triangles) {
  double wound = 0; // six times the volume
  uint32_t vertices = 0;
  for (size_t t = 0; t < triangles; ++t) {
    const uint32_t *v = indices + 3 * t;
    // Each triangle adds the signed volume of the tetrahedron it spans with the coordinate origin,
    // times six. Over a closed mesh the parts outside cancel, so the sign tells which way the
    // triangles are turned.
    wound += surf.points[v[0]].pos.dot(surf.points[v[1]].pos.cross(surf.points[v[2]].pos));
    vertices = std::max({vertices, v[0] + 1, v[1] + 1, v[2] + 1});
  }
  // Written as a negation so that a sum that is no number fails too. An empty list stops here with
  // its sum of 0.
  if (!(wound > 0)) return false;
  // The directed edges grouped by the vertex they leave and by the vertex they reach:
  // every edge is met once each way exactly when, at every vertex, the vertices its
  // edges go to are distinct and are those its edges come from. Grouping costs two
  // passes over the edges, where sorting them all would cost many more on a large mesh.
  std::vector<uint32_t> out_start(size_t(vertices) + 1), in_start(size_t(vertices) + 1);
  for (size_t t = 0; t < triangles; ++t)
    for (int k = 0; k < 3; ++k) {
      // Counts go one slot above their vertex, so the running sum below turns them into group
      // starts: counts of 2 and 3 become starts 0 and 2 with an end of 5.
      ++out_start[indices[3 * t + k] + 1];
      ++in_start[indices[3 * t + (k + 1) % 3] + 1];
    }
  for (uint32_t v = 0; v < vertices; ++v) {
    out_start[v + 1] += out_start[v];
    in_start[v + 1] += in_start[v];
  }
  std::vector<uint32_t> goes_to(3 * triangles), comes_from(3 * triangles);
  {
    // Write positions are copies that advance as the groups fill; the starts themselves are still
    // needed to find each group afterwards.
    std::vector<uint32_t> out_at(out_start.begin(), out_start.end() - 1), in_at(in_start.begin(), in_start.end() - 1);
    for (size_t t = 0; t < triangles; ++t)
      for (int k = 0; k < 3; ++k) {
        const uint32_t a = indices[3 * t + k], b = indices[3 * t + (k + 1) % 3];
        goes_to[out_at[a]++] = b;
        comes_from[in_at[b]++] = a;
      }
  }
  for (uint32_t v = 0; v < vertices; ++v) {
    const auto out_begin = goes_to.begin() + out_start[v], out_end = goes_to.begin() + out_start[v + 1];
    const auto in_begin = comes_from.begin() + in_start[v], in_end = comes_from.begin() + in_start[v + 1];
    // Besides failing an unbalanced vertex, this makes the two ranges equally long, which the
    // three-iterator std::equal below depends on.
    if (out_end - out_begin != in_end - in_begin) return false;
    std::sort(out_begin, out_end);
    std::sort(in_begin, in_end);
    // A repeated target is an edge run twice in the same direction; differing lists mean an edge
    // without its opposite. Numbers no triangle uses have empty groups and pass.
    if (std::adjacent_find(out_begin, out_end) != out_end || !std::equal(out_begin, out_end, in_begin)) return false;
  }
  return true;
}

// Joins corners in a union-find forest and counts the separate sets left. An empty list is no
// piece, and returning early also keeps max_element from being read on an empty range.
bool one_piece(const uint32_t *indices, size_t triangles) {
  if (triangles == 0) return false;
  const uint32_t vertices = *std::max_element(indices, indices + 3 * triangles) + 1;
  std::vector<uint32_t> parent(vertices);
  for (uint32_t v = 0; v < vertices; ++v)
    parent[v] = v;
  auto root = [&](uint32_t v) {
    // Each step hangs a vertex on its grandparent, which shortens the path for later lookups.
    while (parent[v] != v)
      v = parent[v] = parent[parent[v]];
    return v;
  };
  size_t pieces = 0;
  std::vector<char> used(vertices, 0);
  // Only vertices that some triangle uses count as pieces, so gaps in the numbering do not matter.
  for (size_t i = 0; i < 3 * triangles; ++i)
    if (!used[indices[i]]) used[indices[i]] = 1, ++pieces;
  for (size_t t = 0; t < triangles; ++t)
    for (int k = 1; k < 3; ++k) {
      // Joining corners 1 and 2 to corner 0 ties all three. Triangles 0 1 2 and 2 3 4 start as 5
      // pieces, and 4 joins leave 1.
      const uint32_t a = root(indices[3 * t]), b = root(indices[3 * t + k]);
      if (a != b) parent[b] = a, --pieces;
    }
  return pieces == 1;
}
