// The Erase tool's sweep in the 3D view: contours caught under the pointer in
// posed frames, the group operation's dialog, deleting and re-assigning,
// cancelling, the turn into an object sweep, and leaving the window.

#include "interaction_fixture.h"

#include "support/posed_frames.h"

namespace {

// Plays presses, drags and releases at points given in frame pixels, which at() turns into window
// pixels, then compares the contours left in RES_OBJECT, the sweep flags of mouse and the dialogs
// recorded. The chooser opens from within the release, so a test queues its answer in
// dialogs.choices beforehand. Choice 0 deletes, choice k + 1 re-assigns to object k, and -1
// cancels. Tests that touch surfaces also follow view->objects_to_delete, which the host receives
// when an object sweep is released. flag_watch records what a change to the contours announces.
struct flag_watch : base_functor {
  std::vector<std::array<long, 2>> seen;
  flag_res_t *flag = nullptr;
  void call() override { seen.push_back({flag->extents[0], flag->extents[1]}); }
};

class outline_sweep_test : public interaction_fixture {
protected:
  // Two frames 40 x 40 pixels of 1 mm in the plane z = 0 and z = 0.5, seen from +z.
  void SetUp() override {
    // The base set-up has to come first, as the lines below already use res and view.
    interaction_fixture::SetUp();
    // The scale must agree with the factor 0.1 in at(): pixel 40 lies at 4.0 in space. If they
    // differed, the pointer would miss the contours.
    res->RES_XSCALE->write(0.1);
    res->RES_YSCALE->write(0.1);
    load_posed_frames(40, 40, {{0, 0, 0, 0, 0, 0}, {0, 0, 0.5f, 0, 0, 0}});
    view->setup_centre_of_gravity();
    view->set_viewpoint(vertex3d(0, 0, 1), vertex3d(1, 0, 0));
    view->do_size(W, H);
    view->init_viewport();
    base_res_t::set_max_objects(3);
    // The chooser builds its items from these names, so the tests can expect texts such as
    // "Re-assign them all to Organ 0".
    for (int k = 0; k < 3; ++k)
      res->RES_OBJECT->value[k].name = wxString::Format("Organ %d", k);
    select(5);
  }
  // A closed square contour of object k in frame f, corners (x0, y0) and (x1, y1) in pixels.
  static contour &square(int k, int f, double x0, double y0, double x1, double y1) {
    contour c;
    c.vertices = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    c.closed = true;
    // One value for each vertex. It only has to be non-empty, so that a test can see Cancel clear
    // it.
    c.concavity = {0.5, 0, 0, 0};
    auto set = res->RES_OBJECT->value[k].insert_at_frame(f, c);
    return set->contours.back();
  }
  // The window pixel of frame f's pixel (x, y).
  px at(int f, double x, double y) const { return pixel(vertex3d(x * 0.1, y * 0.1, f * 0.5)); }
  // Counts the contours in the object's first set for that frame. A set that was removed and a set
  // that was emptied both give 0, so the tests do not depend on which of them a deletion leaves
  // behind.
  static size_t contours(int k, int f) {
    for (const contour_set &s : res->RES_OBJECT->value[k].sets)
      if (s.frame == f) return s.contours.size();
    return 0;
  }
};

} // namespace

TEST_F(outline_sweep_test, a_press_near_a_contour_then_release_asks_what_to_do) {
  square(0, 0, 5, 5, 15, 15);
  // An object with a surface is never tried by the sweep; Cancel clears its concavities too.
  add_surface(2, moved(icosphere(2, 0.2), vertex3d(3.5, 3.5, 0)));
  // The name is written again after add_surface because the item text checked below quotes it.
  res->RES_OBJECT->value[2].name = "Organ 2";
  square(2, 1, 30, 30, 35, 35);
  dialogs.choices = {-1};
  // The point (5, 10) is the middle of the square's left edge, which runs from y 5 to y 15 at x 5.
  press(at(0, 5, 10));
  EXPECT_TRUE(mouse->selecting_contours);
  EXPECT_TRUE(mouse->selection_active);
  release(at(0, 5, 10));
  ASSERT_EQ(dialogs.choice_captions.size(), 1u);
  EXPECT_EQ(dialogs.choice_captions[0], "Contour group operation");
  EXPECT_EQ(dialogs.chooser_messages[0], "What do you want to do with these contours?");
  const wxArrayString &items = dialogs.choice_items[0];
  // One item for deleting plus one for each of the three objects.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0], "Permanently delete them");
  EXPECT_EQ(items[1], "Re-assign them all to Organ 0");
  EXPECT_EQ(items[3], "Re-assign them all to Organ 2");
  EXPECT_FALSE(mouse->selecting_contours);
  EXPECT_FALSE(mouse->selection_active);
  // Cancel keeps the contour but clears every concavity.
  EXPECT_EQ(contours(0, 0), 1u);
  EXPECT_TRUE(res->RES_OBJECT->value[0].sets[0].contours[0].concavity.empty());
  EXPECT_TRUE(res->RES_OBJECT->value[2].sets[0].contours[0].concavity.empty());
}

