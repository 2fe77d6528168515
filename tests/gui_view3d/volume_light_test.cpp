// The volume lit by the key light with radiant shadows, read back from small
// views: the ball's half towards the light is brighter, a dense ball shadows a
// faint slab behind it and an opaque plate behind the volume, a near light keeps
// the silhouette and falls off with distance, every pass gives finite colour,
// each mode leaves the GL state the other passes expect and no working texture,
// and so does a render cancelled or thrown out of, and a crop face cut through
// opaque data is lit evenly, without speckle.

#include "support/write_passes.h"
#include "volume_fixture.h"

#include <GL/glext.h>

#include <functional>
#include <stdexcept>

namespace {

// A light from the upper left at infinity, in front: its eye-space direction.
constexpr double upper_left_lr = -0.15, upper_left_ud = -0.3;
vertex3d direction_of(double left_right, double up_down) {
  return vertex3d(std::sin(M_PI * left_right), -std::sin(M_PI * up_down / 2),
                  std::cos(M_PI * left_right) * std::cos(M_PI * up_down / 2))
      .norm();
}

} // namespace

class volume_light_test : public volume_test {
protected:
  // A dense ball at eye-space offset ball and faint specks in the eight corners,
  // which keep the whole stack in the drawn box.
  void load_ball_and_corner_specks(const vertex3d &ball) {
    load_eye_stack([&](const vertex3d &e) {
      if ((e - ball).length() < 0.2) return 250;
      return std::fabs(std::fabs(e.x) - 1.1) < 0.06 && std::fabs(std::fabs(e.y) - 1.1) < 0.06 &&
                     std::fabs(std::fabs(e.z) - 1.1) < 0.06
                 ? 150
                 : 0;
    });
  }
  // A white plate facing the viewer just behind the stack, as object 0's surface.
  void add_plate_behind() {
    test_mesh plate = box(-2, 2, -2, 2, 0.02);
    for (point_t &q : plate.points)
      q.pos = from_eye(centre(), q.pos + vertex3d(0, 0, -1.3));
    add_surface(0, plate, colour_t(255, 255, 255), 1);
  }
  void light_from(double left_right, double up_down, double near_far = 1.0, double front_side = 0.75) {
    res->RES_LIGHTING_LEFT_RIGHT->write(left_right);
    res->RES_LIGHTING_UP_DOWN->write(up_down);
    res->RES_LIGHTING_NEAR_FAR->write(near_far);
    res->RES_LIGHTING_FRONT_SIDE->write(front_side);
  }
  // The world point at eye-space offset e from the world point c.
  vertex3d from_eye(const vertex3d &c, const vertex3d &e) const {
    return c + eye_axis(0) * e.x + eye_axis(1) * e.y + eye_axis(2) * e.z;
  }
  // Mean brightness of the 5 × 5 pixels round a screen point.
  static double mean_at(const screenshot_pixels &p, vertex2d s) {
    double sum = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        sum += brightness(at(p, int(s.x) + dx, int(s.y) + dy));
    return sum / 25;
  }
  // A white transfer function: faint (opacity 200, thinned for a small stack)
  // from level 100, opaque from 201.
  void faint_and_dense() {
    volume_object *rows = res->RES_VOLUME->value;
    const colour_t white(255, 255, 255);
    rows[0] = {true, white, 0, 0, 100, 0, 99};
    rows[1] = {true, white, 200, 0, 100, 0, 100};
    rows[2] = {true, white, 200, 0, 100, 0, 200};
    rows[3] = {true, white, 255, 0, 100, 0, 201};
    canvas->view.need_volume_maps = true;
  }
  // A 48³ stack whose voxels are chosen by their eye-space offset from the
  // stack's centre (the view's orientation does not depend on the data).
  static constexpr int m = 48;
  void load_eye_stack(const std::function<int(const vertex3d &)> &value) {
    load_stack(m, m, m, [](int, int, int) { return 0; });
    const matrix16d M = canvas->view.modelview;
    const vertex3d c = M * centre();
    std::vector<unsigned char> v(size_t(m) * m * m);
    for (int f = 0; f < m; ++f)
      for (int y = 0; y < m; ++y)
        for (int x = 0; x < m; ++x)
          v[(size_t(f) * m + y) * m + x] =
              (unsigned char)value(M * world(vertex3d(x * spacing, y * spacing, f * spacing)) - c);
    bufp->images.clear();
    bufp->positions.clear();
    load_stack(m, m, m, [&](int f, int x, int y) { return v[(size_t(f) * m + y) * m + x]; });
    faint_and_dense();
    canvas->view.need_volume_texture = true; // the same size as the stack before
    canvas->window_pixels();
  }
  vertex3d centre() const { return world(vertex3d(m / 2 * spacing, m / 2 * spacing, (m - 1) / 2.0 * spacing)); }
  // Where the line from the eye-space point b away from the light l meets the
  // eye-space depth z, on the screen.
  vertex2d shadow_at(const vertex3d &b, const vertex3d &l, double z) const {
    const vertex3d s = b - l * ((b.z - z) / l.z);
    return screen(from_eye(centre(), vertex3d(s.x, s.y, s.z)));
  }
};

