// The reslice and corner views' mouse and keys: zoom drags and the wheel,
// landmarks placed, dragged and erased, calipers, plane steps and turns.

#include "reslice_view_fixture.h"

#include "views/logic/reslice_interaction.h"

#include <cmath>
#include <memory>
#include <wx/defs.h>

namespace {

// Drives a reslice_interaction with made-up mouse and key events and checks what it leaves in the
// resources, the planes and the model. open builds the view and its mouse for one plane and role;
// at and click supply the events, and the tool number in RES_TOOL decides what a press does.
// Members are destroyed in reverse order, so mouse goes before the view and host it was built
// with.
class reslice_interaction_test : public reslice_view_fixture {
protected:
  reslice_host host;
  std::unique_ptr<reslice_model> view;
  std::unique_ptr<reslice_interaction> mouse;

  // The engine is given first because the RESLICE write is what makes the new view take up the
  // plane. At zoom 1 in this window a mouse position equals a plane pixel, and the tests below
  // count on it: a press at (100, 100) means reslice_to_world(100, 100, 0).
  void open(reslice_view_role role, int plane_index) {
    give_engine(plane_index);
    res->RES_LOCK_ZOOM->write_no_changeprocs(true); // the zoom stays 1: no fit
    res->RES_SEE_MARK->write_no_changeprocs(true);
    view = std::make_unique<reslice_model>(port, role);
    res->RESLICE->write(plane_index, -2, -2, -2);
    view->do_size(400, 400);
    view->set_origin();
    mouse = std::make_unique<reslice_interaction>(*view, host);
  }
  // A motion names no button but still carries the left one as held, so by default it is a drag;
  // passing another button makes it a plain move. A release names its button and reports it as no
  // longer held.
  static mouse_input at(mouse_kind k, int x, int y, int button = left_button) {
    mouse_input e;
    e.kind = k;
    e.button = k == mouse_kind::motion ? no_button : button;
    e.left = (k == mouse_kind::press || k == mouse_kind::motion) && button == left_button;
    e.x = x;
    e.y = y;
    return e;
  }
  void click(int x, int y) {
    mouse->on_mouse(at(mouse_kind::press, x, y));
    mouse->on_mouse(at(mouse_kind::release, x, y));
  }
};

// The third number twists the plane about its normal, in degrees. The cosine is the same for +5
// and -5, so only the second turn, which brings up.x back to 0, shows that the two directions are
// opposite.
TEST(reslice_plane_turns, shift_up_then_shift_down_twists_and_untwists) {
  const plane_pose p{{0, 0, 1}, {1, 2, 3}, {0, 1, 0}};
  const plane_pose a = turned_plane(p, 0, 0, -5, 0);
  EXPECT_NEAR(a.up.y, std::cos(5 * M_PI / 180), 1e-12);
  const plane_pose b = turned_plane(a, 0, 0, 5, 0);
  EXPECT_NEAR(b.up.x, 0, 1e-12);
  EXPECT_NEAR(b.up.y, 1, 1e-12);
  EXPECT_NEAR(b.normal.z, 1, 1e-12);
}

// The drag is given as a fraction of the window, so 1 is the full height. A dot product of 0 means
// a right angle; its sign, and so the direction of the turn, is left open.
TEST(reslice_plane_turns, a_drag_over_the_window_height_turns_90_degrees) {
  const plane_pose p{{0, 0, 1}, {0, 0, 0}, {0, 1, 0}};
  const plane_pose q = dragged_plane(p, 0, 1);
  EXPECT_NEAR(std::fabs(q.normal.dot(p.normal)), 0, 1e-9);
  EXPECT_NEAR(q.normal.length(), 1, 1e-12);
}

TEST_F(reslice_interaction_test, zoom_drags_double_and_halve_and_come_back_without_a_write) {
  res->RES_TOOL->write(tool_selection_t(6));
  open(reslice_view_role::centre, 2);
  res->RES_CENTRE_ZOOM->write(1);
  // In the 400-pixel window, 100 pixels to the right of the press doubles the zoom and 100 to the
  // left halves it. Coming back to x = 200 must give exactly 1, so no rounding may pile up along
  // the drag.
  mouse->on_mouse(at(mouse_kind::press, 200, 200));
  mouse->on_mouse(at(mouse_kind::motion, 300, 200));
  EXPECT_DOUBLE_EQ(res->RES_CENTRE_ZOOM->value, 2);
  mouse->on_mouse(at(mouse_kind::motion, 100, 200));
  EXPECT_DOUBLE_EQ(res->RES_CENTRE_ZOOM->value, 0.5);
  mouse->on_mouse(at(mouse_kind::motion, 200, 200));
  EXPECT_DOUBLE_EQ(res->RES_CENTRE_ZOOM->value, 1);
  const int repaints = port.repaints;
  // The same position gives zoom 1 again. A write would show up here as one more repaint.
  mouse->on_mouse(at(mouse_kind::motion, 200, 200));
  EXPECT_EQ(port.repaints, repaints);
}

TEST_F(reslice_interaction_test, a_wheel_notch_zooms_by_five_percent_and_locks_the_four_zooms) {
  open(reslice_view_role::centre, 2);
  res->RES_CENTRE_ZOOM->write(2);
  res->RES_LOCK_ZOOM->write(true);
  mouse_input w;
  w.kind = mouse_kind::wheel;
  w.wheel_rotation = 120;
  mouse->on_mouse(w);
  EXPECT_NEAR(res->RES_CENTRE_ZOOM->value, 2.1, 1e-12);
  for (double z : {res->RES_CORNER_ZOOM->value, res->RES_REVIEW_ZOOM->value, res->RES_OUTLINE_ZOOM->value})
    EXPECT_DOUBLE_EQ(z, res->RES_CENTRE_ZOOM->value);
  // Starts from 2 again so that the notch back can be told apart: dividing by 1.05 gives about
  // 1.9048, while taking off five percent would give 1.9.
  res->RES_CENTRE_ZOOM->write(2);
  w.wheel_rotation = -120;
  mouse->on_mouse(w);
  EXPECT_NEAR(res->RES_CENTRE_ZOOM->value, 2 / 1.05, 1e-12);
}

TEST_F(reslice_interaction_test, mark_adds_a_snapped_landmark_and_the_frame_follows) {
  res->RES_BUF_FRAMES->write(10);
  res->RES_TOOL->write(tool_selection_t(2));
  open(reslice_view_role::centre, 0);
  // The faked snap service moves the clicked point to (250, 260) and answers frame 4, which lies
  // within the ten frames. The landmark must take the snapped point and not the click at (100,
  // 100).
  snap_frame = 4;
  snap_to = vertex2d(250, 260);
  click(100, 100);
  const landmarks &list = *res->RES_LANDMARKS->value;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Landmark 1");
  vertex3d expected;
  plane(0).reslice_to_world(250, 260, 0, &expected);
  EXPECT_NEAR((list[0].position - expected).length(), 0, 1e-12);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->value, 4);
}

