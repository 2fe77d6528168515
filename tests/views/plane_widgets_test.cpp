// The plane widgets' decisions: the trackball's maths and keys, the drag state,
// and the grid widgets' moves and lines.

#include "analysis/reslice_fixture.h"
#include "views/logic/plane_widgets.h"
#include "volume/colour_tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double deg = geometry::pi / 180;

// The quaternion's w is the cosine of half the angle, hence the factor 2. Rounding can push w a
// hair beyond 1, where acos gives NaN, so it is clamped first.
double angle_of(const quat_t &q) { return 2 * std::acos(std::clamp(q.w, -1.0, 1.0)); }

// A movable plane 0 (located, with a builder) over one small frame.
class plane_widgets : public reslice_fixture {
protected:
  // One frame of 16 x 16 pixels is enough to have the plane located, which most of these tests
  // need. The engine is made after the stack, and the resources are written without their change
  // procedures and then settled together, before the plane gets its size and position.
  void SetUp() override {
    reslice_fixture::SetUp();
    add_stack(16, 16, 0.01, {0.0f}, [](int, int x, int) { return 1 + x; });
    engine = std::make_unique<reslice_internals>(0, 512, 512);
    ASSERT_TRUE(plane(0).located);
    res->RES_XSCALE->write_no_changeprocs(0.01);
    res->RES_YSCALE->write_no_changeprocs(0.01);
    res->RES_CURSOR_MOVEMENT->write_no_changeprocs(5);
    res->RES_CURSOR_ROTATION->write_no_changeprocs(5);
    base_res_t::make_pending_writes_happen();
    plane(0).set_reslice_width(512);
    plane(0).set_reslice_height(512);
    // The arguments are normal, centre and up. The normal is a unit vector at right angles to up,
    // so up x normal is (0.8, 0, -0.6), and a move along any one plane axis can be told from the
    // others.
    plane(0).set_reslice_plane_position(vertex3d(0.6, 0, 0.8), vertex3d(0.1, 0.2, 0.3), vertex3d(0, 1, 0), false);
  }
  // The reverse order of SetUp: the engine goes while the fixture's state that it was built on
  // still stands.
  void TearDown() override {
    engine.reset();
    reslice_fixture::TearDown();
  }
  std::unique_ptr<reslice_internals> engine;
};

void expect_near(vertex3d a, vertex3d b, double tolerance, const char *what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

} // namespace

// Radius 10 is the sphere in trackball units. Beyond 10/sqrt(2) from the centre the height follows
// the sheet r*r/2 divided by the distance, so at 11 it is 50/11, about 4.55, where the sphere
// itself has no height at all.
TEST(trackball_maths, a_drag_from_the_centre_to_the_right_edge) {
  EXPECT_DOUBLE_EQ(tb_project_to_sphere(10, 0, 0), 10);
  EXPECT_NEAR(tb_project_to_sphere(10, 11, 0), 50.0 / 11, 1e-15);
  // Sphere and sheet meet at r/sqrt(2).
  const double edge = 10 / std::sqrt(2.0);
  // Just inside and just at the seam both heights are 7.07; a jump here would make the plane jerk
  // as the pointer crosses it.
  EXPECT_NEAR(tb_project_to_sphere(10, edge - 1e-12, 0), tb_project_to_sphere(10, edge, 0), 1e-9);
  // Pixel 50 of 100 is the middle and gives 0; pixel 100 is the edge and gives 11, a little
  // outside the sphere.
  const vertex2d centre = trackball_units(50, 50, 100, 100), right = trackball_units(100, 50, 100, 100);
  EXPECT_EQ(centre.x, 0);
  EXPECT_EQ(right.x, 11);
  EXPECT_EQ(right.y, 0);
  const quat_t q = trackquats(centre.x, centre.y, right.x, right.y);
  // The chord runs from (0, 0, 10) to (11, 0, 4.55), 12.278 long. The angle is twice the arcsine
  // of the chord over the diameter: 2 asin(12.278 / 20) = 75.74 degrees.
  const double distance = std::hypot(11.0, 10 - 50.0 / 11);
  EXPECT_NEAR(distance, 12.278, 1e-3);
  EXPECT_NEAR(angle_of(q) / deg, 75.74, 0.01);
  EXPECT_NEAR(std::hypot(q.x, q.z), 0, 1e-15); // about y alone
  // The plane turns by the transpose: the sphere's front turns to the right.
  matrix16d r;
  // Negating w alone gives the inverse rotation. The front point (0, 0, 10) then lands at x = 10
  // sin(75.74 degrees), about 9.7.
  r.from_quat(-q.w, q.x, q.y, q.z);
  const vertex3d front = r * vertex3d(0, 0, 10);
  EXPECT_GT(front.x, 9);
  EXPECT_NEAR(front.y, 0, 1e-12);
}

