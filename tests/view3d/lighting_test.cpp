// The light levels and light 1's placement from the six lighting settings.

#include "view3d/logic/lighting.h"
#include "view3d/logic/view_geometry.h"

#include <gtest/gtest.h>

TEST(lighting, the_defaults_give_the_four_levels_and_an_unraised_key_light) {
  const light_state L = compute_lighting(light_settings());
  EXPECT_FLOAT_EQ(L.levels[0], 0.525f);
  EXPECT_FLOAT_EQ(L.levels[1], 0.175f);
  EXPECT_FLOAT_EQ(L.levels[2], 0.30625f);
  EXPECT_FLOAT_EQ(L.levels[3], 0.3f);
  EXPECT_FLOAT_EQ(L.fixed_key, 0.525f);
  EXPECT_NEAR(L.direction.x, 0.7071, 1e-4);
  EXPECT_NEAR(L.direction.y, 0.7071, 1e-4);
  EXPECT_NEAR(L.direction.z, 0.5, 1e-4);
  EXPECT_EQ(L.position[3], 0.f);
  const vertex3d unit = L.direction.norm();
  EXPECT_NEAR(L.position[0], unit.x, 1e-6);
  EXPECT_NEAR(L.position[2], unit.z, 1e-6);
}

TEST(lighting, a_light_behind_the_scene_is_raised_for_the_programs_only) {
  light_settings s;
  s.left_right = 1;
  s.up_down = 0;
  const light_state L = compute_lighting(s);
  EXPECT_NEAR(L.position[2], -1, 1e-6);
  EXPECT_FLOAT_EQ(L.levels[0], 2 * 0.525f);
  EXPECT_FLOAT_EQ(L.fixed_key, 0.525f);
}

TEST(lighting, near_far_below_one_makes_a_point_light_at_a_distance) {
  light_settings s;
  s.extent = 12;
  s.eye_distance = 50;
  const vertex3d cg(1, 2, 3);
  s.modelview = make_modelview(cg, view_axes(), s.eye_distance);
  s.near_far = 1.0;
  EXPECT_EQ(compute_lighting(s).position[3], 0.f);
  s.near_far = 0.999;
  const light_state L = compute_lighting(s);
  EXPECT_FLOAT_EQ(L.position[3], 1e-11f);
  const vertex3d at(L.position[0], L.position[1], L.position[2]);
  EXPECT_NEAR((at - cg).length(), 2.997 * s.extent, 0.01);
  // Placed in the light's direction from the centre, seen from the viewer.
  const vertex3d eye = s.modelview * at;
  const vertex3d dir = (vertex3d(eye.x, eye.y, eye.z + s.eye_distance)).norm();
  const vertex3d expected = L.direction.norm();
  EXPECT_NEAR(dir.x, expected.x, 1e-4);
  EXPECT_NEAR(dir.z, expected.z, 1e-4);
}

TEST(lighting, a_landmark_holds_the_light_with_its_attenuation) {
  light_settings s;
  s.at_landmark = true;
  s.landmark = vertex3d(4, 5, 6);
  s.extent = 10;
  struct {
    double near_far, q;
  } cases[] = {{1, 0.1 / 100}, {0, 1000 * 0.1 / 100}, {-1, 1e6 * 0.1 / 100}};
  for (auto c : cases) {
    s.near_far = c.near_far;
    const light_state L = compute_lighting(s);
    EXPECT_FLOAT_EQ(L.position[0], 4);
    EXPECT_FLOAT_EQ(L.position[2], 6);
    EXPECT_NEAR(L.position[3], c.q, c.q * 1e-5) << c.near_far;
  }
}

TEST(lighting, the_orientation_letter_pointing_into_the_screen_is_left_out) {
  auto shown = [](const matrix16d &m) {
    std::string s;
    for (const orientation_letter &l : orientation_letters)
      if (orientation_letter_shown(m, l.direction)) s += l.text;
    return s;
  };
  // Looking down the world z axis: the foot points straight into the screen.
  EXPECT_EQ(shown(matrix16d()), "LRPAH");
  // Turned about x by 45 degrees the foot and the front both point well into the
  // screen; by 60 the foot no longer does, the front more so.
  EXPECT_EQ(shown(matrix16d().around_axis(vertex3d(), vertex3d(1, 0, 0), 45)), "LRPH");
  EXPECT_EQ(shown(matrix16d().around_axis(vertex3d(), vertex3d(1, 0, 0), 60)), "LRPHF");
  // From the patient's right (the view's z along world -x) the left is left out.
  EXPECT_EQ(shown(matrix16d().around_axis(vertex3d(), vertex3d(0, 1, 0), 90)), "RPAHF");
}
