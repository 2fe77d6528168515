// The whole 3D scene: every item on each pipeline, items switched off drawing as
// if absent, the thickness marks, the spine display, the orientation mark, curves
// alike on both pipelines, and a point light that lights the side it is on.

#include "scene_fixture.h"
#include "support/write_passes.h"

#include "analysis/reslice_internals.h"
#include "analysis/thickness.h"
#include "view3d/qz_fonts.h"
#include "volume/dicom_utility.h"

namespace {

using pixel_test = bool (*)(const wxColour &);

long count_in(const screenshot_pixels &p, pixel_test test, wxRect box = wxRect()) {
  if (box.IsEmpty()) box = wxRect(0, 0, p.width, p.height);
  long n = 0;
  for (int y = box.y; y < box.GetBottom() + 1; ++y)
    for (int x = box.x; x < box.GetRight() + 1; ++x) {
      const size_t i = 3 * (size_t(y) * p.width + x);
      n += test(wxColour(p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]));
    }
  return n;
}

long differing_in(const screenshot_pixels &a, const screenshot_pixels &b, const wxRect &box) {
  long n = 0;
  for (int y = box.y; y <= box.GetBottom(); ++y)
    for (int x = box.x; x <= box.GetRight(); ++x) {
      const size_t i = 3 * (size_t(y) * a.width + x);
      n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    }
  return n;
}

long differing(const screenshot_pixels &a, const screenshot_pixels &b) {
  return differing_in(a, b, wxRect(0, 0, a.width, a.height));
}

bool scene_cyan(const wxColour &c) { return c.Red() < 60 && c.Green() > 200 && c.Blue() > 200; }
bool red(const wxColour &c) { return c.Red() > 200 && c.Green() < 60 && c.Blue() < 60; }
bool green(const wxColour &c) { return c.Green() > c.Red() + 30 && c.Green() > c.Blue() + 30; }
bool pink(const wxColour &c) {
  return c.Red() > 200 && std::abs(c.Green() - 128) < 30 && std::abs(c.Blue() - 128) < 30;
}
bool pale_yellow(const wxColour &c) { return c.Red() > 235 && c.Green() > 235 && std::abs(c.Blue() - 204) < 20; }

} // namespace

class scene_test : public scene_fixture {
protected:
  void SetUp() override {
    scene_fixture::SetUp();
    install_reslice_engine();
  }
  void TearDown() override {
    dicom_utility::dicom.oriented = false;
    scene_fixture::TearDown();
  }

  // Two posed 500 x 300 frames of 0.02 cm pixels, 3 cm apart (or `apart`), in a
  // 480 x 360 view; blank unless given their pixels.
  void frames(const std::function<int(int, int, int)> &value = nullptr, float apart = 3) {
    res->RES_XSCALE->write(0.02);
    res->RES_YSCALE->write(0.02);
    show(480, 360);
    load_posed_frames(500, 300, {{0, 0, 0, 0, 0, 0}, {0, 0, -apart, 0, 0, 0}}, value);
    res->RES_SEE_OUTLINES->write(0L);
    res->RES_DISPLAY_COG->write(false);
  }

  // A measurement at pixel (100, 200) of frame 0 along the frame's y axis.
  thickness &fit(long width, bool converged) {
    thickness &t = *res->RES_THICKNESS->value;
    t.sampled = true;
    t.fitted = converged;
    t.frame = 0;
    t.point = vertex3d(100, 200, 0);
    t.normal = vertex3d(0, 1, 0);
    t.line_length = 3;
    t.point_fraction = 1.0 / 3;
    t.line_width = width;
    t.outer_edge = 0.6;
    t.inner_edge = 1.4;
    return t;
  }

  // A curve of object 1 (green) across the upper right of frame 0.
  curve &add_curve(bool closed = false) {
    curve c;
    c.name = "Ridge";
    c.object = 1;
    c.closed = closed;
    res->RES_OBJECT->value[1].colour = colour_t(0, 160, 0);
    for (int i = 0; i <= 8; ++i)
      c.points.push_back({vertex3d(6.5 + 0.3 * i, 0.8 + 0.3 * i, 1), vertex3d(0, 0, 1), i});
    res->RES_CURVE->value->push_back(c);
    return res->RES_CURVE->value->back();
  }

  // Vertebrae C3 to C5 fully marked, down the left of frame 0.
  void spine() {
    landmarks &l = *res->RES_LANDMARKS->value;
    static const char *sides[3] = {"Left Lamina", "Spinous Process", "Right Lamina"};
    for (int v = 0; v < 3; ++v)
      for (int s = 0; s < 3; ++s) {
        landmark_t m;
        m.kind = LMARK_SPINE;
        m.side = s;
        m.vertebra = v;
        m.name = wxString(spine_vertebrae[v]) + " " + sides[s];
        // The spinous process 1 cm behind the middle of the laminae.
        m.position = vertex3d(1 + s, 5 - 1.5 * v + (s == 1 ? 1 : 0), s == 1 ? 0.5 : 0);
        l.push_back(m);
      }
  }