// The chord is 22 units against a diameter of 20, and 1.1 has no arcsine, so the angle has to stop
// at a half turn. A drag between equal points gives the identity.
TEST(trackball_maths, a_drag_longer_than_the_diameter_is_a_half_turn) {
  const quat_t q = trackquats(-11, 0, 11, 0);
  EXPECT_NEAR(angle_of(q), geometry::pi, 1e-12);
  EXPECT_NEAR(std::fabs(q.y), 1, 1e-12);
  const quat_t same = trackquats(3, 4, 3, 4);
  EXPECT_EQ(same.w, 1);
  EXPECT_EQ(same.x, 0);
}

// The counter is shared by all callers of add_quats, so it is set to 0 before calls are counted.
TEST(trackball_maths, every_98th_composition_divides_by_the_sum_of_squares) {
  add_quats_count() = 0;
  const quat_t id, longer{0, 0, 0, 1.001};
  for (int i = 0; i < 96; ++i)
    add_quats(id, id);
  EXPECT_EQ(add_quats(longer, id).w, 1.001); // the 97th: untouched
  const quat_t q = add_quats(longer, id);    // the 98th
  // The divisor is the sum of squares, not its root: 1.001 / 1.002001 is about 0.999, so a length
  // slightly off 1 comes out near 1 but not exactly 1.
  EXPECT_DOUBLE_EQ(q.w, 1.001 / (1.001 * 1.001));
  EXPECT_EQ(add_quats_count(), 0);
  // The composition is the first rotation followed by the second.
  const quat_t a = axis_to_quat({1, 0, 0}, 0.3), b = axis_to_quat({0, 1, 0}, 0.4);
  matrix16d ma, mb, mab;
  ma.from_quat(a.w, a.x, a.y, a.z);
  mb.from_quat(b.w, b.x, b.y, b.z);
  const quat_t ab = add_quats(a, b);
  mab.from_quat(ab.w, ab.x, ab.y, ab.z);
  // With column vectors the rotation done first stands on the right, so a then b is mb * ma.
  // Swapped arguments would show, because turns about x and y do not commute.
  expect_near(mab * vertex3d(0.2, -0.7, 0.5), mb * (ma * vertex3d(0.2, -0.7, 0.5)), 1e-14, "a then b");
}

// Starting from 95, the key's three compositions are the 96th, 97th and 98th, and the 98th sets
// the counter back to 0. A different number of compositions would leave another count.
TEST_F(plane_widgets, an_arrow_key_counts_three_compositions) {
  trackball_state s;
  add_quats_count() = 95;
  ASSERT_EQ(trackball_key(s, 0, key_up, false, matrix16d()), widget_key::moved);
  EXPECT_EQ(add_quats_count(), 0);
  // A motion to the same pixel is the identity, and still counts.
  s.last_x = s.last_y = 40;
  const quat_t before = s.orientation;
  const vertex3d normal = plane(0).normal;
  trackball_motion(s, 0, 40, 40, 100, 100, matrix16d());
  EXPECT_EQ(add_quats_count(), 1);
  EXPECT_EQ(s.orientation.w, before.w);
  EXPECT_EQ(s.orientation.x, before.x);
  EXPECT_EQ(plane(0).normal, normal);
}

// The pairs are tried with and without Shift, each from a fresh trackball state but on the plane
// as the previous pair left it.
TEST_F(plane_widgets, opposite_keys_restore_the_plane) {
  const struct {
    int first, second;
    bool shift;
  } cases[] = {
      {key_up, key_down, false}, {key_left, key_right, false}, {key_up, key_down, true}, {key_left, key_right, true}};
  for (const auto &c : cases) {
    trackball_state s;
    const vertex3d n = plane(0).normal, u = plane(0).up;
    ASSERT_EQ(trackball_key(s, 0, c.first, c.shift, matrix16d()), widget_key::moved);
    // Makes sure that the first key really turned the plane, or a key that did nothing would pass.
    // Both lengths are added because a turn about the normal changes up alone, and a turn about up
    // changes the normal alone.
    EXPECT_GT((plane(0).normal - n).length() + (plane(0).up - u).length(), 0.01);
    ASSERT_EQ(trackball_key(s, 0, c.second, c.shift, matrix16d()), widget_key::moved);
    expect_near(plane(0).normal, n, 1e-12, "normal");
    expect_near(plane(0).up, u, 1e-12, "up");
  }
}

