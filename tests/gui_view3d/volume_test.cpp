// Volume rendering on the Volume page, read back from a 256 × 256 view: a ball of
// level 200 in a 64³ stack (tests/data/make/make_volume_ball.py) drawn opaque
// above level 100 covers its disc; the crop box, a landmark sphere, opaque
// surfaces, surface masks and object colours act on it; failures of the depth
// copy and of the graphics memory are told once; a cancelled build keeps nothing
// half built, and a cancelled render shows the scene without the volume until a
// setting of the volume or the view changes.

#include "support/write_passes.h"
#include "volume_fixture.h"

#include "core/long_progress.h"
#include "view3d/shader.h"

TEST_F(volume_test, the_ball_fills_its_disc_and_the_crop_box_removes_half) {
  show(256, 256);
  load_ball();
  const screenshot_pixels p = canvas->window_pixels();
  ASSERT_NE(volume_state().volume_texture, 0u);
  ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/volume_ball.png", wxBITMAP_TYPE_PNG));
  const screenshot_pixels none = bare();
  const std::vector<bool> d = drawn(p, none);
  const vertex2d c = screen(ball_centre());
  const double R = screen_radius(ball_radius);
  ASSERT_GT(R, 30);
  long both = 0, either = 0, blue = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const bool in_disc = std::hypot(x + 0.5 - c.x, y + 0.5 - c.y) < R, on = d[size_t(y) * p.width + x];
      both += in_disc && on;
      either += in_disc || on;
      blue += on && bluish(at(p, x, y));
    }
  EXPECT_GE(double(both) / double(either), 0.9) << both << " of " << either;
  EXPECT_GT(blue, both / 2);

  // Cropping x at 50 %: the half of the disc towards +x goes, the other stays.
  const vertex2d plus = screen(ball_centre() + world(vertex3d(1, 0, 0)) - world(vertex3d(0, 0, 0)));
  const vertex2d dir(plus.x - c.x, plus.y - c.y);
  ASSERT_GT(std::hypot(dir.x, dir.y), 5) << "the view looks along the volume's x axis";
  res->RES_VOLUME_CROP_X_HIGH->write(50.0);
  const half_discs h = paint_halves(none, c, R, dir);
  EXPECT_EQ(h.plus_drawn, 0);
  EXPECT_GE(double(h.minus_drawn) / double(h.minus_pixels), 0.95);
}

// The rays are drawn a band of 64 rows at a time: in a window whose height leaves
// the last band short, every row across the disc is drawn, in both bands.
TEST_F(volume_test, every_row_across_the_disc_is_drawn_when_the_last_band_is_short) {
  show(256, 100);
  load_ball();
  const screenshot_pixels p = canvas->window_pixels();
  ASSERT_NE(volume_state().volume_texture, 0u);
  const std::vector<bool> d = drawn(p, bare());
  const vertex2d c = screen(ball_centre());
  const double R = screen_radius(ball_radius);
  ASSERT_GT(R, 12) << R;
  // Rows counted from the top: the short band is rows 0 to 35.
  ASSERT_LT(c.y - 0.9 * R, 36) << c.y << " " << R;
  ASSERT_GT(c.y + 0.9 * R, 36);
  for (int y = int(c.y - 0.9 * R); y <= int(c.y + 0.9 * R); ++y) {
    long on = 0;
    for (int x = 0; x < p.width; ++x)
      on += d[size_t(y) * p.width + x];
    EXPECT_GT(on, R / 2) << "row " << y;
  }
}

// A paint with no change of the data or of the transfer function builds and
// uploads nothing: the data texture, the maps and the program built for the
// paint's settings are the ones the paint before made; a change of a setting the
// program is built for brings its own program, and going back the first one.
TEST_F(volume_test, a_paint_without_a_change_builds_nothing_again) {
  show(256, 256);
  load_ball();
  const screenshot_pixels first = canvas->window_pixels();
  const volume_render_state &st = volume_state();
  const GLuint texture = st.volume_texture, map = st.map1_texture;
  ASSERT_NE(texture, 0u);
  const GLuint program = canvas->shaders->program_id[15];
  canvas->Refresh();
  const screenshot_pixels again = canvas->window_pixels();
  EXPECT_EQ(st.texture_seconds, 0.0);
  EXPECT_EQ(st.maps_seconds, 0.0);
  EXPECT_EQ(st.volume_texture, texture);
  EXPECT_EQ(st.map1_texture, map);
  EXPECT_EQ(canvas->shaders->program_id[15], program);
  EXPECT_EQ(again.rgb, first.rgb);

  res->RES_VOLUME_QUALITY->write(res->RES_VOLUME_QUALITY->value == 6 ? 5L : 6L); // smoothed levels or not
  canvas->window_pixels();
  EXPECT_NE(canvas->shaders->program_id[15], program);
  EXPECT_EQ(st.volume_texture, texture);
  res->RES_VOLUME_QUALITY->write(res->RES_VOLUME_QUALITY->value == 6 ? 5L : 6L);
  EXPECT_EQ(canvas->window_pixels().rgb, first.rgb);
  EXPECT_EQ(canvas->shaders->program_id[15], program);
}

