// What the frame view shows where the document meets the frame's plane: surface
// cuts and their centres, target points, landmarks, curves and the thickness line.

#include "core/dynabuf.h"
#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "support/landmark_record.h"
#include "support/store_fixture.h"
#include "surface/fit_model.h"
#include "surface/ssm_controls.h"
#include "views/logic/editor_host.h"
#include "views/logic/frame_overlays.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Window positions equal to frame pixels: the upside-down display of a window as
// tall as the shown image counts y upwards from the bottom, like frame rows here.
image_to_window same_place() {
  image_to_window m;
  m.window_height = m.shown_height = 100;
  m.invert = true;
  return m;
}

// A frame whose plane is the world's z = 0, with pixels of 0.01 cm.
frame_transform flat_frame(double xscale = 0.01, double yscale = 0.01) {
  frame_transform t;
  t.xscale = xscale;
  t.yscale = yscale;
  return t;
}

landmark_t mark(vertex3d at, lmark_t kind, const char *name = "L", int object = 0) {
  return landmark_record(kind, name, at, object);
}

std::vector<wxString> names(const std::vector<landmark_mark> &marks) {
  std::vector<wxString> n;
  for (const landmark_mark &m : marks)
    n.push_back(m.label.text);
  return n;
}

} // namespace

TEST(frame_overlays, colours_are_lightened_when_dark_and_darkened_when_light) {
  const struct {
    colour_t in;
    rgba_f out;
  } cases[] = {
      {{0, 0, 255}, {2 / 3.0f, 2 / 3.0f, 1, 1}},
      {{255, 255, 255}, {1 / 1.5f, 1 / 1.5f, 1 / 1.5f, 1}},
      {{255, 255, 0}, {1, 1, 2 / 3.0f, 1}}, // sum 2: still lightened
  };
  for (const auto &c : cases) {
    const rgba_f got = lightened_or_darkened(c.in);
    EXPECT_NEAR(got.r, c.out.r, 1e-6);
    EXPECT_NEAR(got.g, c.out.g, 1e-6);
    EXPECT_NEAR(got.b, c.out.b, 1e-6);
    EXPECT_EQ(got.a, 1);
  }
}

TEST(frame_overlays, a_surface_centre_is_marked_within_half_a_pixel_of_the_plane) {
  contour_set cut;
  contour ring;
  ring.vertices = {{10, 10}, {20, 10}, {20, 20}};
  ring.closed = true;
  cut.contours.push_back(ring);
  const struct {
    double pixels_off; // the centroid's distance from the plane
    bool marked;
  } cases[] = {{0.4, true}, {-0.4, true}, {0.6, false}, {-0.6, false}, {0, true}};
  for (const auto &c : cases) {
    const surface_cut_marks m =
        surface_cut_geometry(cut, same_place(), vertex3d(15, 40, c.pixels_off * 0.01), 0.01, "Femur");
    EXPECT_EQ(m.centre, c.marked) << c.pixels_off;
    EXPECT_EQ(m.cross.size(), c.marked ? 2u : 0u);
    ASSERT_EQ(m.strips.size(), 1u);
  }
  const surface_cut_marks m = surface_cut_geometry(cut, same_place(), vertex3d(15, 40, 0), 0.01, "Femur");
  // Five pixels across, five down, crossing at the centre.
  EXPECT_EQ(m.cross[0].a, vertex2d(13, 40));
  EXPECT_EQ(m.cross[0].b, vertex2d(18, 40));
  EXPECT_EQ(m.cross[1].a, vertex2d(15, 38));
  EXPECT_EQ(m.cross[1].b, vertex2d(15, 43));
  EXPECT_EQ(m.label.text, "Femur");
  EXPECT_EQ(m.label.at, vertex2d(14, 39));
  EXPECT_EQ(m.label.offset, vertex2d(0.32, 0.6));
  // The closed cut comes back to its start.
  EXPECT_EQ(m.strips[0], (std::vector<vertex2d>{{10, 10}, {20, 10}, {20, 20}, {10, 10}}));
}

