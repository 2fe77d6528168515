// The Mark, Draw, Measure and Erase tools on surfaces in the 3D view: landmarks
// on a sphere, crossings stepped through with Shift, measuring on the
// Thickness page, curves drawn, edited, renamed, erased and split along, and a
// split-off piece given to an empty object.

#include "interaction_fixture.h"

#include "resources/landmark_lines.h"
#include "support/file_text.h"
#include "support/posed_frames.h"
#include "support/slab_frames.h"
#include "volume/data_file.h"
#include "volume/dicom_utility.h"
#include "volume/document_files.h"
#include "volume/document_reset.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

class outline_picks_test : public interaction_fixture {
protected:
  void SetUp() override {
    interaction_fixture::SetUp();
    look(1.5);
  }
  // One pixel at the depth of the scene, in cm.
  double pixel_cm() const { return res->RES_XSCALE->value / view->zoom; }
  // The front of the unit sphere at angle t on a ring of radius r about the line of sight.
  static vertex3d on_sphere(double r, double t) {
    return vertex3d(r * std::cos(t), r * std::sin(t), std::sqrt(1 - r * r));
  }
  // Presses and releases round the ring, then near the first point again.
  void draw_ring(int points, double r) {
    select(3);
    for (int i = 0; i < points; ++i)
      click(pixel(on_sphere(r, 2 * geometry::pi * i / points)));
    click(pixel(on_sphere(r, 0.05)));
  }
  // Curve 0, a ring of six points on the sphere of object 0, beside a curve
  // "Rim" of the same object, with the Erase tool chosen: returns a point on
  // the ring between two of its points, where a press offers the curve's
  // operations.
  vertex3d ring_beside_rim() {
    add_surface(0, icosphere(4, 1));
    draw_ring(6, 0.6);
    curve other;
    other.name = "Rim";
    other.object = 0;
    curves().push_back(other);
    select(5);
    return (on_sphere(0.6, 0) + on_sphere(0.6, geometry::pi / 3)) / 2;
  }
};

} // namespace

TEST_F(outline_picks_test, a_mark_press_at_the_centre_puts_surface_1_on_top_of_the_sphere) {
  add_surface(0, icosphere(4, 1));
  select(2);
  batch_counter raised;
  res->LANDMARK->add_proc(&raised);
  press(pixel(vertex3d(0, 0, 0)));
  EXPECT_TRUE(view->moving_landmark);
  release(pixel(vertex3d(0, 0, 0)));
  ASSERT_EQ(marks().size(), 1u);
  const landmark_t &l = marks()[0];
  EXPECT_EQ(l.name, "Surface 1");
  EXPECT_EQ(l.kind, LMARK_SURFACE);
  EXPECT_EQ(l.object, 0);
  EXPECT_LT((l.position - vertex3d(0, 0, 1)).length(), pixel_cm());
  EXPECT_LT((l.normal - vertex3d(0, 0, 1)).length(), 0.02);
  EXPECT_EQ(raised.calls, 2); // placed, then stored at the release
  res->LANDMARK->remove_worry(&raised);

  // Over the background nothing is placed.
  click(px(3, 3));
  EXPECT_EQ(marks().size(), 1u);
}

TEST_F(outline_picks_test, a_2d_landmark_is_never_taken_but_a_data_landmark_is) {
  add_surface(0, icosphere(4, 1));
  select(2);
  marks().add(vertex3d(0, 0, 1), "flat", LMARK_2D);
  click(pixel(vertex3d(0, 0, 0)));
  ASSERT_EQ(marks().size(), 2u);
  EXPECT_EQ(marks()[1].name, "Surface 1");

  marks().clear();
  marks().add(vertex3d(0.01, 0, 1), LMARK_DATA);
  press(pixel(vertex3d(0, 0, 0)));
  EXPECT_EQ(marks().size(), 1u);
  EXPECT_EQ(view->selected_landmark, 0);
  drag(pixel(on_sphere(0.3, 0)));
  release(pixel(on_sphere(0.3, 0)));
  EXPECT_NEAR(marks()[0].position.x, 0.3, 2 * pixel_cm());
  EXPECT_NEAR(marks()[0].position.z, std::sqrt(1 - 0.09), 0.01);
}

