// What meets the frame's plane, drawn over the frame: a surface cut dotted in its
// object's colour with its centre and name, named landmarks, a curve piercing the
// plane, target points and the thickness line. The picture is saved for a person
// to look at (build/tests/frame_overlays.png; frame_overlays_gl2.png under OpenGL 2).

#include "frame_view_fixture.h"
#include "support/write_passes.h"

#include "core/objects.h"
#include "support/scene_marks.h"

#include <cmath>
#include <memory>

namespace {

constexpr int W = 400, H = 300;
const colour_t orange(255, 140, 0), green(0, 200, 0);

class plane_overlays : public frame_view_fixture {
protected:
  contour_object *objects() { return res->RES_OBJECT->read(nullptr); }

  // The whole scene, on one dark frame with the identity pose.
  void scene() {
    res->RES_LOCK_ZOOM->write(true);
    res->RES_ZSCALE->write(0.1);
    show(W, H);
    load(W, H, {std::vector<unsigned char>(size_t(W) * H, 40)});
    contour_object *o = objects();
    o[0].colour = orange;
    o[0].name = "Femur";
    sphere_surface(0, {1.2, 1.0, 0}, 0.6); // a 60 pixel circle about (120, 100)
    o[1].colour = green;

    landmarks &marks = *res->RES_LANDMARKS->read(nullptr);
    auto add = [&](vertex3d at, lmark_t kind, const char *name, int object = 0) {
      landmark_t l;
      l.position = at;
      l.kind = kind;
      l.name = name;
      l.object = object;
      marks.push_back(l);
    };
    add({2.6, 0.6, 0.02}, LMARK_DATA, "Landmark 1");
    add({2.6, 1.3, 0.1}, LMARK_SURFACE, "Tip", 0); // 0.1 cm off the plane: a 10 pixel circle
    add({0.4, 2.0, 0}, LMARK_2D, "Frame note");
    add({2.6, 2.0, 0.5}, LMARK_DATA, "Too far");

    curve c;
    c.name = "Ridge";
    c.object = 1;
    for (int k = 0; k <= 10; ++k) // from 8 pixels behind the plane to 2 in front, at x 300
      c.points.push_back({{3.0 + 0.01 * k, 1.5 + 0.05 * k, -0.08 + 0.01 * k}, {}, 0});
    res->RES_CURVE->read(nullptr)->push_back(c);

    fit_model &model = *res->RES_FIT_MODEL->read(nullptr);
    for (double x : {15.0, 17.0, 19.0}) // millimetres
      model.target_object.rigid_points.push_back({x, 24.0, 0});
    model.target_object.n_points = 3;

    thickness &t = *res->RES_THICKNESS->read(nullptr);
    t.sampled = t.fitted = true;
    t.line_start = {{200, 250}, {200, 244}, {200, 256}};
    t.line_end = {{350, 250}, {350, 244}, {350, 256}};
    t.frame = 0;
    t.line_length = 1.5;
    t.outer_edge = 0.5;
    t.inner_edge = 1.0;

    res->RES_SEE_DRAW->write_no_changeprocs(true);
    res->RES_SEE_MARK->write_no_changeprocs(true);
    res->RES_SEE_SSM->write_no_changeprocs(true);
    res->RES_CURRENT_VISUAL_PAGE->write_no_changeprocs(4);
    res->SURFACE->write_no_changeprocs(-1, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
  }

  // Window read-back pixels within 2 of frame point (x, y) that pass `like`.
  template <class F> static int near(const std::vector<unsigned char> &px, double x, double y, F like) {
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const wxColour c = at(px, W, (int)std::lround(x) + dx, H - 1 - (int)std::lround(y) + dy);
        n += like(c);
      }
    return n;
  }
  // The fraction of 360 points around the cut's circle with the object's colour nearby.
  double ring_lit(const std::vector<unsigned char> &px) {
    int lit = 0;
    for (int a = 0; a < 360; ++a) {
      const double r = a * geometry::pi / 180;
      const double x = 120 + 60 * std::cos(r), y = 100 + 60 * std::sin(r);
      int n = 0;
      for (int d = -1; d <= 1; ++d)
        n += close_to(orange)(at(px, W, (int)std::lround(x) + d, H - 1 - (int)std::lround(y))) +
             close_to(orange)(at(px, W, (int)std::lround(x), H - 1 - (int)std::lround(y) + d));
      lit += n > 0;
    }
    return lit / 360.0;
  }
};

} // namespace