TEST(frame_overlays, a_surface_cut_draws_contours_of_two_points_or_more) {
  contour_set cut;
  const surface_cut_marks none = surface_cut_geometry(cut, same_place(), vertex3d(0, 0, 0), 0.01, "A");
  EXPECT_FALSE(none.centre); // no cut, no centre either
  EXPECT_TRUE(none.strips.empty());
  contour dot, line;
  dot.vertices = {{5, 5}};
  line.vertices = {{1, 2}, {3, 4}};
  cut.contours = {dot, line};
  const surface_cut_marks m = surface_cut_geometry(cut, same_place(), std::nullopt, 0.01, "A");
  EXPECT_FALSE(m.centre); // no pose or centres not shown
  ASSERT_EQ(m.strips.size(), 1u);
  EXPECT_EQ(m.strips[0], (std::vector<vertex2d>{{1, 2}, {3, 4}})); // open: not closed back
}

TEST(frame_overlays, landmark_slab_half_widths) {
  EXPECT_DOUBLE_EQ(landmark_slab(0.01, 0.01, 0.1), 0.05);
  EXPECT_DOUBLE_EQ(landmark_slab(0.01, 0.01, -0.1), 0.05);
  EXPECT_DOUBLE_EQ(landmark_slab(0.01, 0.01, 0), 0.005);
  EXPECT_DOUBLE_EQ(landmark_slab(0.01, 0.03, 0), 0.01);
}

TEST(frame_overlays, landmarks_show_within_their_slab_of_one_millimetre_frames) {
  landmarks list;
  list.push_back(mark({0.5, 0.2, 0.049}, LMARK_DATA, "data in"));
  list.push_back(mark({0.5, 0.2, 0.05}, LMARK_DATA, "data out"));
  list.push_back(mark({0.5, 0.2, -0.049}, LMARK_FIDUCIAL, "fiducial in"));
  list.push_back(mark({0.3, 0.4, 0.19}, LMARK_SURFACE, "surface in", 1));
  list.push_back(mark({0.3, 0.4, 0.2}, LMARK_SURFACE, "surface out", 1));
  list.push_back(mark({0.3, 0.4, -0.01}, LMARK_SPINE, "spine"));
  contour_object objects[object_records];
  objects[1].colour = colour_t(0, 0, 255);
  const auto marks = landmark_marks(list, flat_frame(), 0.01, 0.01, 0.1, 0, landmark_drag(), objects, same_place());
  ASSERT_EQ(names(marks), (std::vector<wxString>{"data in", "fiducial in", "surface in", "spine"}));
  EXPECT_EQ(marks[0].at, vertex2d(50, 20));
  EXPECT_EQ(marks[0].colour, (rgba_f{0, 1, 1, 1}));
  EXPECT_TRUE(marks[0].circle.empty());
  EXPECT_EQ(marks[0].label.at, vertex2d(49, 19));
  EXPECT_EQ(marks[1].colour, (rgba_f{0, 1, 1, 1}));
  EXPECT_EQ(marks[3].colour, (rgba_f{1, 1, 0.8f, 1}));
  // The surface landmark in its object's colour, lightened, with a circle of
  // radius 0.19 cm = 19 pixels, 37 points from 0 to 360 degrees.
  EXPECT_NEAR(marks[2].colour.r, 2 / 3.0, 1e-6);
  EXPECT_NEAR(marks[2].colour.b, 1, 1e-6);
  ASSERT_EQ(marks[2].circle.size(), 37u);
  EXPECT_NEAR(marks[2].circle[0].x, 30 + 19, 1e-9);
  EXPECT_NEAR(marks[2].circle[0].y, 40, 1e-9);
  EXPECT_NEAR(marks[2].circle[9].x, 30, 1e-9);
  EXPECT_NEAR(marks[2].circle[9].y, 40 + 19, 1e-9);
  EXPECT_NEAR(marks[2].circle[36].x, 30 + 19, 1e-9);
  EXPECT_NEAR(marks[2].circle[36].y, 40, 1e-9);
}

TEST(frame_overlays, freehand_landmarks_show_within_a_quarter_of_the_pixel_sizes) {
  landmarks list;
  list.push_back(mark({0.5, 0.2, 0.0049}, LMARK_DATA, "in"));
  list.push_back(mark({0.5, 0.2, 0.005}, LMARK_DATA, "out"));
  list.push_back(mark({0.5, 0.2, 0.0199}, LMARK_SURFACE, "surface in", 500)); // no such object
  const auto marks = landmark_marks(list, flat_frame(), 0.01, 0.01, 0, 0, landmark_drag(), nullptr, same_place());
  ASSERT_EQ(names(marks), (std::vector<wxString>{"in", "surface in"}));
  EXPECT_EQ(marks[1].colour, (rgba_f{0, 1, 1, 1})); // an object that does not exist lends no colour
}

