#pragma once
// The nodes of one interpolation plane, held column by column: what every
// plane reads at every node (distance, sign, ownership) lies in small packed
// arrays, while the node geometry, the world positions and the crossing links
// that only some nodes need lie apart, so a walk over a plane far from the
// surface streams a few bytes per node. Each node keeps its values of two
// planes; world positions are never copied, a node only switches which of its
// two slots holds the latest one.

#include "core/geometry.h"

#include <cstdint>
#include <memory>

// Where a node lies in its slices, and the direction its distance is
// interpolated along; set on the first two layers of a slice pair.
struct node_place {
  vertex2d pos_a; // in the current slice, pixels
  vertex2d pos_b; // in the previous slice, pixels
  vertex3d dir;
};

// Point indices of the crossings on a node's backward edges and of its cap point.
struct node_links {
  int64_t edge_point[7] = {0, 0, 0, 0, 0, 0, 0};
  int64_t cap_point = 0;
};

struct lattice_grid {
  int nx = 0, ny = 0;
  std::unique_ptr<int16_t[]> dist, dist_prev; // -32701: outside the slice bounds
  std::unique_ptr<int8_t[]> sign, sign_prev;
  std::unique_ptr<uint16_t[]> owned; // bit e: edge e crossed, this node the nearer end
  std::unique_ptr<uint8_t[]> slot;   // bit 0: world slot of the latest plane, bit 1: of the plane before
  std::unique_ptr<vertex3d[]> world[2];
  std::unique_ptr<node_place[]> place;
  std::unique_ptr<node_links[]> links;
  // Per row, per block of block_width columns with the blocks on either side:
  // bit 0 some distance of either plane is negative, bit 1 some is not.
  static constexpr int block_width = 8;
  int blocks = 0;
  std::unique_ptr<uint8_t[]> sides;

  // nx x ny nodes, every value zero; a failed allocation ends the construction.
  lattice_grid(int nx, int ny);

  int64_t at(int j, int c) const { return int64_t(c) * nx + j; }
  const vertex3d &world_latest(int64_t i) const { return world[slot[i] & 1][i]; }
  const vertex3d &world_before(int64_t i) const { return world[(slot[i] >> 1) & 1][i]; }

  // Brings row c's block summaries up to date with its distances.
  void summarise_row(int c);
  // The sides of the distances around block b of row c: rows c + up .. c +
  // down, blocks b - 1 .. b + 1 (as far as they exist), bits as in `sides`.
  uint8_t sides_near(int c, int b, int up, int down) const;

  // The node starts a new plane: its latest values become the ones before.
  void advance(int64_t i) {
    dist_prev[i] = dist[i];
    sign_prev[i] = sign[i];
    const uint8_t latest = slot[i] & 1;
    slot[i] = uint8_t(latest | latest << 1);
  }
  // The world position of the plane just begun; the one before stays.
  vertex3d &new_world(int64_t i) {
    const uint8_t fresh = uint8_t(((slot[i] >> 1) & 1) ^ 1);
    slot[i] = uint8_t((slot[i] & 2) | fresh);
    return world[fresh][i];
  }
};
