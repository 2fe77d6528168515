// The plane record: its setters (what changes, what is rebuilt and announced),
// its degenerate inputs, and its placing rules on a posed CT series.

#include "reslice_fixture.h"
#include "support/scripted_port.h"

#include "resources/frame_pose.h"
#include "volume/document_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// Hears every RESLICE change and keeps its first extent.
struct reslice_listener {
  // One plane number per announcement, in order of arrival. A test can compare the whole vector
  // and so catch a missing announcement as well as a doubled one.
  std::vector<long> heard;
  // Bound to this, and its own address is registered below, so a listener has to stay where it was
  // constructed; a copy's proc would still call the first one.
  pmf_functor<reslice_listener> proc{this, &reslice_listener::hear};
  reslice_listener() { res->RESLICE->add_proc(&proc); }
  ~reslice_listener() {
    // Unregisters before proc dies, so that a later change cannot call into a dead listener. The
    // test of res skips this once the catalogue is gone.
    if (res) res->RESLICE->remove_worry(&proc);
  }
  void hear() {
    // The extent is copied during the call because it does not last: after an announcement for
    // plane 0 the same field can read -2.
    if (res->RESLICE->changed) heard.push_back(res->RESLICE->extents[0]);
  }
};

void expect_near(const vertex3d &a, const vertex3d &b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class plane_record : public reslice_fixture {
protected:
  // Eight 32 x 32 frames 0.1 cm apart, grey 100.
  void small_stack() {
    // The frames are 3.2 cm square and reach from z = 0 to 0.7, so (1.6, 1.6) is the middle of
    // each. Uniform grey keeps the picture independent of where a plane cuts.
    add_stack(32, 32, 0.1, {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}, [](int, int, int) { return 100; });
  }
};

// The rows share plane 0 and build on each other, so their order matters. The average is stored
// while the plane is still thin, which announces nothing; the thickness row then makes it thick,
// and the next change of compounding does announce. The NaN row comes last, so no other row has to
// work with that thickness.
TEST_F(plane_record, setters_store_rebuild_and_announce_only_what_changed) {
  small_stack();
  reslice_internals engine(0);
  ASSERT_TRUE(plane(0).located);
  ASSERT_NE(engine.reslice(), nullptr);
  struct setter_case {
    const char *name;
    std::function<void(reslice_info &)> set;
    bool announced;
    // Null where the announcement is the whole expectation; an empty std::function tests false and
    // is skipped below.
    std::function<bool(const reslice_info &)> holds;
  };
  const setter_case cases[] = {
      {"same width", [](reslice_info &p) { p.set_reslice_width(p.width); }, false, nullptr},
      {"new width", [](reslice_info &p) { p.set_reslice_width(40); }, true,
       [](const reslice_info &p) { return p.width == 40; }},
      {"new height", [](reslice_info &p) { p.set_reslice_height(30); }, true,
       [](const reslice_info &p) { return p.height == 30; }},
      {"compound of a thin plane", [](reslice_info &p) { p.set_reslice_compound(RESLICE_AVERAGE); }, false,
       [](const reslice_info &p) { return p.compound == RESLICE_AVERAGE; }},
      {"thickness", [](reslice_info &p) { p.set_reslice_slice_half_thickness(0.05); }, true, nullptr},
      {"compound of a thick plane", [](reslice_info &p) { p.set_reslice_compound(RESLICE_MINIMUM); }, true, nullptr},
      {"linear", [](reslice_info &p) { p.set_reslice_linear(false); }, true, nullptr},
      {"crop surface", [](reslice_info &p) { p.set_reslice_surface(3); }, true, nullptr},
      {"crop inversion", [](reslice_info &p) { p.set_reslice_invert_crop(true); }, true, nullptr},
      {"centre without announcing",
       [](reslice_info &p) { p.set_reslice_plane_cent(p.centre + vertex3d(0, 0, 0.01), false); }, false, nullptr},
      {"same centre", [](reslice_info &p) { p.set_reslice_plane_cent(p.centre, true); }, false, nullptr},
      {"normal of length 2 along the stored one",
       [](reslice_info &p) { p.set_reslice_plane_position(p.normal * 2, p.centre, p.up, true); }, true,
       [](const reslice_info &p) { return std::fabs(p.normal.length() - 1) < 1e-12; }},
      {"same position", [](reslice_info &p) { p.set_reslice_plane_position(p.normal, p.centre, p.up, true); }, false,
       nullptr},
      {"a NaN never equals", [](reslice_info &p) { p.set_reslice_slice_half_thickness(std::nan("")); }, true, nullptr},
  };
  for (const setter_case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh listener for each row starts with nothing heard, and it is registered before the
    // setter runs.
    reslice_listener listener;
    c.set(plane(0));
    // Exactly one entry, the plane's number 0, or none at all.
    EXPECT_EQ(listener.heard, c.announced ? std::vector<long>{0} : std::vector<long>{});
    if (c.holds) EXPECT_TRUE(c.holds(plane(0)));
  }
}

TEST_F(plane_record, an_equal_centre_leaves_an_unplaced_plane_unplaced) {
  reslice_listener listener;
  // Passing the stored centre back is no change, so it must neither mark the plane as placed nor
  // announce it, even with announcing asked for.
  plane(1).set_reslice_plane_cent(plane(1).centre, true);
  EXPECT_FALSE(plane(1).located);
  EXPECT_TRUE(listener.heard.empty());
}

// Where up is parallel to the normal, the wanted up is what remains of a substitute direction once
// its part along the normal is removed. For the normal (0, s, s), (0, -1, 0) leaves (0, -0.5,
// 0.5), which has the unit form (0, -s, s). For a normal along y that substitute would vanish too,
// so (0, 0, 1) is expected.
TEST_F(plane_record, degenerate_normals_and_ups_fall_back_to_directions_off_the_normal) {
  struct case_t {
    const char *name;
    vertex3d normal, up;
    vertex3d want_normal, want_up;
  };
  const double s = std::sqrt(0.5);
  const case_t cases[] = {
      {"zero normal", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}},
      {"up along the normal", {0, 0, 2}, {0, 0, 5}, {0, 0, 1}, {0, -1, 0}},
      {"up along a tilted normal", {0, 1, 1}, {0, 1, 1}, {0, s, s}, {0, -s, s}},
      {"up along a normal along y", {0, 3, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 1}},
      {"oblique up made orthogonal", {0, 0, 1}, {1, 1, 1}, {0, 0, 1}, {s, s, 0}},
  };
  for (const case_t &c : cases) {
    SCOPED_TRACE(c.name);
    reslice_info p;
    p.set_reslice_plane_position(c.normal, {1, 2, 3}, c.up, false);
    expect_near(p.normal, c.want_normal, 1e-12);
    expect_near(p.up, c.want_up, 1e-12);
    // The offset is minus the centre's distance along the unit normal: for the zero normal, which
    // becomes (0, 0, 1), the centre (1, 2, 3) gives -3. The length of the normal passed in must
    // not scale it.
    EXPECT_NEAR(p.offset, -c.want_normal.dot({1, 2, 3}), 1e-12);
    EXPECT_TRUE(p.located);
  }
  reslice_info p;
  p.set_reslice_plane_position({0, 0, 1}, {0, 0, 4}, {0, 1, 0}, false);
  p.set_reslice_plane_up({1, 0, 0});
  expect_near(p.up, {1, 0, 0});
  EXPECT_EQ(p.offset, -4); // the plane itself did not move
}

