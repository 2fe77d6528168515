// The 3D view's mouse and keys through the toolkit: events made as the
// toolkit makes them reach the view's handlers, picks read the real depth
// buffer, the wheel zooms, a drag turns, and keys reach their dialogs.

#include "scene_fixture.h"
#include "support/write_passes.h"

#include "views/message_box.h"

#include <wx/event.h>

// Sends hand-made mouse and key events to the canvas and judges the result by the resources,
// landmarks, view state and paint count they change. Each test starts from the same painted
// sphere, since a pick reads the depth that the last paint left behind. A click is a world point
// turned into a window pixel, then a press and a release there. The handlers run inside the send
// calls, so a test can check their effect on the next line.
class interaction_test : public scene_fixture {
protected:
  void TearDown() override {
    // The hook set by the key test captures a local by reference, so it must not outlive that
    // test, even one that stops early.
    set_text_entry_hook(nullptr);
    scene_fixture::TearDown();
  }
  // A sphere of radius 1 at the origin, seen from +z and painted once.
  void sphere_scene() {
    show(300, 300);
    place_scene(1.5);
    add_surface(0, icosphere(4, 1.0), colour_t(255, 0, 0), 1);
    res->RES_SEE_DRAW->write(true);
    res->RES_SEE_MARK->write(true);
    canvas->window_pixels();
  }
  wxPoint pixel(const vertex3d &p) {
    vertex2d v;
    canvas->world_to_click(p, &v);
    // Rounds to the nearest pixel, as truncation could land the click almost a whole pixel off the
    // point.
    return wxPoint(int(std::lround(v.x)), int(std::lround(v.y)));
  }
  void send_mouse(wxEventType type, wxPoint at, bool left_down) {
    wxMouseEvent e(type);
    e.SetPosition(at);
    // The button state travels in each event: true for the press and the motions of a drag, false
    // for the release.
    e.m_leftDown = left_down;
    e.SetEventObject(canvas);
    canvas->ProcessWindowEvent(e);
  }
  void send_key(int code) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.SetEventObject(canvas);
    canvas->ProcessWindowEvent(e);
  }
};

TEST_F(interaction_test, a_mark_click_on_the_sphere_reads_the_depth_buffer) {
  sphere_scene();
  res->RES_TOOL->write(tool_selection_t(2));
  const wxPoint centre = pixel(vertex3d(0, 0, 0));
  send_mouse(wxEVT_LEFT_DOWN, centre, true);
  send_mouse(wxEVT_LEFT_UP, centre, false);
  const landmarks &l = *res->RES_LANDMARKS->value;
  ASSERT_EQ(l.size(), 3u); // the two that place the scene, and the new one
  EXPECT_EQ(l[2].name, "Surface 1");
  const double pixel_cm = res->RES_XSCALE->value / canvas->view.zoom;
  // The click aims at the origin, but seen from +z the nearest surface there is the top of the
  // sphere at z = 1. One screen pixel in world units is the allowed error.
  EXPECT_LT((l[2].position - vertex3d(0, 0, 1)).length(), pixel_cm);
  EXPECT_LT((l[2].normal - vertex3d(0, 0, 1)).length(), 0.02);

  // Paints again so that the second pick reads the depth of the scene with its new landmark. The
  // corner pixel misses the sphere and must add nothing.
  canvas->window_pixels();
  send_mouse(wxEVT_LEFT_DOWN, wxPoint(3, 3), true);
  send_mouse(wxEVT_LEFT_UP, wxPoint(3, 3), false);
  EXPECT_EQ(l.size(), 3u);
}

TEST_F(interaction_test, a_measure_click_names_the_object_in_the_status) {
  sphere_scene();
  res->RES_TOOL->write(tool_selection_t(4));
  const wxPoint centre = pixel(vertex3d(0, 0, 0));
  send_mouse(wxEVT_LEFT_DOWN, centre, true);
  send_mouse(wxEVT_LEFT_UP, centre, false);
  EXPECT_TRUE(res->RES_ALERT_STRING->value.StartsWith("Object 0 (")) << res->RES_ALERT_STRING->value;
  // No measure is shown: the crossing's triangle and corners follow the depth.
  EXPECT_TRUE(res->RES_ALERT_STRING->value.Contains(" mm down): tri ")) << res->RES_ALERT_STRING->value;
}

TEST_F(interaction_test, a_wheel_notch_zooms) {
  sphere_scene();
  res->RES_OUTLINE_ZOOM->write(2);
  wxMouseEvent e(wxEVT_MOUSEWHEEL);
  e.SetPosition(wxPoint(150, 150));
  e.m_wheelRotation = 120;
  // Rotation equal to delta makes exactly one notch, which takes the zoom from 2 to 2.1.
  e.m_wheelDelta = 120;
  e.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
  e.SetEventObject(canvas);
  canvas->ProcessWindowEvent(e);
  EXPECT_DOUBLE_EQ(res->RES_OUTLINE_ZOOM->value, 2.1);
  EXPECT_DOUBLE_EQ(canvas->view.zoom, 2.1);
}

TEST_F(interaction_test, a_left_drag_turns_the_view_at_the_release_and_repaints) {
  sphere_scene();
  res->RES_TOOL->write(tool_selection_t(0));
  send_mouse(wxEVT_LEFT_DOWN, wxPoint(100, 150), true);
  // Taken after the press, so only repaints caused by the motions count.
  const int before = paints;
  send_mouse(wxEVT_MOTION, wxPoint(150, 150), true);
  send_mouse(wxEVT_MOTION, wxPoint(200, 150), true);
  EXPECT_GT(paints, before); // each motion repaints now
  EXPECT_EQ(res->RES_OUTLINE_VIEWX_X->value, 1);
  send_mouse(wxEVT_LEFT_UP, wxPoint(200, 150), false);
  // The drag covers 100 pixels, from x = 100 to 200, and turns the view by 100 degrees; the
  // resource still held 1 until the release.
  EXPECT_NEAR(res->RES_OUTLINE_VIEWX_X->value, std::cos(geometry::to_radians(100)), 1e-6);
  EXPECT_NEAR(res->RES_OUTLINE_VIEWX_Y->value, 0, 1e-6);
  canvas->window_pixels();
  ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/view3d_turned.png", wxBITMAP_TYPE_PNG));
}

TEST_F(interaction_test, keys_reach_the_toggles_and_the_centre_dialog) {
  sphere_scene();
  const bool cog = res->RES_DISPLAY_COG->value;
  send_key('G');
  EXPECT_NE(res->RES_DISPLAY_COG->value, cog);
  // Either case of the letter toggles, so the second key restores the first value.
  send_key('g');
  EXPECT_EQ(res->RES_DISPLAY_COG->value, cog);
  wxString caption;
  // Answers in place of the dialog; the text mixes a comma and a semicolon to show that both
  // separate coordinates.
  set_text_entry_hook([&](const wxString &, const wxString &c, wxString *text) {
    caption = c;
    *text = "1,2;3";
    return true;
  });
  send_key('C');
  EXPECT_EQ(caption, "Centre of gravity in 3D window");
  EXPECT_EQ(canvas->view.cg, vertex3d(1, 2, 3));
}
