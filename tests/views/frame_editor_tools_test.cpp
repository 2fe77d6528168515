// The frame view's other tools: the wheel and Drag zoom, panning, windowing of
// 16-bit data and the pixel read-outs, landmarks and shape-model target points,
// calipers, the thickness line, and the keys.

#include "editor_fixture.h"

#include "support/contour_shapes.h"
#include "support/log_capture.h"
#include "volume/dicom_utility.h"
#include "volume/volume_startup.h"

#include <wx/defs.h>

namespace {

// Adds to the editor fixture what these tests need to steer and measure the view. Each test loads
// frames, picks a tool by number or leaves the default, sends mouse or key events to the editor,
// then reads the resources, the status texts or the editor's own drag state.
class tools_test : public editor_fixture {
protected:
  void wheel(int x, int y, int rotation) {
    mouse_input e;
    e.kind = mouse_kind::wheel;
    e.x = x;
    e.y = y;
    e.wheel_rotation = rotation;
    // A notch is a rotation equal to this delta, so a rotation of 120 is one step forward and -120
    // one step back.
    e.wheel_delta = 120;
    editor->on_mouse(e);
  }
  // The image position under window point (x, y).
  vertex2d image_at(int x, int y) const {
    // The offset is in window pixels, so it is added before dividing by the zoom. With offset 50
    // and zoom 1, window x 100 lies over image x 150.
    return {(x + view->offset_x) / view->zoom_x, (y + view->offset_y) / view->zoom_y};
  }
};

TEST_F(tools_test, a_wheel_notch_zooms_by_five_percent_about_the_pointer) {
  load(400, 300, 1, true, 200, 150);
  view->offset_x = 50;
  view->offset_y = 40;
  const vertex2d under = image_at(100, 75);
  wheel(100, 75, 120);
  EXPECT_DOUBLE_EQ(res->RES_REVIEW_ZOOM->read(nullptr), 1.05);
  // To hold image x 150 under window x 100 at zoom 1.05, the offset has to go from 50 to 150 ×
  // 1.05 - 100 = 57.5. The tolerance of one pixel leaves room for rounding.
  EXPECT_NEAR((image_at(100, 75) - under).length(), 0, 1.0);
  // The zoom is locked: the other views follow.
  EXPECT_DOUBLE_EQ(res->RES_CENTRE_ZOOM->read(nullptr), 1.05);
  EXPECT_DOUBLE_EQ(res->RES_OUTLINE_ZOOM->read(nullptr), 1.05);
  wheel(100, 75, -120);
  EXPECT_DOUBLE_EQ(res->RES_REVIEW_ZOOM->read(nullptr), 1.05 / 1.05);
  // The tolerance is wider than after the first notch because both steps may add a rounding error.
  EXPECT_NEAR((image_at(100, 75) - under).length(), 0, 1.5);
  EXPECT_FALSE(view->offsets_from_mouse);
}

// One drag from x = 100: to_x is where the pointer ends and zoom the value expected there, 100
// pixels to the right or to the left.
struct zoom_drag_case {
  const char *name;
  int to_x;
  double zoom;
};

class zoom_drag : public tools_test, public ::testing::WithParamInterface<zoom_drag_case> {};

TEST_P(zoom_drag, a_hundred_pixels_doubles_or_halves_the_zoom) {
  load(400, 300, 1, true, 200, 150);
  tool(6);
  press({100, 75});
  move({(double)GetParam().to_x, 75});
  // Checked before the release, since the zoom has to follow the pointer while the button is still
  // down.
  EXPECT_DOUBLE_EQ(res->RES_REVIEW_ZOOM->read(nullptr), GetParam().zoom);
  release({(double)GetParam().to_x, 75});
  EXPECT_FALSE(editor->zoom_dragging);
}

INSTANTIATE_TEST_SUITE_P(cases, zoom_drag,
                         ::testing::Values(zoom_drag_case{"right", 200, 2.0}, zoom_drag_case{"left", 0, 0.5}),
                         [](const auto &info) { return std::string(info.param.name); });

// The smaller of the two ratios wins. At 0.5 the width would just fit, but the 300 rows, each
// twice as tall as a column is wide, would need 300 window pixels where there are 150.
TEST_F(tools_test, a_drag_zoom_click_fits_the_frame_with_its_pixel_shape) {
  res->RES_YSCALE->write(0.02);
  load(400, 300, 1, true, 200, 150);
  tool(6);
  click({50, 50});
  // 200 / 400 across, 150 / (300 × 2) down.
  EXPECT_DOUBLE_EQ(res->RES_REVIEW_ZOOM->read(nullptr), 0.25);
  EXPECT_DOUBLE_EQ(res->RES_CORNER_ZOOM->read(nullptr), 0.25);
}

TEST_F(tools_test, an_eight_bit_press_reads_out_the_pixel_inside_the_frame_only) {
  load(64, 48, 1, true, 200, 150);
  // Pixels are stored row by row, so column 20 of row 30 is at 30 × 64 + 20. The press at (20.5,
  // 30.5) still reads this pixel because the fraction is dropped.
  bufp->images[0].ptr->pixels[30 * 64 + 20] = 77;
  tool(0);
  press({20.5, 30.5});
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), "Pixel (20,30) value 77");
  release({20, 30});
  // The last pixel of a 64 × 48 frame. The two clicks after it are one column and one row further,
  // the nearest positions that must give no read-out.
  click({63, 47});
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), "Pixel (63,47) value 100");
  click({64, 20}); // beyond the frame: the text stays
  click({20, 48});
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), "Pixel (63,47) value 100");
}