TEST(frame_overlays, two_d_landmarks_show_on_their_rounded_frame) {
  landmarks list;
  list.push_back(mark({0.25, 0.5, 6.5}, LMARK_2D, "six and a half"));
  list.push_back(mark({0.25, 0.5, -0.5}, LMARK_2D, "minus a half"));
  list.push_back(mark({0.25, 0.5, 6.49}, LMARK_2D, "just six"));
  list.push_back(mark({0.25, 0.5, 0}, LMARK_DATA, "needs a pose"));
  const struct {
    long frame;
    std::vector<wxString> shown;
  } cases[] = {{7, {"six and a half"}}, {6, {"just six"}}, {-1, {"minus a half"}}, {0, {}}};
  for (const auto &c : cases) {
    // Without a pose only the 2D ones can show; their pixels are 0.01 × 0.02 cm.
    const auto marks =
        landmark_marks(list, std::nullopt, 0.01, 0.02, 1.0, c.frame, landmark_drag(), nullptr, same_place());
    EXPECT_EQ(names(marks), c.shown) << c.frame;
    for (const landmark_mark &m : marks)
      EXPECT_EQ(m.at, vertex2d(25, 25));
  }
}

TEST(frame_overlays, a_dragged_landmark_is_drawn_at_the_pointer_while_it_passes_the_plane_test) {
  landmarks list;
  list.push_back(mark({0.5, 0.2, 0.0}, LMARK_DATA, "a"));
  list.push_back(mark({0.5, 0.2, 0.0}, LMARK_SURFACE, "b"));
  list.push_back(mark({0.5, 0.2, 0.9}, LMARK_DATA, "far"));
  landmark_drag drag;
  drag.dragging = true;
  drag.pos = {70, 80};
  for (size_t i = 0; i < list.size(); ++i) {
    drag.landmark = &list[i];
    const auto marks = landmark_marks(list, flat_frame(), 0.01, 0.01, 0.1, 0, drag, nullptr, same_place());
    ASSERT_EQ(marks.size(), 2u);
    for (const landmark_mark &m : marks)
      EXPECT_EQ(m.at, m.label.text == list[i].name ? vertex2d(70, 80) : vertex2d(50, 20));
  }
  drag.landmark = &list[1];
  const auto circle = landmark_marks(list, flat_frame(), 0.01, 0.01, 0.1, 0, drag, nullptr, same_place());
  EXPECT_NEAR(circle[1].circle[0].x, 70, 1e-9); // on the landmark's plane: a point-sized circle at the pointer
  drag.dragging = false;
  const auto still = landmark_marks(list, flat_frame(), 0.01, 0.01, 0.1, 0, drag, nullptr, same_place());
  EXPECT_EQ(still[1].at, vertex2d(50, 20));
}

