// The screen-space effects' plans: depth-of-field passes and focus, the occlusion
// reach, light 1's view and projection, the peeled layers' depth rotation and the
// depth copy's format.

#include "view3d/logic/screen_effects.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(screen_effects, settings_are_used_within_their_sliders) {
  struct row {
    long layers, layers_used;
    double focus, focus_used;
  };
  for (const row &r : {row{-3, 0, -0.5, 0}, row{6, 6, 0.25, 0.25}, row{20, 20, 1, 1}, row{100000, 20, 7, 1}}) {
    EXPECT_EQ(effect_translucent_layers(r.layers), r.layers_used);
    EXPECT_EQ(effect_occlusion_range(r.layers), r.layers_used);
    EXPECT_EQ(effect_focus_range(r.focus), r.focus_used);
  }
  EXPECT_EQ(effect_focus_range(std::nan("")), 0);
}

TEST(screen_effects, wider_blurs_take_more_and_finer_passes) {
  using B = blur_image;
  struct row {
    float r;
    std::vector<float> widths, increments;
  };
  for (const row &t : {row{-3, {-3}, {1}}, row{8, {8}, {1}}, row{9, {9, 3}, {3, 1}}, row{64, {64, 8}, {8, 1}},
                       row{65, {64, 16, 4}, {16, 4, 1}}, row{200, {216, 36, 6}, {36, 6, 1}}}) {
    const std::vector<blur_pass> p = focus_passes(t.r);
    ASSERT_EQ(p.size(), t.widths.size()) << t.r;
    for (size_t i = 0; i < p.size(); ++i) {
      EXPECT_EQ(p[i].width, t.widths[i]) << t.r;
      EXPECT_EQ(p[i].increment, t.increments[i]) << t.r;
    }
    EXPECT_EQ(p.front().source, B::colour_copy);
    EXPECT_EQ(p.back().target, B::view);
    // Each pass reads what the one before wrote.
    for (size_t i = 1; i < p.size(); ++i)
      EXPECT_EQ(p[i].source, p[i - 1].target);
  }
}

TEST(screen_effects, focus_follows_the_setting_about_the_view_centre) {
  matrix16d P;
  P.frustum(-1, 1, -1, 1, 5, 45);
  // The centre 20 in front of the eye: ((-50/40 * -20 - 450/40) / 20 + 1) / 2.
  const float c = focus_centre_depth(30, P, 20);
  EXPECT_NEAR(c, ((-50.0 / 40 * -20 + -2.0 * 45 * 5 / 40) / 20 + 1) / 2, 1e-6);
  EXPECT_EQ(focus_centre_depth(0, P, 20), 0.5f);
  // A centre close to the eye is held at 0.2.
  EXPECT_EQ(focus_centre_depth(30, P, 5), 0.2f);
  for (float centre : {0.5f, c}) {
    EXPECT_NEAR(focus_depth(0, centre), 0.2, 1e-6);
    EXPECT_NEAR(focus_depth(0.5, centre), centre, 1e-6);
    EXPECT_NEAR(focus_depth(1, centre), 0.9, 1e-6);
  }
  EXPECT_NEAR(focus_depth(0.75, 0.5f), 0.7, 1e-6);
  // A setting beyond the scene's ends is held at them, so the radius stays within
  // 0.7 of a tenth of the height.
  struct far_row {
    double f;
    float z;
  };
  for (const far_row &t : {far_row{-4, 0.2f}, far_row{1e6, 0.9f}, far_row{std::nan(""), c}}) {
    EXPECT_NEAR(focus_depth(t.f, c), t.z, 1e-6) << t.f;
    EXPECT_LE(focus_radius(600, 1, focus_depth(t.f, c)), 60 * 0.7 + 1e-4) << t.f;
  }
  // Radius: k = height / 10 times the range times the longer way to an end.
  EXPECT_NEAR(focus_radius(600, 1, 0.5f), 60 * 0.4, 1e-4);
  EXPECT_NEAR(focus_radius(600, 1, 0.9f), 60 * 0.7, 1e-4);
  EXPECT_NEAR(focus_radius(600, 0.5, 0.2f), 30 * 0.7, 1e-4);
  EXPECT_EQ(focus_radius(600, 0, 0.2f), 0);
}