TEST_F(outline_picks_test, shift_presses_step_through_the_crossings_and_the_status_names_them) {
  add_surface(0, icosphere(4, 1));
  add_surface(1, icosphere(4, 0.5));
  select(4);
  const px centre = pixel(vertex3d(0, 0, 0));
  // The status: the object's name, then the depth of the crossing in mm.
  const auto shown = [] {
    const wxString t = res->RES_ALERT_STRING->value;
    double depth = -1;
    const wxString name = t.BeforeFirst('(').Trim();
    t.AfterFirst('(').BeforeFirst(' ').ToCDouble(&depth);
    EXPECT_TRUE(t.Contains(" mm down): tri ")) << t;
    return std::make_pair(name, depth);
  };
  click(centre);
  EXPECT_EQ(shown().first, "Object 0");
  EXPECT_NEAR(shown().second, 0, 0.01);
  const std::pair<const char *, double> expected[] = {
      {"Object 1", 5}, {"Object 1", 15}, {"Object 0", 20}, {"Object 0", 0}};
  for (const auto &e : expected) {
    click(centre, true);
    EXPECT_EQ(shown().first, e.first);
    EXPECT_NEAR(shown().second, e.second, 0.1) << e.first;
  }
  click(centre, true);
  click(centre);
  EXPECT_NEAR(shown().second, 0, 0.01);
  EXPECT_EQ(mouse->hit_cycle, 0);
}

TEST_F(outline_picks_test, measuring_on_the_thickness_page_hands_the_fitter_the_nearest_posed_frame) {
  add_surface(0, icosphere(4, 1));
  add_surface(1, icosphere(4, 0.5));
  load_posed_frames(20, 20, {{0, 0, 0, 0, 0, 0}, {0, 0, 0.5f, 0, 0, 0}});
  res->RES_CURRENT_VISUAL_PAGE->write(4);
  // The fitter measures only DICOM data that are loaded; it keeps where it was asked to fit.
  res->RES_BUF_DICOM->write(true);
  const bool was_loaded = dicom_utility::dicom.loaded;
  dicom_utility::dicom.loaded = true;
  thickness &t = *res->RES_THICKNESS->value;
  t.frame = -7;
  batch_counter redisplay;
  res->RES_REDISPLAY_THICKNESS->add_proc(&redisplay);
  select(4);
  click(pixel(vertex3d(0, 0, 0)));
  EXPECT_EQ(t.frame, 1); // the plane at z = 0.5 lies nearer the top of the sphere
  // Half a cm (50 pixels) above frame 1; the frames go up, so z keeps its sign.
  EXPECT_NEAR(t.point.z, 50, 1);
  EXPECT_NEAR(t.normal.z, 1, 0.02);
  // Along -normal the line meets the same surface again 2 cm on (the inner
  // sphere is another object); the fitter keeps it as the offset of its line.
  EXPECT_NEAR(t.offset, 2, 0.01);
  // No second direction was given, so the blur is taken along the normal.
  EXPECT_EQ(t.direction, t.normal);
  // Blank frames give nothing to fit, and a failed fit redisplays nothing.
  EXPECT_FALSE(t.fitted);
  EXPECT_EQ(redisplay.calls, 0);
  res->RES_REDISPLAY_THICKNESS->remove_worry(&redisplay);

  // With no frame posed there is no fit, but the status is written.
  bufp->positions[0] = counted_array_ptr<float>();
  bufp->positions[1] = counted_array_ptr<float>();
  res->RES_ALERT_STRING->write(" ");
  t.frame = -7;
  click(pixel(vertex3d(0, 0, 0)));
  EXPECT_EQ(t.frame, -7);
  dicom_utility::dicom.loaded = was_loaded;
  EXPECT_NE(res->RES_ALERT_STRING->value, " ");
}