TEST(frame_overlays, curve_segments_are_clipped_to_five_pixels_about_the_plane) {
  const struct {
    vertex3d a, b;
    bool drawn, crosses;
    std::vector<vertex3d> line;
    std::vector<float> alpha;
  } cases[] = {
      // -8 to 2: clipped at -5, then through the plane at 2/7 of the way back.
      {{0, 0, -8}, {10, 0, 2}, true, true, {{10, 0, 2}, {8, 0, 0}, {3, 0, -5}}, {0.6f, 1, 0}},
      {{0, 0, 6}, {10, 0, 9}, false, false, {}, {}},
      {{0, 0, -6}, {10, 0, -9}, false, false, {}, {}},
      {{0, 0, 1}, {10, 0, 4}, true, false, {{0, 0, 1}, {10, 0, 4}}, {0.8f, 0.2f}},
      {{0, 0, 0}, {10, 0, -2}, true, false, {{0, 0, 0}, {10, 0, -2}}, {1, 0.6f}}, // neither above 0
      {{0, 0, -10}, {10, 0, 10}, true, true, {{7.5, 0, 5}, {5, 0, 0}, {2.5, 0, -5}}, {0, 1, 0}},
      {{0, 0, 5}, {10, 0, 7}, true, false, {{0, 0, 5}, {0, 0, 5}}, {0, 0}}, // touches the slab's edge
  };
  for (const auto &c : cases) {
    const clipped_segment s = clip_curve_segment(c.a, c.b);
    EXPECT_EQ(s.drawn, c.drawn) << c.a.z << " " << c.b.z;
    EXPECT_EQ(s.crosses, c.crosses) << c.a.z << " " << c.b.z;
    ASSERT_EQ(s.line.size(), c.line.size());
    for (size_t i = 0; i < s.line.size(); ++i) {
      EXPECT_NEAR(s.line[i].x, c.line[i].x, 1e-9);
      EXPECT_NEAR(s.line[i].z, c.line[i].z, 1e-9);
      EXPECT_NEAR(s.alpha[i], c.alpha[i], 1e-6);
    }
  }
  const clipped_segment s = clip_curve_segment({0, 0, -8}, {10, 4, 2});
  EXPECT_NEAR(s.middle.x, 6.5, 1e-9); // the middle of (3, 1.2) and (10, 4)
  EXPECT_NEAR(s.middle.y, 2.6, 1e-9);
}

TEST(frame_overlays, a_curve_is_labelled_once_at_its_first_drawn_segment) {
  curve c;
  c.name = "ridge";
  c.object = 2;
  // World cm with 0.01 cm pixels: z 0.08 is 8 pixels from the plane.
  for (vertex3d p : {vertex3d(0.1, 0.1, 0.08), vertex3d(0.2, 0.1, 0.08), vertex3d(0.3, 0.1, -0.08),
                     vertex3d(0.4, 0.1, 0.02), vertex3d(0.5, 0.1, 0.01)})
    c.points.push_back({p, {}, 0});
  contour_object objects[object_records];
  objects[2].colour = colour_t(255, 255, 255);
  curve_marks m = curve_geometry(c, flat_frame(), objects, same_place());
  EXPECT_NEAR(m.colour.r, 1 / 1.5, 1e-6);
  // Open: first to first and 8 to 8 (beyond the slab), 8 to -8, -8 to 2, 2 to 1.
  ASSERT_EQ(m.pieces.size(), 3u);
  EXPECT_TRUE(m.pieces[0].dot);
  EXPECT_TRUE(m.pieces[1].dot);
  EXPECT_FALSE(m.pieces[2].dot);
  EXPECT_EQ(m.pieces[2].line.size(), 2u);
  ASSERT_TRUE(m.labelled);
  EXPECT_EQ(m.label.text, "ridge");
  // The first drawn segment runs from z 8 to -8, clipped to 5 and -5: from x 21.875 to 28.125.
  EXPECT_NEAR(m.label.at.x, 25 - 1, 1e-9);
  EXPECT_NEAR(m.label.at.y, 10 - 1, 1e-9);

  // Closed, the segment from the last point to the first comes first: 1 to 8.
  c.closed = true;
  m = curve_geometry(c, flat_frame(), objects, same_place());
  ASSERT_EQ(m.pieces.size(), 4u);
  EXPECT_EQ(m.pieces[0].line.size(), 2u);
  EXPECT_NEAR(m.pieces[0].line[0].at.x, 50, 1e-9);
  EXPECT_NEAR(m.pieces[0].line[0].alpha, 0.8, 1e-6);
  EXPECT_NEAR(m.label.at.x, (50 + 10 + (50 - 10) * 3 / 7.0) / 2 - 1, 1e-9);

  EXPECT_TRUE(curve_geometry(c, std::nullopt, objects, same_place()).pieces.empty());
  c.object = 201; // no such object record: white
  EXPECT_EQ(curve_geometry(c, flat_frame(), objects, same_place()).colour, (rgba_f{1, 1, 1, 1}));
  c.points.resize(1); // one point in the slab: a zero-length segment and the label
  c.points[0].pos.z = 0.01;
  m = curve_geometry(c, flat_frame(), objects, same_place());
  ASSERT_EQ(m.pieces.size(), 1u);
  EXPECT_EQ(m.pieces[0].line[0].at, m.pieces[0].line[1].at);
  EXPECT_TRUE(m.labelled);
}