TEST(screen_effects, occlusion_reach_follows_extent_zoom_and_range) {
  // S 250 cm: one unit is 1 cm, 40 pixels at zoom 4 and 0.1 cm per pixel.
  occlusion_plan o = plan_occlusion(250, 500, 5, 4, 0.1, false);
  EXPECT_EQ(o.unit, 1);
  EXPECT_EQ(o.reach, 40);
  EXPECT_EQ(o.steps, 4);
  EXPECT_EQ(o.step_length, 10);
  EXPECT_EQ(o.a, 50);
  EXPECT_EQ(o.depth_range, 5);
  // One blur each way, as wide as 50 clamped five-tap passes 4 pixels apart: a
  // deviation of 2 × 4 × √(50 × 4/3) pixels, two taps wide.
  EXPECT_EQ(o.repeats, 1);
  EXPECT_NEAR(o.spacing * occlusion_taps / 2, 8 * std::sqrt(50 * 4.0 / 3), 1e-4);
  EXPECT_EQ(o.scale_depth, 0);
  // A short reach takes fewer steps; perspective holds the spacing at the eye
  // distance, whatever the depth of the scene.
  o = plan_occlusion(250, 500, 5, 1, 0.1, true);
  EXPECT_EQ(o.steps, 1);
  EXPECT_EQ(o.step_length, 10);
  EXPECT_EQ(o.repeats, 1);
  EXPECT_NEAR(o.spacing * occlusion_taps / 2, 2 * std::sqrt(50 * 4.0 / 3), 1e-4);
  EXPECT_EQ(o.scale_depth, 500);
  // No range, or a reach under a pixel, blurs nothing.
  EXPECT_EQ(plan_occlusion(250, 500, 0, 1, 0.1, true).repeats, 0);
  EXPECT_EQ(plan_occlusion(250, 500, 1, 0.01, 1, false).repeats, 0);
  EXPECT_EQ(plan_occlusion(250, 500, 5, 0, 0.1, false).repeats, 0);
}

TEST(screen_effects, the_light_kind_lies_in_the_fourth_component) {
  EXPECT_EQ(light_kind_of(0), light_kind::directional);
  EXPECT_EQ(light_kind_of(1e-11f), light_kind::point);
  EXPECT_EQ(light_kind_of(0.002f), light_kind::landmark);
  EXPECT_EQ(light_kind_of(-0.002f), light_kind::landmark);
}

namespace {

// Where a point of eye space ends up in the light's view.
vertex3d in_light(const light_frame &f, const vertex3d &eye_point) { return f.view * eye_point; }

} // namespace

TEST(screen_effects, the_light_looks_along_its_direction_at_the_view_centre) {
  const matrix16d eye; // world = eye space
  const double E = 20, extent = 8;
  const vertex3d centre(0, 0, -E);
  struct row {
    float light[4];
    double distance;
  };
  const float s = float(1 / std::sqrt(3.0));
  for (const row &r : {row{{0, 0, 1, 0}, 4}, row{{s, s, s, 0}, 4}, row{{0, 1, 0, 0}, 4}}) {
    const light_frame f = light_view(r.light, extent, E, eye);
    EXPECT_NEAR(f.distance, r.distance, 1e-12);
    // The view centre lies v straight ahead; a step towards the light comes nearer.
    const vertex3d c = in_light(f, centre);
    EXPECT_NEAR(c.x, 0, 1e-9);
    EXPECT_NEAR(c.y, 0, 1e-9);
    EXPECT_NEAR(c.z, -r.distance, 1e-9);
    const vertex3d t = in_light(f, centre + vertex3d(r.light[0], r.light[1], r.light[2]));
    EXPECT_NEAR(t.z, -r.distance + 1, 1e-6);
    EXPECT_NEAR(std::hypot(t.x, t.y), 0, 1e-6);
  }
  // A point light 10 above the centre: v is its distance and it sits at the origin.
  const float point[4] = {0, 10, -20, 1e-11f};
  const light_frame p = light_view(point, extent, E, eye);
  EXPECT_NEAR(p.distance, 10, 1e-12);
  const vertex3d at = in_light(p, vertex3d(0, 10, -20));
  EXPECT_NEAR(at.length(), 0, 1e-9);
  EXPECT_NEAR(in_light(p, centre).z, -10, 1e-9);
  // A landmark light looks down the y axis whatever its position.
  const float landmark[4] = {5, 5, 5, 0.01f};
  const light_frame l = light_view(landmark, extent, E, eye);
  EXPECT_NEAR(in_light(l, centre + vertex3d(0, 1, 0)).z, -4 + 1, 1e-9);
}