TEST_F(volume_test, cropping_to_the_reslice_plane_removes_the_side_its_normal_points_to) {
  show(256, 256);
  load_ball();
  const screenshot_pixels none = bare();
  const vertex2d c = screen(ball_centre());
  const double R = screen_radius(ball_radius);
  const vertex3d x_axis = (world(vertex3d(1, 0, 0)) - world(vertex3d(0, 0, 0))).norm();
  const vertex2d plus = screen(ball_centre() + x_axis);
  const vertex2d dir(plus.x - c.x, plus.y - c.y);
  ASSERT_GT(std::hypot(dir.x, dir.y), 5) << "the view looks along the volume's x axis";
  reslice_info &plane = res->RES_RESLICE->value[0];
  plane.set_reslice_plane_position(x_axis, ball_centre(), eye_axis(1), false);
  ASSERT_TRUE(plane.located);
  res->RES_VOLUME_CROP_RESLICE->write(true);
  const half_discs h = paint_halves(none, c, R, dir);
  EXPECT_EQ(h.plus_drawn, 0);
  EXPECT_GE(double(h.minus_drawn) / double(h.minus_pixels), 0.95);
}

TEST_F(volume_test, freehand_frames_go_through_a_private_plane_into_the_same_ball) {
  show(256, 256);
  load_ball();
  const screenshot_pixels none = bare();
  // The same posed frames without a regular spacing: a private reslice plane
  // lays them out again, moved from slice to slice through the engine.
  install_reslice_engine();
  res->RES_ZSCALE->write_no_changeprocs(0.0);
  base_res_t::make_pending_writes_happen();
  const screenshot_pixels p = canvas->window_pixels();
  const volume_render_state &st = volume_state();
  ASSERT_NE(st.volume_texture, 0u);
  ASSERT_TRUE(st.last_reslice);
  ASSERT_EQ(st.nz, n);

  // Layer k lies in the plane of frame k.
  const vertex3d normal = (world(vertex3d(0, 0, 1)) - world(vertex3d(0, 0, 0))).norm();
  for (long k : {0L, 20L, 40L, n - 1L}) {
    const vertex3d layer = st.V * vertex3d(0, 0, double(k) * st.dz);
    EXPECT_NEAR((layer - world(vertex3d(0, 0, double(k) * spacing))).dot(normal), 0, 0.01 * spacing) << k;
  }

  // As many texels of the ball's level as the stack has ball voxels.
  const std::vector<unsigned char> t = texture_bytes(1);
  const long texels = std::count_if(t.begin(), t.end(), [](unsigned char v) { return v >= 150; });
  const long voxels = std::count_if(ball.begin(), ball.end(), [](unsigned char v) { return v >= 150; });
  ASSERT_GT(voxels, 1000);
  EXPECT_NEAR(double(texels) / double(voxels), 1, 0.1) << texels << " of " << voxels;

  // And it draws the same disc.
  const std::vector<bool> d = drawn(p, none);
  const vertex2d c = screen(ball_centre());
  const double R = screen_radius(ball_radius);
  long both = 0, either = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const bool in_disc = std::hypot(x + 0.5 - c.x, y + 0.5 - c.y) < R, on = d[size_t(y) * p.width + x];
      both += in_disc && on;
      either += in_disc || on;
    }
  EXPECT_GE(double(both) / double(either), 0.85) << both << " of " << either;
}