TEST_F(volume_light_test, the_half_of_the_ball_facing_the_light_is_brighter) {
  show(256, 256);
  load_ball();
  res->RES_RADIANT_SHADOWS->write(true);
  light_from(-0.25, -0.5);
  const screenshot_pixels p = canvas->window_pixels();
  ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/volume_light_ball.png", wxBITMAP_TYPE_PNG));
  const std::vector<bool> d = drawn(p, bare());
  const vertex2d c = screen(ball_centre());
  const double R = screen_radius(ball_radius);
  const vertex2d l = screen(from_eye(ball_centre(), direction_of(-0.25, -0.5)));
  const vertex2d dir(l.x - c.x, l.y - c.y);
  double lit = 0, dark = 0;
  long lit_n = 0, dark_n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const double dx = x + 0.5 - c.x, dy = y + 0.5 - c.y;
      if (std::hypot(dx, dy) > 0.9 * R || !d[size_t(y) * p.width + x]) continue;
      const double along = (dx * dir.x + dy * dir.y) / std::hypot(dir.x, dir.y);
      if (along > 3) lit += brightness(at(p, x, y)), ++lit_n;
      if (along < -3) dark += brightness(at(p, x, y)), ++dark_n;
    }
  ASSERT_GT(lit_n, 500);
  ASSERT_GT(dark_n, 500);
  EXPECT_GT(lit / double(lit_n), dark / double(dark_n) + 20) << lit / double(lit_n) << " " << dark / double(dark_n);
}

TEST_F(volume_light_test, a_dense_ball_shadows_a_faint_slab_behind_it) {
  show(192, 192);
  // Eye space: a ball of radius 0.2 cm in front, a slab 0.25 cm thick behind.
  const vertex3d ball(-0.17, 0.17, 0.25);
  load_eye_stack([&](const vertex3d &e) {
    if ((e - ball).length() < 0.2) return 250;
    return e.z > -0.45 && e.z < -0.2 ? 150 : 0;
  });
  light_from(upper_left_lr, upper_left_ud);
  const vertex3d l = direction_of(upper_left_lr, upper_left_ud);
  const vertex2d shadow = shadow_at(ball, l, -0.325);
  const vertex2d clear = screen(from_eye(centre(), vertex3d(0.5, -0.5, -0.325)));
  const vertex2d b = screen(from_eye(centre(), ball));
  ASSERT_GT(std::hypot(shadow.x - b.x, shadow.y - b.y), screen_radius(0.2) + 4) << "the ball hides its shadow";
  struct row {
    bool radiant;
    const char *picture;
  };
  double shadowed[2], open[2];
  for (const row &r : {row{false, "volume_light_slab_unlit.png"}, row{true, "volume_light_slab_shadow.png"}}) {
    res->RES_RADIANT_SHADOWS->write(r.radiant);
    const screenshot_pixels p = canvas->window_pixels();
    ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/" + r.picture, wxBITMAP_TYPE_PNG));
    shadowed[r.radiant] = mean_at(p, shadow), open[r.radiant] = mean_at(p, clear);
  }
  EXPECT_LT(shadowed[1], open[1] - 40) << shadowed[1] << " " << open[1];
  EXPECT_GT(shadowed[0], open[0] - 10) << shadowed[0] << " " << open[0];
  EXPECT_LT(shadowed[1], shadowed[0] - 40);
}