TEST_F(tools_test, the_half_pixel_before_the_frames_first_row_and_column_is_outside_it) {
  res->RES_REVIEW_ZOOM->write(2.0);
  load(64, 48);
  // Pixel (0,0) gets a value of its own so that a wrong read-out would show. Cutting -0.5 towards
  // zero would give column 0 and row 0, and the text would change to value 55.
  bufp->images[0].ptr->pixels[0] = 55;
  bufp->images[0].ptr->pixels[2 * 64 + 2] = 66;
  tool(0);
  press({4, 4});
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), "Pixel (2,2) value 66");
  release({-1, -1}); // image position (-0.5, -0.5): no read-out
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), "Pixel (2,2) value 66");
}

// Builds a 16-bit DICOM document by hand instead of through load(). Column x holds 1000 + x in
// every row, so the value in a read-out tells which column was read.
class windowing_test : public tools_test {
protected:
  void SetUp() override {
    tools_test::SetUp();
    install_volume_code();
    dicom_utility::dicom.loaded = true;
    res->RES_BUF_DICOM->write(true);
    res->RES_DICOM_UNITS->write("HU");
    const int w = 64, h = 48;
    for (int f = 0; f < 1; ++f) {
      auto *p16 = new unsigned short[w * h];
      for (int i = 0; i < w * h; ++i)
        p16[i] = (unsigned short)(1000 + i % w);
      // The image is given the 16-bit buffer and no 8-bit one. The buffer is not freed here after
      // it is handed over.
      bufp->images.push_back(cip_t(nullptr, p16, (int64_t)w * h));
      bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, 0, 0, 0, 0}));
    }
    make_view(w, h, 0, 0);
    tool(0);
  }
  // The DICOM state and the windowing procedure are global and outlast a test, so they are put
  // back here. Otherwise a later test in the same process would start with DICOM data marked as
  // loaded.
  void TearDown() override {
    editor.reset();
    view.reset();
    dicom_utility::dicom = dicom_t();
    set_window_dicom_proc(nullptr);
    tools_test::TearDown();
  }
};

