// The 3D view's buttons, wheel, drags and keys as events reach it: the tool
// overrides, zooming and tilting, turning at the release, the zoom drag and the
// fit, panning, the key toggles and dialogs and the arrows.

#include "interaction_fixture.h"

#include "view3d/logic/outline_navigation.h"

#include <wx/defs.h>

namespace {

// The tests send events through the fixture's helpers and then look in three places: the settings
// in res, the fields of view and mouse, and the requests that host has recorded. Where look() is
// called it comes first, before the settings the test depends on.
class outline_interaction_test : public interaction_fixture {};

} // namespace

// The override setting holds the tool's number plus one, so 7 selects tool 6 and 0 leaves the tool
// alone. The tool to go back to waits in overrides.original_tool, which is -1 when no override is
// in force.
TEST_F(outline_interaction_test, a_right_override_holds_its_tool_until_the_release) {
  look();
  select(3);
  res->RES_MOUSE_RIGHT_OVERRIDE->write(7);
  press(px(10, 10), right_button);
  EXPECT_EQ(long(res->RES_TOOL->value), 6);
  EXPECT_TRUE(view->zooming); // the press went to Drag zoom
  release(px(10, 10), right_button);
  EXPECT_EQ(long(res->RES_TOOL->value), 3);
  EXPECT_EQ(mouse->overrides.original_tool, -1);

  res->RES_MOUSE_RIGHT_OVERRIDE->write(0);
  press(px(10, 10), right_button);
  EXPECT_EQ(long(res->RES_TOOL->value), 3);
  release(px(10, 10), right_button);
  EXPECT_EQ(long(res->RES_TOOL->value), 3);
  // The host is asked in the same plus-one numbering: 7 for tool 6, then 4 for the return to tool
  // 3. The second press and release add just one 0 between them, which changes no tool.
  EXPECT_EQ(host.tools_asked, (std::vector<long>{7, 4, 0}));
}

TEST_F(outline_interaction_test, leaving_the_window_ends_an_override) {
  look();
  select(0);
  res->RES_MOUSE_MIDDLE_OVERRIDE->write(4);
  press(px(10, 10), middle_button);
  EXPECT_EQ(long(res->RES_TOOL->value), 3);
  // No release is sent here, so the leave event alone has to put tool 0 back. Without that the
  // override's tool 3 would stay selected after the pointer has gone.
  leave(px(-1, 10));
  EXPECT_EQ(long(res->RES_TOOL->value), 0);
}

// One notch is 120 units and multiplies the zoom by 1.05, so 2 becomes 2.1. A notch back divides
// by the same factor instead of taking 5% off, which would give 1.995 and let the zoom drift.
TEST_F(outline_interaction_test, a_notch_forward_then_back_restores_the_zoom_and_lock_copies_it) {
  look();
  res->RES_OUTLINE_ZOOM->write(2);
  wheel(120);
  EXPECT_DOUBLE_EQ(res->RES_OUTLINE_ZOOM->value, 2.1);
  wheel(-120);
  EXPECT_NEAR(res->RES_OUTLINE_ZOOM->value, 2, 1e-12);
  // Before the lock is set the other views keep their own zoom. This check shows that the
  // equalities below come from the lock and not from equal starting values.
  EXPECT_NE(res->RES_REVIEW_ZOOM->value, res->RES_OUTLINE_ZOOM->value);

  res->RES_LOCK_ZOOM->write(true);
  wheel(240);
  const double z = res->RES_OUTLINE_ZOOM->value;
  EXPECT_EQ(res->RES_CENTRE_ZOOM->value, z);
  EXPECT_EQ(res->RES_CORNER_ZOOM->value, z);
  EXPECT_EQ(res->RES_REVIEW_ZOOM->value, z);

  // A wild event and a wild setting still leave a usable zoom.
  res->RES_SCROLL_ZOOM->write(100000);
  wheel(-1200000);
  // The expected z / 11 is a division by 1 + 10: the step is held at 10 however large the event
  // and the setting are, so the zoom stays finite and above zero.
  EXPECT_NEAR(res->RES_OUTLINE_ZOOM->value, z / 11, 1e-12);
}