TEST_F(plane_widgets, keys_turn_the_plane_as_seen_through_the_3d_view) {
  // The view turned 30 degrees about x: Left turns about the view's vertical
  // axis, which in the world is V^-1 (0, 1, 0).
  matrix16d view;
  view.around_axis({0, 0, 0}, {1, 0, 0}, 30);
  view.set_t({4, -2, 7}); // the translation is not used
  // The difference of two transformed points cancels the translation and leaves the pure
  // direction.
  const vertex3d eye_up = view.invertT() * vertex3d(0, 1, 0) - view.invertT() * vertex3d(0, 0, 0);
  const vertex3d n = plane(0).normal;
  trackball_state s;
  ASSERT_EQ(trackball_key(s, 0, key_left, false, view), widget_key::moved);
  matrix16d expected;
  expected.around_axis({0, 0, 0}, eye_up, -5); // the front moves left: -5 degrees about up
  expect_near(plane(0).normal, expected * n, 1e-12, "normal");
  EXPECT_NEAR(plane(0).centre.x, 0.1, 1e-15); // turned about its centre
}

// A step of 0 degrees and an unlocated plane each make a key ignored, and an ignored key must not
// turn the drawn sphere either, or sphere and plane would drift apart.
TEST_F(plane_widgets, keys_that_move_nothing) {
  trackball_state s;
  const vertex3d n = plane(0).normal;
  res->RES_CURSOR_ROTATION->write(0);
  EXPECT_EQ(trackball_key(s, 0, key_up, false, matrix16d()), widget_key::ignored);
  res->RES_CURSOR_ROTATION->write(5);
  plane(0).located = false;
  EXPECT_EQ(trackball_key(s, 0, key_up, false, matrix16d()), widget_key::ignored);
  EXPECT_EQ(s.orientation.w, 1);
  // A drag still turns the sphere, never the plane.
  s.last_x = 50, s.last_y = 50;
  trackball_motion(s, 0, 70, 50, 100, 100, matrix16d());
  EXPECT_LT(s.orientation.w, 1);
  EXPECT_EQ(plane(0).normal, n);
  const struct {
    int key;
    bool shift;
    widget_key out;
  } cases[] = {{key_tab, false, widget_key::focus_next},
               {key_tab, true, widget_key::focus_previous},
               {'A', false, widget_key::passed_on},
               {13, true, widget_key::passed_on}};
  // The plane is still unlocated here, so Tab and foreign keys get their answer without a plane to
  // move. The three widgets must agree, as focus has to travel through them alike.
  grid_state g;
  for (const auto &c : cases) {
    EXPECT_EQ(trackball_key(s, 0, c.key, c.shift, matrix16d()), c.out) << c.key;
    EXPECT_EQ(trackgrid_key(g, 0, c.key, c.shift), c.out) << c.key;
    EXPECT_EQ(trackzgrid_key(g, 0, c.key, c.shift), c.out) << c.key;
  }
}

// begin_plane_drag and end_plane_drag bracket the motions: the first switches the engine to the
// coarse step, the second returns it to 1 and rebuilds.
TEST_F(plane_widgets, a_drag_samples_coarsely_until_released) {
  plane(0).set_reslice_slice_half_thickness(0.1);
  begin_plane_drag();
  EXPECT_TRUE(res->RES_DYNAMIC_UPDATE->value);
  // With a step of 1 the coarse and the full resolution would look the same and the checks below
  // would prove nothing.
  ASSERT_GT(colourmap->reslice_x_step, 1);
  EXPECT_EQ(engine->xy_res, colourmap->reslice_x_step);
  trackball_state s;
  s.last_x = s.last_y = 50;
  trackball_motion(s, 0, 55, 50, 100, 100, matrix16d());
  EXPECT_TRUE(engine->valid);
  end_plane_drag();
  EXPECT_FALSE(res->RES_DYNAMIC_UPDATE->value);
  EXPECT_EQ(engine->xy_res, 1);
  EXPECT_TRUE(engine->valid); // rebuilt at full resolution
}

// A key moves the centre by 5 pixels of 0.01, that is 0.05. The grid slides by 16 times the move
// over the plane's width: 16 * 0.05 / 5.12 = 0.15625.
TEST_F(plane_widgets, grid_keys_move_the_centre_and_slide_the_grid) {
  const vertex3d c = plane(0).centre, n = plane(0).normal, u = plane(0).up, right = u.cross(n);
  grid_state g;
  ASSERT_EQ(trackgrid_key(g, 0, key_right, false), widget_key::moved);
  expect_near(plane(0).centre, c + right * 0.05, 1e-15, "Right");
  EXPECT_DOUBLE_EQ(g.offset_x, 0.15625);
  ASSERT_EQ(trackgrid_key(g, 0, key_up, false), widget_key::moved);
  expect_near(plane(0).centre, c + right * 0.05 - u * 0.05, 1e-15, "Up moves against up");
  EXPECT_DOUBLE_EQ(g.offset_y, 0.15625);

  // Up and Down step by the size of the z scale whatever its sign, so -0.2 still makes Up go along
  // +n. Left and Right keep the cursor step of 0.05.
  res->RES_ZSCALE->write(-0.2);
  const struct {
    int key;
    double along_n;
  } cases[] = {{key_up, 0.2}, {key_down, -0.2}, {key_right, 0.05}, {key_left, -0.05}};
  for (const auto &k : cases) {
    const vertex3d before = plane(0).centre;
    // A fresh state for each key lets the offset be checked by itself, while the plane moves on
    // from key to key.
    grid_state z;
    ASSERT_EQ(trackzgrid_key(z, 0, k.key, false), widget_key::moved);
    expect_near(plane(0).centre, before + n * k.along_n, 1e-15, "trackzgrid key");
    // This widget divides by width plus height, 1024 pixels, so a step of 0.2 slides the grid by
    // 16 * 0.2 / 10.24 = 0.3125.
    EXPECT_DOUBLE_EQ(z.offset_x, 16 * k.along_n / (1024 * 0.01));
  }
  res->RES_CURSOR_MOVEMENT->write(0);
  const vertex3d before = plane(0).centre;
  EXPECT_EQ(trackgrid_key(g, 0, key_left, false), widget_key::ignored);
  EXPECT_EQ(trackzgrid_key(g, 0, key_left, false), widget_key::ignored);
  EXPECT_EQ(plane(0).centre, before);
}