// The drag goes 10 pixels across and 20 down. The centre rises by 40 to 1064 and the width by 80
// to 2128, which the status text gives as half the width, 1064, after the +/-.
TEST_F(windowing_test, a_drag_shows_the_new_window_then_the_old_and_is_one_undo_step) {
  base_res_t::enable_undo();
  const size_t steps = base_res_t::undo_list.size();
  press({10, 10});
  ASSERT_TRUE(editor->window_dragging);
  move({20, 30});
  ASSERT_FALSE(host.status.empty());
  EXPECT_EQ(host.status.back(), "Window 1064+/-1064, pixel (20,30) value 1020 (HU)");
  // Not applied before the release.
  EXPECT_DOUBLE_EQ(res->RES_DICOM_WIN_CENTRE->read(nullptr), 1024);
  EXPECT_TRUE(view->texture_dirty);
  release({20, 30});
  // The text written on release still gives the stored window, half of 2048 about 1024, although
  // the new values are in the resources once the release has returned.
  EXPECT_EQ(host.status.back(), "Window 1024+/-1024, pixel (20,30) value 1020 (HU)");
  EXPECT_DOUBLE_EQ(res->RES_DICOM_WIN_CENTRE->read(nullptr), 1064);
  EXPECT_DOUBLE_EQ(res->RES_DICOM_WIN_WIDTH->read(nullptr), 2128);
  // Centre and width are two resources but must share one entry, so that a single undo restores
  // both.
  EXPECT_EQ(base_res_t::undo_list.size(), steps + 1);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_DOUBLE_EQ(res->RES_DICOM_WIN_CENTRE->read(nullptr), 1024);
  EXPECT_DOUBLE_EQ(res->RES_DICOM_WIN_WIDTH->read(nullptr), 2048);
}

TEST_F(windowing_test, the_window_width_stays_at_least_one) {
  press({10, 40});
  move({10, -1000});
  // The move leaves the new width pending, so reading the resource would not show it yet. Going up
  // 1040 pixels would take the width far below zero, and it is held at 1.
  EXPECT_DOUBLE_EQ(res->RES_DICOM_WIN_WIDTH->pending_value, 1);
  release({10, -1000});
  EXPECT_DOUBLE_EQ(res->RES_DICOM_WIN_WIDTH->read(nullptr), 1);
}

TEST_F(windowing_test, the_read_out_gives_density_and_thresholds_when_asked) {
  res->RES_DICOM_BMD_SCALE->write(2.0);
  press({10, 10});
  // A move to the point of the press changes no window value but still writes the read-out. Column
  // 10 holds 1010, and dividing by the scale of 2 gives the density of 505.
  move({10, 10});
  EXPECT_EQ(host.status.back(), "Window 1024+/-1024, pixel (10,10) value 1010 HU 505 mg/cm^3");
  res->RES_CMAP_BINARY->write(true);
  res->RES_CMAP_GREY_LO->write(200);
  move({10, 10});
  // (200 - 127) × 2048 / 256 + 1024 = 1608; a threshold of 0 reads (0 - 127) × 8 + 1024.
  EXPECT_EQ(host.status.back(), "Window 1024+/-1024, pixel (10,10), thresholds (1608,8,8) HU");
  release({10, 10});
}

TEST_F(tools_test, mark_adds_a_landmark_and_a_press_on_it_drags_it_in_one_batch) {
  load(400, 300);
  tool(2);
  res->RES_SEE_MARK->write(true);
  batch_counter batches;
  res->LANDMARK->add_proc(&batches);
  click({50, 60});
  // A reference to the live list, so the checks further down see each later change without reading
  // the resource again.
  landmarks &list = *res->RES_LANDMARKS->read(nullptr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Landmark 1");
  EXPECT_EQ(list[0].kind, LMARK_DATA);
  EXPECT_NEAR(list[0].position.x, 0.5, 1e-9);
  EXPECT_NEAR(list[0].position.y, 0.6, 1e-9);
  EXPECT_EQ(batches.calls, 1);

  // Two pixels across and one down from the mark is still within reach, so the press takes hold of
  // the landmark instead of adding another.
  press({52, 61});
  EXPECT_TRUE(editor->landmark_dragging);
  move({70, 80});
  move({80, 90});
  EXPECT_EQ(editor->landmark_drag_pos, vertex2d(80, 90));
  release({80, 90});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NEAR(list[0].position.x, 0.8, 1e-9);
  EXPECT_NEAR(list[0].position.y, 0.9, 1e-9);
  // One call came from the click that added the landmark and one from the whole drag. The two
  // moves must not notify the listeners on their own.
  EXPECT_EQ(batches.calls, 2);

  click({200, 200});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].name, "Landmark 2");
  // The counter is a local variable, so it has to be unregistered before it goes out of scope.
  res->LANDMARK->remove_worry(&batches);
}

