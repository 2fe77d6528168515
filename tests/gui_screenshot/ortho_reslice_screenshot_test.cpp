// Pictures of the main window with a CT series on the Ortho page (two planes side
// by side) and on the Reslice page, for a person to look at:
// build/tests/ortho_page_planes.png and build/tests/reslice_page_plane.png.

#include "shell_fixture.h"

#include "views/centre_canvas.h"
#include "views/corner_canvas.h"

#include <wx/image.h>
#include <wx/splitter.h>

#include <set>

namespace {

void select(int id) {
  wxCommandEvent e(wxEVT_MENU, id);
  main_win->GetEventHandler()->ProcessEvent(e);
}

// How many different colours a window shows on the screen picture.
size_t colours_in(const wxImage &shot, wxWindow *w) {
  const wxRect r(w->ClientToScreen(wxPoint(0, 0)), w->GetClientSize());
  std::set<unsigned> seen;
  for (int y = r.y; y < r.GetBottom(); y += 2)
    for (int x = r.x; x < r.GetRight(); x += 2)
      if (wxRect(shot.GetSize()).Contains(x, y))
        seen.insert((unsigned)shot.GetRed(x, y) << 16 | (unsigned)shot.GetGreen(x, y) << 8 | shot.GetBlue(x, y));
  return seen.size();
}

} // namespace

TEST_F(shell_fixture, screenshots_of_the_ortho_and_reslice_pages) {
  ASSERT_TRUE(start({"dir=" + home}));
  open_test_directory("ct20");
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
  res->RES_BUF_CURRENT_FRAME->write(10);

  select(ID_VISUAL_ORTHO);
  settle(100);
  ASSERT_TRUE(main_win->centre_lr_splitter->IsSplit());
  const wxImage ortho = screen_picture("ortho_page_planes.png");
  ASSERT_TRUE(ortho.IsOk());
  // The left plane in the centre view, the right one in the corner view beside it,
  // each showing the data's greys.
  EXPECT_LT(main_win->centre_win->GetScreenPosition().x, main_win->corner_win->GetScreenPosition().x);
  EXPECT_GT(colours_in(ortho, main_win->centre_win), 20u);
  EXPECT_GT(colours_in(ortho, main_win->corner_win), 20u);

  select(ID_VISUAL_RESLICE);
  settle(100);
  EXPECT_FALSE(main_win->centre_lr_splitter->IsSplit());
  const wxImage reslice = screen_picture("reslice_page_plane.png");
  ASSERT_TRUE(reslice.IsOk());
  EXPECT_FALSE(main_win->corner_win->IsShown());
  EXPECT_GT(colours_in(reslice, main_win->centre_win), 20u);

  select(ID_VISUAL_BLANK);
  settle();
}