TEST_F(volume_light_test, an_opaque_plate_behind_the_volume_takes_the_balls_shadow) {
  show(192, 192);
  const vertex3d ball(-0.17, 0.17, 0.25);
  load_ball_and_corner_specks(ball);
  light_from(upper_left_lr, upper_left_ud);
  res->RES_BACKGROUND_CONST->write(true);
  add_plate_behind();
  const vertex3d l = direction_of(upper_left_lr, upper_left_ud);
  const vertex2d shadow = shadow_at(ball, l, -1.2);
  // The plate's pixel on the light's line through the ball, by radiant shadows
  // (on, off) and plate (shown, hidden).
  double at_shadow[2][2];
  struct row {
    bool radiant, plate;
    const char *picture;
  };
  for (const row &r :
       {row{true, true, "volume_light_plate_shadow.png"}, row{false, true, "volume_light_plate_unlit.png"},
        row{true, false, "volume_light_no_plate.png"}, row{false, false, nullptr}}) {
    res->RES_RADIANT_SHADOWS->write(r.radiant);
    res->RES_SEE_DRAW->write(r.plate); // object surfaces are shown with the Draw display
    const screenshot_pixels p = canvas->window_pixels();
    if (r.picture) {
      ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/" + r.picture, wxBITMAP_TYPE_PNG));
    }
    at_shadow[r.radiant][r.plate] = mean_at(p, shadow);
  }
  EXPECT_LT(at_shadow[1][1], at_shadow[0][1] - 60) << at_shadow[1][1] << " " << at_shadow[0][1];
  EXPECT_NEAR(at_shadow[1][0], at_shadow[0][0], 12);
}

TEST_F(volume_light_test, a_near_light_in_front_of_the_ball_shadows_the_opaque_plate_behind_it) {
  show(192, 192);
  // The ball and the corner specks of the plate test; the lamp inside the stack,
  // in front of the ball towards the upper left, so the slices fan out from it in
  // two passes and the ball's shadow falls on the plate towards the lower right.
  const vertex3d ball(-0.17, 0.17, 0.25), lamp = ball + vertex3d(-0.3, 0.3, 0.5);
  load_ball_and_corner_specks(ball);
  res->RES_BACKGROUND_CONST->write(true);
  add_plate_behind();
  res->RES_SEE_DRAW->write(true);
  res->RES_LANDMARKS->value->add(from_eye(centre(), lamp), "lamp", LMARK_DATA);
  res->RES_LIGHTING_LANDMARK->write(wxString("lamp"));
  res->RES_LIGHTING_NEAR_FAR->write(0.5);
  const vertex3d s = ball + (ball - lamp) * ((ball.z + 1.2) / (lamp.z - ball.z));
  const vertex2d shadow = screen(from_eye(centre(), s));
  double at_shadow[2];
  long passes = 0;
  for (bool radiant : {false, true}) {
    res->RES_RADIANT_SHADOWS->write(radiant);
    volume_state().after_pass = [&](GLuint, int, int) { passes += radiant; };
    const screenshot_pixels p = canvas->window_pixels();
    volume_state().after_pass = nullptr;
    if (radiant) {
      ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/volume_light_near_plate.png", wxBITMAP_TYPE_PNG));
    }
    at_shadow[radiant] = mean_at(p, shadow);
  }
  ASSERT_NE(canvas->key_light_position[3], 0.f) << "the lamp is a light at a finite position";
  EXPECT_EQ(passes, 2);
  EXPECT_LT(at_shadow[1], at_shadow[0] - 40) << at_shadow[1] << " " << at_shadow[0];
}