TEST(frame_overlays, target_points_show_within_the_display_compounding_slab) {
  fit_model model;
  // Millimetres: 0.4, 1, 2.5 and 3.5 pixels of 0.1 mm from the plane.
  for (double z : {0.04, 0.1, 0.25, -0.35})
    model.target_object.rigid_points.push_back({5, 2, z});
  model.target_object.n_points = 4;
  const struct {
    int compounding;
    size_t shown;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {50, 4}};
  for (const auto &c : cases)
    EXPECT_EQ(target_point_marks(model, {}, flat_frame(), c.compounding, 100, same_place()).size(), c.shown)
        << c.compounding;
  EXPECT_DOUBLE_EQ(target_slab(0), 0.5);
  EXPECT_DOUBLE_EQ(target_slab(3), 3);
  const auto marks = target_point_marks(model, {}, flat_frame(), 0, 100, same_place());
  EXPECT_EQ(marks[0].at, vertex2d(50, 20));
  EXPECT_FALSE(marks[0].matched);
  EXPECT_TRUE(target_point_marks(model, {}, std::nullopt, 50, 100, same_place()).empty());
  model.target_object.n_points = 2; // the count rules over a longer list
  EXPECT_EQ(target_point_marks(model, {}, flat_frame(), 50, 100, same_place()).size(), 2u);
  model.target_object.n_points = 10; // and no count reads past the list
  EXPECT_EQ(target_point_marks(model, {}, flat_frame(), 50, 100, same_place()).size(), 4u);
}

TEST(frame_overlays, matched_target_points_are_drawn_again_once_per_vertex_in_range) {
  fit_model model;
  for (int k = 0; k < 4; ++k)
    model.target_object.rigid_points.push_back({double(k), 0, 0});
  model.target_object.n_points = 4;
  // Vertices matched to points 1, 1, 2, 3 and a stale 9; squared distances in mm².
  model.model_object.closest_index = {1, 1, 2, 3, 9};
  model.model_object.closest_dist_sq = {1, 4, 99, 50, 1};
  model.search_range_scale = 10; // slider 100: 10 mm, r² = 100
  auto matched = [&](const std::vector<unsigned> &chosen, int range) {
    std::vector<double> x;
    for (const target_mark &m : target_point_marks(model, chosen, flat_frame(), 0, range, same_place()))
      if (m.matched) x.push_back(std::round(m.at.x));
    return x;
  };
  EXPECT_TRUE(matched({}, 100).empty()); // before any search
  model.model_object.closest_range_sq = 100;
  EXPECT_EQ(matched({}, 100), (std::vector<double>{10, 10, 20, 30}));
  EXPECT_EQ(matched({}, 70), (std::vector<double>{10, 10})); // 7 mm: 49, below 50 and 99
  // Points gathered by the Erase tool are hidden in both passes.
  EXPECT_EQ(matched({1, 3}, 100), (std::vector<double>{20}));
  EXPECT_EQ(target_point_marks(model, {0, 1, 2, 3}, flat_frame(), 0, 100, same_place()).size(), 0u);
}

TEST(frame_overlays, without_the_page_the_matched_range_is_the_one_the_search_used) {
  fit_model model;
  ssm_object_t &t = model.target_object;
  // 100 mm of target: 1 mm cells, a slider of 0 to 70 tenths of a millimetre,
  // so the starting value of 100 is brought down to 70.
  t.rigid_points = {{0, 0, 0}, {100, 0, 0}};
  t.warped_normals = {{0, 0, 0}, {0, 0, 0}};
  t.n_points = 2;
  t.points = t.rigid_points.data();
  model.find_surface_geometry(&t);
  model.populate_hash_grid();
  EXPECT_EQ(ssm_page().search_range(), 70);
  EXPECT_EQ(default_page_controls().ssm_search_range(), 70);
  set_ssm_page(nullptr);
  EXPECT_EQ(default_page_controls().ssm_search_range(), 100);
}