TEST_F(outline_picks_test, measuring_a_posed_cortex_fits_it_and_redisplays_the_thickness) {
  load_slab_frames();
  // A ball whose side touches the slab's outer face (column 20, row 32) in the
  // middle frame, seen from the side the face looks to.
  add_surface(0, moved(icosphere(4, 0.5), vertex3d(1.0, 0.8, 0.1)));
  res->RES_THICKNESS_IN_FRAME->write(false);
  res->RES_THICKNESS_WIDTH->write(1);
  res->RES_CURRENT_VISUAL_PAGE->write(4);
  view->setup_centre_of_gravity();
  view->set_viewpoint(vertex3d(-1, 0, 0), vertex3d(0, 1, 0));
  view->do_size(W, H);
  view->init_viewport();
  batch_counter redisplay;
  res->RES_REDISPLAY_THICKNESS->add_proc(&redisplay);
  select(4);
  click(pixel(vertex3d(0.5, 0.8, 0.1)));
  res->RES_REDISPLAY_THICKNESS->remove_worry(&redisplay);
  unload_slab_dicom();
  const thickness &t = *res->RES_THICKNESS->value;
  ASSERT_TRUE(t.fitted);
  EXPECT_EQ(t.frame, 4);
  EXPECT_NEAR(t.point.x, 20, 0.2);
  EXPECT_NEAR(t.point.y, 32, 0.2);
  EXPECT_NEAR((t.inner_edge - t.outer_edge) * 10, 3, 0.1);
  EXPECT_EQ(redisplay.calls, 1);
}

TEST_F(outline_picks_test, an_armed_spine_button_places_its_landmark_at_the_depth_point) {
  add_surface(0, icosphere(4, 1));
  res->RES_CURRENT_TASK_PAGE->write(6);
  host.buttons.side = 2;
  host.buttons.vertebra = 7;
  select(2);
  click(pixel(vertex3d(0, 0, 0)));
  ASSERT_EQ(marks().size(), 1u);
  EXPECT_EQ(marks()[0].kind, LMARK_SPINE);
  EXPECT_EQ(marks()[0].name, "T3 Right Lamina");
  EXPECT_EQ(marks()[0].side, 2);
  EXPECT_EQ(marks()[0].vertebra, 7);
  EXPECT_LT((marks()[0].position - vertex3d(0, 0, 1)).length(), pixel_cm());
}

TEST_F(outline_picks_test, presses_round_the_sphere_store_a_closed_curve_0) {
  add_surface(0, icosphere(4, 1));
  select(3);
  click(pixel(on_sphere(0.6, 0)));
  EXPECT_DOUBLE_EQ(res->RES_OBJECT->value[0].opacity, 0.8);
  EXPECT_TRUE(view->surface_colours_stale[0]);
  for (int i = 1; i < 6; ++i)
    click(pixel(on_sphere(0.6, 2 * geometry::pi * i / 6)));
  EXPECT_EQ(view->drawn_curve.points.size(), 6u);
  EXPECT_TRUE(curves().empty());
  click(pixel(on_sphere(0.6, 0.03)));
  ASSERT_EQ(curves().size(), 1u);
  EXPECT_EQ(curves()[0].name, "Curve 0");
  EXPECT_TRUE(curves()[0].closed);
  EXPECT_EQ(curves()[0].object, 0);
  EXPECT_EQ(curves()[0].points.size(), 6u);
  EXPECT_TRUE(view->drawn_curve.points.empty());
  EXPECT_EQ(view->drawn_curve.object, -1);
  EXPECT_DOUBLE_EQ(res->RES_OBJECT->value[0].opacity, 1);
}

TEST_F(outline_picks_test, the_next_curve_takes_the_first_free_number) {
  add_surface(0, icosphere(4, 1));
  for (const char *name : {"Curve 0", "Curve 2"}) {
    curve c;
    c.name = name;
    c.object = 0;
    curves().push_back(c);
  }
  draw_ring(5, 0.6);
  ASSERT_EQ(curves().size(), 3u);
  EXPECT_EQ(curves()[2].name, "Curve 1");
}

