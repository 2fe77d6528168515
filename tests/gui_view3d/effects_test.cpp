// Screen-space effects of the 3D view, read back from the window: the texture copy,
// depth of field, radiant shadows, ambient occlusion and depth peeling, with their
// failures driven through the GL error seam.

#include "scene_fixture.h"
#include "support/write_passes.h"

#include "support/posed_frames.h"
#include "view3d/logic/screen_effects.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// A box with flat faces, turned by `turn`: each face has vertices of its own, normal
// outwards, wound counter-clockwise seen from outside.
void add_slab(test_mesh &m, const vertex3d &lo, const vertex3d &hi, const matrix16d &turn = matrix16d()) {
  const double L[3] = {lo.x, lo.y, lo.z}, H[3] = {hi.x, hi.y, hi.z};
  const vertex3d c = (lo + hi) * 0.5;
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      const int i = (axis + 1) % 3, j = (axis + 2) % 3;
      vertex3d q[4];
      for (int k = 0; k < 4; ++k) {
        double v[3];
        v[axis] = side ? H[axis] : L[axis];
        v[i] = (k == 1 || k == 2) ? H[i] : L[i];
        v[j] = k >= 2 ? H[j] : L[j];
        q[k] = vertex3d(v[0], v[1], v[2]);
      }
      double n3[3] = {0, 0, 0};
      n3[axis] = side ? 1 : -1;
      const vertex3d n(n3[0], n3[1], n3[2]);
      int64_t idx[4];
      for (int k = 0; k < 4; ++k) {
        point_t pt;
        pt.pos = turn * q[k];
        pt.normal = (turn * (q[k] + n) - turn * q[k]).norm();
        m.points.push_back(pt);
        idx[k] = int64_t(m.points.size()) - 1;
      }
      const bool ccw = (q[1] - q[0]).cross(q[2] - q[0]).dot((q[0] + q[2]) * 0.5 - c) > 0;
      m.tri(idx[0], ccw ? idx[1] : idx[2], ccw ? idx[2] : idx[1]);
      m.tri(idx[0], ccw ? idx[2] : idx[3], ccw ? idx[3] : idx[2]);
    }
}

// An open box turned so that the floor and two inner walls face the viewer (below).
test_mesh open_box();

matrix16d turned(double about_x, double about_y) {
  matrix16d x, y;
  x.around_axis(vertex3d(0, 0, 0), vertex3d(1, 0, 0), about_x);
  y.around_axis(vertex3d(0, 0, 0), vertex3d(0, 1, 0), about_y);
  return y * x;
}

} // namespace

class effects_test : public scene_fixture {
protected:
  void SetUp() override {
    scene_fixture::SetUp();
    // Each test turns on the effect it looks at.
    res->RES_RADIANT_SHADOWS->write(false);
    res->RES_AMBIENT_SCATTER->write(false);
    res->RES_TRANSLUCENT_LAYERS->write(0L);
    res->RES_FOCUS_RANGE->write(0.0);
    res->RES_RESLICE_OPACITY->write(1.0);
  }

  void scene(double half) {
    place_scene(half);
    res->RES_SEE_DRAW->write(true);
    res->RES_DISPLAY_COG->write(false);
    res->RES_SEE_OUTLINES->write(0L);
    res->RES_SHADER->write(1L);
  }

  vertex2d screen(const vertex3d &w) {
    vertex2d c;
    EXPECT_TRUE(canvas->world_to_click(w, &c));
    return c;
  }

  // Mean brightness of the 5 x 5 pixels about c.
  static double patch(const screenshot_pixels &p, const vertex2d &c) {
    double sum = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        sum += brightness(at(p, int(c.x) + dx, int(c.y) + dy));
    return sum / 25;
  }

  static int largest_change(const screenshot_pixels &a, const screenshot_pixels &b) {
    int d = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
      d = std::max(d, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return d;
  }

  // An open white box with a translucent green ball in it, occlusion range 5.
  void box_and_translucent_ball() {
    show(200, 200);
    scene(2);
    add_surface(0, open_box(), colour_t(240, 240, 240), 1);
    add_surface(1, icosphere(3, 0.4), colour_t(0, 200, 0), 0.5);
    res->RES_OCCLUSION_RANGE->write(5L);
  }
  // Their effect textures worked out within a paint, as the surface pass asks for
  // them: of the box alone (count 1), or of both (count 2).
  static void box_and_ball_effects(outline_canvas &c, long count, unsigned s[2], unsigned o[2]) {
    int slots[2] = {0, 1};
    float colours[2][4] = {{0.9f, 0.9f, 0.9f, 1}, {0, 0.8f, 0, 0.5f}};
    static_cast<probe_outline *>(&c)->calculate_shadows(slots, colours, count, &s[0], &s[1], &o[0], &o[1]);
  }

  void save(const char *name) { ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/" + name, wxBITMAP_TYPE_PNG)); }
  void inject(std::vector<GLenum> errors) {
    canvas->gl = &exhaustible_buffers::calls();
    exhaustible_buffers::errors.assign(errors.begin(), errors.end());
  }
};

// ---- texture compositing ------------------------------------------------------------

TEST_F(effects_test, the_texture_copy_reproduces_colour_and_depth_and_two_stages_do_nothing) {
  show(64, 48);
  scene(2);
  res->RES_SEE_DRAW->write(false);
  struct state {
    GLint program, active, unit1, unit2, buffer, framebuffer, blend_src, blend_dst;
    GLboolean depth, blend, two_sided;
    bool operator==(const state &) const = default;
  };
  auto query = [] {
    state s{};
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.active);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.unit1);
    glActiveTexture(GL_TEXTURE2);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.unit2);
    glActiveTexture(GLenum(s.active));
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.buffer);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.framebuffer);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blend_src);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blend_dst);
    s.depth = glIsEnabled(GL_DEPTH_TEST);
    s.blend = glIsEnabled(GL_BLEND);
    glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &s.two_sided);
    return s;
  };
  static std::vector<unsigned char> texels, refused, copied;
  static std::vector<float> depths, written;
  static bool same_state = false;
  drawing = [&](outline_canvas &c) {
    auto *probe = static_cast<probe_outline *>(&c);
    const int w = 64, h = 48;
    texels.resize(4 * w * h);
    depths.resize(w * h);
    for (int i = 0; i < w * h; ++i) {
      for (int k = 0; k < 4; ++k)
        texels[4 * i + k] = (unsigned char)((i * 37 + k * 91) % 256);
      depths[i] = 0.1f + 0.8f * float(i % w) / w;
    }
    const GLuint colour = probe->make_screen_texture(GL_RGBA8, GL_LINEAR);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const GLuint depth = probe->make_screen_texture(GL_DEPTH_COMPONENT32F, GL_NEAREST);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    refused.assign(4 * w * h, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, refused.data());
    const state before = query();
    c.draw_pixel_texture(colour, false, depth, 1, 1, 0, 0, 0, 0);
    c.draw_pixel_texture(colour, false, depth, 0, 2, 1, 1, 1, 0);
    same_state = query() == before;
    copied.assign(4 * w * h, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, copied.data());
    EXPECT_EQ(copied, refused); // nothing drawn by the refused calls
    glBlendFunc(GL_ONE, GL_ZERO);
    glClear(GL_DEPTH_BUFFER_BIT);
    c.draw_pixel_texture(colour, false, depth, 0, 0, 0, 0, 0, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, copied.data());
    written.assign(w * h, 0);
    glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, written.data());
    glDeleteTextures(1, &colour);
    glDeleteTextures(1, &depth);
  };
  canvas->window_pixels();
  drawing = nullptr;
  EXPECT_TRUE(same_state);
  EXPECT_EQ(copied, texels);
  ASSERT_EQ(written.size(), depths.size());
  // The window's depth buffer holds 16 bits.
  for (size_t i = 0; i < depths.size(); ++i)
    ASSERT_NEAR(written[i], depths[i], 2.0 / 65535) << i;
}