TEST(screen_effects, the_light_box_covers_every_sphere_at_the_window_aspect) {
  light_box b;
  b.add(vertex3d(0, 0, -10), 1);
  b.add(vertex3d(3, 0, -12), 2);
  EXPECT_EQ(b.lo, vertex3d(-1, -2, -14));
  EXPECT_EQ(b.hi, vertex3d(5, 2, -9));
  struct row {
    double aspect, hx, hy;
  };
  // The box is 3 wide and 2 high: a wide window widens x to k hy, a narrow or a
  // very wide box raises y to hx / k.
  for (const row &r : {row{2, 4, 2}, row{1, 3, 3}, row{0.5, 3, 6}, row{1.25, 3, 2.4}}) {
    const light_projection p = project_light(light_kind::directional, b, r.aspect, 4);
    EXPECT_NEAR(p.half_width, r.hx, 1e-12) << r.aspect;
    // Corners of the widened box land on the edges of the map.
    const vertex3d c(2, 0, -11.5);
    const vertex3d right = p.matrix * (c + vertex3d(r.hx, r.hy, 2.5));
    const vertex3d left = p.matrix * (c - vertex3d(r.hx, r.hy, 2.5));
    for (double got : {right.x, right.y, -right.z})
      EXPECT_NEAR(got, 1, 1e-9) << r.aspect;
    for (double got : {left.x, left.y, -left.z})
      EXPECT_NEAR(got, -1, 1e-9) << r.aspect;
  }
  // A point light at v 10 over a box from z -14 to -9: t = 4, near 10 / (10 / 6) = 6, far 14.
  const light_projection p = project_light(light_kind::point, b, 1, 10);
  EXPECT_NEAR((p.matrix * vertex3d(0, 0, -6)).z, -1, 1e-9);
  EXPECT_NEAR((p.matrix * vertex3d(0, 0, -14)).z, 1, 1e-9);
  EXPECT_EQ(p.half_width, 5);
  // Within a sixteenth of the light, the near plane stays at v / 16.
  light_box close;
  close.add(vertex3d(0, 0, -10), 9.9);
  const light_projection q = project_light(light_kind::point, close, 1, 10);
  EXPECT_NEAR((q.matrix * vertex3d(0, 0, -10 * 0.0625)).z, -1, 1e-9);
}

TEST(screen_effects, the_shadow_blur_spans_one_map_texel) {
  EXPECT_EQ(shadow_blur_width(2, 5, 400, 0.01), 5);    // 10 cm over 400 texels, 0.005 cm a pixel
  EXPECT_EQ(shadow_blur_width(1, 0.5, 1000, 0.01), 0); // texels under half a pixel
  EXPECT_EQ(shadow_blur_width(1, 3, 1000, 0.01), 1);
}

