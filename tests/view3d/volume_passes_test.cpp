// How the key light shapes the volume's passes: the pass modes as one table, the
// tilt of the slices towards a distant light, the pyramid that fans out from a
// near one, and the first light pair's dark start.

#include "view3d/logic/volume_passes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Default lights (ambient 0.3, front-side 0.75) with the radiant shadows on.
volume_light_inputs lights(volume_light kind, float z, float head) {
  // Fields not set here, such as brightness, faces_high and the opaque and scatter flags, keep the
  // struct's defaults; the tests change the ones they need.
  volume_light_inputs in;
  in.radiant_shadows = true;
  in.kind = kind;
  in.key_light = 0.525f, in.head_light = head, in.specular_light = 0.30625f, in.ambient_light = 0.3f;
  in.key_light_z = z;
  return in;
}

} // namespace

TEST(volume_passes, pass_modes_follow_the_light_the_head_light_and_the_opaque_scene) {
  struct pass_row {
    bool front_to_back;
    int program;
    // lighting[2] has no column because it is the same specular level in every pass; the loop
    // below checks it against the constant.
    float lighting0, lighting1, lighting3;
    bool depth, shadows;
  };
  struct row {
    const char *what;
    volume_light_inputs in;
    bool B, F;
    float light1_z;
    std::vector<pass_row> passes;
  };
  const float key = 0.525f, head = 0.175f, amb = 0.3f;
  volume_light_inputs off = lights(volume_light::none, 0.5f, head);
  off.radiant_shadows = false;
  volume_light_inputs front = lights(volume_light::infinity, 0.5f, head);
  volume_light_inputs behind_dark = lights(volume_light::infinity, -0.5f, 0);
  // Each variant copies an earlier one, so a change to a base input also reaches the cases built
  // from it further down.
  volume_light_inputs behind_dark_opaque = behind_dark;
  behind_dark_opaque.opaque_drawn = true;
  volume_light_inputs behind_scatter = behind_dark;
  behind_scatter.ambient_scatter = true;
  volume_light_inputs behind_head = lights(volume_light::infinity, -0.5f, head);
  volume_light_inputs behind_head_opaque = behind_head;
  behind_head_opaque.opaque_drawn = true, behind_head_opaque.ambient_scatter = true;
  volume_light_inputs near_front = lights(volume_light::finite, 2.f, head);
  // The sign of faces_high separates the near-light cases: at −0.1 one pass is enough, at 1 a
  // second, back-to-front pass is added.
  near_front.faces_high = -0.1;
  volume_light_inputs near_behind = lights(volume_light::finite, 2.f, head);
  // The 0.6 expected for light1_z matches light_ndc_z taken from −1..1 to 0..1: 0.2 / 2 + 0.5.
  near_behind.faces_high = 1, near_behind.light_eye_z = -3, near_behind.light_ndc_z = 0.2;
  near_behind.opaque_drawn = true;
  volume_light_inputs near_behind_dark = near_behind;
  near_behind_dark.head_light = 0;
  // Where there are two passes, only the first has the ambient light, so it is not added twice.
  // With a distant light behind, the first pass has no key light; it therefore keeps program 16 or
  // 17 and no opaque shadows even over opaque geometry, while the second moves up to 19. With a
  // near light both passes carry the key light, so both use 18. Depth is written only by
  // front-to-back passes, and not without radiant shadows.
  const row rows[] = {
      {"no radiant shadows", off, false, true, 0, {{true, 15, key, head, amb, false, false}}},
      {"light at infinity in front", front, false, true, 0, {{true, 16, key, head, amb, true, false}}},
      {"light behind, no head light", behind_dark, true, false, 1, {{false, 16, key, 0, amb, false, false}}},
      {"as before over opaque geometry", behind_dark_opaque, true, false, 1, {{false, 18, key, 0, amb, false, true}}},
      {"light behind with ambient scatter",
       behind_scatter,
       true,
       true,
       1,
       {{true, 17, 0, 0, amb, true, false}, {false, 17, key, 0, 0, false, false}}},
      {"light behind with a head light",
       behind_head,
       true,
       true,
       1,
       {{true, 16, 0, head, amb, true, false}, {false, 16, key, 0, 0, false, false}}},
      {"as before, scatter and opaque geometry",
       behind_head_opaque,
       true,
       true,
       1,
       {{true, 17, 0, head, amb, true, false}, {false, 19, key, 0, 0, false, true}}},
      {"near light, nothing in front of it", near_front, false, true, 0, {{true, 16, key, head, amb, true, false}}},
      {"near light with parts in front",
       near_behind,
       true,
       true,
       0.6f,
       {{true, 18, key, head, amb, true, true}, {false, 18, key, 0, 0, false, true}}},
      {"near light, no head light",
       near_behind_dark,
       true,
       true,
       0.6f,
       {{true, 18, key, 0, amb, true, true}, {false, 18, key, 0, 0, false, true}}},
  };
  for (const row &r : rows) {
    const volume_pass_plan p = plan_volume_passes(r.in);
    EXPECT_EQ(p.B, r.B) << r.what;
    EXPECT_EQ(p.F, r.F) << r.what;
    EXPECT_FLOAT_EQ(p.light1_z, r.light1_z) << r.what;
    // This has to stop the test on a mismatch, since the loop indexes the plan's passes by the
    // expected count.
    ASSERT_EQ(p.passes.size(), r.passes.size()) << r.what;
    for (size_t i = 0; i < r.passes.size(); ++i) {
      const volume_pass &v = p.passes[i];
      const pass_row &e = r.passes[i];
      EXPECT_EQ(v.front_to_back, e.front_to_back) << r.what << " pass " << i;
      EXPECT_EQ(v.program, e.program) << r.what << " pass " << i;
      EXPECT_FLOAT_EQ(v.lighting[0], e.lighting0) << r.what << " pass " << i;
      EXPECT_FLOAT_EQ(v.lighting[1], e.lighting1) << r.what << " pass " << i;
      EXPECT_FLOAT_EQ(v.lighting[2], 0.30625f) << r.what << " pass " << i;
      EXPECT_FLOAT_EQ(v.lighting[3], e.lighting3) << r.what << " pass " << i;
      EXPECT_EQ(v.depth_writing, e.depth) << r.what << " pass " << i;
      EXPECT_EQ(v.opaque_shadows, e.shadows) << r.what << " pass " << i;
    }
  }
}