// ---- depth of field -------------------------------------------------------------------

TEST_F(effects_test, the_focused_sphere_stays_sharp_while_the_far_one_blurs) {
  show(320, 240);
  scene(3);
  // Red in front on the left, blue well behind on the right.
  add_surface(0, moved(icosphere(4, 0.8), vertex3d(-1.2, 0, 1.5)), colour_t(255, 0, 0), 1);
  add_surface(1, moved(icosphere(4, 0.8), vertex3d(1.2, 0, -2.5)), colour_t(0, 0, 255), 1);
  const vertex2d red = screen(vertex3d(-1.2, 0, 1.5));
  const screenshot_pixels sharp = canvas->window_pixels();
  // The red sphere's silhouette on its centre row.
  int rim = int(red.x);
  while (rim > 0 && reddish(at(sharp, rim - 1, int(red.y))))
    --rim;
  static float red_depth = 0;
  const vertex2d at_red(rim, red.y);
  drawing = [at_red](outline_canvas &c) {
    glReadPixels(int(at_red.x), c.view.client_height - 1 - int(at_red.y), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                 &red_depth);
  };
  canvas->window_pixels();
  drawing = nullptr;
  save("effects_depth_of_field_off.png");
  // Focus on the red sphere's rim: the focus depth setting that gives its depth.
  const outline_model &v = canvas->view;
  const double c = focus_centre_depth(v.view_angle, v.projection, v.eye_distance);
  ASSERT_GT(red_depth, 0.2);
  ASSERT_LT(red_depth, 0.9);
  res->RES_FOCUS_DEPTH->write(red_depth > c ? 0.5 + (red_depth - c) / (0.9 - c) / 2
                                            : 0.5 - (c - red_depth) / (c - 0.2) / 2);
  res->RES_FOCUS_RANGE->write(0.3);
  const screenshot_pixels blurred = canvas->window_pixels();
  save("effects_depth_of_field.png");
  // Change over each sphere's rim: its pixels next to a pixel of something else,
  // as the sharp image shows them.
  auto rim_change = [&](bool (*mine)(const wxColour &)) {
    double d = 0;
    long n = 0;
    for (int y = 3; y < sharp.height - 3; ++y)
      for (int x = 3; x < sharp.width - 3; ++x) {
        if (!mine(at(sharp, x, y))) continue;
        bool edge = false;
        for (int dy = -1; dy <= 1 && !edge; ++dy)
          for (int dx = -1; dx <= 1 && !edge; ++dx)
            edge = !mine(at(sharp, x + dx, y + dy));
        if (!edge) continue;
        d += std::fabs(brightness(at(sharp, x, y)) - brightness(at(blurred, x, y)));
        ++n;
      }
    EXPECT_GT(n, 30);
    return d / n;
  };
  const double red_rim = rim_change(reddish), blue_rim = rim_change(bluish);
  EXPECT_LT(red_rim, 12);
  EXPECT_GT(blue_rim, 3 * red_rim);

  // A depth copy that fails leaves the image as it was, with one message a run.
  res->RES_FOCUS_RANGE->write(0.0);
  const screenshot_pixels off = canvas->window_pixels();
  EXPECT_EQ(off.rgb, sharp.rgb);
  res->RES_FOCUS_RANGE->write(0.3);
  inject({GL_INVALID_OPERATION});
  EXPECT_EQ(canvas->window_pixels().rgb, sharp.rgb);
  const std::string message =
      "Depth buffer format not matched in depth-of-field (error 1282).\nCorrect focal point simulation not available.";
  EXPECT_TRUE(log.has(wxLOG_Error, message)) << log.dump();
  log.clear();
  inject({GL_INVALID_OPERATION});
  EXPECT_EQ(canvas->window_pixels().rgb, sharp.rgb);
  EXPECT_FALSE(log.contains("depth-of-field"));
  // Settings beyond the slider blur no more than its end.
  canvas->gl = &context_buffer_calls();
  res->RES_FOCUS_RANGE->write(1.0);
  const screenshot_pixels most = canvas->window_pixels();
  EXPECT_NE(most.rgb, blurred.rgb);
  res->RES_FOCUS_RANGE->write(50.0);
  EXPECT_EQ(canvas->window_pixels().rgb, most.rgb);
}

