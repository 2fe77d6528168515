// The reslice planes' images as textured planes in the 3D view, built by the real
// reslice builders from a stack of posed frames.

#include "scene_fixture.h"

#include "analysis/reslice_internals.h"

namespace {

bool plane_grey(const wxColour &c) { return c.Red() == c.Green() && c.Green() == c.Blue() && c.Red() > 150; }

} // namespace

class reslice_plane_test : public scene_fixture {
protected:
  void SetUp() override {
    scene_fixture::SetUp();
    install_reslice_engine();
    reslice_internals::threads = 1;
  }
  void TearDown() override {
    reslice_internals::threads = 0;
    scene_fixture::TearDown();
  }

  // Twenty 64 x 64 frames of 0.1 cm pixels of value 200, 0.1 cm apart from z = 0,
  // and plane 1 across them with its builder: normal x through (3.2, 3.2, 0.95),
  // w pixels along z (data only where the frames are, 1.9 cm) and h along y, seen
  // face-on from +x with y up.
  reslice_info &stack_and_plane(long w = 40, long h = 50) {
    res->RES_XSCALE->write(0.1);
    res->RES_YSCALE->write(0.1);
    show(300, 300);
    res->RES_SEE_OUTLINES->write(0L);
    res->RES_DISPLAY_COG->write(false);
    std::vector<std::vector<float>> poses;
    for (int k = 0; k < 20; ++k)
      poses.push_back({0, 0, 0.1f * float(k), 0, 0, 0});
    load_posed_frames(64, 64, poses, [](int, int, int) { return 200; });
    const bool needed[4] = {false, true, false, false};
    keep_reslice_engines(needed);
    reslice_info &p = res->RES_RESLICE->value[1];
    p.set_reslice_width(w);
    p.set_reslice_height(h);
    p.set_reslice_plane_position(vertex3d(1, 0, 0), vertex3d(3.2, 3.2, 0.95), vertex3d(0, 1, 0), true);
    canvas->set_viewpoint(vertex3d(1, 0, 0), vertex3d(0, 0, -1));
    return p;
  }

  wxColour pixel_at(const screenshot_pixels &p, const vertex3d &world) {
    vertex2d c;
    EXPECT_TRUE(canvas->world_to_click(world, &c));
    return at(p, int(c.x), int(c.y));
  }

  // The number of plane-coloured pixels on the window row through a world point,
  // first to last.
  int span_through(const vertex3d &world) {
    const screenshot_pixels p = canvas->window_pixels();
    vertex2d c;
    EXPECT_TRUE(canvas->world_to_click(world, &c));
    int first = -1, last = -1;
    for (int x = 0; x < p.width; ++x)
      if (plane_grey(at(p, x, int(c.y)))) {
        if (first < 0) first = x;
        last = x;
      }
    return first < 0 ? 0 : last - first + 1;
  }
};

TEST_F(reslice_plane_test, an_opaque_plane_shows_its_data_over_what_is_behind_and_under_what_is_in_front) {
  reslice_info &p = stack_and_plane();
  res->RES_RESLICE_OPACITY->write(1.0);
  res->RES_SEE_DRAW->write(true);
  // Opaque balls behind the plane's data and behind its empty end (4 cm along z,
  // the data only 1.9 cm), and a translucent one in front of the data.
  add_surface(0, moved(icosphere(3, 0.4), vertex3d(0.5, 3.2, 0.95)), colour_t(255, 0, 0), 1);
  add_surface(1, moved(icosphere(3, 0.4), vertex3d(0.5, 3.2, 2.6)), colour_t(255, 0, 0), 1);
  add_surface(2, moved(icosphere(3, 0.4), vertex3d(6, 4.8, 0.95)), colour_t(255, 0, 0), 0.5);
  const vertex3d data(3.2, 3.2, 0.95), empty(3.2, 3.2, 2.6), front(3.2, 4.8, 0.95);
  p.located = false; // not drawn
  const screenshot_pixels bare = canvas->window_pixels();
  EXPECT_FALSE(canvas->planes_drawn);
  p.located = true;
  const screenshot_pixels shown = canvas->window_pixels();
  EXPECT_TRUE(canvas->planes_drawn);
  EXPECT_TRUE(canvas->plane_texture_valid[1]);
  EXPECT_EQ(canvas->plane_texture_width[1], 64);
  EXPECT_EQ(canvas->plane_texture_height[1], 64);
  EXPECT_TRUE(reddish(pixel_at(bare, data)));
  EXPECT_TRUE(plane_grey(pixel_at(shown, data)));           // hides the ball behind
  EXPECT_EQ(pixel_at(shown, empty), pixel_at(bare, empty)); // value 0 shows through
  EXPECT_TRUE(reddish(pixel_at(shown, empty)));
  // Drawn before the surfaces: the translucent ball in front mixes with the plane.
  const wxColour alone = pixel_at(bare, front), over = pixel_at(shown, front);
  EXPECT_TRUE(reddish(over));
  EXPECT_GT(over.Green(), alone.Green() + 10);
}