// A notch forward takes 5 degrees off and a notch back adds 5, so 30 goes to 25, and three notches
// back (-360) give 25 + 15 = 40. At 0 and at 90 a further notch in the same direction changes
// nothing.
TEST_F(outline_interaction_test, shift_wheel_tilts_five_degrees_a_notch_within_0_to_90) {
  look();
  res->RES_OUTLINE_VIEW_ANGLE->write(30);
  wheel(120, true);
  EXPECT_EQ(res->RES_OUTLINE_VIEW_ANGLE->value, 25);
  wheel(-360, true);
  EXPECT_EQ(res->RES_OUTLINE_VIEW_ANGLE->value, 40);
  res->RES_OUTLINE_VIEW_ANGLE->write(0);
  wheel(120, true);
  EXPECT_EQ(res->RES_OUTLINE_VIEW_ANGLE->value, 0);
  res->RES_OUTLINE_VIEW_ANGLE->write(90);
  wheel(-120, true);
  EXPECT_EQ(res->RES_OUTLINE_VIEW_ANGLE->value, 90);
}

// On task page 1 a control notch goes to the model's registration and leaves the view's zoom at 2.
// On page 0 the same event is an ordinary zoom notch, 2 to 2.1, and the model keeps its scale.
TEST_F(outline_interaction_test, control_wheel_scales_the_model_on_the_shape_model_page_only) {
  look();
  fit_model &m = small_model();
  res->RES_OUTLINE_ZOOM->write(2);
  res->RES_CURRENT_TASK_PAGE->write(1);
  wheel(120, false, true);
  // Scaled about the model centroid, which stays where it was.
  EXPECT_DOUBLE_EQ(m.registration[0], 1 / (1 - 1.0 / 20));
  // Scaling about the origin would also pass the check on registration[0], but it would shift the
  // model. Mapping the centroid through the registration and getting it back proves that the
  // translation part makes up for the scale.
  EXPECT_LT((m.registration * m.model_object.centroid - m.model_object.centroid).length(), 1e-12);
  EXPECT_EQ(res->RES_OUTLINE_ZOOM->value, 2);
  res->RES_CURRENT_TASK_PAGE->write(0);
  wheel(120, false, true);
  EXPECT_DOUBLE_EQ(m.registration[0], 1 / (1 - 1.0 / 20));
  EXPECT_DOUBLE_EQ(res->RES_OUTLINE_ZOOM->value, 2.1);
}

// During the drag the new vectors are held as pending, where get_viewpoint finds them while the
// stored settings stay as they were. The release writes them in one batch, so the subscribers run
// once per turn and not once per motion.
TEST_F(outline_interaction_test, a_left_drag_turns_the_view_once_at_the_release) {
  look();
  select(0);
  batch_counter batches;
  res->RES_OUTLINE_VIEWX_X->read(&batches);
  const px at(200, 200);
  press(at);
  drag(px(250, 200));
  drag(px(300, 200));
  EXPECT_EQ(batches.calls, 0);
  EXPECT_EQ(res->RES_OUTLINE_VIEWX_X->value, 1); // pending only
  rebuild();
  vertex3d z, x;
  view->get_viewpoint(&z, &x); // the pending vectors
  // The two motions add up to 100 pixels, which turn the view by 100 degrees, so x.x is cos 100,
  // about -0.174. A level drag leaves x.y at 0.
  EXPECT_NEAR(x.x, std::cos(geometry::to_radians(100)), 1e-9);
  EXPECT_NEAR(x.y, 0, 1e-9);
  release(px(300, 200));
  EXPECT_EQ(batches.calls, 1);
  EXPECT_NEAR(res->RES_OUTLINE_VIEWX_X->value, std::cos(geometry::to_radians(100)), 1e-9);
  EXPECT_FALSE(mouse->rotating);
  // The counter is a local object and the setting holds a pointer to it, so it must be withdrawn
  // before it goes out of scope.
  res->RES_OUTLINE_VIEWX_X->remove_worry(&batches);
}