TEST_F(reslice_interaction_test, a_dragged_landmark_moves_at_the_release_only) {
  res->RES_TOOL->write(tool_selection_t(2));
  // With snapping off, the landmark's position comes from the mouse alone.
  res->RES_SNAP_LANDMARKS->write(false);
  open(reslice_view_role::centre, 0);
  vertex3d w;
  plane(0).reslice_to_world(100, 100, 0, &w);
  res->RES_LANDMARKS->value->add(w, LMARK_DATA);
  // One pixel beside the landmark is near enough to pick it up. The pixel is not carried along:
  // the release at (150, 120) puts the landmark at 150, not at 149.
  mouse->on_mouse(at(mouse_kind::press, 101, 100));
  EXPECT_TRUE(mouse->landmark_dragging);
  mouse->on_mouse(at(mouse_kind::motion, 150, 120));
  EXPECT_NEAR(((*res->RES_LANDMARKS->value)[0].position - w).length(), 0, 1e-12);
  mouse->on_mouse(at(mouse_kind::release, 150, 120));
  vertex3d moved;
  plane(0).reslice_to_world(150, 120, 0, &moved);
  EXPECT_NEAR(((*res->RES_LANDMARKS->value)[0].position - moved).length(), 0, 1e-12);
}

// Two clicks complete a measurement, so the third starts another: it clears second_set and puts
// its own x, 30, into first. View 1 stands for the centre role.
TEST_F(reslice_interaction_test, measure_sets_first_second_then_a_new_first) {
  res->RES_TOOL->write(tool_selection_t(4));
  open(reslice_view_role::centre, 2);
  click(10, 10);
  EXPECT_TRUE(res->RES_CALIPERS->value.first_set);
  EXPECT_FALSE(res->RES_CALIPERS->value.second_set);
  click(20, 10);
  EXPECT_TRUE(res->RES_CALIPERS->value.second_set);
  EXPECT_EQ(res->RES_CALIPERS->value.view, 1);
  click(30, 10);
  EXPECT_FALSE(res->RES_CALIPERS->value.second_set);
  EXPECT_DOUBLE_EQ(res->RES_CALIPERS->value.first.x, 30);
}

