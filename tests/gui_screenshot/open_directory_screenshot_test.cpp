// Takes a picture of the main window after File > Open directory has loaded the
// 20-slice CT folder (build/tests/open_directory.png), for a person to look at,
// and checks what the window shows of the document.

#include "shell_fixture.h"

#include <wx/image.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

TEST_F(shell_fixture, screenshot_after_opening_a_directory) {
  ASSERT_TRUE(start({"dir=" + home}));
  open_test_directory("ct20");
  EXPECT_EQ(main_win->info_label->GetLabel(), "20 frames loaded.");
  EXPECT_EQ(main_win->frame_slider->GetMax(), 19);
  EXPECT_EQ(main_win->GetStatusBar()->GetStatusText(2), "CT data: " + path("ct20_0.dq"));

  const wxString file = wxGetCwd() + "/open_directory.png";
  wxRemoveFile(file);
  wxArrayString out, err;
  ASSERT_EQ(wxExecute("import -window root " + file, out, err, wxEXEC_SYNC), 0);
  wxImage::AddHandler(new wxPNGHandler);
  EXPECT_TRUE(wxImage(file, wxBITMAP_TYPE_PNG).IsOk());
}