TEST_F(volume_light_test, a_near_light_keeps_the_silhouette_and_falls_off_with_distance) {
  show(192, 192);
  load_ball();
  const std::vector<bool> unlit = drawn(canvas->window_pixels(), bare());
  // A lamp inside the ball's box, off the ball towards the upper left and front.
  const vertex3d lamp = from_eye(ball_centre(), vertex3d(-0.75, 0.75, 0.45) * ball_radius);
  res->RES_LANDMARKS->value->add(lamp, "lamp", LMARK_DATA);
  res->RES_LIGHTING_LANDMARK->write(wxString("lamp"));
  res->RES_LIGHTING_NEAR_FAR->write(0.5);
  res->RES_RADIANT_SHADOWS->write(true);
  const screenshot_pixels none = bare();
  const screenshot_pixels p = canvas->window_pixels();
  ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/volume_light_near.png", wxBITMAP_TYPE_PNG));
  ASSERT_NE(canvas->key_light_position[3], 0.f) << "the lamp is a light at a finite position";
  const std::vector<bool> lit = drawn(p, none);
  long both = 0, either = 0;
  for (size_t i = 0; i < lit.size(); ++i)
    both += lit[i] && unlit[i], either += lit[i] || unlit[i];
  EXPECT_GE(double(both) / double(either), 0.9) << both << " of " << either;

  // Drawn pixels by their distance from the lamp on the screen: nearest third against farthest.
  const vertex2d at_lamp = screen(lamp);
  std::vector<std::pair<double, double>> by_distance;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (lit[size_t(y) * p.width + x])
        by_distance.emplace_back(std::hypot(x + 0.5 - at_lamp.x, y + 0.5 - at_lamp.y), brightness(at(p, x, y)));
  std::sort(by_distance.begin(), by_distance.end());
  const size_t third = by_distance.size() / 3;
  ASSERT_GT(third, 300u);
  double nearer = 0, farther = 0;
  for (size_t i = 0; i < third; ++i)
    nearer += by_distance[i].second, farther += by_distance[by_distance.size() - 1 - i].second;
  EXPECT_GT(nearer, 1.15 * farther) << nearer / double(third) << " " << farther / double(third);
}

TEST_F(volume_light_test, a_near_light_behind_with_a_head_light_draws_two_passes_of_finite_colour) {
  show(128, 128);
  load_ball();
  const vertex3d lamp = from_eye(ball_centre(), vertex3d(0.3, 0.2, -1.6) * ball_radius);
  res->RES_LANDMARKS->value->add(lamp, "lamp", LMARK_DATA);
  res->RES_LIGHTING_LANDMARK->write(wxString("lamp"));
  res->RES_LIGHTING_NEAR_FAR->write(0.5);
  res->RES_RADIANT_SHADOWS->write(true);
  long passes = 0, bad = 0, pixels = 0;
  volume_state().after_pass = [&](GLuint colour, int W, int H) {
    ++passes;
    std::vector<float> rgba(size_t(W) * H * 4);
    glBindTexture(GL_TEXTURE_2D, colour);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) {
      ++pixels;
      bool ok = std::isfinite(rgba[i]) && std::isfinite(rgba[i + 1]) && std::isfinite(rgba[i + 2]);
      ok = ok && rgba[i + 3] >= 0 && rgba[i + 3] <= 1;
      bad += !ok;
    }
  };
  const screenshot_pixels p = canvas->window_pixels();
  volume_state().after_pass = nullptr;
  ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/volume_light_near_behind.png", wxBITMAP_TYPE_PNG));
  EXPECT_GT(canvas->head_light, 0.f);
  EXPECT_EQ(passes, 2);
  EXPECT_GT(pixels, 0);
  EXPECT_EQ(bad, 0);
  const vertex2d c = screen(ball_centre());
  EXPECT_TRUE(bluish(at(p, int(c.x), int(c.y)))) << at(p, int(c.x), int(c.y)).GetAsString().ToStdString();
}

