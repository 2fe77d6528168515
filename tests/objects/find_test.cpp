// Find: the nearest frame, the found pixel, and which reslice planes move.

#include "objects_fixture.h"

#include "analysis/find_location.h"

#include <gtest/gtest.h>

namespace {

frame_plane plane_at_z(double z) {
  frame_plane p;
  p.posed = true;
  p.to_frame.inverse(0, 0, z);
  return p;
}

TEST(nearest_frame, ties_go_to_the_lower_frame_and_feet_are_truncated) {
  struct find_case {
    const char *name;
    std::vector<frame_plane> planes;
    vertex3d point;
    found_pixel expected;
  };
  frame_plane unposed;
  const find_case cases[] = {
      {"two frames equally near",
       {plane_at_z(0.0), plane_at_z(0.2), plane_at_z(0.4)},
       {0.505, 0.505, 0.1},
       {0, 50, 50}},
      {"in the plane of the later frame", {plane_at_z(0.0), plane_at_z(0.2)}, {1.234, 0.055, 0.2}, {1, 123, 5}},
      {"negative feet truncate toward zero", {plane_at_z(0.0)}, {-0.019, -0.011, 3.0}, {0, -1, -1}},
      {"a frame without a pose is passed over", {unposed, plane_at_z(5.0)}, {0.0, 0.0, 0.0}, {1, 0, 0}},
      {"no posed frame", {unposed}, {0.0, 0.0, 0.0}, {-1, 0, 0}},
  };
  for (const find_case &c : cases) {
    SCOPED_TRACE(c.name);
    const found_pixel f = nearest_frame(c.point, c.planes, 0.01, 0.01);
    EXPECT_EQ(f.frame, c.expected.frame);
    EXPECT_EQ(f.column, c.expected.column);
    EXPECT_EQ(f.row, c.expected.row);
  }
}

class find : public objects_fixture {
protected:
  reslice_info &plane(int i) { return res->RES_RESLICE->read(nullptr)[i]; }
};

TEST_F(find, the_visual_page_decides_which_planes_move) {
  // Frames lie at z = 0, 0.1, ... 0.7 cm with 0.05 cm pixels.
  const vertex3d point(1.234, 0.52, 0.31);
  struct page_case {
    bool spine;
    bool moved[4];
    int ortho_shown;
  };
  for (const page_case &c :
       {page_case{true, {false, false, false, true}, 0}, page_case{false, {false, true, true, false}, 1}}) {
    SCOPED_TRACE(c.spine);
    for (int i = 0; i < 4; ++i)
      plane(i).set_reslice_plane_cent(vertex3d(-5, -5, -5), false);
    res->RES_BUF_CURRENT_FRAME->write(0L);
    int ortho = 0;
    const long raised = res->FINDING_LOCATION->write_count;
    ASSERT_TRUE(find_location(point, c.spine, [&] { ++ortho; }));
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(plane(i).centre == point, c.moved[i]) << "plane " << i;
    EXPECT_EQ(ortho, c.ortho_shown);
    EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 3);
    EXPECT_EQ(res->FIND_LOCATION_X->read(nullptr), 24);
    EXPECT_EQ(res->FIND_LOCATION_Y->read(nullptr), 10);
    EXPECT_EQ(res->FINDING_LOCATION->write_count, raised + 1);
  }
}

TEST_F(find, without_positions_nothing_happens) {
  res->RES_POS_REC->write(false);
  res->RES_BUF_CURRENT_FRAME->write(1L);
  const long raised = res->FINDING_LOCATION->write_count;
  int ortho = 0;
  EXPECT_FALSE(find_location(vertex3d(0, 0, 0.5), false, [&] { ++ortho; }));
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 1);
  EXPECT_EQ(res->FINDING_LOCATION->write_count, raised);
  EXPECT_EQ(ortho, 0);
  EXPECT_NE(plane(2).centre, vertex3d(0, 0, 0.5));
}

} // namespace
