// The Spine task page on the main window: absent and inert without the spine
// task; with it, each toggle shows and finds its landmark or arms the Mark tool
// for it, a mark in the reslice view becomes the armed landmark, Delete clears a
// row, and the references come from the spine reslice plane.

#include "app/control_ids.h"
#include "app/toolbar_slots.h"
#include "control_events.h"
#include "core/landmark.h"
#include "core/reslice_info.h"
#include "shell_fixture.h"
#include "support/posed_frames.h"
#include "ui/spine_task_page.h"
#include "views/centre_canvas.h"
#include "views/logic/reslice_source.h"
#include "window_read_back.h"

#include <wx/button.h>
#include <wx/ffile.h>
#include <wx/notebook.h>
#include <wx/tglbtn.h>

namespace {

class spine_task_page_test : public shell_fixture {
protected:
  void start_with(bool task) {
    if (task) wxFFile(path("kelmorant.ini"), "w").Write("RES_SPINE_TASK=1\nRES_PRESSURE_TASK=1\n");
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
  }
  static spine_task_page &page() { return *main_win->spine_task; }
  static wxToggleButton *toggle_of(int id) { return page().toggles[id - spine_toggle_first]; }
  static landmarks &marks() { return *res->RES_LANDMARKS->read(nullptr); }
  static void add_spine(int side, int row, vertex3d at = vertex3d(1, 2, 3)) {
    marks().add(at, side, row);
    res->LANDMARK->write(-1, -2, -2, -2);
  }
  static bool shows_landmark_icon(wxToggleButton *t) {
    return t->GetBitmap().IsSameAs(main_win->toolbar_bitmaps[ICON_SEE_MARK]);
  }
  static void press(int id, bool on = true) { toggle(toggle_of(id), on); }
};

TEST_F(spine_task_page_test, without_the_task_the_page_is_absent_and_inert) {
  start_with(false);
  EXPECT_EQ(main_win->task_notebook->GetPageCount(), 5u);
  ASSERT_NE(main_win->spine_task, nullptr);
  add_spine(2, 21);
  EXPECT_FALSE(page().deletes[22]->IsEnabled());
  EXPECT_FALSE(shows_landmark_icon(toggle_of(7438)));
}

TEST_F(spine_task_page_test, toggles_arm_the_mark_tool_or_find_their_landmark) {
  start_with(true);
  EXPECT_EQ(main_win->task_notebook->GetPageText(6), "Spine");
  EXPECT_EQ(main_win->spine_armed_side(), -1);
  EXPECT_EQ(toggle_of(7438)->GetId(), 7438);
  EXPECT_FALSE(shows_landmark_icon(toggle_of(7438)));
  for (wxButton *d : page().deletes)
    EXPECT_FALSE(d->IsEnabled());

  // A missing landmark: the Mark tool, armed for (2, 21), the other toggles released.
  press(7380);
  press(7438);
  EXPECT_EQ(res->RES_TOOL->read(nullptr), 2);
  EXPECT_EQ(main_win->spine_armed_side(), 2);
  EXPECT_EQ(main_win->spine_armed_vertebra(), 21);
  EXPECT_TRUE(toggle_of(7438)->GetValue());
  EXPECT_FALSE(toggle_of(7380)->GetValue());
  // Released by the user: disarmed.
  press(7438, false);
  EXPECT_EQ(main_win->spine_armed_side(), -1);

  // An existing landmark is found and disarms, leaving every toggle released.
  res->RES_TOOL->write(tool_selection_t(0));
  add_spine(2, -1, vertex3d(0.5, 0.5, 0.1));
  EXPECT_TRUE(shows_landmark_icon(toggle_of(7372)));
  EXPECT_TRUE(page().deletes[0]->IsEnabled());
  press(7371);
  press(7372);
  EXPECT_FALSE(toggle_of(7372)->GetValue());
  EXPECT_FALSE(toggle_of(7371)->GetValue());
  EXPECT_EQ(main_win->spine_armed_side(), -1);
  EXPECT_EQ(res->RES_TOOL->read(nullptr), 0); // the tool stays

  // Delete 7439 clears the reference row.
  add_spine(0, -1);
  add_spine(1, 3);
  button(7439);
  for (const landmark_t &l : marks())
    EXPECT_NE(l.vertebra, -1) << l.name;
  EXPECT_EQ(marks().size(), 1u);
  EXPECT_FALSE(page().deletes[0]->IsEnabled());
  EXPECT_FALSE(shows_landmark_icon(toggle_of(7372)));
  // A row without landmarks: nothing changes.
  button(7461);
  EXPECT_EQ(marks().size(), 1u);
}

TEST_F(spine_task_page_test, a_mark_in_the_reslice_view_becomes_the_armed_landmark) {
  start_with(true);
  load_posed_frames(64, 48, {{0, 0, -0.1f, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0.1f, 0, 0, 0}},
                    [](int, int x, int y) { return (x + y) % 200; });
  command(ID_TASK_SPINE);
  settle();
  reslice_info *plane = reslice_plane(3);
  ASSERT_NE(plane, nullptr);
  ASSERT_NE(plane->engine, nullptr);
  res->RES_SNAP_LANDMARKS->write(false);
  press(7438);
  ASSERT_TRUE(main_win->centre_win->IsShown());
  const wxSize size = main_win->centre_win->GetClientSize();
  send_mouse(*main_win->centre_win, wxEVT_LEFT_DOWN, size.x / 2, size.y / 2, true);
  send_mouse(*main_win->centre_win, wxEVT_LEFT_UP, size.x / 2, size.y / 2, false);
  settle();
  landmarks::iterator it;
  ASSERT_TRUE(marks().find(2, 21, &it));
  EXPECT_EQ(it->name, "L5 Right Lamina");
  EXPECT_EQ(it->kind, LMARK_SPINE);
  EXPECT_TRUE(shows_landmark_icon(toggle_of(7438)));
  EXPECT_FALSE(toggle_of(7438)->GetValue());
  EXPECT_TRUE(page().deletes[22]->IsEnabled());
  EXPECT_EQ(main_win->spine_armed_side(), 2);                    // stays armed: a further mark moves it
  EXPECT_TRUE(screen_picture("kel_spine_task_page.png").IsOk()); // to look at

  // Pressing the toggle of an existing landmark goes to the frame nearest it.
  add_spine(0, 0, vertex3d(0.1, 0.1, -0.1));
  res->RES_BUF_CURRENT_FRAME->write(2);
  press(7373);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 0);
  EXPECT_EQ(main_win->spine_armed_side(), -1);