TEST_F(effects_test, the_blur_leaves_the_state_the_paint_expects) {
  show(160, 100);
  scene(3);
  add_surface(0, moved(icosphere(3, 0.8), vertex3d(1.2, 0, -2.5)), colour_t(0, 0, 255), 1);
  res->RES_FOCUS_RANGE->write(1.0);
  res->RES_FOCUS_DEPTH->write(1.0);
  // The blur is the paint's last pass: the test's own pass comes straight after it.
  static GLint draw_framebuffer = -1, read_framebuffer = -1, active = -1, bound[3] = {-1, -1, -1};
  static GLboolean depth = false, blend = false;
  drawing = [](outline_canvas &) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_framebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
    depth = glIsEnabled(GL_DEPTH_TEST);
    blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int unit = 0; unit < 3; ++unit) {
      glActiveTexture(GLenum(GL_TEXTURE0 + unit));
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound[unit]);
    }
    glActiveTexture(GL_TEXTURE0);
  };
  // Focused at the back the radius is 0.07 of the height: two passes at 120 rows,
  // three at 1000.
  for (int height : {120, 1000}) {
    frame->SetClientSize(160, height);
    pump();
    ASSERT_EQ(canvas->view.client_height, height);
    canvas->window_pixels();
    EXPECT_EQ(draw_framebuffer, 0) << height;
    EXPECT_EQ(read_framebuffer, 0) << height;
    EXPECT_TRUE(depth) << height;
    EXPECT_TRUE(blend) << height;
    EXPECT_EQ(active, GL_TEXTURE0) << height;
    for (GLint b : bound)
      EXPECT_EQ(b, 0) << height;
  }
  drawing = nullptr;
}

// ---- shadows --------------------------------------------------------------------------

class shadow_test : public effects_test {
protected:
  // A plate facing the viewer at z -1.1 to -1 and a sphere of radius 0.5 at z 0.6.
  const vertex3d sphere_centre{0, 0, 0.6};

  void plate_and_sphere() {
    test_mesh plate;
    add_slab(plate, vertex3d(-3, -3, -1.1), vertex3d(3, 3, -1));
    add_surface(0, plate, colour_t(230, 230, 230), 1);
    add_surface(1, moved(icosphere(4, 0.5), sphere_centre), colour_t(230, 230, 230), 1);
    ASSERT_GT(res->RES_SURFACE->value[0]->volume, 0);
  }

  // The plate and the sphere in a 200 x 200 view with shadows and occlusion on.
  void small_scene_with_both_effects() {
    show(200, 200);
    scene(3);
    ASSERT_NO_FATAL_FAILURE(plate_and_sphere());
    res->RES_RADIANT_SHADOWS->write(true);
    res->RES_AMBIENT_SCATTER->write(true);
  }

  // Where the ray from the light through the sphere's centre meets the plate's face;
  // a lit point the same distance from the sphere's foot on the other side.
  void shadow_points(vertex2d *dark, vertex2d *lit) {
    const float *k = canvas->key_light_position;
    vertex3d towards;
    if (k[3] == 0) {
      // A direction in eye space, turned back into the world.
      const matrix16d back = canvas->viewing_matrix().invertT();
      towards = (back * vertex3d(k[0], k[1], k[2]) - back * vertex3d(0, 0, 0)).norm();
    } else {
      towards = (vertex3d(k[0], k[1], k[2]) - sphere_centre).norm();
    }
    const double t = (sphere_centre.z + 1) / towards.z;
    const vertex3d hit = sphere_centre - towards * t;
    const vertex3d foot(sphere_centre.x, sphere_centre.y, -1);
    *dark = screen(hit);
    *lit = screen(foot - (hit - foot));
  }

  // Brightness at the shadow and at the lit point, with shadows on and off.
  struct reading {
    double dark_on, lit_on, dark_off, lit_off;
  };
  reading read(const char *picture) {
    vertex2d dark, lit;
    res->RES_RADIANT_SHADOWS->write(true);
    const screenshot_pixels on = canvas->window_pixels();
    if (picture) save(picture);
    shadow_points(&dark, &lit);
    res->RES_RADIANT_SHADOWS->write(false);
    const screenshot_pixels off = canvas->window_pixels();
    return {patch(on, dark), patch(on, lit), patch(off, dark), patch(off, lit)};
  }
};

TEST_F(shadow_test, the_sphere_darkens_the_plate_under_it_from_every_kind_of_light) {
  show(300, 300);
  scene(3);
  plate_and_sphere();
  const reading directional = read("effects_shadow_directional.png");
  EXPECT_LE(directional.dark_on, 0.8 * directional.lit_on);
  EXPECT_GE(directional.dark_off, directional.lit_off - 3);
  EXPECT_EQ(canvas->key_light_position[3], 0);

  res->RES_LIGHTING_NEAR_FAR->write(0.5);
  const reading point = read("effects_shadow_point.png");
  EXPECT_GT(canvas->key_light_position[3], 0);
  EXPECT_LT(canvas->key_light_position[3], 1e-10);
  EXPECT_LE(point.dark_on, 0.8 * point.dark_off);

  res->RES_LIGHTING_NEAR_FAR->write(1.0);
  res->RES_LANDMARKS->value->add(vertex3d(1, 1, 2.2), "lamp", LMARK_DATA);
  res->RES_LIGHTING_LANDMARK->write(wxString("lamp"));
  const reading landmark = read("effects_shadow_landmark.png");
  EXPECT_GT(canvas->key_light_position[3], 1e-10);
  EXPECT_LE(landmark.dark_on, 0.8 * landmark.dark_off);
}

TEST_F(shadow_test, an_open_bowl_turned_away_from_the_light_still_casts_its_shadow) {
  show(300, 300);
  scene(3);
  test_mesh plate;
  add_slab(plate, vertex3d(-3, -3, -1.1), vertex3d(3, 3, -1));
  add_surface(0, plate, colour_t(230, 230, 230), 1);
  // The sphere's half towards the plate, open towards the viewer and the light:
  // every face of it turns away from the light, and none of its own lies in front.
  test_mesh bowl = icosphere(4, 0.5);
  std::erase_if(bowl.triangles, [&](const triangle_t &t) {
    return bowl.points[t.v[0]].pos.z + bowl.points[t.v[1]].pos.z + bowl.points[t.v[2]].pos.z > 0;
  });
  add_surface(1, moved(bowl, sphere_centre), colour_t(230, 230, 230), 1, false);
  const reading r = read(nullptr);
  EXPECT_LE(r.dark_on, 0.8 * r.lit_on);
  EXPECT_GE(r.dark_off, r.lit_off - 3);
}