  // Every item of the scene: the frame plane and outlines, a reslice plane, a
  // surface, a data landmark, a curve and a curve split along, the thickness
  // measurement, the spine display and the orientation mark. The frames lie 1 cm
  // apart, near enough for the reslice builder to fill the space between them;
  // the reslice plane is a 0.8 cm thick slab centred on frame 0, across its
  // lower middle, so it shows frame 0's squares there at both its faces.
  reslice_info &full_scene() {
    frames([](int, int x, int y) { return (x / 25 + y / 25) % 2 ? 220 : 40; }, 1);
    const bool needed[4] = {false, true, false, false};
    keep_reslice_engines(needed);
    reslice_info &plane = res->RES_RESLICE->value[1];
    plane.set_reslice_width(140);
    plane.set_reslice_height(100);
    plane.set_reslice_slice_half_thickness(0.4);
    plane.set_reslice_plane_position(vertex3d(0, 0, 1), vertex3d(5, 1, 0), vertex3d(0, 1, 0), true);
    res->RES_SEE_OUTLINES->write(2L);
    res->RES_SEE_DRAW->write(true);
    res->RES_SEE_MARK->write(true);
    res->RES_DISPLAY_COG->write(true);
    res->RES_BUF_DICOM->write(true);
    dicom_utility::dicom.oriented = true;
    canvas->view.frame_texture_changed = true;
    add_surface(0, moved(icosphere(4, 1.2), vertex3d(5, 3.5, 2)), colour_t(255, 0, 0), 1);
    res->RES_OBJECT->value[0].name = "Ball";
    res->RES_LANDMARKS->value->add(vertex3d(8, 5, 1), "Tip", LMARK_DATA);
    add_curve();
    curve &split = add_curve(true);
    split.name = "Cut";
    split.on_surface = true;
    for (surf_intersection_t &p : split.points)
      p.pos.y -= 2.5;
    fit(3, true).point = vertex3d(130, 40, 0); // clear of the spine
    res->RES_CURRENT_VISUAL_PAGE->write(4L);
    res->RES_SPINE_TASK->write(true);
    res->RES_SPINE_DISP_LANDMARK_NAMES->write(true);
    spine();
    return plane;
  }

  // The window pixel nearest a world point.
  wxPoint pixel_of(const vertex3d &w) {
    vertex2d p;
    EXPECT_TRUE(canvas->world_to_click(w, &p));
    return wxPoint(int(p.x), int(p.y));
  }
  static wxRect around(wxPoint p, int r) { return wxRect(p.x - r, p.y - r, 2 * r + 1, 2 * r + 1); }
};

TEST_F(scene_test, every_item_of_the_full_scene_shows_on_each_pipeline) {
  reslice_info &plane = full_scene();
  // The plane's rectangle on the screen, its near face.
  const wxRect slab(pixel_of(vertex3d(3.7, 1.9, 0.4)), pixel_of(vertex3d(6.3, 0.1, 0.4)));
  for (long model : {2L, -1L}) {
    res->RES_SHADER->write(model);
    plane.located = false;
    const screenshot_pixels no_plane = canvas->window_pixels();
    plane.located = true;
    const screenshot_pixels p = canvas->window_pixels();
    EXPECT_TRUE(canvas->plane_texture_valid[1]);
    EXPECT_GT(differing_in(no_plane, p, slab), slab.width * slab.height / 2) << model; // the reslice plane
    EXPECT_TRUE(canvas->surfaces_drawn && canvas->landmarks_drawn && canvas->lines_drawn && canvas->planes_drawn);
    EXPECT_GT(count_in(p, [](const wxColour &c) { return c.Red() > c.Green() + 60 && c.Red() > c.Blue() + 60; }),
              500)
        << model;                                     // the surface
    EXPECT_GT(count_in(p, scene_cyan), 60) << model;  // landmark, thickness lines, orientation letters
    EXPECT_GT(count_in(p, green), 20) << model;       // the curve
    EXPECT_GT(count_in(p, pink), 20) << model;        // the split curve
    EXPECT_GT(count_in(p, pale_yellow), 40) << model; // the spine
    if (model == 2) {
      ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/scene_3d.png", wxBITMAP_TYPE_PNG));
    }
  }
}