TEST_F(outline_picks_test, a_press_near_a_stored_curve_inserts_a_point_and_drags_it) {
  add_surface(0, icosphere(4, 1));
  draw_ring(6, 0.6);
  ASSERT_EQ(curves().size(), 1u);
  // Between the first two points, on the segment.
  const vertex3d mid = (on_sphere(0.6, 0) + on_sphere(0.6, geometry::pi / 3)) / 2;
  press(pixel(mid));
  EXPECT_TRUE(view->moving_curve_point);
  EXPECT_EQ(curves()[0].points.size(), 7u);
  EXPECT_DOUBLE_EQ(res->RES_OBJECT->value[0].opacity, 0.8);
  drag(pixel(on_sphere(0.75, geometry::pi / 6)));
  release(pixel(on_sphere(0.75, geometry::pi / 6)));
  EXPECT_FALSE(view->moving_curve_point);
  EXPECT_NEAR(curves()[0].points[1].pos.x, 0.75 * std::cos(geometry::pi / 6), 3 * pixel_cm());
  EXPECT_DOUBLE_EQ(res->RES_OBJECT->value[0].opacity, 1);
  EXPECT_TRUE(view->drawn_curve.points.empty());
}

TEST_F(outline_picks_test, a_surface_change_drops_the_drawn_curve_and_restores_the_opacity) {
  add_surface(0, icosphere(4, 1));
  select(3);
  click(pixel(on_sphere(0.6, 0)));
  click(pixel(on_sphere(0.6, 1)));
  ASSERT_EQ(view->drawn_curve.points.size(), 2u);
  res->SURFACE->write(0, -2, -2, -2);
  EXPECT_TRUE(view->drawn_curve.points.empty());
  EXPECT_EQ(view->drawn_curve.object, -1);
  EXPECT_DOUBLE_EQ(res->RES_OBJECT->value[0].opacity, 1);
}

// Once a point drag has ended the object is no longer dimmed: a later surface
// change keeps the opacity the user set since.
TEST_F(outline_picks_test, a_surface_change_after_a_point_drag_keeps_the_opacity_set_since) {
  add_surface(0, icosphere(4, 1));
  draw_ring(6, 0.6);
  click(pixel((on_sphere(0.6, 0) + on_sphere(0.6, geometry::pi / 3)) / 2));
  ASSERT_DOUBLE_EQ(res->RES_OBJECT->value[0].opacity, 1);
  res->RES_OBJECT->value[0].opacity = 0.3; // from the Draw page
  res->SURFACE->write(0, -2, -2, -2);
  EXPECT_DOUBLE_EQ(res->RES_OBJECT->value[0].opacity, 0.3);
}

// A second button pressed during a point drag ends that drag first, so the
// object gets its whole opacity back.
TEST_F(outline_picks_test, a_second_press_during_a_point_drag_leaves_the_opacity_whole) {
  add_surface(0, icosphere(4, 1));
  draw_ring(6, 0.6);
  res->RES_MOUSE_RIGHT_OVERRIDE->write(0);
  const px mid = pixel((on_sphere(0.6, 0) + on_sphere(0.6, geometry::pi / 3)) / 2);
  for (const px second : {px(3, 3), mid}) {
    press(mid);
    ASSERT_DOUBLE_EQ(res->RES_OBJECT->value[0].opacity, 0.8);
    press(second, right_button);
    release(second, right_button);
    release(mid);
    EXPECT_DOUBLE_EQ(res->RES_OBJECT->value[0].opacity, 1) << second.x;
    EXPECT_FALSE(view->moving_curve_point);
  }
}

TEST_F(outline_picks_test, erasing_points_and_the_last_point_removes_the_curve) {
  add_surface(0, icosphere(4, 1));
  draw_ring(4, 0.6);
  ASSERT_EQ(curves().size(), 1u);
  select(5);
  for (int i = 3; i >= 0; --i) {
    const vertex3d at = curves()[0].points[0].pos;
    click(pixel(at));
    if (i > 0) ASSERT_EQ(curves()[0].points.size(), size_t(i));
  }
  EXPECT_TRUE(curves().empty());
}

