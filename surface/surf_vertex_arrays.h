#pragma once
// What the 3D view uploads for one surface: a vertex array of three blocks
// (float positions, float unit normals, RGBA bytes), not interleaved, so a
// colour refresh can rewrite the last block alone; and an index array with the
// side triangles before the caps, so the caps are one range to draw or skip.

#include "core/colour.h"
#include "surface/surf_mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct contour_object;

// Bytes per vertex and where each block starts, for np vertices.
constexpr size_t vertex_position_bytes = 12;
constexpr size_t vertex_normal_bytes = 12;
constexpr size_t vertex_colour_bytes = 4;
constexpr size_t vertex_bytes = vertex_position_bytes + vertex_normal_bytes + vertex_colour_bytes;
constexpr size_t normal_block_offset(int64_t np) { return vertex_position_bytes * size_t(np); }
constexpr size_t colour_block_offset(int64_t np) { return (vertex_position_bytes + vertex_normal_bytes) * size_t(np); }

// What the grey byte of a surface's vertices stands for, in this order of
// precedence: the colour index of a shown thickness measure, a compounded image
// grey that shades the object colour, or nothing (the plain object colour).
enum class surface_colouring { thickness, compounded, plain };
surface_colouring colouring_of(bool measure_shown, double compound_depth);

// The thickness colour map for RES_THICKNESS_DISP_COL; a value from a
// hand-edited file outside the maps takes the nearest one.
int thick_map_index(long disp_col);

// Alpha of an object's opacity: integer part of 255 x opacity, kept within a
// byte (an opacity read from a file may lie outside 0 to 1, or be no number).
unsigned char opacity_alpha(double opacity);

struct vertex_colour_rule {
  surface_colouring colouring = surface_colouring::plain;
  int thick_map = 0;
  colour_t colour; // the object's
  unsigned char alpha = 255;
};

vertex_colour_rule vertex_colour_rule_for(surface_colouring colouring, const contour_object &object, long disp_col);

// The rule for a surface drawn as object `object` of RES_OBJECT, with the
// colour map of RES_THICKNESS_DISP_COL.
class surface_interp;
vertex_colour_rule surface_colour_rule(const surface_interp &surface, int object);

// RGBA of vertex grey `grey` under the rule.
void vertex_colour(const vertex_colour_rule &rule, uint8_t grey, unsigned char *rgba);

// The colour block: 4 x np bytes.
std::vector<unsigned char> colour_block(const surf_t &surf, const vertex_colour_rule &rule);

// All three blocks: 28 x np bytes, positions at 0, normals at 12 x np (unit
// length, a zero normal staying zero), colours at 24 x np.
std::vector<unsigned char> vertex_blocks(const surf_t &surf, const vertex_colour_rule &rule);

struct surface_indices {
  std::vector<uint32_t> indices; // three per triangle
  long n_side = 0;               // triangles of type other than 2, first
  long n_caps = 0;               // cap triangles (type 2), after them
};

// Side triangles in mesh order, then the caps in mesh order.
surface_indices index_array(const surf_t &surf);

// Whether `triangles` triangles (three indices each into surf's points) close a
// surface turned outwards: every edge is met by exactly two of them, running along
// it in opposite directions, and the volume they wind round is positive.
bool closes_surface(const surf_t &surf, const uint32_t *indices, size_t triangles);
// Whether `triangles` triangles (three indices each) form one piece, each reached from
// any other through shared corners. A closed surface of one piece that does not cut
// through itself is entered and left by turns along any line.
bool one_piece(const uint32_t *indices, size_t triangles);