TEST(volume_passes, the_usual_program_follows_scatter_and_opaque_geometry) {
  struct row {
    bool radiant, scatter, opaque;
    int program;
  };
  // Without radiant shadows the program is 15 whatever the other flags say. With them it is 16,
  // plus 1 for scatter and plus 2 for opaque geometry, so both together give 19.
  for (const row &r : {row{false, true, true, 15}, row{true, false, false, 16}, row{true, true, false, 17},
                       row{true, false, true, 18}, row{true, true, true, 19}}) {
    volume_light_inputs in = lights(volume_light::infinity, 0.5f, 0.175f);
    in.radiant_shadows = r.radiant, in.ambient_scatter = r.scatter, in.opaque_drawn = r.opaque;
    EXPECT_EQ(plan_volume_passes(in).usual_program, r.program) << r.radiant << r.scatter << r.opaque;
    // The key light is in front here, which gives a single pass, and that pass runs the usual
    // program.
    EXPECT_EQ(plan_volume_passes(in).passes[0].program, r.program);
  }
}

TEST(volume_passes, brightness_raises_the_key_light_more_for_a_near_light) {
  struct row {
    bool radiant;
    volume_light kind;
    long brightness;
    float key, head;
  };
  // The head light is scaled by 1 + brightness / 200, and so is the key light at infinity: 50
  // gives 1.25. A near key light is scaled by 1 + brightness / 50, so 50 doubles it and −25 halves
  // it. Without radiant shadows both stay as they are.
  for (const row &r : {row{true, volume_light::infinity, 50, 0.525f * 1.25f, 0.175f * 1.25f},
                       row{true, volume_light::finite, 50, 0.525f * 2, 0.175f * 1.25f},
                       row{true, volume_light::finite, -25, 0.525f * 0.5f, 0.175f * 0.875f},
                       row{false, volume_light::none, 50, 0.525f, 0.175f}}) {
    volume_light_inputs in = lights(r.kind, 0.5f, 0.175f);
    in.radiant_shadows = r.radiant, in.brightness = r.brightness, in.faces_high = -1;
    const volume_pass_plan p = plan_volume_passes(in);
    EXPECT_FLOAT_EQ(p.usual_lighting[0], r.key) << r.brightness;
    EXPECT_FLOAT_EQ(p.usual_lighting[1], r.head) << r.brightness;
  }
  // The second pass keeps the raised key light and puts the difference beside it.
  volume_light_inputs in = lights(volume_light::infinity, -0.5f, 0.175f);
  // A light behind together with a head light gives two passes, so passes[1] exists below.
  in.brightness = 100;
  // The plan is kept in a variable because the reference taken next points into its vector of
  // passes.
  const volume_pass_plan plan = plan_volume_passes(in);
  const volume_pass &second = plan.passes[1];
  EXPECT_FLOAT_EQ(second.lighting[0], 0.525f * 1.5f);
  // The two levels add up to the unraised 0.525: 0.7875 − 0.2625. At brightness 0 the difference
  // vanishes, which is why the table of pass modes expects 0 there.
  EXPECT_FLOAT_EQ(second.lighting[1], 0.525f - 0.525f * 1.5f);
}