TEST_F(plane_widgets, grid_drags_follow_the_pointer) {
  const vertex3d c = plane(0).centre, n = plane(0).normal, u = plane(0).up, right = u.cross(n);
  grid_state g;
  g.last_x = 0, g.last_y = 30;
  trackgrid_motion(g, 0, 200, 30, 200, 200); // the whole width to the right
  // The whole window width moves the centre by half the plane's width, 2.56, and slides the grid
  // by 16 * 2.56 / 5.12 = 8.
  expect_near(plane(0).centre, c + right * (512 * 0.01 / 2), 1e-12, "full-width drag");
  EXPECT_DOUBLE_EQ(g.offset_x, 8);
  EXPECT_EQ(g.offset_y, 0);
  // Window rows count downwards, so going from row 30 to row 0 is an upward drag: 30/200 of 2.56
  // is 0.384 against up.
  trackgrid_motion(g, 0, 200, 0, 200, 200); // up by 30 of 200 rows
  expect_near(plane(0).centre, c + right * 2.56 - u * (2.56 * 30 / 200), 1e-12, "drag up");

  // trackzgrid: a vertical drag changes nothing, a horizontal one moves along n.
  grid_state z;
  trackzgrid_start(z, 0, 10);
  // The step is the move for a drag across the full width, 5.12 along the normal. It is fixed when
  // the drag starts, and each motion takes its share: 50 of 100 pixels gives 2.56 and an offset of
  // 4.
  expect_near(z.step, n * ((512 + 512) * 0.01 * 0.5), 1e-15, "step");
  const vertex3d before = plane(0).centre;
  trackzgrid_motion(z, 0, 10, 100);
  EXPECT_EQ(plane(0).centre, before);
  EXPECT_EQ(z.offset_x, 0);
  trackzgrid_motion(z, 0, 60, 100);
  expect_near(plane(0).centre, before + n * 2.56, 1e-12, "half-width drag");
  EXPECT_DOUBLE_EQ(z.offset_x, 4);

  // An unlocated plane: the step stays, the grid slides, the plane stays.
  plane(0).located = false;
  grid_state fresh;
  trackzgrid_start(fresh, 0, 5);
  // A zero step is what keeps the plane still during the motion, while the offset follows the
  // pointer's share of the width alone.
  EXPECT_EQ(fresh.step, vertex3d());
  EXPECT_EQ(fresh.last_x, 5);
  const vertex3d kept = plane(0).centre;
  trackzgrid_motion(fresh, 0, 55, 100);
  EXPECT_DOUBLE_EQ(fresh.offset_x, 4);
  EXPECT_EQ(plane(0).centre, kept);
}

// The lines cover -4 to 4 with both ends included, so offset 0 gives nine lines and a fractional
// one eight. At 8.5, beyond the range, what counts is the fraction. The positions are exact in
// binary, so plain equality holds.
TEST(grid_lines, lines_lie_a_whole_number_from_the_offset) {
  const struct {
    double offset;
    std::vector<double> lines;
  } cases[] = {
      {-2.25, {-3.25, -2.25, -1.25, -0.25, 0.75, 1.75, 2.75, 3.75}},
      {0, {-4, -3, -2, -1, 0, 1, 2, 3, 4}},
      {8.5, {-3.5, -2.5, -1.5, -0.5, 0.5, 1.5, 2.5, 3.5}},
  };
  for (const auto &c : cases) {
    std::vector<double> at = grid_line_positions(c.offset);
    // The order in which the lines are made is no part of the rule, so they are sorted before the
    // comparison.
    std::sort(at.begin(), at.end());
    EXPECT_EQ(at, c.lines) << c.offset;
  }
}
