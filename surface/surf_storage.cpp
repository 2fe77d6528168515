// Block storage of points and triangles while a surface is built, and the
// compaction into the mesh. Blocks never move, so a large surface is stored
// without reallocating and copying while its final size is still open.

#include "surface/surf_alloc.h"
#include "surface/surface_interp.h"

#include <algorithm>

namespace {

// At exactly 16,777,216 nodes, nodes / 8192 is 2048, the fixed size used below this limit, so
// block sizes grow from there without a jump.
constexpr int64_t large_grid = int64_t(1) << 24;

} // namespace

// Block sizes turn a number into a block and a slot, so they may change only while nothing is
// stored; points and triangles still held are dropped here.
void surface_interp::set_block_sizes(int64_t nodes) {
  if (nodes < large_grid) {
    point_block_size = 2048;
    triangle_block_size = 4096;
  } else {
    point_block_size = nodes / 8192;
    triangle_block_size = 2 * point_block_size;
  }
  point_blocks.clear();
  triangle_blocks.clear();
  point_count = triangle_count = 0;
}

// The point's number is the count before the call. Blocks fill in order, so one new block at most
// is needed: with blocks of 2048, point 2048 opens block 1 at slot 0.
void surface_interp::new_point(const point_t &p) {
  const int64_t block = point_count / point_block_size;
  if (block >= static_cast<int64_t>(point_blocks.size()))
    point_blocks.push_back(
        surf_alloc<point_t>(static_cast<size_t>(point_block_size), "Surface interp: Not enough room for point list."));
  point_blocks[block][point_count % point_block_size] = p;
  ++point_count;
}

// There is no range check: i must be below point_count.
const point_t &surface_interp::stored_point(int64_t i) const {
  return point_blocks[i / point_block_size][i % point_block_size];
}

void add_triangle(std::vector<triangle_t> &out, triangle_t t, int flip) {
  if (t.v[0] == t.v[1] || t.v[1] == t.v[2] || t.v[0] == t.v[2]) return;
  // Swapping two corners reverses the winding: 4, 5, 6 becomes 6, 5, 4.
  if (flip) std::swap(t.v[0], t.v[2]);
  out.push_back(t);
}

void surface_interp::store_triangle(const triangle_t &t) {
  const int64_t block = triangle_count / triangle_block_size;
  if (block >= static_cast<int64_t>(triangle_blocks.size()))
    triangle_blocks.push_back(surf_alloc<triangle_t>(static_cast<size_t>(triangle_block_size),
                                                     "Surface interp: Not enough room for triangle list."));
  triangle_blocks[block][triangle_count % triangle_block_size] = t;
  ++triangle_count;
}

void surface_interp::compact_storage() {
  auto index =
      surf_alloc<int64_t>(static_cast<size_t>(point_count), "Not able to malloc point list for surface interpolation");
  // -1 stands for a point no triangle names, 0 for a used one.
  std::fill(index.get(), index.get() + point_count, -1);
  for (int64_t t = 0; t < triangle_count; ++t) {
    const triangle_t &tri = triangle_blocks[t / triangle_block_size][t % triangle_block_size];
    for (int64_t v : tri.v)
      index[v] = 0;
  }
  int64_t np = 0;
  // Each entry is visited once, so a new number 0 is not taken for a mark. Of five points with one
  // triangle 1, 3, 4, the entries become -1, 0, -1, 1, 2.
  for (int64_t p = 0; p < point_count; ++p)
    if (index[p] == 0) index[p] = np++;
  surf.np = np;
  surf.nt = triangle_count;
  surf.points = surf_alloc<point_t>(static_cast<size_t>(np), "Not able to malloc point list for surface interpolation");
  surf.triangles = surf_alloc<triangle_t>(static_cast<size_t>(triangle_count),
                                          "Not able to malloc triangle list for surface interpolation");
  for (int64_t p = 0; p < point_count; ++p)
    if (index[p] >= 0) surf.points[index[p]] = stored_point(p);
  for (int64_t t = 0; t < triangle_count; ++t) {
    triangle_t tri = triangle_blocks[t / triangle_block_size][t % triangle_block_size];
    for (int64_t &v : tri.v)
      v = index[v];
    surf.triangles[t] = tri;
  }
  point_blocks.clear();
  triangle_blocks.clear();
  point_count = triangle_count = 0;
}

void surface_interp::tidy_surface_interp() {
  drop_next_map(); // a transform still running writes into these slices' arrays
  workers.reset();
  slices.clear();
  // clear() alone would keep the vector's capacity.
  slices.shrink_to_fit();
  grid.reset();
}