TEST_F(outline_interaction_test, leaving_the_window_ends_a_turn_and_applies_it) {
  look();
  select(0);
  press(px(200, 200));
  drag(px(200, 260));
  leave(px(200, 400));
  EXPECT_FALSE(mouse->rotating);
  // The 60 pixels dragged down tilt the view by about 60 degrees, for which the component is near
  // 0.5. The loose bound only asks that the turn was applied, since an untouched view would still
  // read 1.
  EXPECT_LT(res->RES_OUTLINE_VIEWZ_Z->value, 0.9);
  // Further motion with the button held does nothing.
  const double z = res->RES_OUTLINE_VIEWZ_Z->value;
  drag(px(200, 300));
  EXPECT_EQ(res->RES_OUTLINE_VIEWZ_Z->value, z);
}

// A dialog that opened during the drag took the release: the view next sees the
// pointer move, or come back, with no button held. The turn ends there, the quick
// drawing stops, the overriding tool goes back, and the picture left coarse is
// drawn again; a motion with no button and no gesture open changes nothing.
TEST_F(outline_interaction_test, a_release_the_view_never_saw_ends_the_drag_at_the_next_event) {
  const mouse_kind seen[] = {mouse_kind::motion, mouse_kind::enter};
  for (const mouse_kind kind : seen) {
    look();
    select(3);
    res->RES_MOUSE_RIGHT_OVERRIDE->write(1); // Drag
    // Quick drawing is switched on at the press only because volume rendering is active, so this
    // must be set before the press for the check on RES_DYNAMIC_VOLUME to hold.
    view->volume_active = true;
    press(px(200, 200), right_button);
    ASSERT_EQ(long(res->RES_TOOL->value), 0);
    ASSERT_TRUE(mouse->rotating);
    ASSERT_TRUE(res->RES_DYNAMIC_VOLUME->value);
    drag(px(230, 200), right_button);
    // Nothing is rendered in this test, so the mark of a coarse picture is set by hand. The redraw
    // count taken next lets the later check see the redraw that replaces that picture.
    view->coarse_volume = true;
    const int redraws = host.redraws;
    mouse->on_mouse(event(kind, px(240, 210), no_button));
    EXPECT_FALSE(mouse->rotating);
    EXPECT_FALSE(res->RES_DYNAMIC_VOLUME->value);
    EXPECT_EQ(long(res->RES_TOOL->value), 3) << "the tool before the override";
    EXPECT_GT(host.redraws, redraws);
    // With no gesture open the same event is only a motion.
    res->RES_DYNAMIC_VOLUME->write(true);
    // The flag was set by hand without a gesture, so it must survive this event. If the end of a
    // drag were run again here, it would be cleared.
    mouse->on_mouse(event(kind, px(250, 210), no_button));
    EXPECT_TRUE(res->RES_DYNAMIC_VOLUME->value);
    res->RES_DYNAMIC_VOLUME->write(false);
    view->coarse_volume = false;
  }
}

