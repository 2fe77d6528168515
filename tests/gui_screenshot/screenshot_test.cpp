// Takes a picture of the main window as the user first sees it, for a person to look at
// (build/tests/main_window.png), and checks that the views were painted.

#include "shell_fixture.h"

#include "view3d/outline_canvas.h"
#include "views/review_canvas.h"

#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

TEST_F(shell_fixture, screenshot_of_the_main_window) {
  ASSERT_TRUE(start({"dir=" + home}));
  settle(100);
  const wxImage shot = screen_picture("main_window.png");
  ASSERT_TRUE(shot.IsOk());

  // The frame view and the 3D view are painted in the views' grey.
  for (wxWindow *view : {(wxWindow *)main_win->review_win, (wxWindow *)main_win->outline_win}) {
    const wxPoint centre = view->ClientToScreen(wxPoint(view->GetClientSize().x / 2, view->GetClientSize().y / 2));
    ASSERT_TRUE(wxRect(shot.GetSize()).Contains(centre));
    EXPECT_EQ(shot.GetRed(centre.x, centre.y), 0x80) << view->GetName();
    EXPECT_EQ(shot.GetGreen(centre.x, centre.y), 0x80) << view->GetName();
    EXPECT_EQ(shot.GetBlue(centre.x, centre.y), 0x80) << view->GetName();
  }
  EXPECT_TRUE(main_win->frame_slider->IsShownOnScreen());
  EXPECT_TRUE(main_win->task_notebook->IsShownOnScreen());
  EXPECT_TRUE(main_win->visual_notebook->IsShownOnScreen());
}
