// The Erase tool on contours: what a drag gathers, the group operations it
// offers and what each does, and the vertex a plain click takes out.

#include "editor_fixture.h"

#include "support/contour_shapes.h"
#include "support/tiny_surface.h"

#include "resources/object_bookkeeping.h"
#include "surface/surface_interp.h"

#include <utility>

namespace {

// Plays mouse gestures with tool 5 against contours laid into the objects' sets, then checks the
// sets and the questions asked. A sweep collects the contours it touches in erase_list, and its
// end opens a dialog whose answer is an index taken from questions.choices, so the answer has to
// be queued before the sweep. That index is a position in a list that depends on the number
// gathered: object n is entry 3 + n after one contour but 2 + n after two. A click opens no
// dialog. The later fixture adds surfaces with unsaved results, where a second question can give
// everything back.
class erase_test : public editor_fixture {
protected:
  void SetUp() override {
    editor_fixture::SetUp();
    load(400, 300);
    tool(5);
    res->RES_SEE_DRAW->write(true);
  }
  // A drag along a straight line, in 2-pixel steps.
  void sweep(vertex2d a, vertex2d b) {
    std::vector<vertex2d> path{a};
    line_to(path, a, b);
    drag(path);
  }
};

// The sweep starts on the left side of the first square, x = 100, and moves outward to x = 90, so
// the second square at x = 200 is never touched and exactly one contour is gathered.
TEST_F(erase_test, over_one_contour_the_dialog_offers_three_operations_before_the_objects) {
  put(0, square(100, 100, 40));
  put(0, square(200, 100, 40));
  // An answer of -1 stands for closing the dialog without a choice.
  questions.choices = {-1};
  sweep({100, 120}, {90, 120});
  ASSERT_EQ(questions.choice_items.size(), 1u);
  const wxArrayString &items = questions.choice_items[0];
  EXPECT_EQ(questions.chooser_messages[0], "What do you want to do with these contours?");
  EXPECT_EQ(questions.choice_captions[0], "Contour group operation");
  const long objects = base_res_t::get_max_objects();
  ASSERT_EQ(items.size(), size_t(3 + objects));
  EXPECT_EQ(items[0], "Permanently delete them");
  EXPECT_EQ(items[1], "Delete all contours inside the selected contour");
  EXPECT_EQ(items[2], "Remove highlighted concavities in selected contours");
  for (long o = 0; o < objects; ++o)
    EXPECT_EQ(items[3 + o], wxString::Format("Re-assign them all to %s", object(o).name));
  // Cancelled: nothing changed, nothing gathered any more.
  EXPECT_EQ(contours(0), 2u);
  EXPECT_TRUE(editor->erase_list.empty());
  EXPECT_FALSE(editor->erasing);
}

// The squares span x = 100 to 140 and 150 to 190, so a sweep from 130 to 160 crosses the facing
// sides at 140 and 150 and gathers both. The entry for deleting inside the selected contour is
// then absent, which moves the later entries up by one.
TEST_F(erase_test, over_two_contours_it_offers_two) {
  put(0, square(100, 100, 40));
  put(0, square(150, 100, 40));
  questions.choices = {-1};
  sweep({130, 120}, {160, 120});
  EXPECT_EQ(editor->erase_list.size(), 0u);
  ASSERT_EQ(questions.choice_items.size(), 1u);
  const wxArrayString &items = questions.choice_items[0];
  ASSERT_EQ(items.size(), size_t(2 + base_res_t::get_max_objects()));
  EXPECT_EQ(items[0], "Permanently delete them");
  EXPECT_EQ(items[1], "Remove highlighted concavities in selected contours");
  EXPECT_EQ(items[2], "Re-assign them all to " + object(0).name);
}

TEST_F(erase_test, delete_empties_the_gathered_contours) {
  put(0, square(100, 100, 40));
  put(0, square(200, 100, 40));
  batch_counter batches;
  res->CONT->add_proc(&batches);
  questions.choices = {0};
  sweep({100, 120}, {90, 120});
  ASSERT_EQ(contours(0), 1u);
  EXPECT_EQ(set(0)->contours[0].vertices, square(200, 100, 40).vertices);
  // The whole group operation has to reach listeners of CONT as one batch, however many vertices
  // it takes out.
  EXPECT_EQ(batches.calls, 1);
  res->CONT->remove_worry(&batches);
}

// The sweep at y = 180 meets only the left side of the large square, which spans 100 to 200. The
// small squares at 120 to 130 and 150 to 160 lie inside it and go, whether they belong to object 1
// or to object 0 itself. The one at x = 300 lies outside and stays, as does the selected contour.
TEST_F(erase_test, delete_inside_empties_what_lies_inside_in_any_object) {
  put(0, square(100, 100, 100));
  put(1, square(120, 120, 10));
  put(2, square(300, 120, 10));
  put(0, square(150, 150, 10));
  questions.choices = {1};
  sweep({100, 180}, {90, 180});
  EXPECT_EQ(contours(0), 1u);
  EXPECT_EQ(set(0)->contours[0].vertices, square(100, 100, 100).vertices);
  EXPECT_EQ(contours(1), 0u);
  EXPECT_EQ(contours(2), 1u);
}

TEST_F(erase_test, remove_concavities_takes_out_the_highlighted_vertices_of_the_gathered_contours) {
  // A square with a narrow deep notch: its tip is far past the threshold.
  auto notched = [](double x0) {
    // The notch is 1 wide at the top edge and 38 deep, its tip 2 short of the bottom edge at y =
    // 140.
    return make_contour(
        {{x0, 100}, {x0 + 19.5, 100}, {x0 + 20, 138}, {x0 + 20.5, 100}, {x0 + 40, 100}, {x0 + 40, 140}, {x0, 140}});
  };
  put(0, notched(100));
  put(1, notched(250)); // not gathered: kept whole
  questions.choices = {2};
  sweep({140, 120}, {150, 120});
  ASSERT_EQ(contours(0), 1u);
  const std::vector<vertex2d> &v = set(0)->contours[0].vertices;
  // Only the tip and the four outer corners are pinned down; the two vertices at the mouth of the
  // notch, x = 119.5 and 120.5, may go or stay.
  EXPECT_EQ(std::count(v.begin(), v.end(), vertex2d(120, 138)), 0);
  for (vertex2d corner : {vertex2d(100, 100), vertex2d(140, 100), vertex2d(140, 140), vertex2d(100, 140)})
    EXPECT_EQ(std::count(v.begin(), v.end(), corner), 1);
  EXPECT_EQ(set(1)->contours[0].vertices.size(), 7u);
  // The highlight marks must go with the vertices, as they would otherwise describe a shape that
  // no longer exists.
  EXPECT_TRUE(set(0)->contours[0].concavity.empty());
}

// The sweep starts in the middle of the line, at (120, 100), and leaves it at a right angle.
// Emptying the contour and taking it out of its set must still count as one batch.
TEST_F(erase_test, remove_concavities_empties_a_gathered_two_point_contour_in_one_batch) {
  put(0, make_contour({{100, 100}, {140, 100}}, false));
  put(0, square(200, 100, 40));
  batch_counter batches;
  res->CONT->add_proc(&batches);
  questions.choices = {2};
  sweep({120, 100}, {120, 110});
  // The line is taken out of its set, not left behind empty.
  ASSERT_EQ(contours(0), 1u);
  EXPECT_EQ(set(0)->contours[0].vertices, square(200, 100, 40).vertices);
  EXPECT_EQ(batches.calls, 1);
  res->CONT->remove_worry(&batches);
}

TEST_F(erase_test, reassign_moves_the_gathered_contours_to_the_chosen_object) {
  put(0, square(100, 100, 40));
  put(0, square(200, 100, 40));
  // Entry 7 is object 4, after the three operations offered for a single contour.
  questions.choices = {3 + 4};
  sweep({100, 120}, {90, 120});
  EXPECT_EQ(contours(0), 1u);
  ASSERT_EQ(contours(4), 1u);
  EXPECT_EQ(set(4)->contours[0].vertices, square(100, 100, 40).vertices);
}

// No choice is queued: the contour disappears because the first operation is deletion.
TEST_F(erase_test, a_script_takes_the_first_operation_without_a_dialog) {
  put(0, square(100, 100, 40));
  res->RES_IN_SCRIPT->write(true);
  sweep({100, 120}, {90, 120});
  res->RES_IN_SCRIPT->write(false);
  EXPECT_TRUE(questions.choice_items.empty());
  EXPECT_EQ(contours(0), 0u);
}

// Both squares have the same coordinates, so position cannot tell them apart and only the current
// object, 0, decides which is gathered.
TEST_F(erase_test, with_just_the_current_object_only_its_contours_are_gathered) {
  put(0, square(100, 100, 40));
  put(1, square(100, 100, 40));
  res->RES_TOOL_JUST_CURRENT->write(true);
  questions.choices = {0};
  sweep({100, 120}, {90, 120});
  EXPECT_EQ(contours(0), 0u);
  EXPECT_EQ(contours(1), 1u);
}

// The gesture is built from a press and a move without a release, since a release would end it and
// bring up the dialog. Leaving must discard the gathered contour without asking and without
// changing it.
TEST_F(erase_test, leaving_the_view_drops_the_gesture) {
  put(0, square(100, 100, 40));
  press({100, 120});
  move({94, 120});
  EXPECT_EQ(editor->erase_list.size(), 1u);
  editor->on_mouse(event(mouse_kind::leave, 80, 120, no_button, false));
  EXPECT_FALSE(editor->erasing);
  EXPECT_TRUE(editor->erase_list.empty());
  EXPECT_TRUE(questions.choice_items.empty());
}

struct click_case {
  const char *name;
  contour shape;
  vertex2d at;
  size_t vertices_after;
};

class erase_click : public erase_test, public ::testing::WithParamInterface<click_case> {};

// A contour of three vertices keeps them all, while a square goes from 4 to 3. The click at (120,
// 100) is on a side, 20 pixels from either corner, and takes out nothing.
TEST_P(erase_click, takes_out_the_vertex_only_from_more_than_three) {
  put(0, GetParam().shape);
  click(GetParam().at);
  EXPECT_TRUE(questions.choice_items.empty());
  ASSERT_EQ(contours(0), 1u);
  EXPECT_EQ(set(0)->contours[0].vertices.size(), GetParam().vertices_after);
}

INSTANTIATE_TEST_SUITE_P(cases, erase_click,
                         ::testing::Values(click_case{"triangle_vertex_kept",
                                                      make_contour({{100, 100}, {160, 100}, {130, 150}}),
                                                      {160, 100},
                                                      3},
                                           click_case{"square_vertex_removed", square(100, 100, 40), {140, 100}, 3},
                                           click_case{"square_side_kept", square(100, 100, 40), {120, 100}, 4}),
                         [](const auto &info) { return std::string(info.param.name); });

struct results_case {
  const char *name;
  std::vector<std::pair<int, contour>> laid; // the frame's contours, by object
  std::vector<int> choices;                  // the group operation chosen (none: a click)
  std::vector<vertex2d> path;                // the gesture
  bool asks;                                 // it changes a contour of the object with results
};

// Teardown runs in the reverse order of setup: the surfaces are dropped while the base fixture is
// still standing.
class erase_over_results : public erase_test, public ::testing::WithParamInterface<results_case> {
protected:
  void SetUp() override {
    erase_test::SetUp();
    install_surface_record();
  }
  void TearDown() override {
    drop_surfaces();
    erase_test::TearDown();
  }
};

// Every erase that changes a contour of an object whose surface holds
// thickness results no thickness file holds takes the surface, and with it
// the results: it asks first, naming the object. Cancel gives the frame's
// contours back as they were and keeps the surface; OK goes on. An erase that
// leaves that object's contours asks nothing.
TEST_P(erase_over_results, asks_before_the_results_go_and_cancel_keeps_all) {
  const results_case &t = GetParam();
  // Each pass lays the contours and makes the surface afresh, so the OK pass does not depend on
  // what Cancel left behind.
  for (const int answer : {wxCANCEL, wxOK}) {
    SCOPED_TRACE(answer == wxOK ? "OK" : "Cancel");
    lay(t.laid);
    object(3).name = "Radius";
    surface_interp *mapped = hold_surface(3, surface_with_results(3));
    // Writes from the setup are flushed before the snapshot, so that only the gesture's changes
    // are compared with it.
    base_res_t::make_pending_writes_happen();
    // Without unsaved results no question would be due, and the checks below would fail for the
    // wrong reason.
    ASSERT_TRUE(mapped->results_unsaved());
    const std::vector<std::vector<contour_set>> before = every_set();

    // One caption is expected on each pass, so the question recorded during the Cancel pass must
    // not carry over into the next.
    answer_next(answer);
    questions.choices = std::deque<int>(t.choices.begin(), t.choices.end());
    // A path of one point is a click; otherwise only its first and last points are used, and sweep
    // fills in the steps between.
    if (t.path.size() == 1)
      click(t.path[0]);
    else
      sweep(t.path.front(), t.path.back());

    ASSERT_EQ(questions.captions.size(), t.asks ? 1u : 0u);
    // With no question asked the answer has no influence, so the first pass is enough and the OK
    // pass is skipped.
    if (!t.asks) {
      EXPECT_EQ(res->RES_SURFACE->read(nullptr)[3], mapped);
      drop_surfaces();
      return;
    }
    EXPECT_EQ(questions.captions[0], "Unsaved thickness results");
    // The blank line straight after the name shows that Radius is the only object listed.
    EXPECT_TRUE(questions.questions[0].Contains(":\n\n - Radius\n\n")) << questions.questions[0];
    if (answer == wxCANCEL) {
      EXPECT_EQ(res->RES_SURFACE->read(nullptr)[3], mapped) << "Cancel keeps the surface";
      expect_sets(before);
      drop_surfaces();
    } else {
      EXPECT_EQ(res->RES_SURFACE->read(nullptr)[3], nullptr) << "OK lets the surface go";
    }
  }
}

contour notched_square(double x0) {
  return make_contour(
      {{x0, 100}, {x0 + 19.5, 100}, {x0 + 20, 138}, {x0 + 20.5, 100}, {x0 + 40, 100}, {x0 + 40, 140}, {x0, 140}});
}

// Object 3 always has the results, but it need not own the gathered contour. In the inside case
// the sweep touches object 0's large square and object 3 loses the small one within it; entry 3 +
// 3 moves object 0's contour into object 3, which changes it too. In the last case object 3's
// square at x = 200 is left alone, so nothing is asked.
INSTANTIATE_TEST_SUITE_P(
    cases, erase_over_results,
    ::testing::Values(
        results_case{"a_vertex_clicked", {{3, square(100, 100, 40)}}, {}, {{140, 100}}, true},
        results_case{"deleted", {{3, square(100, 100, 40)}}, {0}, {{100, 120}, {90, 120}}, true},
        results_case{"inside_a_contour_deleted",
                     {{0, square(100, 100, 100)}, {3, square(120, 120, 10)}},
                     {1},
                     {{100, 180}, {90, 180}},
                     true},
        results_case{"concavities_removed", {{3, notched_square(100)}}, {2}, {{140, 120}, {150, 120}}, true},
        results_case{"re_assigned_away", {{3, square(100, 100, 40)}}, {3 + 4}, {{100, 120}, {90, 120}}, true},
        results_case{"re_assigned_into_it", {{0, square(100, 100, 40)}}, {3 + 3}, {{100, 120}, {90, 120}}, true},
        results_case{"another_objects_contour_deleted",
                     {{0, square(100, 100, 40)}, {3, square(200, 100, 40)}},
                     {0},
                     {{100, 120}, {90, 120}},
                     false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