TEST_F(plane_record, relocating_a_placed_plane_0_keeps_it_but_rebuilds_and_announces) {
  small_stack();
  reslice_internals engine(0);
  // A height of 0.33 lies between the frames at 0.3 and 0.4 and off the stack's middle, so a plane
  // moved back to a default place would show in the centre.
  plane(0).set_reslice_plane_position({0, 0, 1}, {1.6, 1.6, 0.33}, {0, 1, 0}, false);
  // A copy, since plane() returns a reference to the record that is about to be worked on.
  const reslice_info before = plane(0);
  ASSERT_NE(engine.reslice(), nullptr);
  // Cleared by hand so that the image asked for at the end cannot pass merely by being the one got
  // above.
  engine.valid = false;
  reslice_listener listener;
  plane(0).set_reslice_plane_locate(false);
  EXPECT_EQ(listener.heard, std::vector<long>{0});
  EXPECT_EQ(res->RESLICE->extents[0], -2); // the batch is over
  EXPECT_EQ(plane(0).centre, before.centre);
  EXPECT_EQ(plane(0).normal, before.normal);
  EXPECT_NE(engine.reslice(), nullptr); // rebuilt
}

TEST_F(plane_record, a_plane_without_a_builder_still_announces) {
  reslice_listener listener;
  plane(2).set_reslice_plane_cent({1, 1, 1}, true);
  plane(2).set_reslice_width(100);
  plane(2).set_reslice_plane_cent({1, 1, 2}, false);
  // Two entries for three calls: the last one moves the centre but asks for no announcement.
  EXPECT_EQ(listener.heard, (std::vector<long>{2, 2}));
}