TEST(volume_passes, the_key_light_counts_only_with_radiant_shadows_and_a_positive_level) {
  // The fourth component alone tells the kinds apart: exactly 0 is a direction, while even 1e-11
  // makes a position.
  const float far[4] = {0, 0, 1, 0}, near[4] = {1, 2, 3, 1e-11f};
  EXPECT_EQ(volume_light_kind(true, 0.5f, far), volume_light::infinity);
  EXPECT_EQ(volume_light_kind(true, 0.5f, near), volume_light::finite);
  EXPECT_EQ(volume_light_kind(true, 0, near), volume_light::none);
  EXPECT_EQ(volume_light_kind(false, 0.5f, far), volume_light::none);
}

TEST(volume_passes, slices_tilt_towards_a_light_across_the_view_axis) {
  struct row {
    double lambda, tau;
  };
  // The tilt falls linearly from 0.5 at 90° to 0 at 30° to either side and stays 0 beyond: 0.5 −
  // |λ − 90| / 60, so 100° gives 0.5 − 1/6 = 1/3.
  for (const row &r : {row{90, 0.5}, row{60, 0}, row{120, 0}, row{75, 0.25}, row{100, 1.0 / 3}, row{0, 0}}) {
    // slicing_tilt takes the cosine of the angle between light and view axis, not the angle
    // itself.
    const double z = std::cos(r.lambda * M_PI / 180);
    EXPECT_NEAR(slicing_tilt(z), r.tau, 1e-9) << r.lambda;
  }
  // A light along +x: the normal leans towards it, or away from it for a light behind.
  const vertex3d towards = tilted_normal(vertex3d(1, 0, 0), false), away = tilted_normal(vertex3d(1, 0, 0), true);
  // The normal is (0, 0, 1) + 0.5 · (1, 0, 0) brought to unit length, hence the division by √(1 +
  // 0.25). A light behind only flips the sign of the sideways part.
  EXPECT_NEAR(towards.x, 0.5 / std::sqrt(1.25), 1e-12);
  EXPECT_NEAR(towards.z, 1 / std::sqrt(1.25), 1e-12);
  EXPECT_NEAR(away.x, -0.5 / std::sqrt(1.25), 1e-12);
  EXPECT_EQ(tilted_normal(vertex3d(0, 0, 1), false), vertex3d(0, 0, 1));
}