// A 2D landmark keeps its place in centimetres on the frame, and its z holds the frame number,
// here 2, instead of a depth.
TEST_F(tools_test, without_a_pose_mark_adds_2d_landmarks) {
  load(400, 300, 3, false);
  res->RES_BUF_CURRENT_FRAME->write(2);
  tool(2);
  res->RES_SEE_MARK->write(true);
  click({30, 40});
  const landmarks &list = *res->RES_LANDMARKS->read(nullptr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].kind, LMARK_2D);
  EXPECT_NEAR(list[0].position.x, 0.3, 1e-9);
  EXPECT_NEAR(list[0].position.y, 0.4, 1e-9);
  EXPECT_EQ(list[0].position.z, 2);
}

TEST_F(tools_test, a_2d_landmark_dragged_on_a_frame_with_a_pose_stays_in_frame_centimetres) {
  load(400, 300);
  // The shift by 1, 2 and 3 makes a mistake visible: a landmark sent through the pose would not
  // end at (0.5, 0.6, 0).
  bufp->positions[0] = counted_array_ptr<float>(new float[6]{1, 2, 3, 0, 0, 0});
  res->RES_BUF_CURRENT_FRAME->write_no_changeprocs(0);
  res->IM->write(-1, -2, -2, -2);
  landmarks &list = *res->RES_LANDMARKS->read(nullptr);
  list.add(vertex3d(0.3, 0.4, 0), LMARK_2D);
  tool(2);
  res->RES_SEE_MARK->write(true);
  press({31, 40});
  ASSERT_TRUE(editor->landmark_dragging);
  move({50, 60});
  release({50, 60});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].kind, LMARK_2D);
  EXPECT_NEAR(list[0].position.x, 0.5, 1e-9);
  EXPECT_NEAR(list[0].position.y, 0.6, 1e-9);
  EXPECT_EQ(list[0].position.z, 0);
}

TEST_F(tools_test, on_the_shape_model_page_mark_names_the_landmark_or_adds_a_target_once_all_are_placed) {
  load(400, 300);
  tool(2);
  res->RES_SEE_MARK->write(true);
  res->RES_CURRENT_TASK_PAGE->write(1);
  host.page.next_landmark = "Apex";
  click({50, 60});
  const landmarks &list = *res->RES_LANDMARKS->read(nullptr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Apex");
  // The answer "none" means that every landmark of the model has been placed, so the next click
  // adds a target point and leaves the landmark list alone.
  host.page.next_landmark = "none";
  click({100, 120});
  EXPECT_EQ(list.size(), 1u);
  const fit_model &model = *res->RES_FIT_MODEL->read(nullptr);
  ASSERT_EQ(model.target_object.n_points, 1);
  ASSERT_EQ(model.target_object.rigid_points.size(), 1u);
  // Landmarks are kept in centimetres but target points in millimetres: pixel 100 at 0.01 cm is 1
  // cm, hence 10.
  EXPECT_NEAR(model.target_object.rigid_points[0].x, 10, 1e-9); // millimetres
  EXPECT_NEAR(model.target_object.rigid_points[0].y, 12, 1e-9);
  EXPECT_EQ(model.target_object.warped_normals[0], vertex3d(0, 0, 0));
}

// The model's next landmark is placed under a name a data file keeps for it,
// and the user is told when that is not the model's own.
TEST_F(tools_test, a_model_landmark_name_no_line_holds_as_it_is_is_placed_as_a_line_reads_it) {
  load(400, 300);
  tool(2);
  res->RES_SEE_MARK->write(true);
  res->RES_CURRENT_TASK_PAGE->write(1);
  // The order of the cases matters, as the landmarks pile up. The first takes the name "Apex top",
  // which the third then finds in use. The second gets number 1 although one landmark exists, so
  // the number is not simply the count of landmarks.
  const struct {
    const char *next, *placed, *warning;
  } cases[] = {
      {"Apex  top", "Apex top",
       "Landmark \"Apex  top\" of the shape model is named \"Apex top\": a data file cannot hold its name."},
      {"", "Landmark 1", "Landmark \"\" of the shape model is named \"Landmark 1\": a data file cannot hold its name."},
      {"Apex top", "Apex top 2",
       "Landmark \"Apex top\" of the shape model is named \"Apex top 2\": another landmark bears its name."},
  };
  const landmarks &list = *res->RES_LANDMARKS->read(nullptr);
  int x = 50;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.next);
    log_capture log;
    host.page.next_landmark = c.next;
    // Each click lands 10 pixels further on, at x = 60, 70 and 80, so that it adds a landmark
    // instead of taking hold of the last one.
    click({double(x += 10), 60});
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back().name, c.placed);
    EXPECT_TRUE(log.has(wxLOG_Warning, c.warning)) << log.dump();
  }
  EXPECT_EQ(list.size(), 3u);
}