// Planes placed on the 20 posed slices of a pydicom CT series.
class placing : public plane_record {
protected:
  void SetUp() override {
    plane_record::SetUp();
    // The scripted port is in place before the series is read; the previous one is kept for
    // TearDown.
    old_port = set_ui_port(&port);
    // The series is copied into the test's own directory, so the reader works on the copy and not
    // on the shared test data.
    const std::filesystem::path to = dir / "ct20";
    std::filesystem::create_directories(to);
    for (const auto &e : std::filesystem::directory_iterator(std::string(KEL_TEST_DATA) + "/dicom/ct20"))
      std::filesystem::copy_file(e.path(), to / e.path().filename());
    ASSERT_TRUE(read_other_file(wxString::FromUTF8(to.string())));
    // The tests below rely on this count: they take frame 19 as the last and 20 as the first index
    // without a pose.
    ASSERT_EQ(res->RES_BUF_FRAMES->value, 20);
  }
  void TearDown() override {
    // The port is a member of this fixture, so the global pointer must be put back before the
    // fixture goes.
    set_ui_port(old_port);
    plane_record::TearDown();
  }
  // A probe offset, and with turn a probe rotation, which shears the stack.
  static void calibrate(bool turn = true) {
    res->RES_XTRANS->write(0.4);
    res->RES_YTRANS->write(-0.3);
    res->RES_ZTRANS->write(0.2);
    // Without the turn the frames stay squarely stacked, which the depth and middle worked out for
    // plane 3 depend on.
    if (!turn) return;
    res->RES_AZIMUTH->write(10);
    res->RES_ELEVATION->write(-20);
    res->RES_ROLL->write(30);
  }
  // The current frame's world axes and centre.
  static void current_frame(vertex3d *x, vertex3d *y, vertex3d *z, vertex3d *c) {
    const long f = res->RES_BUF_CURRENT_FRAME->value;
    // The index is not checked, so the current frame must have a pose. The axes follow the
    // calibration in force at the call; read them after calibrate().
    const matrix16d m = frame_to_world(bufp->positions[(size_t)f].get());
    *x = m.get_x();
    *y = m.get_y();
    *z = m.get_z();
    *c = m * vertex3d(res->RES_BUF_WIDTH->value * res->RES_XSCALE->value / 2,
                      res->RES_BUF_HEIGHT->value * res->RES_YSCALE->value / 2, 0);
  }
  scripted_port port;
  ui_port *old_port = nullptr;
};