// The faces turned away of a closed surface are left out of the eye's depth map and
// of the picture, unless the near plane opens it: the picture is the one of the
// same surfaces taken for open, with the effects and without.
TEST_F(shadow_test, closed_surfaces_are_drawn_without_their_far_faces_unless_the_near_plane_opens_them) {
  show(300, 300);
  scene(3);
  res->RES_OUTLINE_VIEW_ANGLE->write(90L);
  plate_and_sphere();
  // A second sphere whose centre lies on the near plane: the eye looks into it.
  canvas->window_pixels();
  const matrix16d to_world = canvas->viewing_matrix().invertT();
  const double near_plane = canvas->view.near_plane;
  ASSERT_GT(near_plane, 0);
  const vertex3d opened_centre = to_world * vertex3d(0.3, 0.2, -near_plane);
  add_surface(2, moved(icosphere(4, 0.4), opened_centre), colour_t(200, 230, 200), 1);
  for (bool effects : {true, false}) {
    res->RES_RADIANT_SHADOWS->write(effects);
    res->RES_AMBIENT_SCATTER->write(effects);
    for (int k : {1, 2})
      canvas->view.surface_buffers_stale[k] = true;
    const screenshot_pixels drawn = canvas->window_pixels();
    if (effects) save("effects_eye_cull.png");
    ASSERT_DOUBLE_EQ(canvas->view.near_plane, near_plane);
    ASSERT_TRUE(canvas->surface_closed[1][1]);
    ASSERT_TRUE(canvas->surface_closed[2][1]);
    const surface_interp &whole = *res->RES_SURFACE->value[1], &opened = *res->RES_SURFACE->value[2];
    EXPECT_TRUE(beyond_near_plane(canvas->viewing_matrix(), near_plane, whole.centre, whole.radius));
    EXPECT_FALSE(beyond_near_plane(canvas->viewing_matrix(), near_plane, opened.centre, opened.radius));
    EXPECT_TRUE(canvas->back_faces_hidden[1]);
    EXPECT_FALSE(canvas->back_faces_hidden[2]);
    // Taken for open, both are drawn whole, into every depth map and the picture.
    for (int k : {1, 2})
      canvas->surface_closed[k][0] = canvas->surface_closed[k][1] = false;
    EXPECT_EQ(largest_change(drawn, canvas->window_pixels()), 0) << effects;
    EXPECT_FALSE(canvas->back_faces_hidden[1]);
  }
}

TEST_F(shadow_test, the_shadow_pass_leaves_the_state_the_paint_expects) {
  ASSERT_NO_FATAL_FAILURE(small_scene_with_both_effects());
  res->RES_LANDMARKS->value->add(vertex3d(1, 1, 2.2), "lamp", LMARK_DATA);
  static GLint draw_framebuffer = -1, read_framebuffer = -1, equation = -1;
  static GLboolean depth = false, blend = false, mask[4] = {};
  static unsigned made[4];
  static float w_before = -1, w_after = -1, radial_w = -1;
  drawing = [](outline_canvas &c) {
    auto *probe = static_cast<probe_outline *>(&c);
    int slots[2] = {0, 1};
    float colours[2][4] = {{0.9f, 0.9f, 0.9f, 1}, {0.9f, 0.9f, 0.9f, 0.5f}};
    w_before = c.key_light_position[3];
    probe->calculate_shadows(slots, colours, 2, &made[0], &made[1], &made[2], &made[3]);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_framebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    depth = glIsEnabled(GL_DEPTH_TEST);
    blend = glIsEnabled(GL_BLEND);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    w_after = c.key_light_position[3];
    radial_w = probe->light1_radial[3];
    for (unsigned &t : made)
      if (t) glDeleteTextures(1, &t);
  };
  // A directional light, then a light at a landmark, rendered in two hemispheres.
  for (const char *landmark : {"", "lamp"}) {
    res->RES_LIGHTING_LANDMARK->write(wxString(landmark));
    canvas->window_pixels();
    for (unsigned t : made)
      EXPECT_NE(t, 0u) << landmark;
    EXPECT_EQ(draw_framebuffer, 0) << landmark;
    EXPECT_EQ(read_framebuffer, 0) << landmark;
    EXPECT_EQ(equation, GL_FUNC_ADD) << landmark;
    EXPECT_TRUE(depth) << landmark;
    EXPECT_TRUE(blend) << landmark;
    for (GLboolean m : mask)
      EXPECT_TRUE(m) << landmark;
    EXPECT_EQ(w_after, w_before) << landmark;
  }
  drawing = nullptr;
  EXPECT_GT(w_after, 1e-10);
  EXPECT_EQ(radial_w, w_after);
}

// A paint that changes nothing the shadow and occlusion are worked out from (here the
// background) takes them as the last paint left them, with the picture a fresh
// working-out gives; a change of anything they read works them out once more.
TEST_F(shadow_test, the_effects_are_worked_out_again_only_when_what_they_read_changes) {
  ASSERT_NO_FATAL_FAILURE(small_scene_with_both_effects());
  canvas->window_pixels();
  long worked = canvas->effects_worked_out;
  res->RES_BACKGROUND->write("#404060");
  const screenshot_pixels kept = canvas->window_pixels();
  EXPECT_EQ(canvas->effects_worked_out, worked);
  canvas->drop_kept_effects();
  EXPECT_EQ(largest_change(kept, canvas->window_pixels()), 0);
  EXPECT_EQ(canvas->effects_worked_out, worked + 1);
  const struct {
    const char *what;
    std::function<void()> change;
  } changes[] = {
      {"the view turned", [&] { canvas->view.set_viewpoint(vertex3d(0.2, 0, 1).norm(), vertex3d(1, 0, -0.2).norm()); }},
      {"the light moved", [] { res->RES_LIGHTING_NEAR_FAR->write(0.5); }},
      {"the zoom", [] { res->RES_OUTLINE_ZOOM->write(res->RES_OUTLINE_ZOOM->value * 1.25); }},
      {"the occlusion's range", [] { res->RES_OCCLUSION_RANGE->write(res->RES_OCCLUSION_RANGE->value + 2); }},
      {"the sphere made translucent",
       [&] {
         res->RES_OBJECT->value[1].opacity = 0.5;
         canvas->view.surface_colours_stale[1] = true;
       }},
      {"the sphere uploaded again", [&] { canvas->view.surface_buffers_stale[1] = true; }},
  };
  for (const auto &c : changes) {
    worked = canvas->effects_worked_out;
    c.change();
    canvas->window_pixels();
    EXPECT_EQ(canvas->effects_worked_out, worked + 1) << c.what;
  }
  // Without the effects nothing is kept: turned on again, they are worked out.
  res->RES_RADIANT_SHADOWS->write(false);
  res->RES_AMBIENT_SCATTER->write(false);
  canvas->window_pixels();
  worked = canvas->effects_worked_out;
  res->RES_RADIANT_SHADOWS->write(true);
  canvas->window_pixels();
  EXPECT_EQ(canvas->effects_worked_out, worked + 1);
}

