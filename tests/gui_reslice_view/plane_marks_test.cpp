// What meets the reslice view's plane, drawn over its image: a sphere's cut
// dotted in its object's colour with its centre and name, landmarks within
// their slab, and a curve piercing the plane. The picture is saved for a person
// to look at (kel_reslice_marks.png in the temporary folder).

#include "reslice_window_fixture.h"

#include "core/objects.h"
#include "support/scene_marks.h"

#include <cmath>

namespace {

constexpr int W = 440, H = 330;    // the window
constexpr long PW = 400, PH = 300; // the plane image: pixel (x, y) is world (x, y, 0) / 100 cm
const colour_t orange(255, 140, 0), green(0, 200, 0);
const colour_t cyan(0, 255, 255);
const colour_t lighter_orange(255, 217, 170), pale_green(170, 237, 170); // the contrasting colours

class plane_marks_test : public reslice_window_fixture {
protected:
  std::vector<unsigned char> dark;

  void scene() {
    // A dark, even plane image, so that the marks' colours stand out.
    reslice_services().plane_image = [this](const reslice_info &p, long *w, long *h) {
      dark.assign(size_t(p.width) * p.height, 40);
      *w = p.width;
      *h = p.height;
      return dark.data();
    };
    res->RES_LOCK_ZOOM->write(true);
    show(W, H);
    res->RES_RESLICE->value[2].slice_half_thickness = 0.02; // landmarks within 0.02 cm count as on it

    contour_object *o = res->RES_OBJECT->read(nullptr);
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
    add({2.6, 0.6, 0.01}, LMARK_DATA, "Landmark 1");
    add({2.6, 1.3, 0.1}, LMARK_SURFACE, "Tip", 0); // 0.1 cm off the plane: a 10 pixel circle
    add({0.4, 2.0, 0}, LMARK_2D, "Frame note");    // belongs to a frame, not to the plane
    add({2.6, 2.0, 0.05}, LMARK_DATA, "Too far");

    curve c;
    c.name = "Ridge";
    c.object = 1;
    for (int k = 0; k <= 10; ++k) // from 8 pixels behind the plane to 2 in front, about x 300
      c.points.push_back({{3.0 + 0.01 * k, 1.5 + 0.05 * k, -0.08 + 0.01 * k}, {}, 0});
    res->RES_CURVE->read(nullptr)->push_back(c);

    res->RES_SEE_DRAW->write_no_changeprocs(true);
    res->RES_SEE_MARK->write_no_changeprocs(true);
    res->SURFACE->write_no_changeprocs(-1, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
    give_plane(2, PW, PH);
  }

  // Window read-back pixels within 2 of plane point (x, y) that pass `like`.
  template <class F> int near(const std::vector<unsigned char> &px, double x, double y, F like) const {
    const vertex2d q = canvas->window_mapping()(vertex2d(x, y));
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        n += like(at(px, W, (int)std::lround(q.x) + dx, (int)std::lround(q.y) + dy));
    return n;
  }
  // The fraction of 360 points around the cut's circle with the object's colour nearby.
  double ring_lit(const std::vector<unsigned char> &px) const {
    int lit = 0;
    for (int a = 0; a < 360; ++a) {
      const double r = a * geometry::pi / 180;
      const double x = 120 + 60 * std::cos(r), y = 100 + 60 * std::sin(r);
      lit += near(px, x, y, close_to(orange)) > 0;
    }
    return lit / 360.0;
  }
};

TEST_F(plane_marks_test, the_reslice_view_shows_surface_cuts_landmarks_and_curves_near_its_plane) {
  scene();
  ASSERT_TRUE(canvas->view.have_image);
  const std::vector<unsigned char> px = canvas->window_pixels();

  // The cut, dotted in the object's colour: much of the circle, not all of it.
  const double lit = ring_lit(px);
  EXPECT_GT(lit, 0.5);
  EXPECT_LT(lit, 1.0);
  // Nothing of that colour inside the circle away from its centre, or outside it.
  EXPECT_EQ(near(px, 90, 130, close_to(orange)), 0);
  EXPECT_EQ(near(px, 120, 190, close_to(orange)), 0);
  // The centre's cross in the object's colour.
  EXPECT_GT(near(px, 120, 100, close_to(orange, 10)), 2);

  EXPECT_GT(near(px, 260, 60, close_to(cyan)), 3);  // Landmark 1, within the slab
  EXPECT_EQ(near(px, 260, 200, close_to(cyan)), 0); // too far from the plane
  EXPECT_EQ(near(px, 40, 200, close_to(cyan)), 0);  // a frame's own landmark
  // The surface landmark in its object's colour lightened, with a dashed circle
  // of 10 pixels.
  EXPECT_GT(near(px, 260, 130, close_to(lighter_orange)), 3);
  int dashes = 0;
  for (int a = 0; a < 360; a += 45)
    dashes += near(px, 260 + 10 * std::cos(a * geometry::pi / 180), 130 + 10 * std::sin(a * geometry::pi / 180),
                   close_to(lighter_orange)) > 0;
  EXPECT_GE(dashes, 3);
  // The curve pierces the plane at (308, 190): its dot in its object's colour
  // lightened; 8 pixels behind the plane it has faded to nothing.
  EXPECT_GT(near(px, 308, 190, close_to(pale_green)), 3);
  EXPECT_EQ(near(px, 300, 150, close_to(pale_green)), 0);

  const wxString shot = save_shot(*canvas, "kel_reslice_marks");
  EXPECT_TRUE(wxFileExists(shot));
}

TEST_F(plane_marks_test, marks_go_with_their_display_switches) {
  scene();
  EXPECT_GT(ring_lit(canvas->window_pixels()), 0.5);
  // An object without opacity has no cut.
  res->RES_OBJECT->read(nullptr)[0].opacity = 0;
  res->OBJECT->write(-1, -2, -2, -2);
  EXPECT_EQ(ring_lit(canvas->window_pixels()), 0);
  res->RES_OBJECT->read(nullptr)[0].opacity = 1;
  res->OBJECT->write(-1, -2, -2, -2);
  EXPECT_GT(ring_lit(canvas->window_pixels()), 0.5);
  // Landmarks and curves go with RES_SEE_MARK, the cut with RES_SEE_DRAW.
  res->RES_SEE_MARK->write(false);
  std::vector<unsigned char> px = canvas->window_pixels();
  EXPECT_EQ(near(px, 260, 60, close_to(cyan)), 0);
  EXPECT_EQ(near(px, 308, 190, close_to(pale_green)), 0);
  EXPECT_GT(ring_lit(px), 0.5);
  res->RES_SEE_DRAW->write(false);
  EXPECT_EQ(ring_lit(canvas->window_pixels()), 0);
}

} // namespace