TEST_F(reslice_interaction_test, after_a_reslice_measure_the_corner_starts_anew) {
  res->RES_TOOL->write(tool_selection_t(4));
  open(reslice_view_role::corner, 1);
  // Half a measurement made in view 1. Taken as its second point, the corner's click would join
  // points of two different planes; it has to become the first point of view 2 instead.
  calipers_t c;
  c.view = 1;
  c.first_set = true;
  res->RES_CALIPERS->write(c);
  click(40, 40);
  EXPECT_EQ(res->RES_CALIPERS->value.view, 2);
  EXPECT_FALSE(res->RES_CALIPERS->value.second_set);
  EXPECT_DOUBLE_EQ(res->RES_CALIPERS->value.first.x, 40);
}

TEST_F(reslice_interaction_test, erase_removes_only_the_first_of_two) {
  res->RES_TOOL->write(tool_selection_t(5));
  open(reslice_view_role::centre, 2);
  vertex3d w;
  plane(2).reslice_to_world(50, 50, 0, &w);
  // Both landmarks lie on the same point, so the click hits both. The one left keeps its name;
  // names are not renumbered.
  res->RES_LANDMARKS->value->add(w, LMARK_DATA);
  res->RES_LANDMARKS->value->add(w, LMARK_DATA);
  click(50, 50);
  ASSERT_EQ(res->RES_LANDMARKS->value->size(), 1u);
  EXPECT_EQ((*res->RES_LANDMARKS->value)[0].name, "Landmark 2");
}

TEST_F(reslice_interaction_test, plane_keys_step_by_the_slice_or_the_mean_pixel) {
  struct key_case {
    reslice_view_role role;
    int plane;
    int key;
    double zscale;
    double step;
  };
  // Up steps by the z scale in either role, while left and right in the corner step by the mean of
  // the x and y scales, (0.01 + 0.01) / 2 = 0.01. A negative step goes against the plane's normal.
  const key_case cases[] = {
      {reslice_view_role::centre, 2, WXK_UP, 0.1, 0.1},
      {reslice_view_role::corner, 1, WXK_UP, 0.2, 0.2},
      {reslice_view_role::corner, 1, WXK_RIGHT, 0.2, 0.01},
      {reslice_view_role::corner, 1, WXK_LEFT, 0.2, -0.01},
  };
  for (const key_case &c : cases) {
    res->RES_ZSCALE->write(c.zscale);
    res->RES_XSCALE->write(0.01);
    res->RES_YSCALE->write(0.01);
    open(c.role, c.plane);
    // A copy, since plane() gives a reference and the key moves the plane's centre in place. A
    // plane also keeps its moved centre from one case to the next.
    const vertex3d before = plane(c.plane).centre;
    EXPECT_TRUE(mouse->on_key(c.key, false));
    EXPECT_NEAR((plane(c.plane).centre - before).dot(plane(c.plane).normal), c.step, 1e-12);
    // Takes the engine away so that the next case starts with its own plane as the only one that
    // has one.
    plane(c.plane).engine = nullptr;
  }
}

// Built without open, so no plane has an engine and the keys fall back to frames. Three frames
// have 2 as their highest index, where the third key leaves the current one.
TEST_F(reslice_interaction_test, without_an_engine_keys_step_frames_and_other_keys_pass) {
  res->RES_BUF_FRAMES->write(3);
  view = std::make_unique<reslice_model>(port, reslice_view_role::corner);
  mouse = std::make_unique<reslice_interaction>(*view, host);
  EXPECT_TRUE(mouse->on_key(WXK_UP, false));
  EXPECT_TRUE(mouse->on_key(WXK_UP, false));
  EXPECT_TRUE(mouse->on_key(WXK_UP, false)); // at the last frame: consumed, nothing more
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->value, 2);
  EXPECT_FALSE(mouse->on_key('X', false));
  // The corner view without an image ignores the mouse.
  res->RES_TOOL->write(tool_selection_t(4));
  click(5, 5);
  EXPECT_FALSE(res->RES_CALIPERS->value.first_set);
  EXPECT_EQ(host.tool_calls, 0);
}

TEST_F(reslice_interaction_test, a_drag_press_sets_dynamic_update_until_the_release) {
  // Tool 0 turns planes by dragging. The press starts the turning state for plane 2 as well,
  // although the motion then leaves its normal alone.
  res->RES_TOOL->write(tool_selection_t(0));
  open(reslice_view_role::centre, 2);
  mouse->on_mouse(at(mouse_kind::press, 10, 10));
  EXPECT_TRUE(mouse->plane_rotating);
  const vertex3d n = plane(2).normal;
  mouse->on_mouse(at(mouse_kind::motion, 50, 10));
  EXPECT_EQ(plane(2).normal, n); // only plane 0 turns by the mouse
  mouse->on_mouse(at(mouse_kind::release, 50, 10));
  EXPECT_FALSE(res->RES_DYNAMIC_UPDATE->value);
  EXPECT_FALSE(mouse->plane_rotating);
}

} // namespace
