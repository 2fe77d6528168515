#pragma once
// The fourteen edges of a node of the body-centred lattice and their
// neighbourhoods. Edges 0-6 lead to nodes computed earlier; edge 7 + e is the
// reverse of edge e.

#include <cstdint>

namespace lattice {

struct offset {
  int dc, dr, dp; // column, row, plane
};

inline constexpr offset edge[14] = {
    {+1, -1, 0}, {0, -2, 0}, {-1, -1, 0}, {+1, 0, -1}, {0, -1, -1}, {-1, 0, -1}, {0, +1, -1},
    {-1, +1, 0}, {0, +2, 0}, {+1, +1, 0}, {-1, 0, +1}, {0, +1, +1}, {+1, 0, +1}, {0, -1, +1},
};

// Edges in the node's own plane.
inline constexpr uint16_t in_plane = 0x387;
inline constexpr uint16_t all_edges = 0x3fff;

// The edges that form a lattice triangle with edge e.
inline constexpr uint16_t close_mask[14] = {0x321a, 0x2015, 0x24b2, 0x251,  0x6f,   0xd4,   0x3b8,
                                            0xd64,  0xac0,  0x1949, 0x2884, 0x3780, 0x2a01, 0x1c07};

// The 36 lattice triangles around a node by their two edges, and the edges to
// the fourth corners of the two tetrahedra sharing each.
inline constexpr uint8_t adj_edge[36][2] = {
    {0, 1},  {0, 3},  {0, 4},  {0, 9}, {0, 12}, {0, 13}, {1, 2},  {1, 4},   {1, 13},  {2, 4},   {2, 5},   {2, 7},
    {2, 10}, {2, 13}, {3, 4},  {3, 6}, {3, 9},  {4, 5},  {4, 6},  {5, 6},   {5, 7},   {6, 7},   {6, 8},   {6, 9},
    {7, 8},  {7, 10}, {7, 11}, {8, 9}, {8, 11}, {9, 11}, {9, 12}, {10, 11}, {10, 13}, {11, 12}, {11, 13}, {12, 13}};
inline constexpr uint8_t opp_edge[36][2] = {
    {4, 13}, {4, 9},  {1, 3},  {3, 12}, {9, 13}, {1, 12}, {4, 13}, {0, 2},  {0, 2},  {1, 5},  {4, 7},   {5, 10},
    {7, 13}, {1, 10}, {0, 6},  {4, 9},  {0, 6},  {2, 6},  {3, 5},  {4, 7},  {2, 6},  {5, 8},  {7, 9},   {3, 8},
    {6, 11}, {2, 11}, {8, 10}, {6, 11}, {7, 9},  {8, 12}, {0, 11}, {7, 13}, {2, 11}, {9, 13}, {10, 12}, {0, 11}};

} // namespace lattice