TEST_F(outline_sweep_test, a_press_far_from_every_contour_asks_nothing) {
  square(0, 0, 5, 5, 15, 15);
  // Even the nearest corner, (15, 15), is 15 pixels away in both x and y.
  click(at(0, 30, 30));
  EXPECT_TRUE(dialogs.choice_captions.empty());
  EXPECT_FALSE(mouse->selecting_contours);
}

TEST_F(outline_sweep_test, deleting_across_two_objects_in_a_frame_names_all_objects_and_that_frame) {
  square(0, 1, 5, 5, 15, 15);
  square(1, 1, 20, 5, 30, 15);
  square(2, 0, 5, 25, 15, 35); // another frame, not swept
  flag_watch cont;
  cont.flag = res->CONT;
  // The watch starts after the squares are in place, so that seen holds only what the sweep
  // announces.
  res->CONT->add_proc(&cont);
  dialogs.choices = {0};
  // The path starts on the left edge of object 0's square, crosses its inside and ends on the left
  // edge of object 1's square at x 20.
  press(at(1, 5, 10));
  drag(at(1, 12, 10));
  drag(at(1, 20, 10));
  release(at(1, 20, 10));
  // The watch is a local variable, so it is detached before the ASSERT below, which would return
  // early and leave the flag with a dangling pointer.
  res->CONT->remove_worry(&cont);
  EXPECT_EQ(contours(0, 1), 0u);
  EXPECT_EQ(contours(1, 1), 0u);
  EXPECT_EQ(contours(2, 0), 1u);
  // Both deletions are announced together in one write. Two objects changed, so the object is
  // given as -1 for all of them, while the frame can still be named exactly.
  ASSERT_EQ(cont.seen.size(), 1u);
  EXPECT_EQ(cont.seen[0][0], -1);
  EXPECT_EQ(cont.seen[0][1], 1);
}

TEST_F(outline_sweep_test, deleting_contours_keeps_the_surfaces_of_other_objects) {
  add_surface(2, icosphere(2, 0.2));
  square(0, 1, 5, 5, 15, 15);
  square(1, 1, 20, 5, 30, 15);
  dialogs.choices = {0};
  press(at(1, 5, 10));
  drag(at(1, 20, 10));
  release(at(1, 20, 10));
  EXPECT_EQ(contours(0, 1), 0u);
  // The contours removed belong to objects 0 and 1, but a deletion across two objects is announced
  // for all objects. The surface of object 2 must survive that wide announcement.
  EXPECT_NE(res->RES_SURFACE->value[2], nullptr);
}

TEST_F(outline_sweep_test, reassigning_moves_the_others_and_leaves_the_target_s_own) {
  square(0, 0, 5, 5, 15, 15);
  square(1, 0, 20, 5, 30, 15);
  dialogs.choices = {2}; // Organ 1
  press(at(0, 5, 10));
  drag(at(0, 20, 10));
  release(at(0, 20, 10));
  EXPECT_EQ(contours(0, 0), 0u);
  // The target's own contour was caught too. It stays where it is and the one from object 0 joins
  // it, giving 2.
  EXPECT_EQ(contours(1, 0), 2u);
}

// Contours re-assigned into an object whose surface holds thickness results
// no thickness file holds take that surface: it asks first, naming the
// object; Cancel moves nothing and keeps the surface, OK moves them.
TEST_F(outline_sweep_test, reassigning_into_a_surface_with_unsaved_results_asks_first) {
  add_surface(2, moved(icosphere(2, 0.2), vertex3d(3.5, 3.5, 0)));
  res->RES_OBJECT->value[2].name = "Organ 2";
  // Kept to compare addresses only. After OK the surface may be gone, so the pointer is not
  // followed again.
  surface_interp *mapped = res->RES_SURFACE->value[2];
  const size_t n = (size_t)mapped->surf.np;
  mapped->vertex_thickness.reset(new double[n]);
  mapped->vertex_thickness_error.reset(new double[n]);
  for (size_t i = 0; i < n; ++i)
    mapped->vertex_thickness[i] = 1 + 0.01 * (double)i, mapped->vertex_thickness_error[i] = 0.1;
  ASSERT_TRUE(mapped->results_unsaved());
  square(0, 0, 5, 5, 15, 15);
  // Cancel has to be first: it leaves the contour and the surface in place, so the second round
  // can start from the same state without new set-up.
  for (const int answer : {wxCANCEL, wxOK}) {
    SCOPED_TRACE(answer == wxOK ? "OK" : "Cancel");
    // The recorded questions pile up over both rounds, so each round counts from where it began.
    const size_t asked = dialogs.questions.size();
    // Two answers are needed here: choices serves the list of operations, answers the warning that
    // follows it.
    dialogs.choices = {3}; // Organ 2
    dialogs.answers = {answer};
    click(at(0, 5, 10));
    ASSERT_EQ(dialogs.questions.size(), asked + 1);
    EXPECT_EQ(dialogs.captions.back(), "Unsaved thickness results");
    EXPECT_TRUE(dialogs.questions.back().Contains(":\n\n - Organ 2\n\n")) << dialogs.questions.back();
    EXPECT_EQ(contours(0, 0), answer == wxOK ? 0u : 1u);
    EXPECT_EQ(contours(2, 0), answer == wxOK ? 1u : 0u);
    EXPECT_EQ(res->RES_SURFACE->value[2] == mapped, answer == wxCANCEL);
  }
}