// seen_end rewrites the kind of an event to leave when a gesture is open but no button is held, so
// the ordinary leave handling closes the gesture. It acts on motion and enter alone: a release
// already ends the gesture by itself, and a wheel event passes through unchanged.
TEST(seen_end, only_a_buttonless_motion_or_entry_during_a_gesture_ends_it) {
  const struct {
    mouse_kind kind;
    bool held, open;
    mouse_kind seen;
  } cases[] = {
      {mouse_kind::motion, false, true, mouse_kind::leave}, {mouse_kind::enter, false, true, mouse_kind::leave},
      {mouse_kind::motion, true, true, mouse_kind::motion}, {mouse_kind::motion, false, false, mouse_kind::motion},
      {mouse_kind::wheel, false, true, mouse_kind::wheel},  {mouse_kind::release, false, true, mouse_kind::release},
      {mouse_kind::press, true, true, mouse_kind::press},   {mouse_kind::enter, true, true, mouse_kind::enter},
  };
  for (const auto &c : cases) {
    mouse_input e;
    e.kind = c.kind;
    e.left = c.held;
    e.x = 12;
    e.y = 34;
    const mouse_input s = seen_end(e, c.open);
    // The printed kind, held and open values tell which row failed. The position must come through
    // unaltered, also when the kind is replaced.
    EXPECT_EQ(s.kind, c.seen) << int(c.kind) << c.held << c.open;
    EXPECT_EQ(s.x, 12);
    EXPECT_EQ(s.y, 34);
  }
}

TEST_F(outline_interaction_test, the_drag_zoom_click_fits_and_drags_double_or_halve) {
  look();
  select(6);
  res->RES_OUTLINE_ZOOM->write(3);
  // The fitting zoom makes the scene's extent span the smaller side of the window: extent / xscale
  // is its size in pixels at zoom 1, and the window's side divided by that gives the zoom.
  const double fit = std::min(W, H) * res->RES_XSCALE->value / view->extent;
  click(px(100, 100));
  EXPECT_NEAR(res->RES_OUTLINE_ZOOM->value, fit, 1e-12);

  press(px(100, 100));
  // The zoom changes by a factor of 2 for 100 pixels sideways: x from 100 to 200 doubles it and
  // from 100 to 0 halves it. The 40 pixels down in this motion have no effect on it.
  drag(px(200, 140));
  EXPECT_NEAR(res->RES_OUTLINE_ZOOM->value, 2 * fit, 1e-12);
  drag(px(0, 100));
  EXPECT_NEAR(res->RES_OUTLINE_ZOOM->value, fit / 2, 1e-12);
  // After a drag the release keeps the zoom reached. The fit belongs to a press and release with
  // no motion between them.
  release(px(0, 100));
  EXPECT_FALSE(view->zooming);
  EXPECT_NEAR(res->RES_OUTLINE_ZOOM->value, fit / 2, 1e-12);
}

// A view moved off the scene's centre (as finding a location moves it) comes back
// with the click, also when the zoom already fits and so does not change.
TEST_F(outline_interaction_test, the_drag_zoom_click_recentres_a_view_whose_zoom_already_fits) {
  look();
  landmarks &l = *res->RES_LANDMARKS->value;
  // The two landmarks lie opposite each other about the origin, so the scene's centre is (0, 0,
  // 0), the point the click must bring back after the view is moved to (2, 0, 0).
  l.add(vertex3d(-3, -3, 0), LMARK_DATA);
  l.add(vertex3d(3, 3, 0), LMARK_DATA);
  select(6);
  res->RES_OUTLINE_ZOOM->write(std::min(W, H) * res->RES_XSCALE->value / view->extent);
  view->set_cg(vertex3d(2, 0, 0));
  rebuild();
  // Rebuilding and clearing the mark first means that only the click can have set it when it is
  // checked below.
  view->need_viewport = false;
  click(px(100, 100));
  EXPECT_EQ(view->cg, vertex3d(0, 0, 0));
  EXPECT_TRUE(view->need_viewport);
}

// Three pixels make one degree, always measured from the press at x = 100 and its 30 degrees: x =
// 130 gives 40 and x = 40 gives 30 - 20 = 10. Adding to the current angle instead would make the
// repeated event at 130 read 50.
TEST_F(outline_interaction_test, the_angle_drag_counts_from_the_angle_at_the_press) {
  look();
  select(6);
  res->RES_OUTLINE_VIEW_ANGLE->write(30);
  press(px(100, 100), left_button, true);
  drag(px(130, 100));
  EXPECT_EQ(res->RES_OUTLINE_VIEW_ANGLE->value, 40);
  drag(px(130, 100)); // resting there keeps it
  EXPECT_EQ(res->RES_OUTLINE_VIEW_ANGLE->value, 40);
  drag(px(40, 100));
  EXPECT_EQ(res->RES_OUTLINE_VIEW_ANGLE->value, 10);
  release(px(40, 100));
  EXPECT_FALSE(mouse->angling);
}