  // The references from plane 3: half its width across, 5 cm off it on either side.
  plane->width = 511;
  const double h = 255 * res->RES_XSCALE->read(nullptr);
  const vertex3d c = plane->centre, n = plane->normal, r = plane->up.norm().cross(plane->normal);
  button(ID_SPINE_RESLICE_REF);
  EXPECT_TRUE(boxes.empty());
  const vertex3d expected[3] = {c + r * h - n * 5.0, c - r * h, c + r * h + n * 5.0};
  for (int side = 0; side < 3; ++side) {
    ASSERT_TRUE(marks().find(side, -1, &it)) << side;
    EXPECT_NEAR((it->position - expected[side]).length(), 0, 1e-9) << side;
  }
  EXPECT_TRUE(shows_landmark_icon(toggle_of(7370)));
  // With references present it asks first; No keeps them.
  plane->centre = c + vertex3d(1, 0, 0);
  box_answer = wxID_NO;
  button(ID_SPINE_RESLICE_REF);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Create reference from reslice");
  EXPECT_EQ(boxes[0].message, "You have already defined some reference landmarks.\nUsing the reslice as a reference "
                              "will delete these.\nDo you want to continue?");
  EXPECT_EQ(boxes[0].style & (wxYES_NO | wxICON_QUESTION), wxYES_NO | wxICON_QUESTION);
  ASSERT_TRUE(marks().find(1, -1, &it));
  EXPECT_NEAR((it->position - expected[1]).length(), 0, 1e-9);
  plane->centre = c;
}

TEST_F(spine_task_page_test, without_plane_3s_builder_the_reference_button_does_nothing) {
  start_with(true);
  reslice_info *plane = reslice_plane(3);
  ASSERT_NE(plane, nullptr);
  ASSERT_EQ(plane->engine, nullptr);
  button(ID_SPINE_RESLICE_REF);
  EXPECT_TRUE(marks().empty());
  EXPECT_TRUE(boxes.empty());
}

} // namespace