TEST_F(shadow_test, a_shadow_target_that_cannot_be_made_is_reported_once_and_drawn_unshadowed) {
  show(200, 200);
  scene(3);
  plate_and_sphere();
  const screenshot_pixels plain = canvas->window_pixels();
  res->RES_RADIANT_SHADOWS->write(true);
  // The shadow kept from the paint the setting asked for is dropped, as a change
  // of the view would drop it, so that the next paint works it out again.
  canvas->drop_kept_effects();
  inject({GL_OUT_OF_MEMORY});
  EXPECT_EQ(canvas->window_pixels().rgb, plain.rgb);
  EXPECT_TRUE(log.has(wxLOG_Error, "Not enough graphics memory for shadows (error 1285).\nShadows and ambient "
                                   "occlusion not available."))
      << log.dump();
  log.clear();
  // A failed pass keeps nothing: the next paint tries again.
  inject({GL_OUT_OF_MEMORY});
  EXPECT_EQ(canvas->window_pixels().rgb, plain.rgb);
  EXPECT_FALSE(log.contains("shadows"));
  canvas->gl = &context_buffer_calls();
  EXPECT_NE(canvas->window_pixels().rgb, plain.rgb);
}

// ---- ambient occlusion ----------------------------------------------------------------

namespace {

// An open box turned so that the floor and two inner walls face the viewer.
test_mesh open_box() {
  test_mesh m;
  const matrix16d t = turned(-30, 25);
  add_slab(m, vertex3d(-1, -1, -0.1), vertex3d(1, 1, 0), t);
  add_slab(m, vertex3d(1, -1, -0.1), vertex3d(1.1, 1.1, 1), t);
  add_slab(m, vertex3d(-1.1, 1, -0.1), vertex3d(1, 1.1, 1), t);
  add_slab(m, vertex3d(-1.1, -1.1, -0.1), vertex3d(-1, 1, 1), t);
  add_slab(m, vertex3d(-1, -1.1, -0.1), vertex3d(1, -1, 1), t);
  return m;
}

} // namespace

TEST_F(effects_test, the_inside_corner_of_an_open_box_is_darker_than_its_floor) {
  show(300, 300);
  scene(2);
  add_surface(0, open_box(), colour_t(240, 240, 240), 1);
  res->RES_OCCLUSION_RANGE->write(5L);
  const matrix16d t = turned(-30, 25);
  const vertex2d corner = screen(t * vertex3d(0.93, 0.93, 0.001)), centre = screen(t * vertex3d(0, 0, 0.001));
  const screenshot_pixels plain = canvas->window_pixels();
  res->RES_AMBIENT_SCATTER->write(true);
  const screenshot_pixels occluded = canvas->window_pixels();
  save("effects_occlusion.png");
  EXPECT_LT(patch(occluded, corner), patch(occluded, centre));
  EXPECT_LT(patch(occluded, corner), patch(plain, corner) - 10);
  EXPECT_NEAR(patch(occluded, centre), patch(plain, centre), 3);
}

// A ball lying on the floor of the open box: the creases along the walls and the
// ground about the ball's foot darken, seen in perspective as in an orthographic
// view, and no pixel anywhere brightens.
TEST_F(effects_test, occlusion_darkens_creases_and_contacts_in_both_projections) {
  show(300, 300);
  scene(2);
  const matrix16d t = turned(-30, 25);
  const double ball = 0.35;
  const vertex3d foot(-0.3, -0.2, 0);
  add_surface(0, open_box(), colour_t(240, 240, 240), 1);
  add_surface(1, moved(icosphere(4, ball), t * (foot + vertex3d(0, 0, ball))), colour_t(240, 240, 240), 1);
  res->RES_OCCLUSION_RANGE->write(5L);
  struct projection {
    long view_angle;
    const char *off_picture, *on_picture;
  };
  const projection projections[] = {
      {0, "effects_occlusion_orthographic_off.png", "effects_occlusion_orthographic_on.png"},
      {40, "effects_occlusion_perspective_off.png", "effects_occlusion_perspective_on.png"}};
  for (const projection &p : projections) {
    res->RES_OUTLINE_VIEW_ANGLE->write(p.view_angle);
    res->RES_AMBIENT_SCATTER->write(false);
    const screenshot_pixels off = canvas->window_pixels();
    save(p.off_picture);
    res->RES_AMBIENT_SCATTER->write(true);
    const screenshot_pixels on = canvas->window_pixels();
    save(p.on_picture);
    ASSERT_EQ(on.rgb.size(), off.rgb.size());
    // The creases meet in the box's corner; the ball touches the floor at its foot.
    const vertex2d corner = screen(t * vertex3d(0.97, 0.97, 0.001));
    const vertex2d contact = screen(t * (foot + vertex3d(0.03, 0.03, 0.001)));
    const vertex2d open_floor = screen(t * vertex3d(0.4, 0.4, 0.001));
    long darker_near_corner = 0, darker_near_contact = 0, brighter = 0;
    for (int y = 0; y < on.height; ++y)
      for (int x = 0; x < on.width; ++x) {
        const double change = brightness(at(on, x, y)) - brightness(at(off, x, y));
        brighter += change > 6;
        if (change >= -9) continue;
        darker_near_corner += std::hypot(x - corner.x, y - corner.y) < 30;
        darker_near_contact += std::hypot(x - contact.x, y - contact.y) < 30;
      }
    EXPECT_GT(darker_near_corner, 150) << p.view_angle;
    EXPECT_GT(darker_near_contact, 150) << p.view_angle;
    EXPECT_EQ(brighter, 0) << p.view_angle;
    // The corner darkens many times more than the open floor.
    const double corner_drop = patch(off, corner) - patch(on, corner);
    EXPECT_GT(corner_drop, 40) << p.view_angle;
    EXPECT_LT(std::fabs(patch(on, open_floor) - patch(off, open_floor)), corner_drop / 5) << p.view_angle;
  }
}