TEST_F(tools_test, a_sweep_of_the_erase_tool_deletes_the_target_points_it_passes) {
  load(400, 300);
  fit_model &model = *res->RES_FIT_MODEL->read(nullptr);
  for (vertex2d at : {vertex2d(100, 100), vertex2d(120, 102), vertex2d(140, 98), vertex2d(200, 200)}) {
    model.target_object.rigid_points.push_back(vertex3d(at.x, at.y, 0) * 0.1); // pixels of 0.1 mm
    model.target_object.warped_normals.push_back(vertex3d(0, 0, 1));
  }
  model.target_object.n_points = 4;
  // One more, off the frame's plane: out of reach.
  model.target_object.rigid_points.push_back(vertex3d(13, 10, 1.0));
  model.target_object.warped_normals.push_back(vertex3d(0, 0, 1));
  model.target_object.n_points = 5;
  tool(5);
  res->RES_SEE_SSM->write(true);
  std::vector<vertex2d> path{{100, 100}};
  line_to(path, {100, 100}, {150, 100});
  press(path.front());
  EXPECT_EQ(editor->chosen_targets, std::vector<unsigned>{0});
  for (size_t i = 1; i < path.size(); ++i)
    move(path[i]);
  // These are indices into rigid_points, gathered during the sweep while nothing is deleted yet.
  // They would point at the wrong entries after the deletion, so the list must be empty once the
  // button is released.
  EXPECT_EQ(editor->chosen_targets, (std::vector<unsigned>{0, 1, 2}));
  release(path.back());
  // The count, the points and the normals have to shrink together. Of five points three go, and
  // (200, 200) moves from index 3 to 0.
  EXPECT_EQ(model.target_object.n_points, 2);
  ASSERT_EQ(model.target_object.rigid_points.size(), 2u);
  EXPECT_NEAR((model.target_object.rigid_points[0] - vertex3d(20, 20, 0)).length(), 0, 1e-9);
  EXPECT_EQ(model.target_object.warped_normals.size(), 2u);
  EXPECT_TRUE(editor->chosen_targets.empty());
}

TEST_F(tools_test, erase_takes_the_landmark_in_reach_and_without_a_pose_only_2d_ones) {
  load(400, 300, 1, false);
  landmarks &list = *res->RES_LANDMARKS->read(nullptr);
  list.add(vertex3d(0.5, 0.5, 0), LMARK_DATA); // where pixel (50, 50) would be on an identity pose
  list.add(vertex3d(0.8, 0.8, 0), LMARK_2D);
  tool(5);
  res->RES_SEE_MARK->write(true);
  click({50, 50});
  // The click is on the spot where the data landmark would show if the frame had a pose. Without
  // one it has no place on the frame, so it must survive.
  EXPECT_EQ(list.size(), 2u);
  click({80, 80});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].kind, LMARK_DATA);
}

TEST_F(tools_test, calipers_take_a_first_point_a_second_then_a_new_first) {
  load(400, 300);
  tool(4);
  click({10, 20});
  // This is a copy, so it has to be read again after each click.
  calipers_t c = res->RES_CALIPERS->read(nullptr);
  EXPECT_TRUE(c.first_set);
  EXPECT_FALSE(c.second_set);
  EXPECT_EQ(c.first, vertex2d(10, 20));
  click({30, 40});
  c = res->RES_CALIPERS->read(nullptr);
  EXPECT_TRUE(c.second_set);
  EXPECT_EQ(c.second, vertex2d(30, 40));
  EXPECT_EQ(c.view, 0);
  click({50, 60});
  c = res->RES_CALIPERS->read(nullptr);
  EXPECT_EQ(c.first, vertex2d(50, 60));
  EXPECT_FALSE(c.second_set);
  // A new first point clears only the flag. The old second position stays in the structure, so
  // second_set has to be checked before second is used.
  EXPECT_EQ(c.second, vertex2d(30, 40));
}