TEST_F(outline_interaction_test, a_right_drag_pans_within_the_scene) {
  look();
  select(0);
  // Panning needs a scene larger than the window, since the scroll range is Wp - W. Four times the
  // zoom provides it, and the assertion below stops the test if it does not.
  res->RES_OUTLINE_ZOOM->write(res->RES_OUTLINE_ZOOM->value * 4);
  rebuild();
  const int Wp = scene_pixels(view->extent, view->zoom, res->RES_XSCALE->value);
  ASSERT_GT(Wp, W);
  view->scroll_x = 50;
  press(px(200, 200), right_button);
  drag(px(170, 200), right_button);
  // The scene follows the pointer, so 30 pixels to the left raise the scroll from 50 to 80. The
  // focus is that scroll as a fraction of the range. Far drags stop at 0 and at Wp - W.
  EXPECT_EQ(view->scroll_x, 80);
  EXPECT_DOUBLE_EQ(view->focus_x, 80.0 / (Wp - W));
  drag(px(1000, 200), right_button);
  EXPECT_EQ(view->scroll_x, 0);
  drag(px(-5000, 200), right_button);
  EXPECT_EQ(view->scroll_x, Wp - W);
  release(px(-5000, 200), right_button);

  // With scroll bars the bars move, down to 0.
  res->RES_USE_SCROLLBARS->write(true);
  host.bars[1] = {20, 50, 300};
  press(px(200, 200), right_button);
  drag(px(230, 200), right_button);
  ASSERT_FALSE(host.scrolled.empty());
  EXPECT_EQ(host.scrolled.back(), std::make_pair(true, -10));
}

TEST_F(outline_interaction_test, the_extra_buttons_do_nothing_with_the_drag_tool) {
  look();
  select(0);
  press(px(200, 200), aux1_button);
  EXPECT_FALSE(mouse->rotating);
}

// Space is the same toggle as G, so the second key puts the flag back. Letters work in either
// case, and on_key returns false for a key it has no use for, such as Q.
TEST_F(outline_interaction_test, g_twice_restores_the_centre_marks_and_p_l_toggle) {
  look();
  const bool cog = res->RES_DISPLAY_COG->value;
  EXPECT_TRUE(mouse->on_key('G', false, false));
  EXPECT_NE(res->RES_DISPLAY_COG->value, cog);
  EXPECT_TRUE(mouse->on_key(WXK_SPACE, false, false));
  EXPECT_EQ(res->RES_DISPLAY_COG->value, cog);
  const bool pixels = res->RES_DISPLAY_PIXELS->value;
  mouse->on_key('p', false, false);
  EXPECT_NE(res->RES_DISPLAY_PIXELS->value, pixels);
  mouse->on_key('l', false, false);
  EXPECT_TRUE(view->wireframe);
  EXPECT_FALSE(mouse->on_key('Q', false, false));
}

// The dialog offers the centre last applied, cg_applied, with three decimals, while the answer
// goes to cg. Commas and semicolons separate numbers as spaces do. Two numbers, four numbers or a
// NaN leave the old centre in place.
TEST_F(outline_interaction_test, the_centre_dialog_takes_three_finite_numbers) {
  look();
  view->cg_applied = vertex3d(0.5, 0.25, 0);
  host.texts = {"1,2;3"};
  mouse->on_key('C', false, false);
  EXPECT_EQ(host.text_captions.back(), "Centre of gravity in 3D window");
  EXPECT_EQ(host.text_defaults.back(), "0.500 0.250 0.000");
  EXPECT_EQ(view->cg, vertex3d(1, 2, 3));
  for (const char *ignored : {"1 2", "1 nan 3", "1 2 3 4"}) {
    host.texts = {ignored};
    mouse->on_key('c', false, false);
    EXPECT_EQ(view->cg, vertex3d(1, 2, 3)) << ignored;
  }
  mouse->on_key('c', false, false); // Cancel
  EXPECT_EQ(view->cg, vertex3d(1, 2, 3));
}