TEST_F(outline_sweep_test, only_the_current_object_is_caught_when_the_tools_act_on_it_alone) {
  square(0, 0, 5, 5, 15, 15);
  // Both objects have the same square in the same frame, so distance cannot decide between them
  // and only the current object can.
  square(1, 0, 5, 5, 15, 15);
  res->RES_TOOL_JUST_CURRENT->write(true);
  res->CURRENT_OBJECT->write(1);
  dialogs.choices = {0};
  click(at(0, 5, 10));
  EXPECT_EQ(contours(0, 0), 1u);
  EXPECT_EQ(contours(1, 0), 0u);
}

TEST_F(outline_sweep_test, contours_of_unposed_frames_are_not_caught) {
  square(0, 0, 5, 5, 15, 15);
  // An empty pointer takes the frame's position away while its contour stays stored, so the
  // missing pose is all that keeps the sweep from catching it.
  bufp->positions[0] = counted_array_ptr<float>();
  click(at(0, 5, 10));
  EXPECT_TRUE(dialogs.choice_captions.empty());
}

TEST_F(outline_sweep_test, leaving_cancels_the_sweep) {
  square(0, 0, 5, 5, 15, 15);
  press(at(0, 5, 10));
  ASSERT_TRUE(mouse->selection_active);
  leave(px(-1, 10));
  EXPECT_FALSE(mouse->selecting_contours);
  EXPECT_FALSE(mouse->selection_active);
  release(at(0, 5, 10));
  EXPECT_TRUE(dialogs.choice_captions.empty());
  EXPECT_EQ(contours(0, 0), 1u);
}

TEST_F(outline_sweep_test, leaving_while_the_dialog_shows_keeps_the_sweep) {
  square(0, 0, 5, 5, 15, 15);
  dialogs.choices = {0};
  // Runs while the chooser is open, after the button was released. Leaving now must not cancel,
  // unlike in the test above, or the chosen deletion would be lost.
  dialogs.while_asked = [&] { leave(px(-1, 10)); };
  click(at(0, 5, 10));
  ASSERT_EQ(dialogs.choice_captions.size(), 1u);
  EXPECT_EQ(contours(0, 0), 0u); // deleted all the same
}

TEST_F(outline_sweep_test, a_sweep_reaching_a_surface_first_becomes_an_object_sweep) {
  add_surface(2, moved(icosphere(3, 0.5), vertex3d(3, 3, 0.25)));
  square(0, 0, 5, 5, 10, 10);
  // The sweep begins although nothing is caught yet. That is what lets the first thing reached,
  // here a surface, decide what kind of sweep it becomes.
  press(at(0, 35, 5)); // background, nothing near
  ASSERT_TRUE(mouse->selecting_contours);
  drag(pixel(vertex3d(3, 3, 0.25)));
  EXPECT_FALSE(mouse->selecting_contours);
  EXPECT_TRUE(mouse->selecting_objects);
  EXPECT_EQ(view->objects_to_delete, std::vector<int>{2});
  release(pixel(vertex3d(3, 3, 0.25)));
  // The host gets the collected objects only on release, and the list is emptied afterwards so
  // that the next sweep starts with none.
  ASSERT_EQ(host.operations.size(), 1u);
  EXPECT_EQ(host.operations[0], std::vector<int>{2});
  EXPECT_TRUE(view->objects_to_delete.empty());
  EXPECT_FALSE(mouse->selecting_objects);
}

TEST_F(outline_sweep_test, a_press_on_a_surface_sweeps_objects_and_leaving_cancels_it) {
  add_surface(2, moved(icosphere(3, 0.5), vertex3d(3, 3, 0.25)));
  press(pixel(vertex3d(3, 3, 0.25)));
  EXPECT_TRUE(mouse->selecting_objects);
  EXPECT_EQ(view->objects_to_delete, std::vector<int>{2});
  leave(px(-1, 0));
  EXPECT_FALSE(mouse->selecting_objects);
  EXPECT_TRUE(view->objects_to_delete.empty());
  EXPECT_TRUE(host.operations.empty());
}

TEST_F(outline_sweep_test, an_outside_contour_change_drops_the_sweep) {
  square(0, 0, 5, 5, 15, 15);
  press(at(0, 5, 10));
  ASSERT_TRUE(mouse->selection_active);
  // Clearing the sets directly tells nobody, so the sweep still counts on a contour that no longer
  // exists until the write to CONT below. It must let go there, before the release could act on
  // it.
  res->RES_OBJECT->value[0].sets.clear(); // an undo
  res->CONT->write(-1, -2, -2, -2);
  EXPECT_FALSE(mouse->selecting_contours);
  release(at(0, 5, 10));
  EXPECT_TRUE(dialogs.choice_captions.empty());
}
