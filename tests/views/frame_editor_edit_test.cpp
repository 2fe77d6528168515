// Editing existing contours by their vertices in the frame view: moving, adding,
// closing an open contour, splitting and merging, making the pressed contour's
// object current, and the button overrides.

#include "editor_fixture.h"

#include "support/contour_shapes.h"
#include "support/tiny_surface.h"

#include <wx/defs.h>

#include <algorithm>
#include <utility>

namespace {

// A square of eight vertices from (100, 100): corners and side midpoints.
contour edit_octagon_square(double x0 = 100, double y0 = 100) {
  return make_contour({{x0, y0},
                       {x0 + 50, y0},
                       {x0 + 100, y0},
                       {x0 + 100, y0 + 50},
                       {x0 + 100, y0 + 100},
                       {x0 + 50, y0 + 100},
                       {x0, y0 + 100},
                       {x0, y0 + 50}});
}

class edit_test : public editor_fixture {
protected:
  void SetUp() override {
    editor_fixture::SetUp();
    load(400, 300);
    tool(3);
  }
};

std::vector<surface_interp *> freed;

TEST_F(edit_test, dragging_a_vertex_moves_it_in_one_batch) {
  put(0, edit_octagon_square());
  batch_counter batches;
  res->CONT->add_proc(&batches);
  drag({{150, 100}, {150, 90}, {152, 80}});
  ASSERT_EQ(contours(0), 1u);
  contour expected = edit_octagon_square();
  expected.vertices[1] = {152, 80};
  EXPECT_EQ(set(0)->contours[0].vertices, expected.vertices);
  EXPECT_EQ(batches.calls, 1);
  EXPECT_FALSE(editor->editing_vertex);
  res->CONT->remove_worry(&batches);
}

TEST_F(edit_test, a_press_inside_a_segment_adds_the_vertex_it_drags) {
  put(0, edit_octagon_square());
  drag({{125, 101}, {125, 90}});
  contour expected = edit_octagon_square();
  expected.vertices.insert(expected.vertices.begin() + 1, {125, 90});
  EXPECT_EQ(set(0)->contours[0].vertices, expected.vertices);
}

TEST_F(edit_test, a_press_on_the_closing_segment_adds_the_vertex_at_the_end) {
  put(0, square(100, 100, 100));
  drag({{99, 150}, {90, 150}});
  const std::vector<vertex2d> expected{{100, 100}, {200, 100}, {200, 200}, {100, 200}, {90, 150}};
  EXPECT_EQ(set(0)->contours[0].vertices, expected);
}

TEST_F(edit_test, another_button_adds_a_vertex_beside_the_dragged_one) {
  put(0, edit_octagon_square());
  press({150, 100});
  move({150, 80});
  editor->on_mouse(event(mouse_kind::press, 160, 80, right_button, true)); // the left one still held
  move({150, 70});
  release({150, 70});
  const std::vector<vertex2d> &v = set(0)->contours[0].vertices;
  ASSERT_EQ(v.size(), 9u);
  EXPECT_EQ(std::count(v.begin(), v.end(), vertex2d(160, 80)), 1);
  EXPECT_EQ(std::count(v.begin(), v.end(), vertex2d(150, 70)), 1);
}

struct split_case {
  const char *name;
  vertex2d onto; // the vertex of the same contour the first vertex is dropped on
  bool expert, script;
  int answer;
  bool asked;
  size_t contours_after;
};

class vertex_onto_its_own_contour : public edit_test, public ::testing::WithParamInterface<split_case> {};

TEST_P(vertex_onto_its_own_contour, splits_only_more_than_two_places_away) {
  const split_case &t = GetParam();
  put(0, edit_octagon_square());
  res->RES_EXPERT_MODE->write(t.expert);
  res->RES_IN_SCRIPT->write(t.script);
  questions.answer = t.answer;
  drag({{100, 100}, (vertex2d(100, 100) + t.onto) / 2, t.onto});
  res->RES_IN_SCRIPT->write(false);
  EXPECT_EQ(!questions.questions.empty(), t.asked);
  if (t.asked) {
    EXPECT_EQ(questions.questions[0], "Split the contour at this point ?");
    EXPECT_EQ(questions.captions[0], "Contour split");
  }
  ASSERT_EQ(contours(0), t.contours_after);
  if (t.contours_after == 2) {
    // The first three vertices became a contour of their own, closed at the drop.
    const std::vector<vertex2d> part{{200, 150}, {150, 100}, {200, 100}};
    const std::vector<vertex2d> rest{{200, 150}, {200, 200}, {150, 200}, {100, 200}, {100, 150}};
    EXPECT_EQ(set(0)->contours[0].vertices, rest);
    EXPECT_EQ(set(0)->contours[1].vertices, part);
    EXPECT_TRUE(set(0)->contours[1].closed);
  } else {
    EXPECT_EQ(set(0)->contours[0].vertices.size(), 8u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    cases, vertex_onto_its_own_contour,
    ::testing::Values(split_case{"two_places_asks_nothing", {200, 100}, false, false, wxYES, false, 1},
                      split_case{"three_places_asks_and_yes_splits", {200, 150}, false, false, wxYES, true, 2},
                      split_case{"three_places_no_keeps_it_whole", {200, 150}, false, false, wxNO, true, 1},
                      split_case{"expert_mode_splits_unasked", {200, 150}, true, false, wxNO, false, 2},
                      split_case{"a_script_splits_unasked", {200, 150}, false, true, wxNO, false, 2}),
    [](const auto &info) { return std::string(info.param.name); });

struct merge_case {
  const char *name;
  int answer;
  bool expert;
  size_t contours_after;
};

class vertex_onto_another_contour : public edit_test, public ::testing::WithParamInterface<merge_case> {};

TEST_P(vertex_onto_another_contour, merges_when_confirmed) {
  const merge_case &t = GetParam();
  put(0, square(100, 100, 40));
  put(0, square(200, 100, 40));
  res->RES_EXPERT_MODE->write(t.expert);
  questions.answer = t.answer;
  drag({{140, 100}, {170, 100}, {200, 100}});
  EXPECT_EQ(questions.questions.size(), t.expert ? 0u : 1u);
  if (!t.expert) {
    EXPECT_EQ(questions.questions[0], "Merge contours at this point ?");
    EXPECT_EQ(questions.captions[0], "Contour merge");
  }
  ASSERT_EQ(contours(0), t.contours_after);
  if (t.contours_after == 1) {
    const contour &m = set(0)->contours[0];
    EXPECT_TRUE(m.closed);
    // Both squares' corners, the joint doubled.
    EXPECT_EQ(m.vertices.size(), 8u);
    EXPECT_EQ(std::count(m.vertices.begin(), m.vertices.end(), vertex2d(200, 100)), 2);
    EXPECT_EQ(std::count(m.vertices.begin(), m.vertices.end(), vertex2d(100, 100)), 1);
    EXPECT_EQ(std::count(m.vertices.begin(), m.vertices.end(), vertex2d(240, 140)), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(cases, vertex_onto_another_contour,
                         ::testing::Values(merge_case{"yes_merges", wxYES, false, 1},
                                           merge_case{"no_keeps_both", wxNO, false, 2},
                                           merge_case{"expert_merges_unasked", wxNO, true, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(edit_test, the_merge_after_a_declined_split_looks_where_the_vertex_was_dropped) {
  put(0, edit_octagon_square());
  put(0, square(200, 150, 40)); // a vertex where the octagon's fourth one is
  questions.answers = {wxNO, wxYES};
  // The pointer leaves the view far away while the split is asked about.
  questions.while_asked = [&] { editor->on_mouse(event(mouse_kind::leave, 10, 10, no_button, false)); };
  drag({{100, 100}, {150, 130}, {200, 150}});
  EXPECT_EQ(questions.questions,
            (std::vector<wxString>{"Split the contour at this point ?", "Merge contours at this point ?"}));
  ASSERT_EQ(contours(0), 1u);
  EXPECT_EQ(set(0)->contours[0].vertices.size(), 8u + 4u); // both, the joint doubled
}

struct closing_case {
  const char *name;
  vertex2d from, to;
  std::vector<vertex2d> after;
};

class open_contour_end : public edit_test, public ::testing::WithParamInterface<closing_case> {};

TEST_P(open_contour_end, dropped_on_the_other_end_closes_it_without_the_dragged_vertex) {
  put(0, make_contour({{100, 100}, {150, 100}, {150, 150}, {100, 150}}, false));
  drag({GetParam().from, (GetParam().from + GetParam().to) / 2, GetParam().to});
  ASSERT_EQ(contours(0), 1u);
  EXPECT_TRUE(set(0)->contours[0].closed);
  EXPECT_EQ(set(0)->contours[0].vertices, GetParam().after);
  EXPECT_TRUE(questions.questions.empty());
}

INSTANTIATE_TEST_SUITE_P(
    cases, open_contour_end,
    ::testing::Values(closing_case{"last_onto_first", {100, 150}, {102, 101}, {{100, 100}, {150, 100}, {150, 150}}},
                      closing_case{"first_onto_last", {100, 100}, {101, 148}, {{150, 100}, {150, 150}, {100, 150}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(edit_test, an_open_contour_is_never_split) {
  contour open = edit_octagon_square();
  open.closed = false;
  put(0, open);
  drag({{100, 100}, {150, 120}, {200, 150}});
  EXPECT_TRUE(questions.questions.empty());
  EXPECT_EQ(contours(0), 1u);
  EXPECT_FALSE(set(0)->contours[0].closed);
}

// The surface goes with the edit that makes it stale, in the same step: a press
// that dropped it at once would leave a step of its own behind.
TEST_F(edit_test, a_press_on_another_objects_contour_makes_it_current_and_the_edit_drops_its_surface) {
  put(3, edit_octagon_square());
  auto *surface = reinterpret_cast<surface_interp *>(&freed);
  document_objects.free_surface = [](surface_interp *s) { freed.push_back(s); };
  freed.clear();
  res->RES_SURFACE->read(nullptr)[3] = surface;
  press({150, 100});
  EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), 3);
  EXPECT_TRUE(editor->editing_vertex);
  EXPECT_EQ(editor->stroke(), &set(3)->contours[0]);
  move({150, 90});
  release({150, 90});
  EXPECT_EQ(freed, std::vector<surface_interp *>{surface});
  EXPECT_EQ(res->RES_SURFACE->read(nullptr)[3], nullptr);
  EXPECT_EQ(contours(0), 0u);
  EXPECT_EQ(contours(3), 1u);
}

// Object 3 with the octagon and a surface, undo on: a press on its contour,
// with or without a drag, is one step whose undo gives back contour and surface.
class edit_with_undo : public edit_test {
protected:
  void SetUp() override {
    edit_test::SetUp();
    install_surface_record();
    put(3, edit_octagon_square());
    object(3).name = "Radius";
    hold_surface(3, tiny_surface(3));
    base_res_t::make_pending_writes_happen();
    base_res_t::enable_undo();
  }
  void TearDown() override {
    base_res_t::disable_undo();
    drop_surfaces();
    edit_test::TearDown();
  }
};

struct one_step_case {
  const char *name;
  std::vector<vertex2d> path; // press at the first point, release at the last
  size_t vertices_after;
};

class vertex_gesture_with_undo : public edit_with_undo, public ::testing::WithParamInterface<one_step_case> {};

TEST_P(vertex_gesture_with_undo, is_one_step_whose_undo_gives_back_the_surface) {
  const one_step_case &t = GetParam();
  surface_interp *const before = res->RES_SURFACE->read(nullptr)[3];
  const size_t steps = base_res_t::undo_list.size();
  drag(t.path);
  ASSERT_EQ(contours(3), 1u);
  EXPECT_EQ(set(3)->contours[0].vertices.size(), t.vertices_after);
  const std::vector<vertex2d> &v = set(3)->contours[0].vertices;
  EXPECT_EQ(std::count(v.begin(), v.end(), t.path.back()), 1);
  EXPECT_EQ(res->RES_SURFACE->read(nullptr)[3], nullptr);
  const std::vector<vertex2d> edited = v;
  ASSERT_EQ(base_res_t::undo_list.size(), steps + 1);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(res->RES_SURFACE->read(nullptr)[3], before);
  ASSERT_EQ(contours(3), 1u);
  EXPECT_EQ(set(3)->contours[0].vertices, edit_octagon_square().vertices);
  // Redo gives the edit back whole, the surface gone with it again.
  ASSERT_TRUE(base_res_t::redo());
  EXPECT_EQ(res->RES_SURFACE->read(nullptr)[3], nullptr);
  ASSERT_EQ(contours(3), 1u);
  EXPECT_EQ(set(3)->contours[0].vertices, edited);
  EXPECT_TRUE(questions.questions.empty());
}

INSTANTIATE_TEST_SUITE_P(cases, vertex_gesture_with_undo,
                         ::testing::Values(one_step_case{"a_click_on_a_vertex", {{150, 100}}, 8},
                                           one_step_case{"a_click_inside_a_segment", {{125, 101}}, 9},
                                           one_step_case{"a_vertex_dragged", {{150, 100}, {150, 90}, {152, 80}}, 8}),
                         [](const auto &info) { return std::string(info.param.name); });

struct derived_case {
  const char *name;
  int answer;
  bool edited; // the contour changed and the layer went
};

class vertex_edit_under_a_layer : public edit_with_undo, public ::testing::WithParamInterface<derived_case> {};

// Object 5 holds a cortical layer built on object 3's surface: editing object
// 3's contour asks first, as drawing into it does, and a refusal leaves all.
TEST_P(vertex_edit_under_a_layer, asks_before_the_layer_goes) {
  const derived_case &t = GetParam();
  res->RES_SURFACE->read(nullptr)[5] = tiny_surface(5);
  res->RES_SURFACE->read(nullptr)[5]->assoc_object_no = 3;
  object(5).name = "Cortex";
  updated_object(true, false, true, 5, -1, -1, false);
  base_res_t::make_pending_writes_happen();
  surface_interp *const own = res->RES_SURFACE->read(nullptr)[3];
  questions.answer = t.answer;
  drag({{150, 100}, {150, 90}, {152, 80}});
  ASSERT_EQ(questions.questions.size(), 1u);
  EXPECT_EQ(questions.questions[0], " Updating or deleting 'Radius' will delete the derived cortical surface "
                                    "'Cortex'.\n Are you sure that you want to do this?");
  EXPECT_EQ(questions.captions[0], "Cortical Surface Found");
  EXPECT_FALSE(editor->editing_vertex);
  ASSERT_EQ(contours(3), 1u);
  EXPECT_EQ(set(3)->contours[0].vertices == edit_octagon_square().vertices, !t.edited);
  EXPECT_EQ(res->RES_SURFACE->read(nullptr)[5] == nullptr, t.edited);
  EXPECT_EQ(res->RES_SURFACE->read(nullptr)[3] == own, !t.edited);
}

INSTANTIATE_TEST_SUITE_P(cases, vertex_edit_under_a_layer,
                         ::testing::Values(derived_case{"yes_edits", wxYES, true},
                                           derived_case{"no_leaves_it", wxNO, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(edit_test, with_just_the_current_object_another_objects_contour_is_drawn_over) {
  put(3, edit_octagon_square());
  res->RES_TOOL_JUST_CURRENT->write(true);
  drag({{150, 100}, {170, 80}, {190, 100}, {170, 120}, {152, 101}});
  EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), 0);
  EXPECT_EQ(set(3)->contours[0].vertices, edit_octagon_square().vertices);
  EXPECT_EQ(contours(0), 1u); // a new contour instead
}

TEST_F(edit_test, a_middle_button_override_to_draw_draws_and_then_restores_the_tool) {
  tool(0);
  res->RES_MOUSE_MIDDLE_OVERRIDE->write(4); // tool 3, Draw
  press({100, 100}, middle_button);
  EXPECT_EQ((long)res->RES_TOOL->read(nullptr), 3);
  move({140, 100}, middle_button);
  move({140, 140}, middle_button);
  move({100, 140}, middle_button);
  release({100, 102}, middle_button);
  EXPECT_EQ((long)res->RES_TOOL->read(nullptr), 0);
  ASSERT_EQ(contours(0), 1u);
  EXPECT_EQ(set(0)->contours[0].vertices.size(), 4u);
}

TEST_F(edit_test, without_an_override_the_middle_button_pans_under_the_drag_tool) {
  editor.reset();
  view.reset();
  bufp->clear(0, 0);
  load(400, 300, 1, true, 200, 150);
  tool(0);
  view->offset_x = 50;
  press({100, 100}, middle_button);
  EXPECT_EQ((long)res->RES_TOOL->read(nullptr), 0);
  EXPECT_TRUE(editor->pan_dragging);
  move({90, 100}, middle_button);
  EXPECT_EQ(view->offset_x, 60);
  release({90, 100}, middle_button);
  EXPECT_FALSE(editor->pan_dragging);
}

// Split, merge and re-assign move contours between sets whose storage is full,
// so each insertion moves the sets in memory: nothing may be reached through an
// old address (the address sanitizer build checks it).
TEST_F(edit_test, split_merge_and_reassign_survive_sets_that_grow) {
  res->RES_EXPERT_MODE->write(true);
  put(0, edit_octagon_square());
  set(0)->contours.shrink_to_fit();
  drag({{100, 100}, {150, 130}, {200, 150}}); // split: a second contour in the same set
  ASSERT_EQ(contours(0), 2u);

  put(0, square(300, 100, 40));
  set(0)->contours.shrink_to_fit();
  drag({{300, 100}, {250, 130}, {200, 150}}); // onto the split point: merge
  EXPECT_EQ(contours(0), 2u);

  // Re-assign both to object 1, whose contour list and set list are full.
  put(1, square(20, 20, 10), 5);
  put(1, square(20, 20, 10), 0);
  object(1).sets.shrink_to_fit();
  set(1)->contours.shrink_to_fit();
  tool(5);
  res->RES_SEE_DRAW->write(true);
  questions.choices = {3}; // two gathered: two operations, then object 0, object 1
  std::vector<vertex2d> path{{200, 200}};
  line_to(path, {200, 200}, {200, 150});
  line_to(path, {200, 150}, {300, 100});
  drag(path);
  EXPECT_EQ(contours(0), 0u);
  EXPECT_EQ(contours(1), 3u);
}

struct joined_case {
  const char *name;
  std::vector<std::pair<int, contour>> laid; // the frame's contours, by object
  std::vector<vertex2d> path;                // the drag, on a contour of object 3
  std::vector<int> mapped;                   // the objects whose surfaces hold results
  const char *named;                         // the question's list of them
  size_t pressed_after;                      // object 3's contours after OK
};

// The pressed contour is object 3's, and object 0 is made current while its
// vertex is held: the drop merges it into a contour of object 0, or splits it
// and puts the part cut off into object 0.
class into_object_0 : public edit_test {
protected:
  void SetUp() override {
    edit_test::SetUp();
    install_surface_record();
    res->RES_EXPERT_MODE->write(true); // the split and the merge unasked
  }
  void TearDown() override {
    drop_surfaces();
    edit_test::TearDown();
  }
  void drop_into_object_0(const std::vector<vertex2d> &path) {
    press(path.front());
    ASSERT_EQ(res->CURRENT_OBJECT->read(nullptr), 3);
    for (size_t k = 1; k + 1 < path.size(); ++k)
      move(path[k]);
    res->CURRENT_OBJECT->write(0);
    move(path.back());
    release(path.back());
  }
};

class edit_into_another_object : public into_object_0, public ::testing::WithParamInterface<joined_case> {};

// Both objects' contours change and both surfaces go, so one question names
// every one of them holding results no thickness file holds, each once.
// Cancel gives the frame's contours of both back as the press found them and
// keeps both surfaces; OK lets them go.
TEST_P(edit_into_another_object, asks_for_both_surfaces_and_cancel_keeps_both) {
  const joined_case &t = GetParam();
  for (const int answer : {wxCANCEL, wxOK}) {
    SCOPED_TRACE(answer == wxOK ? "OK" : "Cancel");
    lay(t.laid);
    object(0).name = "Ulna";
    object(3).name = "Radius";
    std::vector<surface_interp *> surfaces;
    for (const int o : {0, 3}) {
      surfaces.push_back(
          hold_surface(o, std::count(t.mapped.begin(), t.mapped.end(), o) ? surface_with_results(o) : tiny_surface(o)));
    }
    base_res_t::make_pending_writes_happen();
    const std::vector<std::vector<contour_set>> before = every_set();

    answer_next(answer);
    drop_into_object_0(t.path);

    ASSERT_EQ(questions.captions.size(), 1u);
    EXPECT_EQ(questions.captions[0], "Unsaved thickness results");
    EXPECT_TRUE(questions.questions[0].Contains(wxString(":\n\n") + t.named + "\n")) << questions.questions[0];
    if (answer == wxCANCEL) {
      for (size_t k = 0; k < surfaces.size(); ++k)
        EXPECT_EQ(res->RES_SURFACE->read(nullptr)[k ? 3 : 0], surfaces[k]) << "Cancel keeps the surface " << k;
      expect_sets(before);
      drop_surfaces();
    } else {
      EXPECT_EQ(res->RES_SURFACE->read(nullptr)[0], nullptr) << "OK lets object 0's surface go";
      EXPECT_EQ(res->RES_SURFACE->read(nullptr)[3], nullptr) << "OK lets object 3's surface go";
      EXPECT_EQ(contours(0), 1u) << "the joined or cut-off contour is object 0's";
      EXPECT_EQ(contours(3), t.pressed_after);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(cases, edit_into_another_object,
                         ::testing::Values(joined_case{"merged_results_on_the_current_object",
                                                       {{3, square(100, 100, 40)}, {0, square(200, 100, 40)}},
                                                       {{140, 100}, {170, 100}, {200, 100}},
                                                       {0},
                                                       " - Ulna\n",
                                                       0},
                                           joined_case{"merged_results_on_both",
                                                       {{3, square(100, 100, 40)}, {0, square(200, 100, 40)}},
                                                       {{140, 100}, {170, 100}, {200, 100}},
                                                       {0, 3},
                                                       " - Ulna\n - Radius\n",
                                                       0},
                                           joined_case{"merged_results_on_the_pressed_object",
                                                       {{3, square(100, 100, 40)}, {0, square(200, 100, 40)}},
                                                       {{140, 100}, {170, 100}, {200, 100}},
                                                       {3},
                                                       " - Radius\n",
                                                       0},
                                           joined_case{"split_results_on_the_current_object",
                                                       {{3, edit_octagon_square()}},
                                                       {{100, 100}, {150, 130}, {200, 150}},
                                                       {0},
                                                       " - Ulna\n",
                                                       1}),
                         [](const auto &info) { return std::string(info.param.name); });

// A layer built on object 0's surface goes with it as well: asked about, and
// a refusal gives both objects' contours back and keeps the layer.
TEST_F(into_object_0, a_merge_asks_before_a_layer_of_the_current_object_goes) {
  put(3, square(100, 100, 40));
  put(0, square(200, 100, 40));
  object(0).name = "Ulna";
  object(5).name = "Cortex";
  for (const int o : {0, 5})
    hold_surface(o, tiny_surface(o));
  res->RES_SURFACE->read(nullptr)[5]->assoc_object_no = 0;
  base_res_t::make_pending_writes_happen();
  surface_interp *const layer = res->RES_SURFACE->read(nullptr)[5];
  questions.answer = wxNO;
  drop_into_object_0({{140, 100}, {170, 100}, {200, 100}});
  ASSERT_EQ(questions.questions.size(), 1u);
  EXPECT_EQ(questions.questions[0], " Updating or deleting 'Ulna' will delete the derived cortical surface "
                                    "'Cortex'.\n Are you sure that you want to do this?");
  EXPECT_EQ(res->RES_SURFACE->read(nullptr)[5], layer);
  ASSERT_EQ(contours(0), 1u);
  ASSERT_EQ(contours(3), 1u);
  EXPECT_EQ(set(0)->contours[0].vertices, square(200, 100, 40).vertices);
  EXPECT_EQ(set(3)->contours[0].vertices, square(100, 100, 40).vertices);
}

} // namespace