TEST_F(tools_test, on_the_thickness_page_measure_fits_along_a_line_tilted_out_when_short) {
  // A bright band across 8-bit frames without a pose, so lines lie in the frame.
  std::vector<unsigned char> px(400 * 300);
  // Columns 120 to 139 are bright, so the line from x = 100 to 200 meets an edge on either side of
  // a band 20 pixels wide.
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = (i % 400 >= 120 && i % 400 < 140) ? 200 : 60;
  load(400, 300, 1, false, 0, 0, px);
  dicom_utility::dicom.loaded = true;
  res->RES_BUF_DICOM->write(true);
  tool(4);
  res->RES_CURRENT_TASK_PAGE->write(3);
  batch_counter redisplays;
  res->RES_REDISPLAY_THICKNESS->add_proc(&redisplays);
  const thickness &t = *res->RES_THICKNESS->read(nullptr);
  press({100, 100});
  // 1.8 cm / 3 is 60 pixels: a 1-pixel line leans almost straight out of the
  // frame, too steep to measure in it.
  move({101, 100});
  EXPECT_FALSE(t.sampled);
  move({200, 100});
  release({200, 100});
  // The clean-up comes before the assertions because a failed ASSERT leaves the test at once,
  // which would keep a dead counter registered and the DICOM state set.
  res->RES_REDISPLAY_THICKNESS->remove_worry(&redisplays);
  dicom_utility::dicom = dicom_t();
  ASSERT_TRUE(t.sampled);
  // At 100 pixels the line is longer than the 60 below which it is tilted, so it lies wholly in
  // the frame and runs along x.
  EXPECT_EQ(t.normal, vertex3d(1, 0, 0));
  EXPECT_EQ(t.point, vertex3d(100, 100, 0));
  EXPECT_EQ(redisplays.calls, t.fitted ? 1 : 0);
  EXPECT_FALSE(editor->thickness_dragging);
}

// on_key tells whether it took the key: upper and lower case x both count, and Q is left to
// others. The threshold is static, so its value outlives the editor.
TEST_F(tools_test, x_x_z_leave_the_concavity_threshold_at_15) {
  load(64, 48);
  EXPECT_TRUE(editor->on_key('X'));
  EXPECT_TRUE(editor->on_key('x'));
  EXPECT_TRUE(editor->on_key('Z'));
  EXPECT_DOUBLE_EQ(frame_editor::concave_thresh, 15);
  EXPECT_FALSE(editor->on_key('Q'));
}

TEST_F(tools_test, keys_step_through_frames_and_the_current_objects_contoured_frames) {
  load(64, 48, 8);
  put(0, square(10, 10, 5), 2);
  put(0, square(10, 10, 5), 5);
  res->RES_BUF_CURRENT_FRAME->write(3);
  struct step {
    int key;
    long frame;
  };
  // Each row starts from the frame the row before it ended on, beginning at 3. Up and down jump
  // between frames 2 and 5, which hold contours, and stay put when there is none further on. Left
  // stops at frame 0.
  for (const step s : {step{WXK_UP, 5}, step{WXK_UP, 5}, step{WXK_DOWN, 2}, step{WXK_DOWN, 2}, step{WXK_LEFT, 1},
                       step{WXK_LEFT, 0}, step{WXK_LEFT, 0}, step{WXK_RIGHT, 1}}) {
    editor->on_key(s.key);
    EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), s.frame);
  }
  res->RES_BUF_CURRENT_FRAME->write(7);
  editor->on_key(WXK_RIGHT);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 7);
  const bool cog = res->RES_DISPLAY_COG->read(nullptr);
  editor->on_key('g');
  EXPECT_NE(res->RES_DISPLAY_COG->read(nullptr), cog);
}

} // namespace