TEST_F(volume_test, a_landmark_sphere_keeps_only_the_data_near_the_landmark) {
  show(256, 256);
  load_ball();
  // On the ball's rim towards the viewer's right, radius setting 10 (0.141 of the x extent).
  const vertex3d at_mark = ball_centre() + eye_axis(0) * (0.8 * ball_radius);
  res->RES_LANDMARKS->value->add(at_mark, "volume mark", LMARK_DATA);
  res->RES_VOLUME_LANDMARK->write(wxString("volume mark"));
  res->RES_VOLUME_LANDMARK_RADIUS->write(10.0);
  const screenshot_pixels none = bare();
  const screenshot_pixels p = canvas->window_pixels();
  const std::vector<bool> d = drawn(p, none);
  const vertex2d m = screen(at_mark);
  const double reach = screen_radius(10 * 0.0141 * n * spacing) + 2;
  long near = 0, far = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (d[size_t(y) * p.width + x]) (std::hypot(x + 0.5 - m.x, y + 0.5 - m.y) <= reach ? near : far)++;
  EXPECT_GT(near, 50);
  EXPECT_EQ(far, 0);

  // A sphere round the whole ball keeps all of it, or inverted none of it.
  landmarks::iterator mark;
  ASSERT_TRUE(res->RES_LANDMARKS->value->find("volume mark", &mark));
  mark->position = ball_centre();
  res->RES_VOLUME_LANDMARK_RADIUS->write(25.0);
  for (bool invert : {false, true}) {
    res->RES_VOLUME_LANDMARK_INVERT->write(invert);
    const std::vector<bool> e = drawn(canvas->window_pixels(), none);
    const long count = std::count(e.begin(), e.end(), true);
    if (invert)
      EXPECT_EQ(count, 0);
    else
      EXPECT_GT(count, 5000);
  }
}

TEST_F(volume_test, nothing_is_drawn_without_usable_data) {
  show(256, 256);
  struct row {
    const char *what;
    int w, h, frames;
    bool posed;
    int level;
  };
  for (const row &r : {row{"all zero", 16, 16, 8, true, 0}, row{"one frame", 16, 16, 1, true, 200},
                       row{"one pixel wide", 1, 16, 8, true, 200}, row{"unposed", 16, 16, 8, false, 200}}) {
    bufp->images.clear();
    bufp->positions.clear();
    load_stack(
        r.w, r.h, r.frames, [&](int, int, int) { return r.level; }, r.posed);
    canvas->view.need_volume_reset = true;
    const screenshot_pixels none = bare();
    canvas->view.need_volume_reset = true;
    const screenshot_pixels p = canvas->window_pixels();
    const std::vector<bool> d = drawn(p, none);
    EXPECT_EQ(std::count(d.begin(), d.end(), true), 0) << r.what;
    if (r.level) {
      EXPECT_EQ(volume_state().volume_texture, 0u) << r.what;
    }
  }
  // A reset with no textures deletes nothing: a texture of someone else's survives.
  canvas->SetCurrent(*canvas->context);
  GLuint other = 0;
  glGenTextures(1, &other);
  glBindTexture(GL_TEXTURE_2D, other);
  glBindTexture(GL_TEXTURE_2D, 0);
  volume_state() = volume_render_state();
  canvas->view.need_volume_reset = true;
  canvas->window_pixels();
  EXPECT_TRUE(glIsTexture(other));
  EXPECT_EQ(volume_state().volume_texture, 0u);
  EXPECT_EQ(volume_state().map1_texture, 0u);
  glDeleteTextures(1, &other);
}

