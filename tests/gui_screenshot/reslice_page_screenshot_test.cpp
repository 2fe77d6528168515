// A picture of the main window on the Reslice page, with the plane widgets, for a
// person to look at (build/tests/reslice_page_widgets.png).

#include "shell_fixture.h"

#include "views/trackball.h"
#include "views/trackgrid.h"

#include <wx/image.h>
#include <wx/utils.h>

TEST_F(shell_fixture, screenshot_of_the_reslice_page) {
  ASSERT_TRUE(start({"dir=" + home}));
  wxCommandEvent page(wxEVT_MENU, ID_VISUAL_RESLICE);
  main_win->GetEventHandler()->ProcessEvent(page);
  settle(100);
  const wxImage shot = screen_picture("reslice_page_widgets.png");
  ASSERT_TRUE(shot.IsOk());
  // Each widget shows its pale background near its corner.
  for (wxWindow *w : {(wxWindow *)main_win->reslice_trackball, (wxWindow *)main_win->reslice_trackgrid,
                      (wxWindow *)main_win->reslice_trackzgrid}) {
    ASSERT_TRUE(w->IsShownOnScreen()) << w->GetName();
    const wxPoint p = w->ClientToScreen(wxPoint(3, 3));
    ASSERT_TRUE(wxRect(shot.GetSize()).Contains(p));
    EXPECT_NEAR(shot.GetRed(p.x, p.y), 224, 1) << w->GetName();
    EXPECT_NEAR(shot.GetGreen(p.x, p.y), 228, 1) << w->GetName();
    EXPECT_NEAR(shot.GetBlue(p.x, p.y), 224, 1) << w->GetName();
  }
}