TEST(volume_passes, the_pyramid_starts_on_the_view_axis_and_ends_on_its_faces) {
  // Faces of slope one half: each normal is (±1, 0, 2) or (0, ±1, 2) over √5.
  const std::vector<std::vector<vertex3d>> t = pyramid_triangles(10);
  ASSERT_EQ(t.size(), 4u);
  for (const std::vector<vertex3d> &tri : t) {
    const vertex3d m = triangle_normal(tri);
    // Absolute values leave the direction of each normal open. One of x and y is zero on every
    // face, so their sum checks either kind of face.
    EXPECT_NEAR(std::fabs(m.z), 2 / std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(std::fabs(m.x) + std::fabs(m.y), 1 / std::sqrt(5.0), 1e-12);
  }
  // A box 2 wide and 1 deep centred 4 below the light, seen along z: its nearest
  // corner is 3.5 below the light on the view axis; on the faces the box's far
  // corners (4.5 down, 1 aside) lie 5 below, as m·(q − p0)/m_z = z − |x|/2.
  std::vector<vertex3d> corners;
  for (int i = 0; i < 8; ++i)
    corners.push_back(vertex3d(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? -3.5 : -4.5));
  // A step of 0 leaves the ranges exactly as the corners give them.
  const pyramid_ranges r = pyramid_depth_ranges(corners, vertex3d(0, 0, 0), 0);
  EXPECT_NEAR(r.view.high, -3.5, 1e-12);
  EXPECT_NEAR(r.view.low, -4.5, 1e-12);
  // For the face normal (1, 0, 2)/√5 the depth is z + x/2: the near corner at x = 1 gives −3.5 +
  // 0.5 = −3, the far one at x = −1 gives −4.5 − 0.5 = −5.
  EXPECT_NEAR(r.faces.high, -3.0, 1e-12);
  EXPECT_NEAR(r.faces.low, -5.0, 1e-12);
  // Widened symmetrically to whole steps of 0.3: 1 → 1.2 and 2 → 2.1.
  const pyramid_ranges w = pyramid_depth_ranges(corners, vertex3d(0, 0, 0), 0.3);
  // Both ranges keep their middle at −4: four steps reach 0.6 to each side, seven steps 1.05.
  EXPECT_NEAR(w.view.high, -3.4, 1e-12);
  EXPECT_NEAR(w.view.low, -4.6, 1e-12);
  EXPECT_NEAR(w.faces.high, -2.95, 1e-12);
  EXPECT_NEAR(w.faces.low, -5.05, 1e-12);
}

TEST(volume_passes, a_near_light_inside_the_box_and_on_screen_starts_the_light_dark) {
  const volume_box box{{0.1, 0.1, 0.1}, {0.9, 0.9, 0.9}};
  struct row {
    volume_light kind;
    vertex3d at;
    double nx, ny;
    bool inside;
  };
  // Each row after the first breaks one condition. At z = 0.9 the light lies on the box's face,
  // which counts as outside. At (0.8, 0.8) each coordinate is below 1, but the point is 1.13 from
  // the centre of the screen and is rejected. A light at infinity does not count even with a
  // position inside the box.
  for (const row &r : {row{volume_light::finite, {0.5, 0.5, 0.5}, 0.2, 0.3, true},
                       row{volume_light::finite, {0.5, 0.5, 0.9}, 0.2, 0.3, false},
                       row{volume_light::finite, {0.5, 0.5, 0.5}, 0.8, 0.8, false},
                       row{volume_light::infinity, {0.5, 0.5, 0.5}, 0, 0, false}})
    EXPECT_EQ(light_inside_view(r.kind, r.at, box, r.nx, r.ny), r.inside) << r.at.z << " " << r.nx;
}