// Planes 0 to 2 turn with the current frame and pass through its centre, but
// open framing the data: slid within themselves onto the middle of what all the
// frames fill of them and as large as that (plane 0 with room to be turned).
TEST_F(placing, planes_0_to_2_take_the_current_frame_and_turn_over_with_it) {
  calibrate();
  res->RES_BUF_CURRENT_FRAME->write(7);
  for (bool invert : {false, true}) {
    SCOPED_TRACE(invert ? "inverted" : "upright");
    res->RES_INVERT_BSCAN->write(invert);
    vertex3d x, y, z, c;
    current_frame(&x, &y, &z, &c);
    const double f = invert ? -1 : 1;
    struct want {
      int plane;
      vertex3d normal, up;
      // The square root of 2 is a square's diagonal over its side, the size that still holds the
      // square when it is turned by 45 degrees.
      double room; // the image's size over the frames' box and its margin
    };
    const want cases[] = {
        {0, y * f, x, std::sqrt(2.0)},
        {1, -x, -z * f, 1},
        {2, y * f, -z * f, 1},
    };
    for (const want &k : cases) {
      SCOPED_TRACE(k.plane);
      reslice_info &p = plane(k.plane);
      // A placed plane keeps its place, so without this the inverted pass would still see the
      // upright one's result.
      p.located = false;
      p.set_plane_to_default_location();
      expect_near(p.normal, k.normal);
      expect_near(p.up, k.up);
      // The plane must contain the frame's centre, but its own centre may have slid away from it,
      // so the two are compared through the offset and along the normal, not point by point.
      EXPECT_NEAR(p.offset, -k.normal.dot(c), 1e-9);
      EXPECT_NEAR((p.centre - c).dot(p.normal), 0, 1e-9);
      EXPECT_TRUE(p.located);
      vertex3d hi, lo;
      p.find_reslice_extent(0, 19, &hi, &lo);
      // The extent is in pixels of the plane's image. A box 100 wide should give about 102 for
      // planes 1 and 2, and about 144 for plane 0.
      EXPECT_NEAR(p.width, k.room * (hi.x - lo.x + 2.0), 1.5);
      EXPECT_NEAR(p.height, k.room * (hi.y - lo.y + 2.0), 1.5);
      EXPECT_NEAR((hi.x + lo.x) / 2, p.width / 2.0, 0.5);
      EXPECT_NEAR((hi.y + lo.y) / 2, p.height / 2.0, 0.5);
    }
  }
  // Plane 0 stays where it was put; planes 1 and 2 keep a placed centre and grow
  // around it to hold the frames.
  res->RES_BUF_CURRENT_FRAME->write(12);
  const reslice_info p0 = plane(0);
  plane(0).set_plane_to_default_location();
  EXPECT_EQ(plane(0).normal, p0.normal);
  // Half a centimetre along up leaves the plane itself unmoved but puts the frames' box off the
  // image's middle.
  const vertex3d placed = plane(1).centre + plane(1).up * 0.5;
  plane(1).set_reslice_plane_cent(placed, false);
  plane(1).set_plane_to_default_location();
  EXPECT_EQ(plane(1).centre, placed);
  vertex3d hi, lo;
  plane(1).find_reslice_extent(0, 19, &hi, &lo);
  EXPECT_GE(lo.x, 0);
  EXPECT_GE(lo.y, 0);
  EXPECT_LE(hi.x, plane(1).width);
  EXPECT_LE(hi.y, plane(1).height);
  // With the centre fixed, the side reaching farther sets the size. If the box runs from 60 to 199
  // in a height of 200, the reaches are 40 and 99, and 99 is within 1 of the half height; a larger
  // image would be wasteful and fail here.
  EXPECT_NEAR(std::max(hi.y - plane(1).height / 2.0, plane(1).height / 2.0 - lo.y), plane(1).height / 2.0, 1.0);
}

TEST_F(placing, nothing_moves_without_frames_or_beyond_the_poses) {
  // One past the last pose, as the frames run from 0 to 19.
  res->RES_BUF_CURRENT_FRAME->write(20);
  plane(2).set_plane_to_default_location();
  EXPECT_FALSE(plane(2).located);
  EXPECT_EQ(plane(2).normal, vertex3d(0, 0, 1));
}

