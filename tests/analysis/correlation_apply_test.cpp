// Accepting a correction: poses, images, contours and landmarks, and the
// previews that show the corrected data before it is accepted.

#include "correlation_fixture.h"

#include "core/landmark.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"

#include <cstring>

namespace {

// Each test builds a finished correction with moved(), without running the fit, so what apply()
// must write is known in advance. The global buffer and resources hold both input and outcome, so
// anything to be compared has to be copied before apply() runs.
class correlation_apply : public correlation_fixture {
protected:
  // Values run from 1 to 250 and are never 0, so a 0 in a resliced image means no frame data
  // there. Tests that count blank pixels rely on this.
  static int grid(int f, int x, int y) { return 1 + (3 * x + 2 * y + 40 * f) % 250; }

  // Three frames of 32 x 40 stacked 0.1 cm apart along z, and a correction
  // whose results move every frame 0.05 cm along x.
  std::unique_ptr<image_correlation> moved(bool pressure) {
    add_stack(32, 40, 0.01, {0, 0.1f, 0.2f}, grid);
    auto c = std::make_unique<image_correlation>(false, pressure);
    for (long i = 0; i < 3; ++i)
      c->add(i);
    // The results start as the recorded poses, so the shift below is the whole difference between
    // the two.
    c->results = c->records;
    for (corr_t &r : c->results) {
      r.corrected_pose[0] += 0.05f;
      // Pose and matrix must agree: the matrix is rebuilt from the shifted pose, then multiplied
      // by the calibration on its right.
      r.corrected_mtx.forward(r.corrected_pose);
      r.corrected_mtx = r.corrected_mtx * c->calibration;
    }
    return c;
  }
  static contour_object *objects() { return res->RES_OBJECT->value; }
  static void draw(int object, int frame, std::vector<vertex2d> points) {
    contour c;
    c.vertices = std::move(points);
    c.closed = true;
    objects()[object].insert_at_frame(frame, c);
    updated_object(false, true, false, object, frame, -1, true);
    // Flushes the writes that drawing queued, so a write count taken afterwards sees only those of
    // apply().
    base_res_t::make_pending_writes_happen();
  }
};

TEST_F(correlation_apply, positions_mode_changes_only_poses) {
  auto c = moved(false);
  draw(0, 1, {{5, 5}, {20, 5}, {20, 25}});
  draw(2, 2, {{3, 3}, {9, 3}, {9, 9}});
  const std::vector<unsigned char> before(bufp->images[1].ptr->pixels, bufp->images[1].ptr->pixels + 32 * 40);
  const std::vector<vertex2d> drawn = objects()[0].sets[0].contours[0].vertices;
  const long cont_writes = res->CONT->write_count;
  c->apply();
  for (long i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(bufp->positions[(size_t)i][0], 0.05f) << i;
    EXPECT_FLOAT_EQ(bufp->positions[(size_t)i][2], 0.1f * (float)i) << i;
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), bufp->images[1].ptr->pixels));
  EXPECT_EQ(objects()[0].sets[0].contours[0].vertices, drawn);
  // Objects 0 and 2 were drawn, so two writes are due; object 1 is empty and adds none.
  EXPECT_EQ(res->CONT->write_count - cont_writes, 2); // each object with contours, and only those
  EXPECT_TRUE(res->RES_CORRECTED_POS->value);
  EXPECT_FALSE(res->RES_CORRECTED_PRESSURE->value);
}

TEST_F(correlation_apply, pressure_mode_moves_contour_rows_and_images) {
  auto c = moved(true);
  float *off = c->results[1].row_offset.get();
  for (int j = 0; j < 40; ++j)
    off[j] = 0.1f * (float)j;
  draw(0, 1, {{5, 20.2}, {20, 5}, {20, 30.6}});
  std::vector<vertex2d> expected_points = objects()[0].sets[0].contours[0].vertices;
  // Adding 0.5 and truncating picks the nearest row. For y = 30.6 that is row 31, giving 30.6 -
  // (3.1 - 1.0) = 28.5; above row 10 the sign turns, and y = 5 goes to 5.5.
  for (vertex2d &p : expected_points) // y - (offset[round y] - offset[10])
    p.y -= off[(int)(p.y + 0.5)] - off[10];
  std::vector<unsigned char> expected(32 * 40);
  // Taken before apply(), which overwrites the pixels this reads.
  c->corrected_frame(1, expected.data());
  ASSERT_FALSE(std::equal(expected.begin(), expected.end(), bufp->images[1].ptr->pixels));
  c->apply();
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bufp->images[1].ptr->pixels));
  const std::vector<vertex2d> &v = objects()[0].sets[0].contours[0].vertices;
  ASSERT_EQ(v.size(), expected_points.size());
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i].x, expected_points[i].x);
    EXPECT_NEAR(v[i].y, expected_points[i].y, 1e-5);
  }
  // Row 20.2 reads offset 2.0 against 1.0 at row 10: one row up.
  bool found = false;
  // Checks against a plain number, independent of the formula above.
  for (const vertex2d &p : v)
    found |= std::fabs(p.y - 19.2) < 1e-5;
  EXPECT_TRUE(found);
  EXPECT_TRUE(res->RES_CORRECTED_POS->value);
  EXPECT_TRUE(res->RES_CORRECTED_PRESSURE->value);
}

