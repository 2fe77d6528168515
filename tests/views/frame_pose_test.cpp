// Frame pixels to the world and back through the current frame's pose and the
// probe calibration.

#include "core/dynabuf.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

namespace {

// Exercises the mapping between frame pixels and world points. The fixture puts a frame with a
// known pose into the shared buffer, and the tests then call the conversions, which take the
// current frame's pose and the calibration from the shared resources. Positions are in cm and
// angles in degrees, and on failure the outputs must stay as they were.
class frame_pose_test : public catalogue_fixture {
protected:
  // Takes either six values or none; more would overrun the array, and none stores a null pose so
  // that images and positions keep the same length.
  void add_frame(std::initializer_list<float> pose) {
    bufp->images.push_back(cip_t());
    bufp->positions.push_back(pose.size() ? counted_array_ptr<float>(new float[6]) : counted_array_ptr<float>());
    if (pose.size()) std::copy(pose.begin(), pose.end(), bufp->positions.back().get());
    res->RES_BUF_FRAMES->write((long)bufp->images.size());
  }
};

void expect_near(vertex3d a, vertex3d b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.z, b.z, 1e-9);
}

} // namespace

TEST_F(frame_pose_test, the_top_left_pixel_lies_at_the_pose) {
  add_frame({1, 2, 3, 0, 0, 0});
  vertex3d w;
  ASSERT_TRUE(bscan_to_world(vertex2d(0, 0), &w));
  expect_near(w, vertex3d(1, 2, 3));
  ASSERT_TRUE(bscan_to_world(vertex2d(100, 50), &w)); // 0.01 cm pixels
  expect_near(w, vertex3d(2, 2.5, 3));
}

TEST_F(frame_pose_test, calibration_and_pose_compose) {
  add_frame({1, 2, 3, 90, 0, 0});
  res->RES_XTRANS->write(0.5);
  res->RES_YSCALE->write(0.02);
  // The pixel sizes differ in x and y, so swapped axes would not survive the round trip, and the
  // negative pixel shows that points outside the image convert too.
  const vertex2d pixels[] = {{0, 0}, {10, 20}, {-3, 7.5}};
  for (vertex2d p : pixels) {
    vertex3d w, back;
    ASSERT_TRUE(bscan_to_world(p, &w));
    ASSERT_TRUE(world_to_bscan(&w, &back, 1));
    expect_near(back, vertex3d(p.x, p.y, 0));
  }
  vertex3d w;
  bscan_to_world(vertex2d(0, 0), &w);
  expect_near(w, vertex3d(1, 2.5, 3)); // the calibration's x turned by the azimuth
}

TEST_F(frame_pose_test, distance_from_the_frame_plane_is_signed_by_its_normal) {
  add_frame({0, 0, 0, 0, 0, 0});
  vertex3d pts[2] = {{0.3, 0.4, 0.5}, {0, 0, -0.25}};
  ASSERT_TRUE(world_to_bscan(pts, pts, 2)); // in place
  // Only x and y are divided by the pixel size: 0.3 cm becomes 30 pixels, while z stays 0.5 cm.
  expect_near(pts[0], vertex3d(30, 40, 0.5));
  expect_near(pts[1], vertex3d(0, 0, -0.25));
}

TEST_F(frame_pose_test, without_a_pose_nothing_is_touched) {
  add_frame({1, 2, 3, 0, 0, 0});
  const vertex3d untouched(7, 8, 9);
  vertex3d w = untouched;
  counted_array_ptr<float> p(new float[6]{5, 5, 5, 5, 5, 5});
  const float *held = p.get();

  res->RES_POS_REC->write(false);
  EXPECT_FALSE(get_current_pos(&p));
  EXPECT_EQ(p.get(), held);
  EXPECT_FALSE(bscan_to_world(vertex2d(1, 1), &w));
  EXPECT_EQ(w, untouched);
  vertex3d in = vertex3d(1, 1, 1), out = untouched;
  EXPECT_FALSE(world_to_bscan(&in, &out, 1));
  EXPECT_EQ(out, untouched);

  res->RES_POS_REC->write(true);
  log_capture log;
  // Only frame 0 exists here, so index 4 has no pose to fetch.
  res->RES_BUF_CURRENT_FRAME->write(4);
  EXPECT_FALSE(get_current_pos(&p));
  EXPECT_EQ(p.get(), held);
  EXPECT_TRUE(log.has(wxLOG_Debug, "dynabuf::positioncp(long index), index 4 out of range.")) << log.dump();

  add_frame({}); // a frame without a pose record
  res->RES_BUF_CURRENT_FRAME->write(1);
  EXPECT_FALSE(get_current_pos(&p));
  EXPECT_FALSE(bscan_to_world(vertex2d(1, 1), &w));
  EXPECT_EQ(w, untouched);
}