TEST_F(scene_test, items_switched_off_draw_as_if_they_were_absent) {
  struct item {
    const char *name;
    std::function<void()> add;
    std::function<void(bool)> show_it; // the switch
  };
  const std::vector<item> items = {
      {"landmarks", [] { res->RES_LANDMARKS->value->add(vertex3d(8, 5, 1), "Tip", LMARK_DATA); },
       [](bool on) { res->RES_SEE_MARK->write(on); }},
      {"curves and surfaces",
       [this] {
         add_curve();
         add_surface(0, moved(icosphere(3, 1.2), vertex3d(5, 3.5, 2)), colour_t(255, 0, 0), 1);
       },
       [](bool on) { res->RES_SEE_DRAW->write(on); }},
      {"thickness marks off their page", [this] { fit(3, true); },
       [](bool on) { res->RES_CURRENT_VISUAL_PAGE->write(on ? 4L : 0L); }},
      {"orientation mark", [] { dicom_utility::dicom.oriented = true; },
       [](bool on) { res->RES_BUF_DICOM->write(on); }},
  };
  frames();
  res->RES_DISPLAY_COG->write(true);
  for (const item &i : items) {
    i.show_it(true);
    const screenshot_pixels absent = canvas->window_pixels();
    i.add();
    EXPECT_GT(differing(absent, canvas->window_pixels()), 20) << i.name; // the item does show
    i.show_it(false);
    EXPECT_EQ(differing(absent, canvas->window_pixels()), 0) << i.name;
    // It stays in the scene, switched off, under the next items.
  }
  res->RES_CURVE->value->clear();
}

TEST_F(scene_test, the_thickness_disc_widens_with_the_width_and_edges_need_convergence) {
  frames();
  res->RES_CURRENT_VISUAL_PAGE->write(4L);
  thickness &t = fit(0, false);
  const screenshot_pixels single = canvas->window_pixels();
  t.line_width = 4;
  const screenshot_pixels disc = canvas->window_pixels();
  // The sampling lines run along the frame's y axis through (2, 4) cm.
  const wxRect box = around(pixel_of(vertex3d(2, 4, 0)), 12);
  const long one = count_in(single, scene_cyan, box), many = count_in(disc, scene_cyan, box);
  EXPECT_GT(one, 5);
  EXPECT_GT(many, one);
  EXPECT_EQ(count_in(disc, red), 0); // no edges without convergence
  t.fitted = true;
  const screenshot_pixels fitted = canvas->window_pixels();
  for (double d : {0.6, 1.4}) { // the edges lie d cm in from the outer end, 1 cm beyond the point
    const wxPoint e = pixel_of(vertex3d(2, 4 + 1 - d, 0));
    EXPECT_GT(count_in(fitted, red, around(e, 3)), 4) << d;
  }
}

TEST_F(scene_test, the_spine_display_joins_the_vertebrae_and_names_them_when_asked) {
  frames();
  res->RES_SEE_MARK->write(true);
  spine();
  // The laminae's line of C3 runs from (1, 5, 0) to (3, 5, 0).
  const wxRect middle = around(pixel_of(vertex3d(1.6, 5, 0)), 1);
  const screenshot_pixels off = canvas->window_pixels();
  res->RES_SPINE_TASK->write(true);
  res->RES_SPINE_DISP_LANDMARK_NAMES->write(false);
  const screenshot_pixels bare = canvas->window_pixels();
  res->RES_SPINE_DISP_LANDMARK_NAMES->write(true);
  const screenshot_pixels named = canvas->window_pixels();
  EXPECT_EQ(count_in(off, pale_yellow, middle), 0);
  EXPECT_GT(count_in(bare, pale_yellow, middle), 0);
  // Off the spine task every landmark has its full name; on it, without names, none.
  EXPECT_LT(count_in(bare, pale_yellow), count_in(off, pale_yellow));
  EXPECT_GT(count_in(named, pale_yellow), count_in(bare, pale_yellow));
}

TEST_F(scene_test, oriented_dicom_data_shows_the_orientation_mark_in_the_corner) {
  frames();
  res->RES_BUF_DICOM->write(true);
  res->RES_DISPLAY_COG->write(true);
  const int s = canvas->fonts->size();
  const wxRect corner(480 - 5 * s, 360 - 5 * s, 5 * s, 5 * s);
  const screenshot_pixels unoriented = canvas->window_pixels();
  dicom_utility::dicom.oriented = true;
  const screenshot_pixels oriented = canvas->window_pixels();
  EXPECT_EQ(count_in(unoriented, red, corner), 0);
  EXPECT_EQ(count_in(unoriented, scene_cyan, corner), 0);
  EXPECT_GT(count_in(oriented, red, corner), 10);        // the sphere and the axes
  EXPECT_GT(count_in(oriented, scene_cyan, corner), 30); // five letters
}