TEST_F(correlation_apply, a_landmark_near_a_frame_follows_it) {
  auto c = moved(false);
  // The limit lies between 0.4 and 0.6 pixel widths on either side of the plane. At 0.4 a pixel is
  // 0.004 cm, so z starts at 0.104; following adds 0.05 to x, and snapping also brings z to 0.1. A
  // fiducial stays put even when near.
  const struct {
    double distance; // pixel widths from frame 1's plane
    lmark_t kind;
    bool snap;
    vertex3d after;
  } cases[] = {
      {0.4, LMARK_DATA, true, {0.15, 0.15, 0.1}},       {0.4, LMARK_SPINE, false, {0.15, 0.15, 0.104}},
      {-0.4, LMARK_DATA, false, {0.15, 0.15, 0.096}},   {0.6, LMARK_DATA, true, {0.10, 0.15, 0.106}},
      {0.4, LMARK_FIDUCIAL, true, {0.10, 0.15, 0.104}},
  };
  landmarks *list = res->RES_LANDMARKS->value;
  for (const auto &k : cases) {
    list->clear();
    list->add(vertex3d(0.10, 0.15, 0.1 + k.distance * 0.01), k.kind);
    res->RES_SNAP_LANDMARKS->write(k.snap);
    image_correlation fresh(false, false);
    fresh.results = c->results;
    fresh.apply();
    const vertex3d p = (*list)[0].position;
    EXPECT_NEAR(p.x, k.after.x, 1e-6) << k.distance << " " << k.kind;
    EXPECT_NEAR(p.y, k.after.y, 1e-6) << k.distance << " " << k.kind;
    EXPECT_NEAR(p.z, k.after.z, 1e-6) << k.distance << " " << k.kind;
    // Back to the recorded poses for the next case.
    for (long i = 0; i < 3; ++i)
      bufp->positions[(size_t)i][0] = 0;
  }
}

TEST_F(correlation_apply, plane_three_previews_what_apply_writes) {
  for (bool pressure : {false, true}) {
    // moved() appends three frames, so those of the previous mode must go first.
    bufp->clear(0, 0);
    auto c = moved(pressure);
    // Without sloping offsets the pressure pass would show only the shift in position.
    if (pressure)
      for (corr_t &r : c->results)
        for (int j = 0; j < 40; ++j)
          r.row_offset[j] = 0.05f * (float)j;
    image_correlation *held = c.get();
    // The resource gets a bare pointer while c keeps ownership, so it is reset to null before c
    // goes out of scope.
    res->RES_CORRELATION->write(held);
    auto *engine = new reslice_internals(3);
    reslice_info &p = plane(3);
    // The plane of frame 1.
    p.normal = {0, 0, 1};
    p.centre = {0.16, 0.2, 0.1};
    p.up = {0, 1, 0};
    // Minus the normal's dot product with the centre, here -(1 * 0.1); change it together with the
    // centre.
    p.offset = -0.1;
    p.width = p.height = 40;
    p.linear = false;
    p.located = true;
    engine->set_reslice_plane_from_current_info(false);
    const std::vector<unsigned char> recorded = image_of(*engine);
    engine->set_reslice_plane_pressure(true);
    const std::vector<unsigned char> preview = image_of(*engine);
    ASSERT_FALSE(preview.empty());
    EXPECT_NE(preview, recorded) << pressure;
    EXPECT_GT(std::count(preview.begin(), preview.end(), 0), 0); // the moved frame leaves a gap
    EXPECT_LT(std::count(preview.begin(), preview.end(), 0), 40 * 40 / 2);
    vertex2d line[2];
    const bool crossing = engine->bscan_intersection(1, line);
    c->apply();
    // With the preview off, the picture comes from the written data, so equality shows that
    // apply() stored what was previewed.
    engine->set_reslice_plane_pressure(false);
    EXPECT_EQ(image_of(*engine), preview) << pressure;
    vertex2d after[2];
    EXPECT_EQ(engine->bscan_intersection(1, after), crossing);
    delete engine;
    res->RES_CORRELATION->write(nullptr);
  }
}

} // namespace