TEST_F(volume_light_test, every_mode_restores_the_gl_state_and_keeps_no_working_texture) {
  show(64, 64);
  load_stack(24, 24, 24, [](int f, int x, int y) { return std::hypot(x - 12, y - 12, f - 12) < 8 ? 200 : 0; });
  res->RES_LANDMARKS->value->add(world(vertex3d(0.3, 0.3, 0.3)), "lamp", LMARK_DATA);
  struct mode {
    const char *name;
    bool radiant, scatter, plate;
    double left_right, front_side, near_far;
    const char *lamp;
  };
  const mode modes[] = {{"off", false, false, false, -0.15, 0.75, 1, "??"},
                        {"front", true, false, false, -0.15, 0.75, 1, "??"},
                        {"behind", true, false, false, 0.8, 1, 1, "??"},
                        {"behind_head", true, false, false, 0.8, 0.75, 1, "??"},
                        {"behind_scatter_opaque", true, true, true, 0.8, 0.75, 1, "??"},
                        {"near", true, false, true, -0.15, 0.75, 0.5, "lamp"}};
  add_surface(0, moved(box(-0.2, 0.2, -0.2, 0.2, 0.05), world(vertex3d(0.6, 0.6, -0.4))), colour_t(255, 255, 255), 1);
  auto set = [&](const mode &md) {
    res->RES_RADIANT_SHADOWS->write(md.radiant);
    res->RES_AMBIENT_SCATTER->write(md.scatter);
    res->RES_SEE_DRAW->write(md.plate);
    res->RES_LIGHTING_LANDMARK->write(wxString(md.lamp));
    light_from(md.left_right, -0.3, md.near_far, md.front_side);
  };
  for (const mode &md : modes) {
    set(md);
    std::vector<int> after;
    drawing = [&](outline_canvas &) { after = gl_state(md.radiant); };
    const screenshot_pixels p = canvas->window_pixels();
    drawing = nullptr;
    ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/volume_light_mode_" + md.name + ".png", wxBITMAP_TYPE_PNG));
    EXPECT_EQ(after, expected_gl_state(md.radiant)) << md.name;
    const std::vector<bool> d = drawn(p, bare());
    EXPECT_GT(std::count(d.begin(), d.end(), true), 100) << md.name;
  }
  const long before = live_textures();
  for (int paint = 0; paint < 100; ++paint) {
    if (paint % 17 == 0) set(modes[paint / 17]);
    canvas->window_pixels();
  }
  EXPECT_EQ(live_textures(), before);
}

TEST_F(volume_light_test, a_two_pass_render_cut_short_keeps_no_working_texture) {
  show(64, 64);
  load_stack(24, 24, 24, [](int f, int x, int y) { return std::hypot(x - 12, y - 12, f - 12) < 8 ? 200 : 0; });
  // A key light behind with a head light draws two passes, and with an opaque
  // plate in the scene the first pass's colour is kept aside for the second.
  add_surface(0, moved(box(-0.2, 0.2, -0.2, 0.2, 0.05), world(vertex3d(0.6, 0.6, -0.4))), colour_t(255, 255, 255), 1);
  res->RES_SEE_DRAW->write(true);
  res->RES_RADIANT_SHADOWS->write(true);
  light_from(0.8, -0.3, 1, 0.75);
  long passes = 0;
  volume_state().after_pass = [&](GLuint, int, int) { ++passes; };
  canvas->window_pixels();
  ASSERT_EQ(passes, 2);
  const long before = live_textures();

  // Each way out asked at every look between slices; the first pass reports
  // shares below a half, the second from a half on.
  struct way_out {
    const char *name;
    std::function<bool(double)> look;
    bool throws;
    long passes;
  };
  const way_out ways[] = {
      {"cancelled in the first pass", [](double) { return false; }, false, 1},
      {"thrown out of in the first pass", [](double) -> bool { throw std::runtime_error("first"); }, true, 0},
      {"thrown out of in the second pass",
       [](double done) {
         if (done >= 0.5) throw std::runtime_error("second");
         return true;
       },
       true, 1},
  };
  for (const way_out &w : ways) {
    long thrown = 0;
    passes = 0;
    for (int render = 0; render < 5; ++render) {
      volume_render_state &st = volume_state();
      st.cancelled = false;
      st.between_slices = w.look;
      canvas->SetCurrent(*canvas->context);
      try {
        canvas->volume_render(false, false, false);
      } catch (const std::runtime_error &) {
        ++thrown;
      }
      st.between_slices = nullptr;
    }
    EXPECT_EQ(thrown, w.throws ? 5 : 0) << w.name;
    EXPECT_EQ(passes, 5 * w.passes) << w.name;
    EXPECT_EQ(live_textures(), before) << w.name;
    EXPECT_EQ(gl_state(true), expected_gl_state(true)) << w.name;
  }
  volume_state().after_pass = nullptr;
  volume_state().cancelled = false;
  // The data texture and the maps were whole: the next paint draws the volume.
  const screenshot_pixels p = canvas->window_pixels();
  ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/volume_light_after_cut_short.png", wxBITMAP_TYPE_PNG));
  const std::vector<bool> d = drawn(p, bare());
  EXPECT_GT(std::count(d.begin(), d.end(), true), 100);
}

