// The interpolation grid's arrays, allocated without throwing and cleared.

#include "surface/lattice_grid.h"

#include "surface/surf_alloc.h"

#include <algorithm>

namespace {

// Sets up the per-node arrays and keeps a coarse record of which distance signs occur in each
// block of a row. The constructor zeroes the arrays before summarising the rows. Once distances
// change, summarise_row must run again before sides_near reflects them.
const char *no_grid = "Unable to allocate surface interpolation grid";

template <class T> std::unique_ptr<T[]> cleared(size_t n) {
  std::unique_ptr<T[]> p = surf_alloc<T>(n, no_grid);
  std::fill(p.get(), p.get() + n, T());
  return p;
}

} // namespace

lattice_grid::lattice_grid(int nx_, int ny_) : nx(nx_), ny(ny_) {
  const size_t n = size_t(nx) * size_t(ny);
  dist = cleared<int16_t>(n);
  dist_prev = cleared<int16_t>(n);
  sign = cleared<int8_t>(n);
  sign_prev = cleared<int8_t>(n);
  owned = cleared<uint16_t>(n);
  slot = cleared<uint8_t>(n);
  world[0] = cleared<vertex3d>(n);
  world[1] = cleared<vertex3d>(n);
  place = cleared<node_place>(n);
  links = cleared<node_links>(n);
  blocks = (nx + block_width - 1) / block_width;
  sides = cleared<uint8_t>(size_t(blocks) * size_t(ny));
  for (int c = 0; c < ny; ++c)
    summarise_row(c);
}

void lattice_grid::summarise_row(int c) {
  const int16_t *d = &dist[at(0, c)], *p = &dist_prev[at(0, c)];
  uint8_t *row = &sides[size_t(c) * blocks];
  uint8_t before = 0, own = 0;
  // Runs one step past the last block, since a block's entry is written only once its right
  // neighbour is known; that extra step adds no bits.
  for (int b = 0; b <= blocks; ++b) {
    uint8_t next = 0;
    if (b < blocks) {
      // These starting values leave both bits clear; a distance of 0 sets bit 1, so a fresh grid
      // holds 2 throughout.
      int lo = 0, hi = -1; // the least and greatest distance of either plane
      for (int j = b * block_width, end = std::min(nx, j + block_width); j < end; ++j) {
        lo = std::min({lo, int(d[j]), int(p[j])});
        hi = std::max({hi, int(d[j]), int(p[j])});
      }
      next = uint8_t((lo < 0 ? 1 : 0) | (hi >= 0 ? 2 : 0));
    }
    if (b > 0) row[b - 1] = uint8_t(before | own | next);
    before = own;
    own = next;
  }
}

uint8_t lattice_grid::sides_near(int c, int b, int up, int down) const {
  uint8_t s = 0;
  for (int r = std::max(0, c + up), last = std::min(ny - 1, c + down); r <= last; ++r)
    s |= sides[size_t(r) * blocks + b];
  return s;
}
