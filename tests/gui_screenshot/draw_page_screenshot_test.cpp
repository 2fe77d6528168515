// Takes a picture of the Draw page with the 20-slice CT folder loaded and three objects
// drawn (build/tests/draw_page.png, and its end draw_page_rows.png), for a person to look at.

#include "app/control_ids.h"
#include "resources/object_bookkeeping.h"
#include "shell_fixture.h"
#include "support/contour_shapes.h"
#include "ui/draw_page.h"

#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/utils.h>

TEST_F(shell_fixture, screenshot_of_the_draw_page) {
  ASSERT_TRUE(start({"dir=" + home}));
  open_test_directory("ct20", 30);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);

  contour_object *objects = res->RES_OBJECT->read(nullptr);
  for (long i = 0; i < 3; ++i)
    for (int frame : {0, 5, 10})
      objects[i].insert_at_frame(frame, square(10 + 12 * i, 10, 10));
  updated_object(false, true, false, -1, -1, -1, true);
  base_res_t::make_pending_writes_happen();
  main_win->SetSize(1600, 1000);
  settle(30);
  wxWindow *page = main_win->task_notebook->GetPage(0);
  EXPECT_TRUE(page->IsShown());
  EXPECT_EQ((long)main_win->draw->rows.size(), base_res_t::get_max_objects());
  EXPECT_NE(static_cast<wxStaticText *>(page->FindWindow(ID_OBJECT_AREA))->GetLabel(), "Area: ---.--- mm^2");

  // The top of the page, then its end with the object rows.
  wxImage::AddHandler(new wxPNGHandler);
  const wxRect r = main_win->task_notebook->GetScreenRect();
  for (const char *name : {"draw_page.png", "draw_page_rows.png"}) {
    const wxString file = wxGetCwd() + "/" + name;
    wxRemoveFile(file);
    wxArrayString out, err;
    ASSERT_EQ(wxExecute(wxString::Format("import -window root -crop %dx%d+%d+%d %s", r.width, r.height, r.x, r.y, file),
                        out, err, wxEXEC_SYNC),
              0);
    EXPECT_TRUE(wxImage(file, wxBITMAP_TYPE_PNG).IsOk());
    main_win->draw->panel->Scroll(0, main_win->draw->panel->GetVirtualSize().y);
    settle(10);
  }
}