// With both effects on, each step draws the shadow's stage and the occlusion's in
// one pass: the light reaching each pixel is what it is with the occlusion off.
TEST_F(effects_test, the_shadow_is_the_same_with_the_occlusion_on_or_off) {
  box_and_translucent_ball();
  res->RES_RADIANT_SHADOWS->write(true);
  static std::vector<float> light[2][2]; // [occlusion][class]
  for (int occluded = 0; occluded < 2; ++occluded) {
    res->RES_AMBIENT_SCATTER->write(occluded == 1);
    drawing = [occluded](outline_canvas &c) {
      unsigned s[2], o[2];
      box_and_ball_effects(c, 2, s, o);
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(o[k] == s[k], occluded == 1) << k;
        std::vector<float> v(4 * size_t(c.view.client_width) * c.view.client_height);
        glBindTexture(GL_TEXTURE_2D, s[k]);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, v.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // The alpha holds the depth without the occlusion, the occlusion with it.
        for (size_t i = 3; i < v.size(); i += 4)
          v[i] = 0;
        light[occluded][k] = std::move(v);
        glDeleteTextures(1, &s[k]);
        if (o[k] && o[k] != s[k]) glDeleteTextures(1, &o[k]);
      }
    };
    canvas->window_pixels();
    drawing = nullptr;
  }
  for (int k = 0; k < 2; ++k) {
    ASSERT_FALSE(light[0][k].empty()) << k;
    EXPECT_EQ(light[1][k], light[0][k]) << k;
    long shaded = 0;
    for (size_t i = 0; i < light[0][k].size(); i += 4)
      shaded += light[0][k][i] < 0.5f;
    EXPECT_GT(shaded, 20) << k; // the light is not the same everywhere
  }
}

TEST_F(effects_test, the_opaque_occlusion_is_the_stronger_of_both_classes) {
  box_and_translucent_ball();
  res->RES_AMBIENT_SCATTER->write(true);
  // Without the shadow and with it, where the occlusion is kept in the alpha of the
  // shadow's texture: the same occlusion either way.
  static std::vector<float> alone[2], both[2], translucent[2];
  for (int radiant = 0; radiant < 2; ++radiant) {
    res->RES_RADIANT_SHADOWS->write(radiant == 1);
    drawing = [radiant](outline_canvas &c) {
      auto texels = [&](unsigned occlusion, unsigned shadow) {
        std::vector<float> v(size_t(c.view.client_width) * c.view.client_height);
        glBindTexture(GL_TEXTURE_2D, occlusion);
        glGetTexImage(GL_TEXTURE_2D, 0, occlusion == shadow ? GL_ALPHA : GL_RED, GL_FLOAT, v.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &occlusion);
        if (shadow != occlusion) glDeleteTextures(1, &shadow);
        return v;
      };
      unsigned s[2], o[2];
      box_and_ball_effects(c, 1, s, o);
      EXPECT_EQ(o[1], 0u);
      EXPECT_EQ(s[0] != 0, radiant == 1);
      alone[radiant] = texels(o[0], s[0]);
      box_and_ball_effects(c, 2, s, o);
      both[radiant] = texels(o[0], s[0]);
      translucent[radiant] = texels(o[1], s[1]);
    };
    canvas->window_pixels();
    drawing = nullptr;
  }
  for (int radiant = 0; radiant < 2; ++radiant) {
    ASSERT_EQ(both[radiant].size(), alone[radiant].size());
    long raised = 0;
    for (size_t i = 0; i < both[radiant].size(); ++i) {
      ASSERT_FLOAT_EQ(both[radiant][i], std::max(alone[radiant][i], translucent[radiant][i])) << radiant << " " << i;
      raised += translucent[radiant][i] > alone[radiant][i] + 0.01f;
    }
    EXPECT_GT(raised, 20) << radiant;
  }
  EXPECT_EQ(both[1], both[0]);
  EXPECT_EQ(translucent[1], translucent[0]);
}

// ---- depth peeling --------------------------------------------------------------------

class peeling_test : public effects_test {
protected:
  void two_spheres() {
    show(240, 240);
    scene(2);
    add_surface(0, moved(icosphere(4, 0.9), vertex3d(-0.4, 0, 0)), colour_t(255, 0, 0), 0.5);
    add_surface(1, moved(icosphere(4, 0.9), vertex3d(0.4, 0, 0)), colour_t(0, 0, 255), 0.5);
  }
  void swap_slots() {
    std::swap(res->RES_SURFACE->value[0], res->RES_SURFACE->value[1]);
    std::swap(res->RES_OBJECT->value[0], res->RES_OBJECT->value[1]);
    canvas->view.surface_buffers_stale[0] = canvas->view.surface_buffers_stale[1] = true;
  }
};

TEST_F(peeling_test, peeled_spheres_blend_in_depth_order_whatever_their_slots) {
  two_spheres();
  res->RES_TRANSLUCENT_LAYERS->write(6L);
  const screenshot_pixels peeled = canvas->window_pixels();
  EXPECT_TRUE(canvas->peeling_done);
  save("effects_peeling.png");
  swap_slots();
  EXPECT_LE(largest_change(peeled, canvas->window_pixels()), 2);
  swap_slots();
  res->RES_TRANSLUCENT_LAYERS->write(0L);
  const screenshot_pixels sorted = canvas->window_pixels();
  EXPECT_FALSE(canvas->peeling_done);
  save("effects_sorted.png");
  swap_slots();
  EXPECT_GT(largest_change(sorted, canvas->window_pixels()), 20);
}