TEST_F(volume_test, opaque_surfaces_hide_the_volume_unless_the_depth_copy_fails) {
  show(256, 256);
  load_ball();
  canvas->window_pixels();
  // A red sphere in front of the ball's centre.
  add_surface(0, moved(icosphere(3, 0.3), ball_centre() + eye_axis(2) * (ball_radius + 0.5)), colour_t(255, 0, 0), 1);
  canvas->gl = &exhaustible_buffers::calls();
  res->RES_SEE_DRAW->write(true); // object surfaces are shown with the Draw display
  screenshot_pixels p = canvas->window_pixels();
  const vertex2d c = screen(ball_centre() + eye_axis(2) * (ball_radius + 0.5));
  const vertex2d side = screen(ball_centre() - eye_axis(0) * (0.6 * ball_radius));
  EXPECT_TRUE(reddish(at(p, int(c.x), int(c.y)))) << at(p, int(c.x), int(c.y)).GetAsString().ToStdString();
  EXPECT_TRUE(bluish(at(p, int(side.x), int(side.y))));

  const std::string warning =
      "Not able to blit depth buffer for volume rendering (error 1282).\n - opaque surfaces will be behind volume.";
  for (int paint = 0; paint < 2; ++paint) {
    exhaustible_buffers::errors.push_back(GL_INVALID_OPERATION);
    p = canvas->window_pixels();
    EXPECT_TRUE(bluish(at(p, int(c.x), int(c.y)))) << paint;
  }
  long told = 0;
  for (const captured_log &e : log.entries())
    told += e.text == warning && e.level == wxLOG_Warning;
  EXPECT_EQ(told, 1) << log.dump();
  EXPECT_TRUE(exhaustible_buffers::errors.empty());
  // After a reset it is told again.
  canvas->view.need_volume_reset = true;
  canvas->window_pixels();
  exhaustible_buffers::errors.push_back(GL_INVALID_OPERATION);
  canvas->window_pixels();
  told = 0;
  for (const captured_log &e : log.entries())
    told += e.text == warning;
  EXPECT_EQ(told, 2);
}

TEST_F(volume_test, running_out_of_graphics_memory_is_told_once_and_the_next_paint_tries_again) {
  show(256, 256);
  load_ball();
  const screenshot_pixels none = bare();
  canvas->gl = &exhaustible_buffers::calls();
  canvas->view.need_volume_reset = true;
  const std::string error = "Not enough graphics memory for data for volume rendering (error 1285).";
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (int i = 0; i < 10; ++i)
      exhaustible_buffers::errors.push_back(GL_OUT_OF_MEMORY);
    const screenshot_pixels p = canvas->window_pixels();
    const std::vector<bool> d = drawn(p, none);
    EXPECT_EQ(std::count(d.begin(), d.end(), true), 0) << attempt;
    EXPECT_EQ(volume_state().volume_texture, 0u);
    EXPECT_TRUE(exhaustible_buffers::errors.empty());
  }
  long told = 0;
  for (const captured_log &e : log.entries())
    told += e.text == error && e.level == wxLOG_Error;
  EXPECT_EQ(told, 1) << log.dump();
  const screenshot_pixels p = canvas->window_pixels();
  const vertex2d c = screen(ball_centre());
  EXPECT_TRUE(bluish(at(p, int(c.x), int(c.y))));
}

TEST_F(volume_test, a_closed_surface_masks_by_its_inside_and_labels_by_its_object) {
  show(256, 256);
  load_ball();
  // A cube of half-side 0.4 cm at the ball's centre, hidden itself on this page.
  const vertex3d c = ball_centre();
  test_mesh cube = moved(box(-0.4, 0.4, -0.4, 0.4, 0.4), c);
  add_surface(0, cube, colour_t(0, 255, 0), 0.99);
  res->RES_VOLUME_SURFACE->write(0L);
  res->RES_VOLUME_USE_ALPHA->write(true);
  // Texels: the centre of the ball, and one far outside the cube.
  const size_t centre = (size_t(32) * n + 32) * n + 32, corner = (size_t(2) * n + 2) * n + 2;
  struct row {
    bool invert;
    unsigned char centre_mask, corner_mask;
  };
  for (const row &r : {row{false, 0, 255}, row{true, 255, 0}}) {
    res->RES_VOLUME_SURFACE_INVERT->write(r.invert);
    canvas->view.need_volume_texture = true;
    canvas->window_pixels();
    const std::vector<unsigned char> t = texture_bytes(2);
    EXPECT_EQ(t[2 * centre], 200);
    EXPECT_EQ(t[2 * centre + 1], r.centre_mask) << r.invert;
    EXPECT_EQ(t[2 * corner + 1], r.corner_mask) << r.invert;
  }
  res->RES_VOLUME_SURFACE_INVERT->write(false);
  res->RES_VOLUME_OBJECT_COLOURS->write(true);
  canvas->view.need_volume_texture = true;
  screenshot_pixels p = canvas->window_pixels();
  const std::vector<unsigned char> t = texture_bytes(2);
  EXPECT_EQ(t[2 * centre + 1], 1);
  EXPECT_EQ(t[2 * corner + 1], 0);
  const vertex2d s = screen(c), rim = screen(c - eye_axis(0) * (0.85 * ball_radius));
  EXPECT_TRUE(bluish(at(p, int(rim.x), int(rim.y))));
  // The ball's opaque outside hides the cube: cropped to the middle fifth, all
  // that is left lies inside it and shows the object's colour.
  for (double_res_t *low : {res->RES_VOLUME_CROP_X_LOW, res->RES_VOLUME_CROP_Y_LOW, res->RES_VOLUME_CROP_Z_LOW})
    low->write(40.0);
  for (double_res_t *high : {res->RES_VOLUME_CROP_X_HIGH, res->RES_VOLUME_CROP_Y_HIGH, res->RES_VOLUME_CROP_Z_HIGH})
    high->write(60.0);
  p = canvas->window_pixels();
  EXPECT_TRUE(greenish(at(p, int(s.x), int(s.y)))) << at(p, int(s.x), int(s.y)).GetAsString().ToStdString();
}

