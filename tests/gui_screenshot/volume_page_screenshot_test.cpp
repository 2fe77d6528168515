// Pictures of the Volume page with a CT series loaded (build/tests/volume_page.png and,
// scrolled to its end, volume_page_cropping.png), for a person to look at, and a check
// that a row's swatch is drawn in its row's colour.

#include "shell_fixture.h"

#include "core/volume_object.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/utils.h>

TEST_F(shell_fixture, screenshot_of_the_volume_page) {
  ASSERT_TRUE(start({"dir=" + home}));
  open_test_directory("ct20", 30);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
  main_win->SetSize(1600, 1100);
  command(ID_VISUAL_VOLUME);
  settle(100);
  wxWindow *page = main_win->visual_notebook->GetCurrentPage();
  ASSERT_EQ(page, main_win->visual_page_windows[3]);

  wxImage::AddHandler(new wxPNGHandler);
  const wxRect r = main_win->visual_notebook->GetScreenRect();
  const wxString file = wxGetCwd() + "/volume_page.png";
  wxRemoveFile(file);
  wxArrayString out, err;
  ASSERT_EQ(wxExecute(wxString::Format("import -window root -crop %dx%d+%d+%d %s", r.width, r.height, r.x, r.y, file),
                      out, err, wxEXEC_SYNC),
            0);
  const wxImage shot(file, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(shot.IsOk());
  // The swatch of an enabled row sits on its button, tinted like its row.
  const volume_object &row = res->RES_VOLUME->value[5];
  ASSERT_TRUE(row.enabled);
  wxButton *button = main_win->volume_material_buttons[5];
  ASSERT_TRUE(button->IsShownOnScreen());
  const wxPoint centre =
      button->ClientToScreen(wxPoint(button->GetSize().x / 2, button->GetSize().y / 2)) - r.GetTopLeft();
  ASSERT_TRUE(wxRect(shot.GetSize()).Contains(centre));
  // A near-white row shows a light swatch.
  EXPECT_GT(shot.GetRed(centre.x, centre.y) + shot.GetGreen(centre.x, centre.y), 200) << centre.x << "," << centre.y;

  // The end of the page: the last rows and the cropping box.
  static_cast<wxScrolled<wxPanel> *>(page)->Scroll(0, page->GetVirtualSize().y);
  settle(20);
  const wxString end = wxGetCwd() + "/volume_page_cropping.png";
  wxRemoveFile(end);
  ASSERT_EQ(wxExecute(wxString::Format("import -window root -crop %dx%d+%d+%d %s", r.width, r.height, r.x, r.y, end),
                      out, err, wxEXEC_SYNC),
            0);
  EXPECT_TRUE(main_win->volume_use_alpha_check->IsShownOnScreen());
  EXPECT_TRUE(wxImage(end, wxBITMAP_TYPE_PNG).IsOk());
}