TEST_F(placing, plane_3_and_minimum_voxels_fit_every_frame) {
  calibrate(false);
  const matrix16d m = frame_to_world(bufp->positions[0].get());
  const double xs = res->RES_XSCALE->value, ys = res->RES_YSCALE->value;
  const long w = res->RES_BUF_WIDTH->value, h = res->RES_BUF_HEIGHT->value;
  // The stack's depth: the first frame's distance to the last along its normal.
  const vertex3d first = m * vertex3d(0, 0, 0);
  const vertex3d last = frame_to_world(bufp->positions[19].get()) * vertex3d(0, 0, 0);
  // Projecting onto the normal drops any sideways shift between the two corners, which would
  // otherwise count as depth.
  const double depth = std::fabs((last - first).dot(m.get_z()));
  vertex3d middle = (frame_to_world(bufp->positions[0].get()) * vertex3d(w * xs / 2, h * ys / 2, 0) +
                     frame_to_world(bufp->positions[19].get()) * vertex3d(w * xs / 2, h * ys / 2, 0)) /
                    2;

  plane(3).set_plane_to_default_location();
  expect_near(plane(3).normal, m.get_x());
  expect_near(plane(3).up, m.get_y());
  expect_near(plane(3).centre, middle, 1e-6);
  // Sizes are in pixels of xs. A depth of 5.7 cm at 0.05 cm gives 114 * 1.05 + 3 = 122.7, stored
  // as 122, hence the tolerance of 1.
  EXPECT_NEAR(plane(3).width, depth / xs * 1.05 + 3.0, 1.0); // truncated
  EXPECT_NEAR(plane(3).height, h * ys / xs * 1.1 + 3.0, 1.0);

  reslice_info &p = plane(0);
  // A start well away from the expected answer in normal, up and centre, so that each of them has
  // to be changed by the fit.
  p.set_reslice_plane_position({1, 0, 0}, {5, 5, 5}, {0, 0, 1}, false);
  reslice_info turned = p;
  p.set_reslice_for_min_voxels(true);
  expect_near(p.normal, m.get_z());
  expect_near(p.up, m.get_y());
  expect_near(p.centre, middle, 1e-6);
  EXPECT_NEAR(p.width, w + 2.0, 1.0);
  EXPECT_NEAR(p.height, h * ys / xs + 2.0, 1.0);
  // The slab covers the stack's depth with 0.0001 cm to spare at either end.
  EXPECT_NEAR(p.upper_offset - p.lower_offset, depth + 0.0002, 1e-6);

  // Without orient the plane slides within itself only.
  p = turned;
  p.set_reslice_for_min_voxels(false);
  EXPECT_EQ(p.normal, turned.normal);
  EXPECT_NEAR(p.offset, turned.offset, 1e-9);
  // A zero cross product means the centre differs from the stack's middle along the normal alone:
  // it is the middle dropped squarely onto the plane.
  EXPECT_NEAR((p.centre - middle).cross(p.normal).length(), 0, 1e-6);
}

TEST_F(plane_record, fitting_to_frames_without_a_pose_keeps_the_planes_direction) {
  add_stack(10, 10, 0.1, {0, 1}, [](int, int, int) { return 1; });
  // Released after the frames were announced, so the images and the frame count remain while there
  // is no pose to take a direction from, even with orient asked for.
  bufp->positions[0].release();
  bufp->positions[1].release();
  reslice_info p;
  p.set_reslice_plane_position({0, 0, 1}, {0, 0, 0}, {0, 1, 0}, false);
  p.set_reslice_for_min_voxels(true);
  EXPECT_EQ(p.normal, vertex3d(0, 0, 1));
  EXPECT_EQ(p.up, vertex3d(0, 1, 0));
}

TEST_F(plane_record, an_extent_counts_frames_with_both_an_image_and_a_pose) {
  add_stack(10, 10, 0.1, {0, 1, 2}, [](int, int, int) { return 1; });
  bufp->positions[1].release(); // frame 1 has no pose
  reslice_info p;
  p.set_reslice_plane_position({0, 0, 1}, {0, 0, 0}, {0, 1, 0}, false);
  vertex3d hi, lo;
  p.find_reslice_extent(0, 2, &hi, &lo);
  // The plane's centre, the world's origin, falls on pixel 256, 256. The frames start there and
  // are 10 pixels of 0.1 cm wide, hence 266; z stays in centimetres, from frame 0 at 0 to frame 2
  // at 2.
  expect_near(lo, vertex3d(256, 256, 0));
  expect_near(hi, vertex3d(266, 266, 2));
  // Offsets run against the normal: the frame at height 2 has offset -2, widened by 0.0001, and
  // the one at 0 gives the upper end.
  EXPECT_NEAR(p.lower_offset, -2.0001, 1e-12);
  EXPECT_NEAR(p.upper_offset, 0.0001, 1e-12);
  // A range whose first frame lies after its last is empty; both corners must be zeroed and not
  // keep the values from the call above.
  p.find_reslice_extent(2, 1, &hi, &lo);
  EXPECT_EQ(hi, vertex3d(0, 0, 0));
  EXPECT_EQ(lo, vertex3d(0, 0, 0));
}

} // namespace
