// Block storage of points and triangles and its compaction into the mesh.

#include "surface/surface_interp.h"

#include <gtest/gtest.h>

namespace {

// The x coordinate doubles as the point's number, so a test can tell which point landed in which
// slot after storage or compaction.
point_t at(double x, int32_t state = state_ordinary) {
  point_t p;
  p.pos = vertex3d(x, 0, 0);
  p.state = state;
  return p;
}

} // namespace

TEST(surface_storage, the_2049th_point_opens_the_second_block) {
  surface_interp s(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  // 1000 nodes is far below the grid size at which blocks start to grow, so a block holds 2048
  // points: index 2047 fills the last slot of block 0 and index 2048 becomes slot 0 of block 1.
  s.set_block_sizes(1000);
  for (int i = 0; i < 2049; ++i)
    s.new_point(at(i));
  ASSERT_EQ(s.point_blocks.size(), 2u);
  EXPECT_EQ(s.point_blocks[1][0].pos.x, 2048.0);
  EXPECT_EQ(s.point_blocks[0][2047].pos.x, 2047.0);
}

struct block_case {
  int64_t nodes;
  int64_t points, triangles;
};

class block_sizes : public ::testing::TestWithParam<block_case> {};

TEST_P(block_sizes, follow_the_grid_size) {
  surface_interp s(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  s.set_block_sizes(GetParam().nodes);
  EXPECT_EQ(s.point_block_size, GetParam().points);
  EXPECT_EQ(s.triangle_block_size, GetParam().triangles);
}

// Blocks stay at 2048 points up to one node short of 2^24, then grow in step with the nodes: 3 *
// 2^24 gives 3 * 2048 = 6144, and 2^30 is 64 * 2^24, giving 64 * 2048 = 131072. Triangle blocks
// are twice as long.
INSTANTIATE_TEST_SUITE_P(grids, block_sizes,
                         ::testing::Values(block_case{0, 2048, 4096}, block_case{(1 << 24) - 1, 2048, 4096},
                                           block_case{3 << 24, 6144, 12288}, block_case{1LL << 30, 131072, 262144}));

TEST(surface_storage, a_repeated_index_is_not_stored) {
  surface_interp s(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  s.set_block_sizes(10);
  std::vector<triangle_t> made;
  // The repeat is tried in neighbouring places and across the ends, once with each value of the
  // last argument, since that argument exchanges the first and third index.
  add_triangle(made, {{1, 1, 2}, 1}, 0);
  add_triangle(made, {{1, 2, 1}, 1}, 1);
  EXPECT_EQ(made.size(), 0u);
  add_triangle(made, {{1, 2, 3}, 1}, 1);
  for (const triangle_t &t : made)
    s.store_triangle(t);
  ASSERT_EQ(s.triangle_count, 1);
  const triangle_t t = s.triangle_blocks[0][0];
  EXPECT_EQ(t.v[0], 3); // first and third exchanged
  EXPECT_EQ(t.v[2], 1);
  EXPECT_EQ(t.type, 1);
}

TEST(surface_storage, compaction_drops_unused_points_and_keeps_order_and_types) {
  surface_interp s(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  s.set_block_sizes(10);
  for (int i = 0; i < 6; ++i)
    s.new_point(at(i, i % 2 ? state_rim : state_cap));
  // The triangles use points 1, 3, 4 and 5, which become 0, 1, 2 and 3, so {5, 1, 3} turns into
  // {3, 0, 1} and {3, 4, 5} into {1, 2, 3}.
  s.store_triangle({{5, 1, 3}, 2});
  s.store_triangle({{3, 4, 5}, 0});
  s.compact_storage();
  const surf_t &m = *s.get_surf();
  ASSERT_EQ(m.np, 4); // points 0 and 2 unused
  ASSERT_EQ(m.nt, 2);
  const double kept[] = {1, 3, 4, 5};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(m.points[i].pos.x, kept[i]);
  EXPECT_EQ(m.points[2].state, state_cap);
  EXPECT_EQ(m.triangles[0].v[0], 3);
  EXPECT_EQ(m.triangles[0].v[1], 0);
  EXPECT_EQ(m.triangles[0].type, 2);
  EXPECT_EQ(m.triangles[1].v[0], 1);
  EXPECT_EQ(m.triangles[1].type, 0);
  // Compaction moves the contents into the mesh and leaves the block storage empty, its count back
  // at zero.
  EXPECT_TRUE(s.point_blocks.empty());
  EXPECT_EQ(s.point_count, 0);
}

TEST(surface_storage, compaction_without_triangles_gives_an_empty_mesh) {
  surface_interp s(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  s.set_block_sizes(10);
  s.new_point(at(1));
  s.compact_storage();
  EXPECT_EQ(s.get_surf()->np, 0);
  EXPECT_EQ(s.get_surf()->nt, 0);
}