// The six numbers are the right vector followed by the front vector. They are brought to length 1,
// so the typed front (0, 0, 2) is stored as (0, 0, 1).
TEST_F(outline_interaction_test, the_view_dialog_sets_right_then_front) {
  look();
  host.texts = {"0 1 0 0 0 2"};
  mouse->on_key('V', false, false);
  EXPECT_EQ(host.text_defaults.back(), "1.000 0.000 0.000 0.000 0.000 1.000");
  EXPECT_EQ(res->RES_OUTLINE_VIEWX_Y->value, 1);
  EXPECT_EQ(res->RES_OUTLINE_VIEWZ_Z->value, 1);
  host.texts = {"1 0 0 0 0 1"};
  mouse->on_key('v', false, false);
  EXPECT_EQ(res->RES_OUTLINE_VIEWX_X->value, 1);
  EXPECT_EQ(res->RES_OUTLINE_VIEWZ_Z->value, 1);
}

// Both numbers are held to 0 to 1: 0.25 is kept and 2 becomes 1.
TEST_F(outline_interaction_test, the_scroll_dialog_sets_the_focus) {
  look();
  host.texts = {"0.25 2"};
  mouse->on_key('S', false, false);
  EXPECT_EQ(view->focus_x, 0.25);
  EXPECT_EQ(view->focus_y, 1);
}

TEST_F(outline_interaction_test, arrows_turn_and_return_and_control_arrows_move) {
  look();
  res->RES_CURSOR_ROTATION->write(10);
  mouse->on_key(WXK_RIGHT, false, false);
  EXPECT_NEAR(res->RES_OUTLINE_VIEWZ_Z->value, std::cos(geometry::to_radians(10)), 1e-12);
  mouse->on_key(WXK_LEFT, false, false);
  EXPECT_NEAR(res->RES_OUTLINE_VIEWZ_Z->value, 1, 1e-12);
  EXPECT_NEAR(res->RES_OUTLINE_VIEWX_X->value, 1, 1e-12);

  view->cg_applied = vertex3d(0, 0, 0);
  res->RES_CURSOR_MOVEMENT->write(4);
  mouse->on_key(WXK_RIGHT, true, false);
  EXPECT_NEAR(res->RES_OUTLINE_VIEWX_X->value, 1, 1e-12);
  // With control held, the arrow moves the centre and leaves the view vectors alone. Four pixels
  // times the pixel size is the step, negative because moving the picture to the right moves the
  // point looked at to the left.
  EXPECT_NEAR(view->cg.x, -4 * res->RES_XSCALE->value, 1e-12);

  res->RES_CURSOR_ROTATION->write(0);
  const double x = res->RES_OUTLINE_VIEWX_X->value;
  mouse->on_key(WXK_UP, false, false);
  EXPECT_EQ(res->RES_OUTLINE_VIEWX_X->value, x);
}

// The key counts as handled on page 0 too, although it changes nothing there. On page 1 the x
// scale becomes -1 and the translation changes with it, so the centroid maps to itself and the
// model is mirrored in place.
TEST_F(outline_interaction_test, r_reflects_the_model_on_the_shape_model_page_only) {
  fit_model &m = small_model();
  EXPECT_TRUE(mouse->on_key('r', false, false));
  EXPECT_EQ(m.registration[0], 1);
  res->RES_CURRENT_TASK_PAGE->write(1);
  mouse->on_key('R', false, false);
  EXPECT_EQ(m.registration[0], -1);
  EXPECT_LT((m.registration * m.model_object.centroid - m.model_object.centroid).length(), 1e-12);
}
