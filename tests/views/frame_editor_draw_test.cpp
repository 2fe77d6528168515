// Drawing contours in the frame view: strokes, click-by-click polylines, the
// circle of two clicks, polylines attached to a contour, regions grown from a
// click. Each finished contour is one batch and one undo step.

#include "editor_fixture.h"

#include "views/logic/frame_masking.h"

#include "support/contour_shapes.h"
#include "support/tiny_surface.h"
#include "views/logic/segmentation_hooks.h"

#include <cmath>

namespace {

// Drives the frame editor with scripted mouse events and checks the contours, undo steps and masks
// that result. The fixture loads one 400 × 300 frame into a window of the same size, so click
// positions are image pixels, and selects tool 3; tests then write resources to change the current
// object, the display or the tool. A drag becomes a stroke that ends at the release, while
// separate clicks build a polyline that ends at a closing click. Clicks on the threshold or label
// display go to the segmentation procedures instead, which most of those tests replace with
// recording doubles.
class draw_test : public editor_fixture {
protected:
  // The base set-up must come first: load and tool write to the resources it creates.
  void SetUp() override {
    editor_fixture::SetUp();
    load(400, 300);
    tool(3);
  }
  // A square path from (x0, y0) round to its end, points every 2 pixels.
  static std::vector<vertex2d> square_path(double x0, double y0, double side, vertex2d end) {
    // line_to leaves out its starting point, so the first corner is put in by hand; each later
    // corner arrives as the end of a side.
    std::vector<vertex2d> path{{x0, y0}};
    line_to(path, {x0, y0}, {x0 + side, y0});
    line_to(path, {x0 + side, y0}, {x0 + side, y0 + side});
    line_to(path, {x0 + side, y0 + side}, {x0, y0 + side});
    line_to(path, {x0, y0 + side}, end);
    return path;
  }
};

TEST_F(draw_test, a_closed_drag_is_one_simplified_closed_contour_in_one_batch_and_undo_step) {
  // The object has a surface, which the new contour makes stale; the undo step
  // keeps it.
  install_surface_record();
  // Put into the record directly, so the only edit that can remove it is the drag below.
  surface_interp *surface = tiny_surface(0);
  res->RES_SURFACE->read(nullptr)[0] = surface;
  batch_counter batches;
  res->CONT->add_proc(&batches);
  // Undo is enabled and the steps counted after loading, so the difference measured later belongs
  // to the drag alone.
  base_res_t::enable_undo();
  const size_t steps = base_res_t::undo_list.size();

  drag(square_path(100, 100, 40, {100, 102}));

  ASSERT_EQ(contours(0), 1u);
  const contour &c = set(0)->contours[0];
  EXPECT_TRUE(c.closed);
  // Every point along the sides is within 0.3 pixel of a straight side: only the
  // corners stay, and the end, back at the start, is not doubled.
  EXPECT_EQ(c.vertices, square(100, 100, 40).vertices);
  EXPECT_EQ(batches.calls, 1);
  EXPECT_EQ(base_res_t::undo_list.size(), steps + 1);
  EXPECT_EQ(res->RES_SURFACE->read(nullptr)[0], nullptr);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(contours(0), 0u);
  // The same pointer comes back, so the edit must hand the surface to the undo step and not delete
  // it.
  EXPECT_EQ(res->RES_SURFACE->read(nullptr)[0], surface);
  // The counter lives on this test's stack, so it has to be unregistered before the test returns.
  res->CONT->remove_worry(&batches);
}

// The stroke stops at (100, 140), 40 pixels from its start. That end is a corner and stays,
// whereas an end next to the start is dropped.
TEST_F(draw_test, a_drag_that_ends_far_from_its_start_is_closed_by_the_closing_segment) {
  std::vector<vertex2d> path{{100, 100}};
  line_to(path, {100, 100}, {140, 100});
  line_to(path, {140, 100}, {140, 140});
  line_to(path, {140, 140}, {100, 140});
  drag(path);
  ASSERT_EQ(contours(0), 1u);
  EXPECT_TRUE(set(0)->contours[0].closed);
  EXPECT_EQ(set(0)->contours[0].vertices, square(100, 100, 40).vertices);
}

// The path has 1 + 20 + 20 + 20 + 19 = 80 points and ends 2 pixels from its start. With a
// threshold of 0, 79 remain: the end is dropped by the closing rule, not by the simplification.
TEST_F(draw_test, the_simplification_follows_its_setting_in_tenths_of_a_pixel) {
  res->RES_SIMPLIFY_THRESH->write(0);
  std::vector<vertex2d> path = square_path(100, 100, 40, {100, 102});
  drag(path);
  ASSERT_EQ(contours(0), 1u);
  // Nothing thinned: every point but the doubled end.
  EXPECT_EQ(set(0)->contours[0].vertices.size(), path.size() - 1);
}

// Two points enclose nothing. The stroke must be cleared without any write to the contours, or an
// empty batch would reach the change procedures.
TEST_F(draw_test, a_two_point_stroke_is_dropped) {
  batch_counter batches;
  res->CONT->add_proc(&batches);
  drag({{100, 100}, {150, 100}});
  EXPECT_EQ(contours(0), 0u);
  EXPECT_EQ(batches.calls, 0);
  EXPECT_FALSE(editor->drawing_stroke);
  EXPECT_EQ(editor->stroke(), nullptr);
  res->CONT->remove_worry(&batches);
}

// A third click back on the first point, with just one other point placed, means a circle and not
// a closed polygon. The second click sets the radius, here 20, and the first vertex; index 8 of 32
// is a quarter turn, at (100, 120).
TEST_F(draw_test, centre_rim_centre_clicks_give_a_32_point_circle) {
  click({100, 100});
  EXPECT_TRUE(editor->drawing_polyline);
  click({120, 100});
  click({100, 100});
  EXPECT_FALSE(editor->drawing_polyline);
  ASSERT_EQ(contours(0), 1u);
  const contour &c = set(0)->contours[0];
  EXPECT_TRUE(c.closed);
  ASSERT_EQ(c.vertices.size(), 32u);
  EXPECT_NEAR(c.vertices[0].x, 120, 1e-9);
  EXPECT_NEAR(c.vertices[0].y, 100, 1e-9);
  for (const vertex2d &v : c.vertices)
    EXPECT_NEAR((v - vertex2d(100, 100)).length(), 20, 1e-9);
  EXPECT_NEAR(c.vertices[8].y, 120, 1e-9); // a quarter turn on
}

TEST_F(draw_test, three_clicks_and_a_closing_click_give_a_triangle) {
  click({100, 100});
  click({160, 100});
  click({130, 150});
  // Nothing is stored while the polyline is open; the closing click stores it and adds no vertex
  // of its own.
  EXPECT_EQ(contours(0), 0u);
  click({100, 100});
  ASSERT_EQ(contours(0), 1u);
  EXPECT_EQ(set(0)->contours[0].vertices, make_contour({{100, 100}, {160, 100}, {130, 150}}).vertices);
  EXPECT_TRUE(set(0)->contours[0].closed);
}

TEST_F(draw_test, a_polyline_goes_into_the_current_object) {
  res->CURRENT_OBJECT->write(4);
  click({100, 100});
  click({160, 100});
  click({130, 150});
  click({100, 100});
  EXPECT_EQ(contours(0), 0u);
  EXPECT_EQ(contours(4), 1u);
}

// A square of eight vertices, corners and side midpoints, from (100, 100).
contour octagon_square() {
  // From (100, 100) to (200, 200) both ways round are 200 pixels long with five vertices, so
  // length cannot decide the route.
  return make_contour({{100, 100}, {150, 100}, {200, 100}, {200, 150}, {200, 200}, {150, 200}, {100, 200}, {100, 150}});
}

struct attach_case {
  const char *name;
  vertex2d start;               // the polyline's first click
  std::vector<vertex2d> traced; // what the attached click at (200, 200) adds
};

class attached_polyline : public draw_test, public ::testing::WithParamInterface<attach_case> {};

// The step from the first click to the attachment point picks the route: (50, 80) to (100, 100)
// heads mostly right and follows the top, (80, 40) to (100, 100) heads mostly down and follows the
// left side.
TEST_P(attached_polyline, traces_along_the_contour_in_the_direction_of_approach) {
  put(0, octagon_square());
  // The polyline belongs to object 1 and attaches to object 0, so the test can tell the copied
  // vertices from the contour they came from.
  res->CURRENT_OBJECT->write(1);
  const attach_case &t = GetParam();
  click(t.start);
  click({100, 100}); // onto a vertex: attaches, adds no point
  EXPECT_EQ(editor->attach_object, 0);
  click({200, 200}); // onto the contour again: traces up to there
  EXPECT_EQ(editor->attach_object, -1);
  click(t.start); // closes
  ASSERT_EQ(contours(1), 1u);
  std::vector<vertex2d> expected{t.start};
  expected.insert(expected.end(), t.traced.begin(), t.traced.end());
  EXPECT_EQ(set(1)->contours[0].vertices, expected);
  EXPECT_EQ(set(0)->contours[0].vertices, octagon_square().vertices); // untouched
}

INSTANTIATE_TEST_SUITE_P(
    approaches, attached_polyline,
    ::testing::Values(
        attach_case{"along_the_top", {50, 80}, {{100, 100}, {150, 100}, {200, 100}, {200, 150}, {200, 200}}},
        attach_case{"down_the_left", {80, 40}, {{100, 100}, {100, 150}, {100, 200}, {150, 200}, {200, 200}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The clicks match the first attaching case above; only the added setting keeps attach_object at
// -1.
TEST_F(draw_test, with_just_the_current_object_a_polyline_cannot_attach_to_another) {
  put(0, octagon_square());
  res->CURRENT_OBJECT->write(1);
  res->RES_TOOL_JUST_CURRENT->write(true);
  click({50, 80});
  click({100, 100});
  EXPECT_EQ(editor->attach_object, -1);
}

// The segmentation engine's procedures replaced by recording doubles.
struct fake_segmentation {
  // The replacement procedures capture nothing, so what they record must be static.
  static inline std::vector<vertex2s> seeds;
  static inline std::vector<long> labels;
  static inline std::vector<long> frames3d;
  // Initialised before the constructor body runs, so it holds the procedures as they were; the
  // destructor puts them back, along with any that a test replaced later.
  segmentation_procs saved = segmentation();
  fake_segmentation() {
    // Static records outlive each test, so they start empty here.
    seeds.clear();
    labels.clear();
    frames3d.clear();
    segmentation().segment = [](unsigned char *, short x, short y, long, double) {
      seeds.push_back({x, y});
      contour_set grown;
      grown.contours.push_back(square(x, y, 10));
      return grown;
    };
    // With no procedure for growing through the frames, a test that wants one sets it after
    // constructing the double.
    segmentation().segment3 = nullptr;
    segmentation().segment_label = [](long value, long, long, long, bool) {
      labels.push_back(value);
      return true;
    };
  }
  ~fake_segmentation() { segmentation() = saved; }
};

TEST_F(draw_test, a_click_on_the_threshold_display_grows_a_region_into_the_current_object) {
  fake_segmentation fake;
  res->RES_CMAP_BINARY->write(true);
  res->RES_SEGMENT_FRAME->write(0);
  // The fixture's press cuts the coordinates to int, so the editor receives (30, 40).
  click({30.7, 40.2});
  ASSERT_EQ(fake_segmentation::seeds.size(), 1u);
  EXPECT_EQ(fake_segmentation::seeds[0], (vertex2s{30, 40}));
  EXPECT_EQ(contours(0), 1u);
  EXPECT_FALSE(editor->drawing_polyline);
}

// RES_SEGMENT_FRAME is not written to 0 here, unlike in the single-frame tests, and the click goes
// to segment3 alone.
TEST_F(draw_test, growing_through_the_frames_goes_to_its_engine_when_there_is_one) {
  fake_segmentation fake;
  segmentation().segment3 = [](short frame, short, short, long, double) {
    fake_segmentation::frames3d.push_back(frame);
  };
  res->RES_CMAP_BINARY->write(true);
  click({30, 40});
  EXPECT_EQ(fake_segmentation::frames3d, std::vector<long>{0});
  EXPECT_TRUE(fake_segmentation::seeds.empty());
}

TEST_F(draw_test, a_label_click_turns_the_label_under_it_into_contours) {
  fake_segmentation fake;
  // Pixels are stored row by row, so (30, 40) is at 40 × 400 + 30. Its neighbour is set to 0
  // because load fills the frame with 100, which would count as a label.
  bufp->images[0].ptr->pixels[40 * 400 + 30] = 7;
  bufp->images[0].ptr->pixels[40 * 400 + 31] = 0;
  res->RES_CMAP_LABELS->write(true);
  click({30, 40});
  click({31, 40}); // label 0: nothing
  EXPECT_EQ(fake_segmentation::labels, std::vector<long>{7});
}

// A seed or a label read outside the frame does nothing (the frame is 400 × 300 in
// a larger window).
struct outside_case {
  const char *name;
  bool labels;
  vertex2d at;
};

// Built on editor_fixture because draw_test's window is exactly the frame's size and leaves no
// room outside it.
class seed_outside_the_frame : public editor_fixture, public ::testing::WithParamInterface<outside_case> {};

TEST_P(seed_outside_the_frame, grows_nothing) {
  load(400, 300, 1, true, 500, 400);
  tool(3);
  fake_segmentation fake;
  res->RES_SEGMENT_FRAME->write(0);
  (GetParam().labels ? res->RES_CMAP_LABELS : res->RES_CMAP_BINARY)->write(true);
  click(GetParam().at);
  EXPECT_TRUE(fake_segmentation::seeds.empty());
  EXPECT_TRUE(fake_segmentation::labels.empty());
  EXPECT_EQ(contours(0), 0u);
  EXPECT_FALSE(editor->drawing_polyline);
}

// The label cases sit on the first column and row outside, since valid ones end at 399 and 299. An
// unchecked (400, 10) would read index 4400, the first pixel of row 11, and find a label of 100;
// (10, 300) would read past the buffer's 120000 pixels.
INSTANTIATE_TEST_SUITE_P(cases, seed_outside_the_frame,
                         ::testing::Values(outside_case{"seed_right", false, {450, 100}},
                                           outside_case{"seed_below", false, {100, 350}},
                                           outside_case{"label_right", true, {400, 10}},
                                           outside_case{"label_below", true, {10, 300}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(draw_test, the_select_tool_draws_and_grows_mask_regions_never_contours) {
  fake_segmentation fake;
  // Installed to prove it is not called: the select tool grows its region in the current frame
  // only.
  segmentation().segment3 = [](short frame, short, short, long, double) {
    fake_segmentation::frames3d.push_back(frame);
  };
  tool(1);
  drag({{100, 100}, {140, 100}, {140, 140}, {100, 140}, {100, 102}});
  EXPECT_FALSE(editor->selecting);
  EXPECT_EQ(editor->stroke(), nullptr);
  // The drawn region masks the frames (the port answers Yes).
  ASSERT_EQ(questions.questions.size(), 1u);
  EXPECT_EQ(questions.questions[0], masking_question(false));
  const unsigned char *pixels = bufp->images[0].ptr->pixels;
  // (120, 120) lies inside the drawn region and keeps its value, while (10, 10) lies outside and
  // is cleared.
  EXPECT_EQ(pixels[120 * 400 + 120], 100);
  EXPECT_EQ(pixels[10 * 400 + 10], 0);
  EXPECT_EQ(res->RES_MASKED_DATA->read(nullptr), 1);
  EXPECT_EQ(editor->selection_map, nullptr);
  res->RES_CMAP_BINARY->write(true); // a region grown in this frame, even with a frame step
  click({30, 40});
  EXPECT_EQ(fake_segmentation::seeds.size(), 1u);
  EXPECT_TRUE(fake_segmentation::frames3d.empty());
  res->RES_CMAP_BINARY->write(false);
  res->RES_CMAP_LABELS->write(true);
  // The masking has cleared this pixel, so it gets a label again; otherwise the click would do
  // nothing merely because the label is 0.
  bufp->images[0].ptr->pixels[40 * 400 + 30] = 7;
  click({30, 40});
  EXPECT_TRUE(fake_segmentation::labels.empty());
  EXPECT_EQ(contours(0), 0u);
  EXPECT_FALSE(editor->selecting);
  EXPECT_TRUE(editor->selection.contours.empty());
}

TEST_F(draw_test, the_select_tool_does_nothing_on_16_bit_dicom_data) {
  res->RES_BUF_DICOM->write(true);
  tool(1);
  press({100, 100});
  EXPECT_FALSE(editor->drawing_stroke);
  EXPECT_FALSE(editor->selecting);
  // The release is checked too, because a press and release at one point would otherwise start a
  // polyline.
  release({100, 100});
  EXPECT_FALSE(editor->drawing_polyline);
}

// Uses the real segmentation procedures. The area may differ from 1200 by 40, and its sign is
// ignored, so either direction round the block passes. An outline through the centres of the
// border pixels would enclose 39 × 29 = 1131 and fail.
TEST_F(draw_test, a_real_region_grows_from_a_click_on_the_threshold_display) {
  // A bright 40 × 30 block on a dark frame, thresholded from 128 up.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      bufp->images[0].ptr->pixels[y * 400 + x] = (x >= 100 && x < 140 && y >= 50 && y < 80) ? 200 : 20;
  res->RES_CMAP_GREY_LO->write(128);
  res->RES_CMAP_GREY_HI->write(255);
  res->RES_CMAP_BINARY->write(true);
  res->RES_SEGMENT_FRAME->write(0);
  click({120, 60});
  ASSERT_EQ(contours(0), 1u);
  EXPECT_NEAR(std::fabs(set(0)->contours[0].area()), 40 * 30, 40);
}

} // namespace