TEST_F(volume_test, an_open_surface_masks_by_distance_and_far_texels_show_either_way) {
  show(256, 256);
  load_ball();
  // An open box (no top) near the volume's first corner, flagged open.
  test_mesh cup = moved(box(0.1, 0.6, 0.1, 0.6, 0.25), world(vertex3d(0, 0, 0.35)));
  cup.triangles.erase(cup.triangles.begin() + 2, cup.triangles.begin() + 4);
  add_surface(0, cup, colour_t(0, 255, 0), 0.5);
  res->RES_SURFACE->value[0]->volume_valid = false;
  res->RES_VOLUME_SURFACE->write(0L);
  res->RES_VOLUME_USE_ALPHA->write(true);
  const size_t far = (size_t(60) * n + 60) * n + 60, inside = (size_t(7) * n + 7) * n + 7;
  for (bool invert : {false, true}) {
    res->RES_VOLUME_SURFACE_INVERT->write(invert);
    canvas->view.need_volume_texture = true;
    canvas->window_pixels();
    const std::vector<unsigned char> t = texture_bytes(2);
    EXPECT_EQ(t[2 * far + 1], 0) << invert;
    EXPECT_EQ(t[2 * inside + 1], invert ? 255 : 0) << invert;
  }
}

TEST_F(volume_test, a_build_that_slows_down_after_its_first_quarter_still_shows_its_progress) {
  show(256, 256);
  // The first half of the layers takes no time (nothing near a mask, say), each
  // later one a tenth of a second.
  static int64_t looks;
  looks = 0;
  volume_state().elapsed_us = [](wxStopWatch &) {
    ++looks;
    return looks < 200 ? int64_t(0) : (looks - 200) * 100000;
  };
  load_stack(8, 8, 400, [](int, int, int) { return 200; });
  canvas->window_pixels();
  ASSERT_FALSE(port.progress_titles.empty());
  EXPECT_EQ(port.progress_titles[0], "Creating image data for volume rendering");
  EXPECT_EQ(std::count(port.progress_titles.begin(), port.progress_titles.end(), port.progress_titles[0]), 1);
  EXPECT_GT(port.progress_values.size(), 100u);
  // On a busy machine the render after the build may take long enough for a
  // dialog of its own; each dialog is ended.
  EXPECT_EQ(size_t(port.progress_ended), port.progress_titles.size());
}

TEST_F(volume_test, a_cancelled_build_keeps_no_texture_and_draws_no_volume_until_a_volume_setting_changes) {
  show(256, 256);
  // A clock that moves on by 0.3 s at every look: the dialog opens at once and
  // every layer reports.
  static int64_t clock;
  clock = 0;
  volume_state().elapsed_us = [](wxStopWatch &) { return clock += 300000; };
  port.cancel_after = 40;
  load_stack(8, 8, 400, [](int, int, int) { return 200; });
  std::vector<int> after_volume;
  drawing = [&after_volume](outline_canvas &) { after_volume = gl_state(false); };
  const screenshot_pixels p = canvas->window_pixels();
  drawing = nullptr;
  ASSERT_FALSE(port.progress_titles.empty());
  EXPECT_EQ(port.progress_titles[0], "Creating image data for volume rendering");
  EXPECT_EQ(port.progress_values.back(), 40);
  EXPECT_EQ(port.progress_ended, 1);
  // Nothing half built is kept for a later paint, and this one shows no volume.
  EXPECT_EQ(volume_state().volume_texture, 0u);
  EXPECT_TRUE(canvas->view.volume_cancelled);
  EXPECT_EQ(blue_pixels(p), 0);
  // The GL state the other passes expect, queried right after the passes.
  EXPECT_EQ(after_volume, expected_gl_state(false));

  // Painting again (the window uncovered) does not start the build again.
  const size_t bars = port.progress_titles.size();
  EXPECT_EQ(blue_pixels(canvas->window_pixels()), 0);
  EXPECT_EQ(port.progress_titles.size(), bars);
  EXPECT_EQ(volume_state().volume_texture, 0u);

  // A setting of the volume changed: the whole build runs again.
  port.cancel_after = -1;
  res->RES_REDISPLAY_VOLUME->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
  EXPECT_FALSE(canvas->view.volume_cancelled);
  EXPECT_GT(blue_pixels(canvas->window_pixels()), 0);
  ASSERT_NE(volume_state().volume_texture, 0u);
  const std::vector<unsigned char> t = texture_bytes(1);
  EXPECT_EQ(std::count(t.begin(), t.end(), 200), long(t.size()));
}