TEST_F(peeling_test, peeling_stops_at_the_first_empty_layer_with_the_same_picture) {
  // Where the spheres overlap a view ray meets four surfaces: a fifth layer is
  // empty, and so would be any after it.
  two_spheres();
  res->RES_TRANSLUCENT_LAYERS->write(4L);
  const screenshot_pixels four = canvas->window_pixels();
  EXPECT_EQ(canvas->layers_peeled, 4);
  res->RES_TRANSLUCENT_LAYERS->write(8L);
  const screenshot_pixels eight = canvas->window_pixels();
  EXPECT_EQ(canvas->layers_peeled, 4);
  EXPECT_EQ(largest_change(four, eight), 0);
  // Fewer layers than surfaces: each one holds fragments.
  res->RES_TRANSLUCENT_LAYERS->write(2L);
  canvas->window_pixels();
  EXPECT_EQ(canvas->layers_peeled, 2);
}

// A ring seen from its side, over an opaque ball: a view ray through both sides of
// it meets four layers, taken from the faces turned to the eye and away in turn; the
// picture is the one of the same surface taken for open. A surface of two balls, one
// behind the other, is peeled whole: its pieces might lie inside each other.
TEST_F(peeling_test, one_closed_piece_is_peeled_a_side_at_a_time_with_the_same_picture) {
  show(240, 240);
  scene(2);
  // About the y axis: points (R + r cos v) cos u, r sin v, -(R + r cos v) sin u.
  test_mesh ring;
  const int around = 48, across = 16;
  const double R = 0.8, r = 0.3;
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j) {
      const double u = 2 * M_PI * i / around, v = 2 * M_PI * j / across;
      ring.add(vertex3d((R + r * std::cos(v)) * std::cos(u), r * std::sin(v), -(R + r * std::cos(v)) * std::sin(u)));
    }
  auto at = [&](int i, int j) { return int64_t((i % around) * across + j % across); };
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j) {
      ring.tri(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      ring.tri(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  test_mesh balls = moved(icosphere(4, 0.6), vertex3d(-0.2, 0, 0.6));
  const test_mesh back = moved(icosphere(4, 0.6), vertex3d(0.3, 0, -0.8));
  const int64_t first = int64_t(balls.points.size());
  balls.points.insert(balls.points.end(), back.points.begin(), back.points.end());
  for (triangle_t t : back.triangles) {
    for (int64_t &v : t.v)
      v += first;
    balls.triangles.push_back(t);
  }
  add_surface(1, moved(icosphere(3, 0.3), vertex3d(0.5, 0.2, -1.6)), colour_t(0, 0, 255), 1);
  res->RES_TRANSLUCENT_LAYERS->write(6L);
  for (const test_mesh *m : {&ring, &balls}) {
    const bool alternate = m == &ring;
    add_surface(0, *m, colour_t(255, 0, 0), 0.5);
    const screenshot_pixels drawn = canvas->window_pixels();
    if (alternate) save("effects_peeling_sides.png");
    ASSERT_TRUE(canvas->peeling_done);
    ASSERT_TRUE(canvas->surface_closed[0][1]);
    EXPECT_TRUE(canvas->back_faces_hidden[0]);
    EXPECT_EQ(canvas->surface_one_piece[0][1], alternate);
    EXPECT_EQ(canvas->layers_peeled, 4);
    canvas->surface_closed[0][0] = canvas->surface_closed[0][1] = false;
    EXPECT_EQ(largest_change(drawn, canvas->window_pixels()), 0) << alternate;
    EXPECT_EQ(canvas->layers_peeled, 4);
  }
}

TEST_F(peeling_test, peeling_leaves_the_state_the_paint_expects) {
  two_spheres();
  res->RES_TRANSLUCENT_LAYERS->write(3L);
  res->RES_BACKGROUND->write("#336699");
  struct state {
    bool drawn = false;
    GLint draw_framebuffer = -1, read_framebuffer = -1, source = -1, destination = -1, source_alpha = -1,
          destination_alpha = -1, depth_function = -1, active = -1, unit1 = -1, unit2 = -1;
    GLboolean blend = false, depth = false;
    GLfloat clear[4] = {-1, -1, -1, -1};
  };
  static state s;
  drawing = [](outline_canvas &c) {
    auto *probe = static_cast<probe_outline *>(&c);
    int slots[2] = {0, 1};
    float colours[2][4] = {{1, 0, 0, 0.5f}, {0, 0, 1, 0.5f}};
    // Settings a paint may leave, which peeling must not depend on or keep.
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glClearColor(1, 1, 1, 1);
    s.drawn = probe->depth_peel(slots, colours, 2, 0, 0);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.draw_framebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.read_framebuffer);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.source);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.destination);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.source_alpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.destination_alpha);
    glGetIntegerv(GL_DEPTH_FUNC, &s.depth_function);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear);
    s.blend = glIsEnabled(GL_BLEND);
    s.depth = glIsEnabled(GL_DEPTH_TEST);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.active);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.unit1);
    glActiveTexture(GL_TEXTURE2);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.unit2);
    glActiveTexture(GL_TEXTURE0);
  };
  canvas->window_pixels();
  drawing = nullptr;
  EXPECT_TRUE(s.drawn);
  EXPECT_EQ(s.draw_framebuffer, 0);
  EXPECT_EQ(s.read_framebuffer, 0);
  EXPECT_TRUE(s.blend);
  EXPECT_EQ(s.source, GL_ONE);
  EXPECT_EQ(s.destination, GL_ZERO);
  EXPECT_EQ(s.source_alpha, GL_ONE);
  EXPECT_EQ(s.destination_alpha, GL_ZERO);
  EXPECT_EQ(s.depth_function, GL_LEQUAL);
  EXPECT_TRUE(s.depth);
  EXPECT_EQ(s.active, GL_TEXTURE0);
  EXPECT_EQ(s.unit1, 0);
  EXPECT_EQ(s.unit2, 0);
  // The background colour, with alpha 0.
  const float background[4] = {0x33 / 255.f, 0x66 / 255.f, 0x99 / 255.f, 0};
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(s.clear[k], background[k], 1e-6) << k;
}