TEST_F(outline_picks_test, renaming_refuses_a_name_another_curve_of_the_object_has) {
  const vertex3d mid = ring_beside_rim();
  dialogs.choices = {0};
  host.texts = {"Rim"};
  click(pixel(mid));
  ASSERT_EQ(dialogs.choice_captions.size(), 1u);
  EXPECT_EQ(dialogs.choice_captions[0], "Surface curve operation");
  EXPECT_EQ(dialogs.chooser_messages[0], "What do you want to do with this curve?");
  EXPECT_EQ(dialogs.choice_items[0][2], "Split the surface using this curve");
  EXPECT_EQ(host.text_defaults.back(), "Curve 0");
  EXPECT_TRUE(log->has(wxLOG_Warning, "Surface curve must have a different name to all other curves for this object."));
  EXPECT_EQ(curves()[0].name, "Curve 0");
  dialogs.choices = {0};
  host.texts = {"Lid"};
  click(pixel(mid));
  EXPECT_EQ(curves()[0].name, "Lid");
  dialogs.choices = {1};
  click(pixel(mid));
  ASSERT_EQ(curves().size(), 1u);
  EXPECT_EQ(curves()[0].name, "Rim");
}

// "Re-name this curve" keeps a name as its CURVE line reads it back, by the
// rule the Landmarks page's curve panel follows, or refuses it and keeps the
// old one, making no step: Undo and Redo of a rename give each name back, and
// the data file saved after it opens with the curve as it was.
TEST_F(outline_picks_test, renaming_keeps_a_name_its_curve_line_reads_back_or_refuses_it) {
  const vertex3d mid = ring_beside_rim();
  const std::filesystem::path dir = fresh_test_dir("kel_curve_rename");
  res->CURVE->write(-1, -2, -2, -2);
  base_res_t::enable_undo();
  auto lines = [this] {
    std::string text;
    append_curve_lines(text, curves());
    return text;
  };
  std::vector<std::pair<std::string, std::string>> saved; // each file, and its curves' lines
  const struct {
    const char *typed, *kept, *told;
  } cases[] = {
      {"", "Curve 0", "Surface curve name must not be empty or begin with six numbers."},
      {"   ", "Curve 0", "Surface curve name must not be empty or begin with six numbers."},
      {"1 2 3 4 5 6 top", "Curve 0", "Surface curve name must not be empty or begin with six numbers."},
      {" Rim", "Curve 0", "Surface curve must have a different name to all other curves for this object."},
      {" lead", "lead", "The curve name \" lead\" is kept as \"lead\", the form a data file reads back."},
      {"a  b\tc", "a b c", "The curve name \"a  b\tc\" is kept as \"a b c\", the form a data file reads back."},
      {"1 2 3 top", "1 2 3 top", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_EQ(curves()[0].name, "Curve 0");
    log->clear();
    dialogs.choices = {0};
    host.texts = {wxString::FromUTF8(c.typed)};
    const size_t steps = base_res_t::undo_list.size();
    click(pixel(mid));
    ASSERT_EQ(curves().size(), 2u);
    EXPECT_EQ(curves()[0].name.utf8_string(), c.kept);
    EXPECT_EQ(base_res_t::undo_list.size(), steps + (c.kept == std::string("Curve 0") ? 0 : 1));
    if (c.told)
      EXPECT_TRUE(log->has(wxLOG_Warning, c.told)) << log->dump();
    else
      EXPECT_TRUE(std::none_of(log->entries().begin(), log->entries().end(), [](const captured_log &e) {
        return e.level == wxLOG_Warning;
      })) << log->dump();
    std::string line;
    append_curve_line(line, curves()[0]);
    curve back;
    EXPECT_EQ(read_curve_line(wxString::FromUTF8(line.substr(6, line.size() - 7)), &back), line_read::taken) << line;
    EXPECT_EQ(back.name, curves()[0].name);
    EXPECT_EQ(back.points.size(), curves()[0].points.size());
    if (base_res_t::undo_list.size() == steps) continue;
    const std::string renamed = lines();
    ASSERT_TRUE(base_res_t::undo()) << log->dump();
    EXPECT_EQ(curves()[0].name, "Curve 0");
    ASSERT_TRUE(base_res_t::redo()) << log->dump();
    EXPECT_EQ(lines(), renamed);
    const std::string file = (dir / (std::to_string(saved.size()) + ".dq")).string();
    ASSERT_TRUE(save_document_as(plan_save_as(file, false, 0))) << log->dump();
    saved.emplace_back(file, renamed);
    ASSERT_TRUE(base_res_t::undo()) << log->dump();
  }
  EXPECT_EQ(saved.size(), 3u);
  base_res_t::disable_undo();
  for (const auto &[file, renamed] : saved) {
    SCOPED_TRACE(file);
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    log->clear();
    EXPECT_TRUE(try_read_dorvanix_file(file)) << log->dump();
    EXPECT_EQ(lines(), renamed);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(outline_picks_test, splitting_along_an_open_curve_warns_and_keeps_the_surface) {
  add_surface(0, icosphere(4, 1));
  select(3);
  for (int i = 0; i < 4; ++i)
    click(pixel(on_sphere(0.6, i * 0.6)));
  click(pixel(on_sphere(0.6, 3 * 0.6 - 0.02))); // near the end: left open
  ASSERT_EQ(curves().size(), 1u);
  ASSERT_FALSE(curves()[0].closed);
  const int64_t triangles = res->RES_SURFACE->value[0]->surf.nt;
  select(5);
  dialogs.choices = {2};
  click(pixel((on_sphere(0.6, 0) + on_sphere(0.6, 0.6)) / 2));
  EXPECT_TRUE(log->contains("Surface splitting was not successful.\n\nThe curve must be closed"));
  EXPECT_EQ(res->RES_SURFACE->value[0]->surf.nt, triangles);
  EXPECT_FALSE(curves()[0].on_surface);
}

TEST_F(outline_picks_test, a_closed_split_then_replace_moves_the_piece_to_an_empty_object) {
  add_surface(0, icosphere(4, 1));
  base_res_t::set_max_objects(3);
  res->RES_OBJECT->value[1].name = "Lid";
  res->RES_OBJECT->value[2].name = "Spare";
  contour c;
  c.vertices = {{1, 1}, {2, 1}, {2, 2}};
  res->RES_OBJECT->value[1].insert_at_frame(0, c); // Lid has contours: not offered
  draw_ring(8, 0.6);
  ASSERT_EQ(curves().size(), 1u);
  batch_counter surface_changes;
  res->SURFACE->add_proc(&surface_changes);
  select(5);
  dialogs.choices = {2};
  click(pixel((on_sphere(0.6, 0) + on_sphere(0.6, geometry::pi / 4)) / 2));
  ASSERT_TRUE(curves()[0].on_surface) << log->dump();
  EXPECT_EQ(surface_changes.calls, 1); // other views follow the new mesh
  res->SURFACE->remove_worry(&surface_changes);

  const int64_t before = res->RES_SURFACE->value[0]->surf.np;
  dialogs.choices = {0};
  click(pixel(vertex3d(0, 0, 0))); // on the cap the curve cut out
  ASSERT_EQ(dialogs.choice_captions.back(), "Replace object with selection");
  EXPECT_EQ(dialogs.chooser_messages.back(), "Which object do you want to replace with Object 0 selection?");
  // Every empty object in use in index order: Lid has contours.
  const wxArrayString &offered = dialogs.choice_items.back();
  ASSERT_EQ(offered.size(), size_t(base_res_t::get_max_objects() - 2));
  EXPECT_EQ(offered[0], "Replace Spare with selection");
  surface_interp *piece = res->RES_SURFACE->value[2];
  ASSERT_NE(piece, nullptr);
  slots.insert(2);
  EXPECT_EQ(piece->object_no, 2);
  EXPECT_GT(piece->surf.nt, 0);
  EXPECT_LT(res->RES_SURFACE->value[0]->surf.np, before); // the piece left it
  EXPECT_TRUE(view->surface_buffers_stale[2]);
}

// The piece given away takes the source surface's results with it: a source
// holding results no thickness file holds is asked about first, Cancel keeps
// everything, and Undo gives back the source's whole mesh with its results.
TEST_F(outline_picks_test, replacing_with_a_selection_asks_about_unsaved_results_and_undo_gives_them_back) {
  add_surface(0, icosphere(4, 1));
  base_res_t::set_max_objects(3);
  draw_ring(8, 0.6);
  select(5);
  dialogs.choices = {2};
  click(pixel((on_sphere(0.6, 0) + on_sphere(0.6, geometry::pi / 4)) / 2));
  ASSERT_TRUE(curves()[0].on_surface) << log->dump();
  surface_interp *source = res->RES_SURFACE->value[0];
  const int64_t points = source->surf.np, triangles = source->surf.nt;
  source->vertex_thickness.reset(new double[(size_t)points]);
  source->vertex_thickness_error.reset(new double[(size_t)points]);
  for (int64_t i = 0; i < points; ++i)
    source->vertex_thickness[i] = 1 + 0.001 * (double)i, source->vertex_thickness_error[i] = 0.1;
  const uint32_t results = source->results_fingerprint();
  ASSERT_TRUE(source->results_unsaved());
  base_res_t::enable_undo();

  const size_t asked = dialogs.questions.size();
  dialogs.choices = {1}; // Object 2
  dialogs.answers = {wxCANCEL};
  click(pixel(vertex3d(0, 0, 0)));
  ASSERT_EQ(dialogs.questions.size(), asked + 1);
  EXPECT_EQ(dialogs.captions.back(), "Unsaved thickness results");
  EXPECT_TRUE(dialogs.questions.back().Contains(":\n\n - Object 0\n\n")) << dialogs.questions.back();
  EXPECT_EQ(res->RES_SURFACE->value[0], source);
  EXPECT_EQ(source->surf.np, points);
  EXPECT_EQ(res->RES_SURFACE->value[2], nullptr);
  EXPECT_TRUE(base_res_t::undo_list.empty());

  dialogs.choices = {1};
  click(pixel(vertex3d(0, 0, 0)));
  ASSERT_NE(res->RES_SURFACE->value[2], nullptr) << log->dump();
  slots.insert(2);
  ASSERT_NE(res->RES_SURFACE->value[0], source);
  EXPECT_LT(res->RES_SURFACE->value[0]->surf.np, points);
  EXPECT_EQ(res->RES_SURFACE->value[0]->vertex_thickness, nullptr);
  EXPECT_EQ(source->surf.np, points) << "the surface as it was is kept for Undo";

  ASSERT_TRUE(base_res_t::undo()) << log->dump();
  EXPECT_EQ(res->RES_SURFACE->value[0], source);
  EXPECT_EQ(res->RES_SURFACE->value[2], nullptr);
  EXPECT_EQ(source->surf.np, points);
  EXPECT_EQ(source->surf.nt, triangles);
  EXPECT_EQ(source->results_fingerprint(), results);
  EXPECT_TRUE(source->results_unsaved());
  base_res_t::disable_undo();
}

TEST_F(outline_picks_test, an_outside_landmark_change_drops_the_landmark_drag) {
  add_surface(0, icosphere(4, 1));
  select(2);
  press(pixel(vertex3d(0, 0, 0)));
  ASSERT_TRUE(view->moving_landmark);
  marks().clear(); // an undo
  res->LANDMARK->write(-1, -2, -2, -2);
  EXPECT_FALSE(view->moving_landmark);
  EXPECT_EQ(view->selected_landmark, -1);
  drag(pixel(vertex3d(0.2, 0, 0)));
  release(pixel(vertex3d(0.2, 0, 0)));
  EXPECT_TRUE(marks().empty());
}

TEST_F(outline_picks_test, an_outside_curve_change_drops_the_point_drag) {
  add_surface(0, icosphere(4, 1));
  draw_ring(6, 0.6);
  const vertex3d mid = (on_sphere(0.6, 0) + on_sphere(0.6, geometry::pi / 3)) / 2;
  press(pixel(mid));
  ASSERT_TRUE(view->moving_curve_point);
  curves().clear(); // an undo
  res->CURVE->write(-1, -2, -2, -2);
  EXPECT_FALSE(view->moving_curve_point);
  EXPECT_DOUBLE_EQ(res->RES_OBJECT->value[0].opacity, 1);
  drag(pixel(on_sphere(0.7, 0.5)));
  release(pixel(on_sphere(0.7, 0.5)));
  EXPECT_TRUE(curves().empty());
}