TEST_F(volume_test, cancelling_the_slices_shows_the_scene_without_the_volume) {
  show(256, 256);
  load_ball();
  ASSERT_GT(blue_pixels(canvas->window_pixels()), 0);
  const GLuint texture = volume_state().volume_texture;
  ASSERT_NE(texture, 0u);
  // A clock that runs a tenth of a second per look: the dialog opens at once,
  // and the user cancels its first update.
  const auto real_clock = long_progress::clock_us;
  static int64_t fake_us = 0;
  long_progress::clock_us = [] { return fake_us += 100000; };
  port.cancel_after = 0;
  port.updates = 0;
  const size_t bars = port.progress_titles.size();
  const int ended = port.progress_ended;
  const screenshot_pixels p = canvas->window_pixels();
  ASSERT_EQ(port.progress_titles.size(), bars + 1);
  EXPECT_EQ(port.progress_titles.back(), "Rendering the volume");
  EXPECT_EQ(port.progress_ended, ended + 1);
  EXPECT_TRUE(canvas->view.volume_cancelled);
  EXPECT_EQ(blue_pixels(p), 0);
  // The data texture was whole: it stays for the next render.
  EXPECT_EQ(volume_state().volume_texture, texture);
  EXPECT_EQ(blue_pixels(canvas->window_pixels()), 0);
  EXPECT_EQ(port.progress_titles.size(), bars + 1) << "no render until a volume setting changes";

  port.cancel_after = -1;
  res->RES_REDISPLAY_VOLUME->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
  const screenshot_pixels again = canvas->window_pixels();
  long_progress::clock_us = real_clock;
  EXPECT_GT(blue_pixels(again), 0);
  EXPECT_EQ(volume_state().volume_texture, texture);
}

TEST_F(volume_test, a_view_change_after_a_cancelled_render_renders_the_volume_again) {
  show(256, 256);
  const auto real_clock = long_progress::clock_us;
  const struct {
    const char *change;
    std::function<void()> make;
  } changes[] = {
      {"turn", [] { res->RES_OUTLINE_VIEWZ_X->write(res->RES_OUTLINE_VIEWZ_X->value + 0.1); }},
      {"zoom", [] { res->RES_OUTLINE_ZOOM->write(res->RES_OUTLINE_ZOOM->value * 1.05); }},
      {"view angle", [] { res->RES_OUTLINE_VIEW_ANGLE->write(res->RES_OUTLINE_VIEW_ANGLE->value == 0 ? 20L : 0L); }},
  };
  load_ball();
  ASSERT_GT(blue_pixels(canvas->window_pixels()), 0);
  for (const auto &c : changes) {
    // A clock that runs a tenth of a second per look: the dialog opens at once,
    // and the user cancels its first update.
    static int64_t fake_us = 0;
    long_progress::clock_us = [] { return fake_us += 100000; };
    port.cancel_after = 0;
    port.updates = 0;
    canvas->Refresh();
    EXPECT_EQ(blue_pixels(canvas->window_pixels()), 0) << c.change;
    ASSERT_TRUE(canvas->view.volume_cancelled) << c.change;
    long_progress::clock_us = real_clock;
    port.cancel_after = -1;
    c.make();
    EXPECT_FALSE(canvas->view.volume_cancelled) << c.change;
    EXPECT_GT(blue_pixels(canvas->window_pixels()), 0) << c.change;
  }
}