TEST(screen_effects, peeled_layers_rotate_three_depth_textures) {
  using T = peel_texture;
  struct row {
    int layer;
    peel_targets t;
  };
  for (const row &r : {row{0, {T::depth_a, T::depth_c, T::accumulator}}, row{1, {T::depth_c, T::depth_a, T::layer}},
                       row{2, {T::depth_b, T::depth_c, T::layer}}, row{3, {T::depth_c, T::depth_b, T::layer}},
                       row{4, {T::depth_b, T::depth_c, T::layer}}, row{7, {T::depth_c, T::depth_b, T::layer}}}) {
    const peel_targets t = peel_layer(r.layer);
    EXPECT_EQ(t.depth, r.t.depth) << r.layer;
    EXPECT_EQ(t.previous, r.t.previous) << r.layer;
    EXPECT_EQ(t.colour, r.t.colour) << r.layer;
  }
  // A layer never reads the depth it writes.
  for (int i = 0; i < 20; ++i)
    EXPECT_NE(peel_layer(i).depth, peel_layer(i).previous);
}

TEST(screen_effects, the_depth_copy_matches_the_window_depth_buffer) {
  struct row {
    int stencil, depth;
    bool floating;
    depth_format f;
  };
  for (const row &r :
       {row{8, 24, false, depth_format::depth24_stencil8}, row{8, 16, false, depth_format::depth24_stencil8},
        row{0, 16, false, depth_format::depth16}, row{0, 24, false, depth_format::depth24},
        row{0, 32, true, depth_format::depth32f}, row{0, 32, false, depth_format::depth32}})
    EXPECT_EQ(depth_copy_format(r.stencil, r.depth, r.floating), r.f) << r.stencil << " " << r.depth;
}

TEST(screen_effects, the_occlusion_is_read_from_the_shadow_texture_it_shares) {
  struct row {
    unsigned shadow, occlusion;
    int read;
  };
  for (const row &r : {row{0, 0, 0}, row{5, 0, 0}, row{0, 7, 1}, row{5, 7, 1}, row{5, 5, 2}})
    EXPECT_EQ(occlusion_read(r.shadow, r.occlusion), r.read) << r.shadow << " " << r.occlusion;
  EXPECT_EQ(surface_program_symbols(false, false, true, 2).back(), "FIXED_OCCLUSION 2");
}

TEST(screen_effects, a_sphere_lies_beyond_the_near_plane_only_when_none_of_it_comes_nearer) {
  // The eye at (0, 0, 10) looking down -z at the origin.
  matrix16d modelview;
  modelview.m[14] = -10;
  struct {
    vertex3d centre;
    double radius, near_plane;
    bool beyond;
  } cases[] = {
      {{0, 0, 0}, 2, 1, true},      // well in front
      {{0, 0, 8.5}, 0.4, 1, true},  // just beyond the near plane
      {{0, 0, 8.5}, 0.6, 1, false}, // cut by it
      {{3, 0, 9.5}, 0.2, 1, false}, // beside the eye, before the near plane
      {{0, 0, 0}, 11, 1, false},    // round the eye
      {{0, 0, 0}, 9.99, 0, true},   // orthographic: the near plane through the eye
      {{0, 0, 12}, 1, 0, false},    // behind the eye
  };
  for (const auto &c : cases)
    EXPECT_EQ(beyond_near_plane(modelview, c.near_plane, c.centre, c.radius), c.beyond)
        << c.centre.z << " " << c.radius << " " << c.near_plane;

  // A box's corners: its bounding sphere reaches the near plane at eye z -1 where
  // the box stays 0.5 short of it; moved 0.6 nearer, one corner passes it.
  point_t box[8];
  for (int i = 0; i < 8; ++i)
    box[i].pos = vertex3d(i & 1 ? 1 : -1, i & 2 ? 1 : -1, (i & 4 ? 1 : -1) + 7.5);
  EXPECT_FALSE(beyond_near_plane(modelview, 1, vertex3d(0, 0, 7.5), std::sqrt(3.0)));
  EXPECT_TRUE(beyond_near_plane(modelview, 1, box, 8));
  box[7].pos.z += 0.6;
  EXPECT_FALSE(beyond_near_plane(modelview, 1, box, 8));
  EXPECT_TRUE(beyond_near_plane(modelview, 1, box, 0));
}