TEST_F(volume_light_test, a_crop_face_through_opaque_data_is_lit_without_speckle) {
  show(256, 256);
  // An opaque block filling the stack, cut at 60 % across the axis that faces the
  // viewer most, so that the slices tilted towards a side light cross the face.
  load_eye_stack([](const vertex3d &) { return 250; });
  const vertex3d o = world(vertex3d(0, 0, 0));
  int axis = 0;
  double facing[3];
  for (int a = 0; a < 3; ++a) {
    facing[a] = eye_axis(2).dot(world(vertex3d(a == 0, a == 1, a == 2)) - o);
    if (std::fabs(facing[a]) > std::fabs(facing[axis])) axis = a;
  }
  const bool high = facing[axis] > 0;
  double_res_t *const lows[3] = {res->RES_VOLUME_CROP_X_LOW, res->RES_VOLUME_CROP_Y_LOW, res->RES_VOLUME_CROP_Z_LOW};
  double_res_t *const highs[3] = {res->RES_VOLUME_CROP_X_HIGH, res->RES_VOLUME_CROP_Y_HIGH,
                                  res->RES_VOLUME_CROP_Z_HIGH};
  (high ? highs : lows)[axis]->write(high ? 60.0 : 40.0);
  res->RES_RADIANT_SHADOWS->write(true);
  // The face's pixels, away from its edges.
  const vertex3d extent(m * spacing, m * spacing, (m - 1) * spacing);
  std::vector<bool> face(size_t(256) * 256);
  for (double u = 0.15; u <= 0.85; u += 0.002)
    for (double v = 0.15; v <= 0.85; v += 0.002) {
      double t[3];
      t[axis] = high ? 0.6 : 0.4, t[(axis + 1) % 3] = u, t[(axis + 2) % 3] = v;
      const vertex2d s = screen(world(vertex3d(t[0] * extent.x, t[1] * extent.y, t[2] * extent.z)));
      if (s.x >= 1 && s.y >= 1 && s.x < 255 && s.y < 255) face[size_t(s.y) * 256 + size_t(s.x)] = true;
    }
  struct row {
    double left_right, up_down;
    const char *picture;
  };
  for (const row &r : {row{-0.3, -0.4, "volume_light_crop_face.png"}, row{0.3, 0.4, "volume_light_crop_face2.png"}}) {
    light_from(r.left_right, r.up_down);
    const screenshot_pixels p = canvas->window_pixels();
    ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/" + r.picture, wxBITMAP_TYPE_PNG));
    // Specks: pixels more than 8 levels from the median of their 3 x 3 neighbourhood.
    long pixels = 0, specks = 0;
    double sum = 0;
    for (int y = 1; y + 1 < p.height; ++y)
      for (int x = 1; x + 1 < p.width; ++x) {
        if (!face[size_t(y) * p.width + x]) continue;
        double b[9];
        for (int i = 0; i < 9; ++i)
          b[i] = brightness(at(p, x + i % 3 - 1, y + i / 3 - 1));
        const double own = b[4];
        std::nth_element(b, b + 4, b + 9);
        ++pixels, sum += own;
        specks += std::fabs(own - b[4]) > 3 * 8;
      }
    ASSERT_GT(pixels, 5000) << r.picture;
    EXPECT_GT(sum / double(pixels), 3 * 100) << r.picture << ": the face is lit";
    EXPECT_LT(double(specks) / double(pixels), 0.005) << r.picture << ": " << specks << " of " << pixels;
  }
}
