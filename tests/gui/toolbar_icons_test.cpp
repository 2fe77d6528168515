#include "shell_fixture.h"

#include <wx/toolbar.h>

namespace {

bool same_pixels(const wxBitmap &a, const wxBitmap &b) {
  const wxImage x = a.ConvertToImage(), y = b.ConvertToImage();
  if (x.GetSize() != y.GetSize()) return false;
  const size_t n = (size_t)x.GetWidth() * x.GetHeight();
  if (memcmp(x.GetData(), y.GetData(), 3 * n) != 0) return false;
  if (x.HasAlpha() != y.HasAlpha()) return false;
  return !x.HasAlpha() || memcmp(x.GetAlpha(), y.GetAlpha(), n) == 0;
}

} // namespace

// A new icon size keeps on every tool the variant its state selects: the pause icon on
// a pressed Play tool, the current-object icons on Draw and Erase, the all-outlines
// and locked icons on the display switches.
TEST_F(shell_fixture, new_icon_size_keeps_the_variant_each_tool_shows) {
  ASSERT_TRUE(start({"dir=" + home}));
  wxToolBar *bar = main_win->tool_bar;
  bar->EnableTool(ID_PLAY_PAUSE, true);
  bar->ToggleTool(ID_PLAY_PAUSE, true);
  res->RES_TOOL_JUST_CURRENT->write(true);
  res->RES_SEE_OUTLINES->write(2);
  res->RES_SEE_MARK_LOCKED->write(1);
  res->RES_SEE_DRAW_LOCKED->write(3);
  main_win->LoadToolbarIcons(1);

  const struct {
    int id;
    int slot;  // the variant the state selects
    int other; // the plain variant
  } cases[] = {{ID_PLAY_PAUSE, 4, 3},     {ID_TOOL_DRAW, 24, 8}, {ID_TOOL_ERASE, 25, 10},
               {ID_SEE_OUTLINES, 17, 16}, {ID_SEE_MARK, 21, 20}, {ID_SEE_DRAW, 19, 18}};
  for (const auto &c : cases) {
    ASSERT_FALSE(same_pixels(main_win->toolbar_bitmaps[c.slot], main_win->toolbar_bitmaps[c.other])) << c.id;
    const wxBitmap shown = bar->FindById(c.id)->GetNormalBitmap();
    EXPECT_EQ(shown.GetWidth(), 32) << c.id;
    EXPECT_TRUE(same_pixels(shown, main_win->toolbar_bitmaps[c.slot])) << c.id;
  }

  // Back to the plain states: the plain icons.
  res->RES_TOOL_JUST_CURRENT->write(false);
  res->RES_SEE_OUTLINES->write(1);
  res->RES_SEE_MARK_LOCKED->write(0);
  res->RES_SEE_DRAW_LOCKED->write(-1);
  bar->ToggleTool(ID_PLAY_PAUSE, false);
  main_win->LoadToolbarIcons(0);
  for (const auto &c : cases)
    EXPECT_TRUE(same_pixels(bar->FindById(c.id)->GetNormalBitmap(), main_win->toolbar_bitmaps[c.other])) << c.id;
}

// A new window shows the display switches as their resources say: outlines of
// frames are on by default.
TEST_F(shell_fixture, display_switches_start_from_their_resources) {
  ASSERT_TRUE(start({"dir=" + home}));
  ASSERT_EQ(res->RES_SEE_OUTLINES->read(nullptr), 1);
  EXPECT_TRUE(main_win->tool_bar->GetToolState(ID_SEE_OUTLINES));
}