TEST_F(peeling_test, one_layer_shows_the_nearest_fragment_and_leaves_its_depth) {
  two_spheres();
  res->RES_TRANSLUCENT_LAYERS->write(1L);
  // Where the red sphere is in front of the blue one, near the red's centre.
  const vertex2d front = screen(vertex3d(-0.3, 0, 0.89));
  static float depth = -1;
  drawing = [front](outline_canvas &c) {
    glReadPixels(int(front.x), c.view.client_height - 1 - int(front.y), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  };
  const wxColour one = at(canvas->window_pixels(), int(front.x), int(front.y));
  const float one_depth = depth;
  res->RES_TRANSLUCENT_LAYERS->write(6L);
  const wxColour six = at(canvas->window_pixels(), int(front.x), int(front.y));
  EXPECT_FLOAT_EQ(depth, one_depth);
  // The same spheres opaque: the nearest surface's depth.
  res->RES_OBJECT->value[0].opacity = res->RES_OBJECT->value[1].opacity = 1;
  canvas->view.surface_colours_stale[0] = canvas->view.surface_colours_stale[1] = true;
  canvas->window_pixels();
  drawing = nullptr;
  EXPECT_NEAR(one_depth, depth, 2.0 / 65535);
  // The front sphere alone, one layer: the same colour as with the other behind it.
  res->RES_OBJECT->value[0].opacity = res->RES_OBJECT->value[1].opacity = 0.5;
  res->RES_TRANSLUCENT_LAYERS->write(1L);
  const bool red_in_front = reddish(one);
  const int hidden = red_in_front ? 1 : 0;
  res->RES_OBJECT->value[hidden].opacity = 0;
  canvas->view.surface_colours_stale[0] = canvas->view.surface_colours_stale[1] = true;
  const wxColour alone = at(canvas->window_pixels(), int(front.x), int(front.y));
  EXPECT_LE(std::abs(alone.Red() - one.Red()) + std::abs(alone.Blue() - one.Blue()), 4);
  // Six layers let the sphere behind show through.
  EXPECT_GT(red_in_front ? six.Blue() - one.Blue() : six.Red() - one.Red(), 10);
}

TEST_F(peeling_test, a_translucent_frame_plane_is_peeled_without_any_surface) {
  res->RES_XSCALE->write(0.02);
  res->RES_YSCALE->write(0.02);
  show(200, 200);
  load_posed_frames(200, 100, {{0, 0, 0, 0, 0, 0}}, [](int, int, int) { return 200; });
  res->RES_SEE_OUTLINES->write(1L);
  res->RES_SEE_DRAW->write(true);
  res->RES_DISPLAY_COG->write(false);
  res->RES_TRANSLUCENT_LAYERS->write(6L);
  res->RES_RESLICE_OPACITY->write(0.5);
  vertex2d middle;
  canvas->world_to_click(vertex3d(2, 1, 0), &middle);
  const wxColour peeled = at(canvas->window_pixels(), int(middle.x), int(middle.y));
  EXPECT_TRUE(canvas->peeling_done);
  save("effects_peeled_plane.png");
  res->RES_TRANSLUCENT_LAYERS->write(0L);
  const wxColour blended = at(canvas->window_pixels(), int(middle.x), int(middle.y));
  EXPECT_FALSE(canvas->peeling_done);
  // Half the frame's grey over the background either way.
  EXPECT_NEAR(peeled.Red(), blended.Red(), 3);
  EXPECT_GT(peeled.Red(), 140);
  res->RES_RESLICE_OPACITY->write(1.0);
  res->RES_TRANSLUCENT_LAYERS->write(6L);
  canvas->window_pixels();
  EXPECT_FALSE(canvas->peeling_done);
}

TEST_F(peeling_test, an_opaque_scene_without_planes_to_show_is_not_peeled) {
  show(240, 240);
  scene(2);
  add_surface(0, icosphere(4, 0.9), colour_t(255, 0, 0), 1);
  // Translucent planes would be peeled, but no frame or plane is placed.
  res->RES_RESLICE_OPACITY->write(0.5);
  const screenshot_pixels plain = canvas->window_pixels();
  res->RES_TRANSLUCENT_LAYERS->write(6L);
  EXPECT_EQ(canvas->window_pixels().rgb, plain.rgb);
  EXPECT_FALSE(canvas->peeling_done);
  EXPECT_TRUE(canvas->surfaces_drawn);
}

TEST_F(peeling_test, a_depth_copy_that_fails_falls_back_to_sorted_blending_once_reported) {
  two_spheres();
  const screenshot_pixels sorted = canvas->window_pixels();
  res->RES_TRANSLUCENT_LAYERS->write(6L);
  // Making the textures succeeds; the copy of the window's depth fails.
  inject({GL_NO_ERROR, GL_INVALID_OPERATION});
  EXPECT_EQ(canvas->window_pixels().rgb, sorted.rgb);
  EXPECT_FALSE(canvas->peeling_done);
  EXPECT_TRUE(log.has(wxLOG_Error, "Depth buffer format not matched in depth peeling (error 1282).\nCorrect "
                                   "translucency not available."))
      << log.dump();
  log.clear();
  // Later failures of either kind fall back quietly.
  inject({GL_OUT_OF_MEMORY});
  EXPECT_EQ(canvas->window_pixels().rgb, sorted.rgb);
  EXPECT_TRUE(log.entries().empty()) << log.dump();
  canvas->gl = &context_buffer_calls();
  canvas->window_pixels();
  EXPECT_TRUE(canvas->peeling_done);
}

// Run in a process of its own (KEL_PEEL_MEMORY set): the message comes once a run.
TEST_F(peeling_test, textures_that_cannot_be_made_fall_back_to_sorted_blending) {
  if (!std::getenv("KEL_PEEL_MEMORY")) GTEST_SKIP() << "runs alone, with KEL_PEEL_MEMORY set";
  two_spheres();
  const screenshot_pixels sorted = canvas->window_pixels();
  res->RES_TRANSLUCENT_LAYERS->write(6L);
  inject({GL_OUT_OF_MEMORY});
  EXPECT_EQ(canvas->window_pixels().rgb, sorted.rgb);
  EXPECT_TRUE(log.has(wxLOG_Error, "Not enough graphics memory for depth peeling (error 1285).\nCorrect "
                                   "translucency not available."))
      << log.dump();
}