TEST_F(scene_test, a_point_light_lights_the_side_of_a_sphere_it_is_on) {
  show(300, 300);
  landmarks &l = *res->RES_LANDMARKS->value;
  l.add(vertex3d(-3, 0, 0), "West", LMARK_DATA);
  l.add(vertex3d(3, 0, 0), "East", LMARK_DATA);
  canvas->setup_centre_of_gravity();
  canvas->view.have_scene = true;
  add_surface(0, icosphere(4, 1.0), colour_t(255, 255, 255), 1);
  res->RES_SEE_DRAW->write(true);
  res->RES_SEE_MARK->write(false);
  res->RES_DISPLAY_COG->write(false);
  res->RES_LIGHTING_FRONT_SIDE->write(1.0); // no head light
  res->RES_LIGHTING_AMBIENT->write(0.1);
  res->RES_LIGHTING_NEAR_FAR->write(1.0);
  // Seen from behind, world +x lies on the screen's left.
  canvas->set_viewpoint(vertex3d(0, 0, -1), vertex3d(-1, 0, 0));
  auto halves = [this](double *left, double *right) {
    const screenshot_pixels p = canvas->window_pixels();
    vertex2d c, e;
    ASSERT_TRUE(canvas->world_to_click(vertex3d(0, 0, 0), &c));
    ASSERT_TRUE(canvas->world_to_click(vertex3d(1, 0, 0), &e));
    const double r = std::fabs(e.x - c.x);
    *left = *right = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const double dx = x + 0.5 - c.x, dy = y + 0.5 - c.y;
        if (std::hypot(dx, dy) > 0.9 * r) continue;
        (dx < 0 ? *left : *right) += brightness(at(p, x, y));
      }
  };
  for (long model : {0L, 1L, 2L, 3L, -1L}) {
    res->RES_SHADER->write(model);
    double left, right;
    res->RES_LIGHTING_LANDMARK->write(wxString("East"));
    canvas->view.need_lighting = true;
    halves(&left, &right);
    EXPECT_GT(left, 1.3 * right) << model;
    res->RES_LIGHTING_LANDMARK->write(wxString("West"));
    canvas->view.need_lighting = true;
    halves(&left, &right);
    EXPECT_GT(right, 1.3 * left) << model;
    // Brought nearer, the light falls off faster: the sphere darkens.
    const double lit = left + right;
    res->RES_LIGHTING_NEAR_FAR->write(-1.0);
    canvas->view.need_lighting = true;
    halves(&left, &right);
    EXPECT_LT(left + right, 0.9 * lit) << model;
    res->RES_LIGHTING_NEAR_FAR->write(1.0);
  }
}

TEST_F(scene_test, a_curve_draws_the_same_pixels_with_programs_and_without) {
  frames();
  res->RES_SEE_DRAW->write(true);
  const screenshot_pixels before = canvas->window_pixels();
  // Unnamed: a label lies at the depth of its curve's first point, where the two
  // pipelines may settle the tie either way.
  add_curve().name = "";
  curve &split = add_curve(true);
  split.name = "";
  split.on_surface = true;
  for (surf_intersection_t &p : split.points)
    p.pos.y -= 2.5;
  for (bool drawing : {false, true}) {
    // While a curve is drawn the stored ones fade to a quarter.
    canvas->view.drawn_curve.points.clear();
    if (drawing) canvas->view.drawn_curve.points.push_back({vertex3d(1, 1, 0), vertex3d(0, 0, 1), 0});
    res->RES_SHADER->write(2L);
    const screenshot_pixels programs = canvas->window_pixels();
    res->RES_SHADER->write(-1L);
    const screenshot_pixels fixed = canvas->window_pixels();
    EXPECT_GT(differing(before, programs), 100) << drawing;
    EXPECT_EQ(differing(programs, fixed), 0) << drawing;
  }
  canvas->view.drawn_curve.points.clear();
  res->RES_CURVE->value->clear();
}

TEST_F(scene_test, a_mesa_5_driver_draws_the_surfaces_as_any_other) {
  show(300, 300);
  place_scene(1.5);
  add_surface(0, icosphere(3, 1.0), colour_t(255, 0, 0), 1);
  add_surface(1, moved(icosphere(3, 0.6), vertex3d(0.5, 0, 1.2)), colour_t(0, 0, 255), 0.5);
  res->RES_SEE_DRAW->write(true);
  const screenshot_pixels usual = canvas->window_pixels();
  outline_canvas::gl_version = [] { return "4.5 (Compatibility Profile) Mesa 5.0.2"; };
  const screenshot_pixels mesa5 = canvas->window_pixels();
  EXPECT_TRUE(canvas->surfaces_drawn);
  EXPECT_EQ(differing(usual, mesa5), 0);
}