namespace {

thickness fitted_line(double outer_start) {
  thickness t;
  t.sampled = t.fitted = true;
  t.line_start = {{0, 0}, {0, 10}, {0, -10}};
  t.line_end = {{100, 0}, {100, 10}, {100, -10}};
  t.frame = 3;
  t.line_length = 1; // cm, 100 pixels
  t.outer_layer = true;
  t.outer_layer_start = outer_start;
  t.outer_layer_end = 0.1;
  t.outer_edge = 0.2;
  t.inner_edge = 0.4;
  return t;
}

std::vector<double> edge_xs(const thickness_marks &m) {
  std::vector<double> x;
  for (const auto &e : m.edges)
    x.push_back(std::round(e.at.x * 1000) / 1000);
  return x;
}

} // namespace

TEST(frame_overlays, the_thickness_line_shows_only_on_the_frame_of_its_fit) {
  thickness t = fitted_line(0);
  EXPECT_FALSE(thickness_geometry(t, 2, same_place()).shown);
  const thickness_marks m = thickness_geometry(t, 3, same_place());
  ASSERT_TRUE(m.shown);
  ASSERT_EQ(m.dotted.size(), 2u);
  EXPECT_EQ(m.dotted[0].a, vertex2d(0, 10));
  EXPECT_EQ(m.dotted[1].b, vertex2d(100, -10));
  EXPECT_EQ(m.main.b, vertex2d(100, 0));
  t.sampled = false;
  EXPECT_FALSE(thickness_geometry(t, 3, same_place()).shown);
  t = fitted_line(0);
  t.fitted = false; // the line, but no edges
  const thickness_marks unfitted = thickness_geometry(t, 3, same_place());
  EXPECT_TRUE(unfitted.shown);
  EXPECT_TRUE(unfitted.edges.empty());
}

TEST(frame_overlays, fitted_edges_along_the_main_line) {
  const rgba_f red{1, 0, 0, 1}, pink{1, 0.5f, 0.5f, 1};
  // An outer layer start at -0.6 L is not marked, at -0.4 L it is.
  EXPECT_EQ(edge_xs(thickness_geometry(fitted_line(-0.6), 3, same_place())), (std::vector<double>{10, 20, 40}));
  thickness_marks m = thickness_geometry(fitted_line(-0.4), 3, same_place());
  EXPECT_EQ(edge_xs(m), (std::vector<double>{-40, 10, 20, 40}));
  for (const auto &e : m.edges)
    EXPECT_EQ(e.colour, red);

  thickness t = fitted_line(0);
  t.outer_layer = false;
  t.endo_edge = 0.5; // beyond the inner edge: both pink
  t.inner_layer = true;
  t.inner_layer_start = 0.7;
  t.inner_layer_end = 1.6; // beyond 1.5 L: not marked
  m = thickness_geometry(t, 3, same_place());
  EXPECT_EQ(edge_xs(m), (std::vector<double>{20, 40, 50, 70}));
  EXPECT_EQ(m.edges[0].colour, red);
  EXPECT_EQ(m.edges[1].colour, pink);
  EXPECT_EQ(m.edges[2].colour, pink);
  EXPECT_EQ(m.edges[3].colour, red);
  t.inner_layer_end = 1.4;
  EXPECT_EQ(edge_xs(thickness_geometry(t, 3, same_place())), (std::vector<double>{20, 40, 50, 70, 140}));
  t.line_length = 0; // no length, no place for an edge
  EXPECT_TRUE(thickness_geometry(t, 3, same_place()).edges.empty());
}

namespace {

class frame_transform_test : public catalogue_fixture {};

} // namespace

TEST_F(frame_transform_test, the_current_frame_places_world_points_in_pixels_and_distance) {
  EXPECT_FALSE(current_frame_transform()); // no frames
  bufp->images.push_back(cip_t());
  bufp->positions.push_back(counted_array_ptr<float>(new float[6]{1, 2, 3, 0, 0, 0}));
  res->RES_BUF_FRAMES->write(1);
  res->RES_YSCALE->write(0.02);
  const std::optional<frame_transform> t = current_frame_transform();
  ASSERT_TRUE(t);
  const vertex3d q = (*t)(vertex3d(1.5, 2.4, 3.25));
  EXPECT_NEAR(q.x, 50, 1e-9);
  EXPECT_NEAR(q.y, 20, 1e-9);
  EXPECT_NEAR(q.z, 0.25, 1e-9);
  res->RES_POS_REC->write(false);
  EXPECT_FALSE(current_frame_transform());
}
