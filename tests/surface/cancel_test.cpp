// Ending a construction early: the user cancelling, or working memory that
// cannot be had. Either way the state is released, volume is -1 and the
// surface is freed once by its owner.

#include "surface_fixture.h"

#include "resources/res_objects.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "surface/surf_alloc.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Six parallel frames 0.05 apart carry the same circle, so a build succeeds unless a test cuts it
// short.
class early_end : public surface_fixture {
protected:
  void SetUp() override {
    surface_fixture::SetUp();
    scales(0.02, 0.05);
    for (int i = 0; i < 6; ++i)
      object().insert_at_frame(add_frame({0, 0, float(0.05 * i), 0, 0, 0}), circle(60, 60, 12, 32));
    object().name = "Tibia";
  }
  void TearDown() override {
    // Both settings outlive the test object; left alone, a zero interval or a pending allocation
    // failure would reach the next test.
    surface_interp::progress_interval_us = 100999;
    surf_fail_allocation_after(-1);
    surface_fixture::TearDown();
  }
};

TEST_F(early_end, cancelling_at_the_second_update_releases_everything) {
  // With no interval to wait for, the number of updates does not depend on the speed of the
  // machine.
  surface_interp::progress_interval_us = 0;
  scripted_port port;
  // One update is let through and the second cancels, hence the count of 2 below.
  port.cancel_after = 1;
  auto *s = new surface_interp(1, 0, 0, false, 0, &port, from_contours, -1);
  EXPECT_EQ(port.updates, 2);
  EXPECT_EQ(s->volume, -1.0);
  EXPECT_TRUE(s->slices.empty());
  EXPECT_FALSE(s->grid);
  ASSERT_FALSE(port.progress_messages.empty());
  EXPECT_EQ(port.progress_messages[0],
            "Currently calculating surface of Tibia\nOn contour 0 of 6 (0 points, 0 triangles so far)");
  document_objects.free_surface(s); // freed once; the sanitizer build checks it
}

TEST_F(early_end, progress_reaches_the_last_slice) {
  scripted_port port;
  auto s = build(1, 0, 0, false, &port);
  // The normal interval applies here, so how many updates occur depends on timing and only a lower
  // bound can be checked.
  EXPECT_GE(port.updates, 1); // at least the last slice
  EXPECT_GT(s->volume, 0.0);
}

TEST_F(early_end, every_failed_allocation_ends_like_a_cancel) {
  const std::set<std::string> texts = {"Unable to allocate surface interpolation grid",
                                       "Surface_interp: Unable to malloc second copy of distance field dimensions.",
                                       "Surface interp: Not enough room for point list.",
                                       "Surface interp: Not enough room for triangle list.",
                                       "Not able to malloc point list for surface interpolation",
                                       "Not able to malloc triangle list for surface interpolation"};
  std::set<std::string> seen;
  double good = 0;
  // Each pass moves the failure to a later allocation, until n lies beyond what a build needs and
  // the volume comes out positive. The limit of 400 only stops the loop if that never happens.
  for (long n = 0; n < 400 && good == 0; ++n) {
    log_capture log;
    surf_fail_allocation_after(n);
    auto s = build(1);
    if (s->volume > 0) {
      good = s->volume;
      break;
    }
    EXPECT_EQ(s->volume, -1.0);
    EXPECT_TRUE(s->slices.empty());
    EXPECT_EQ(s->get_surf()->np, 0);
    // Must be fatal, because the next lines read entry 0. The capture is new in each pass, so the
    // single entry belongs to this build.
    ASSERT_EQ(log.entries().size(), 1u) << log.dump();
    EXPECT_EQ(log.entries()[0].level, wxLOG_Error);
    EXPECT_TRUE(texts.count(log.entries()[0].text)) << log.dump();
    seen.insert(log.entries()[0].text);
  }
  EXPECT_GT(good, 0.0);
  // The loop has already rejected unknown messages; equality adds that every listed one was
  // reached.
  EXPECT_EQ(seen, texts);
}

TEST_F(early_end, smoothing_without_memory_ends_like_a_cancel) {
  bool smoothing_failed = false;
  double good = 0;
  for (long n = 0; n < 400 && good == 0; ++n) {
    log_capture log;
    surf_fail_allocation_after(n);
    // The 2 brings the smoothing step into the build, and its allocation into the range of n.
    auto s = build(1, 2);
    if (s->volume > 0) {
      good = s->volume;
      break;
    }
    EXPECT_EQ(s->volume, -1.0);
    EXPECT_EQ(s->get_surf()->np, 0);
    ASSERT_EQ(log.entries().size(), 1u) << log.dump();
    // Earlier allocations fail in other passes with other messages, so this one is remembered when
    // it appears and required once after the loop.
    smoothing_failed |= log.entries()[0].text == "Surface interp: Not enough room for smoothing.";
  }
  EXPECT_GT(good, 0.0);
  EXPECT_TRUE(smoothing_failed);
}

TEST_F(early_end, fewer_than_two_contoured_frames_give_an_empty_surface) {
  // A single contoured frame leaves nothing to join. That is an empty result, not a failure: the
  // volume is 0 instead of -1 and nothing is logged.
  object().sets.resize(1);
  log_capture log;
  auto s = build(1);
  EXPECT_EQ(s->volume, 0.0);
  EXPECT_EQ(s->get_surf()->nt, 0);
  EXPECT_TRUE(log.entries().empty());
}

} // namespace