TEST_F(plane_overlays, the_frame_view_shows_what_meets_its_plane) {
  scene();
  const std::vector<unsigned char> px = canvas->window_pixels();

  // The cut, dotted in the object's colour: much of the circle, not all of it.
  const double lit = ring_lit(px);
  EXPECT_GT(lit, 0.3);
  EXPECT_LT(lit, 0.9);
  // Nothing of that colour inside the circle away from the centre, or outside it.
  EXPECT_EQ(near(px, 90, 130, close_to(orange)), 0);
  EXPECT_EQ(near(px, 120, 190, close_to(orange)), 0);
  // The centre's cross, in the object's colour.
  EXPECT_GT(near(px, 120, 100, close_to(orange, 10)), 2);

  const colour_t cyan(0, 255, 255), red(255, 0, 0), dark_red(128, 0, 0);
  EXPECT_GT(near(px, 260, 60, close_to(cyan)), 3);  // Landmark 1
  EXPECT_GT(near(px, 40, 200, close_to(cyan)), 3);  // the 2D landmark
  EXPECT_EQ(near(px, 260, 200, close_to(cyan)), 0); // too far from the plane
  // The surface landmark in the object's colour lightened, with its dashed circle
  // of 10 pixels.
  const colour_t lighter(255, 217, 170);
  EXPECT_GT(near(px, 260, 130, close_to(lighter)), 3);
  int dashes = 0;
  for (int a = 0; a < 360; a += 45)
    dashes += near(px, 260 + 10 * std::cos(a * geometry::pi / 180), 130 + 10 * std::sin(a * geometry::pi / 180),
                   close_to(lighter)) > 0;
  EXPECT_GE(dashes, 3);
  // The curve pierces the plane at x 308, y 190: its dot in its object's colour lightened.
  const colour_t pale(170, 237, 170);
  EXPECT_GT(near(px, 308, 190, close_to(pale)), 3);
  EXPECT_EQ(near(px, 300, 150, close_to(pale)), 0); // 8 pixels behind: faded to nothing
  // Target points in dark red on the plane.
  EXPECT_GT(near(px, 150, 240, close_to(dark_red, 20)), 2);
  // The thickness line in cyan with its fitted edges in red.
  EXPECT_GT(near(px, 230, 250, close_to(cyan, 10)), 2);
  EXPECT_GT(near(px, 250, 250, close_to(red, 20)), 2);
  EXPECT_GT(near(px, 300, 250, close_to(red, 20)), 2);

  const wxString file = wxGetCwd() + (pixels_path() ? "/frame_overlays_gl2.png" : "/frame_overlays.png");
  wxRemoveFile(file);
  dump_picture(canvas, file, wxBITMAP_TYPE_PNG);
  EXPECT_EQ(identify("%wx%h", file), "400x300");
}

TEST_F(plane_overlays, contours_on_the_frame_or_no_opacity_hide_the_cut) {
  scene();
  EXPECT_GT(ring_lit(canvas->window_pixels()), 0.3);
  objects()[0].opacity = 0;
  res->OBJECT->write(-1, -2, -2, -2);
  EXPECT_EQ(ring_lit(canvas->window_pixels()), 0);
  objects()[0].opacity = 1;
  contour c;
  c.vertices = {{20, 20}, {40, 20}, {30, 40}};
  c.closed = true;
  objects()[0].insert_at_frame(0, c);
  res->CONT->write(-1, -2, -2, -2);
  EXPECT_EQ(ring_lit(canvas->window_pixels()), 0);
  // The contour takes the cut's place.
  EXPECT_GT(near(canvas->window_pixels(), 30, 20, close_to(orange)), 2);
}

TEST_F(plane_overlays, without_a_pose_neither_the_cut_nor_world_landmarks_show) {
  scene();
  res->RES_POS_REC->write(false);
  res->IM->write(-1, -2, -2, -2);
  const std::vector<unsigned char> px = canvas->window_pixels();
  EXPECT_EQ(ring_lit(px), 0); // the plane cannot be placed
  const colour_t cyan(0, 255, 255);
  EXPECT_EQ(near(px, 260, 60, close_to(cyan)), 0);
  EXPECT_GT(near(px, 40, 200, close_to(cyan)), 3);
}