TEST_F(reslice_plane_test, a_translucent_plane_is_drawn_after_the_surfaces_and_mixes_with_them) {
  reslice_info &p = stack_and_plane();
  res->RES_RESLICE_OPACITY->write(0.5);
  res->RES_SEE_DRAW->write(true);
  add_surface(0, moved(icosphere(3, 0.4), vertex3d(0.5, 3.2, 0.95)), colour_t(255, 0, 0), 1);
  const vertex3d data(3.2, 3.2, 0.95);
  p.located = false;
  const wxColour ball = pixel_at(canvas->window_pixels(), data);
  p.located = true;
  const wxColour mixed = pixel_at(canvas->window_pixels(), data);
  EXPECT_TRUE(reddish(ball));
  EXPECT_TRUE(reddish(mixed)); // not hidden, as it would be drawn first
  EXPECT_GT(mixed.Green(), ball.Green() + 50);
}

TEST_F(reslice_plane_test, a_thick_plane_is_drawn_at_both_faces_of_its_slab) {
  reslice_info &p = stack_and_plane();
  res->RES_RESLICE_OPACITY->write(1.0);
  // Seen from +x+z, the faces at x = 3.0 and 3.4 lie side by side on the screen.
  canvas->set_viewpoint(vertex3d(1, 0, 1), vertex3d(1, 0, -1));
  const vertex3d centre(3.2, 3.2, 0.95);
  const int thin = span_through(centre);
  p.set_reslice_slice_half_thickness(0.2);
  EXPECT_NEAR(canvas->view.plane_half_depth[1].x, 0.2, 1e-12);
  const int thick = span_through(centre);
  vertex2d near_face, far_face;
  ASSERT_TRUE(canvas->world_to_click(vertex3d(3.4, 3.2, 0.95), &near_face));
  ASSERT_TRUE(canvas->world_to_click(vertex3d(3.0, 3.2, 0.95), &far_face));
  const double apart = std::fabs(near_face.x - far_face.x); // 0.4 cm on the screen
  EXPECT_GT(thin, 20);
  EXPECT_GT(apart, 5);
  EXPECT_NEAR(thick - thin, apart, 2.0);
}

TEST_F(reslice_plane_test, a_refused_plane_texture_is_mapped_in_part_once_per_run) {
  static std::vector<int64_t> sizes;
  static std::vector<unsigned char> corner; // the shrunk texture's last texel of row 0 and of column 0
  outline_canvas::upload_texture = [](int64_t w, int64_t h, const unsigned char *rgba) {
    if (w < 2048 || h < 2048) return real_upload(w, h, rgba); // the frame, and the plane while it is sized
    sizes.push_back(w);
    sizes.push_back(h);
    if (w >= 4096) return false;
    corner.assign(rgba + 4 * (w - 1), rgba + 4 * w);
    corner.insert(corner.end(), rgba + 4 * (w * (h - 1)), rgba + 4 * (w * (h - 1)) + 4);
    return real_upload(w, h, rgba);
  };
  const std::string partial = "Unable to create a suitably large reslice texture map.\nOnly part of the image will be "
                              "mapped.\n Try reducing the reslice width and/or height.";
  for (int paint = 0; paint < 2; ++paint) {
    sizes.clear();
    corner.clear();
    log.clear();
    if (paint == 0)
      stack_and_plane(2049, 2049);
    else
      canvas->view.plane_texture_changed[1] = true;
    canvas->window_pixels();
    // Sizing the plane paints too: the first upload of each paint is the one seen.
    sizes.resize(std::min<size_t>(sizes.size(), 4));
    EXPECT_EQ(sizes, (std::vector<int64_t>{4096, 4096, 2048, 2048})) << paint;
    EXPECT_EQ(corner, (std::vector<unsigned char>{25, 51, 25, 255, 25, 51, 25, 255})) << paint;
    EXPECT_TRUE(canvas->plane_texture_valid[1]);
    EXPECT_EQ(canvas->plane_texture_width[1], 2048);
    EXPECT_EQ(canvas->plane_texture_height[1], 2048);
    // Reported at the first refusal only.
    EXPECT_EQ(log.has(wxLOG_Error, partial), paint == 0) << log.dump();
  }
  outline_canvas::upload_texture = real_upload;
}
