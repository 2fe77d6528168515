// Takes a picture of an engine's question (whether to sort DICOM frames) as the running
// program shows it, for a person
// to look at (build/tests/question_dialog.png), and checks that the dialog is on screen.

#include "modal_presser.h"
#include "shell_fixture.h"
#include "unsorted_frames.h"

#include <wx/image.h>
#include <wx/utils.h>

TEST_F(shell_fixture, screenshot_of_a_question_dialog) {
  ASSERT_TRUE(start({"dir=" + home}));
  settle(50);
  const wxString file = wxGetCwd() + "/question_dialog.png";
  wxRemoveFile(file);
  long rc = -1;
  wxRect where;
  modal_presser press(wxID_NO, [&](wxDialog &d) {
    where = d.GetScreenRect();
    wxArrayString out, err;
    rc = wxExecute("import -window root " + file, out, err, wxEXEC_SYNC);
  });
  load_unsorted_frames();
  const bool sorted = dicom_utility::check_dicom_frames();
  EXPECT_TRUE(press.pressed);
  EXPECT_EQ(press.title, "Sort DICOM frames");
  EXPECT_FALSE(sorted);
  clear_unsorted_frames();
  ASSERT_EQ(rc, 0);
  wxImage::AddHandler(new wxPNGHandler);
  wxImage shot(file, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(shot.IsOk());
  // The dialog lies over the main window and is not the views' grey.
  ASSERT_FALSE(where.IsEmpty());
  const wxPoint centre = where.GetPosition() + wxPoint(where.width / 2, where.height / 2);
  ASSERT_TRUE(wxRect(shot.GetSize()).Contains(centre));
  EXPECT_TRUE(main_win->GetScreenRect().Contains(centre));
  EXPECT_FALSE(shot.GetRed(centre.x, centre.y) == 0x80 && shot.GetGreen(centre.x, centre.y) == 0x80 &&
               shot.GetBlue(centre.x, centre.y) == 0x80);
}
