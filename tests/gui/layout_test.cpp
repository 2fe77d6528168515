/*
 * Builds real main windows at chosen sizes and reads back their splitters, notebooks, toolbar and
 * dialogs to check how the window lays itself out. Most tests take a frame of their own from the
 * fixture, run a layout handler on it directly, let the window settle and then measure panes and
 * sash positions. The dialog test instead sends menu commands to the application's own window.
 * Steps within a test build on each other, because each handler starts from the layout the step
 * before it left behind.
 */
#include "shell_fixture.h"

#include "view3d/outline_canvas.h"
#include "views/review_canvas.h"

#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

namespace {} // namespace

// Starts the application as usual, then lets a test open further main windows whose width it
// picks. These are held as raw pointers in extra and must be destroyed here, before the base
// fixture shuts the application down.
class layout_fixture : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
  }
  // The frame is shown and settled before it is returned, so that callers measure panes that have
  // been laid out. Callers must not destroy it, since TearDown does that for each frame in extra.
  MainFrame *frame(int width, int height = 800) {
    auto *f = new MainFrame(L"kelmorant", 0, 0, width, height);
    f->Show();
    settle();
    extra.push_back(f);
    return f;
  }
  void TearDown() override {
    for (MainFrame *f : extra)
      f->Destroy();
    // Destroy on a top-level window only queues the deletion, so events are settled before the
    // base teardown.
    settle();
    shell_fixture::TearDown();
  }
  std::vector<MainFrame *> extra;
};

// The two rules change at different widths. At 1280 the visual notebook already has its own
// column, but the icons are still 24 pixels and grow to 32 only at 1281.
TEST_F(layout_fixture, visual_notebook_column_follows_frame_width) {
  MainFrame *narrow = frame(1279);
  EXPECT_EQ(narrow->visual_notebook->GetParent(), narrow->note_splitter);
  EXPECT_TRUE(narrow->note_splitter->IsSplit());
  EXPECT_FALSE(narrow->right_splitter->IsSplit());

  MainFrame *wide = frame(1280);
  EXPECT_EQ(wide->visual_notebook->GetParent(), wide->right_splitter);
  EXPECT_EQ(wide->right_splitter->GetWindow2(), wide->visual_notebook);
  EXPECT_FALSE(wide->note_splitter->IsSplit());
  // At 1280 the toolbar still has 24-pixel icons.
  EXPECT_EQ(wide->tool_bar->GetToolBitmapSize(), wxSize(24, 24));
  EXPECT_EQ(wide->toolbar_bitmaps[5].GetWidth(), 24);

  MainFrame *wider = frame(1281);
  EXPECT_EQ(wider->toolbar_bitmaps[5].GetWidth(), 32);
  MainFrame *widest = frame(1921);
  EXPECT_EQ(widest->toolbar_bitmaps[26].GetWidth(), 48);
}

// A converted width gains a tenth, rounded down: 100 becomes 110, and 101 gives 111.1 and so 111.
// Heights stay as converted. The dialog units behind a given pixel width depend on the font, hence
// the search.
TEST_F(layout_fixture, size_to_pixels_widens_by_a_tenth) {
  MainFrame *f = frame(1000);
  // Find the dialog units that convert to 100 pixels on this font, then check the rule.
  for (int du = 1; du < 400; ++du) {
    int px = f->ConvertDialogToPixels(wxSize(du, 10)).x;
    if (px == 100) {
      EXPECT_EQ(f->SizeToPixels(wxSize(du, 10)).x, 110);
    }
    if (px == 101) {
      EXPECT_EQ(f->SizeToPixels(wxSize(du, 10)).x, 111);
    }
    EXPECT_EQ(f->SizeToPixels(wxSize(du, 10)).y, f->ConvertDialogToPixels(wxSize(du, 10)).y);
  }
  // A width of -1 is the toolkit's marker for a default size and must come through unchanged.
  EXPECT_EQ(f->SizeToPixels(wxSize(-1, -1)).x, -1);
}

TEST_F(layout_fixture, window_tree_pages_and_dialogs) {
  MainFrame *f = frame(1000);
  EXPECT_EQ(f->left_splitter->GetWindow1(), f->note_splitter);
  EXPECT_EQ(f->left_splitter->GetWindow2(), f->right_splitter);
  EXPECT_EQ(f->topbot_splitter->GetWindow1(), f->lr_splitter);
  EXPECT_EQ(f->topbot_splitter->GetWindow2(), f->centre_lr_splitter);
  // The casts bring the canvas pointers to the base class that GetWindow1 and GetWindow2 return,
  // so both sides compare as the same type.
  EXPECT_EQ(f->lr_splitter->GetWindow1(), (wxWindow *)f->review_win);
  EXPECT_EQ(f->lr_splitter->GetWindow2(), (wxWindow *)f->outline_win);
  EXPECT_EQ(f->centre_lr_splitter->GetWindow1(), f->blank_win);
  EXPECT_FALSE(f->centre_lr_splitter->IsSplit());
  EXPECT_EQ(f->lr_splitter->GetMinimumPaneSize(), 40);
  EXPECT_EQ(f->topbot_splitter->GetMinimumPaneSize(), 20);
  // The notebook splitter keeps each notebook's tabs and some of its page.
  EXPECT_EQ(f->note_splitter->GetMinimumPaneSize(), f->task_notebook->CalcSizeFromPage(wxSize(0, 64)).y);
  EXPECT_GT(f->note_splitter->GetMinimumPaneSize(), 20);

  const char *tasks[] = {"Draw", "Fit shape model", "Landmarks", "Thickness", "Scripts"};
  // A wrong page count ends the test here, because the loop would otherwise ask for the text of
  // pages that do not exist.
  ASSERT_EQ(f->task_notebook->GetPageCount(), 5u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(f->task_notebook->GetPageText(i), tasks[i]);
  const char *visuals[] = {"Blank", "Ortho", "Reslice", "Volume", "Thickness"};
  ASSERT_EQ(f->visual_notebook->GetPageCount(), 5u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(f->visual_notebook->GetPageText(i), visuals[i]);

  EXPECT_EQ(f->comment_dialog->GetTitle(), "Comment on data");
  EXPECT_EQ(f->undo_dialog->GetTitle(), "Undo/Redo settings");
  EXPECT_EQ(f->view_dialog->GetTitle(), "View settings");
  EXPECT_EQ(f->display_dialog->GetTitle(), "Image display configuration");
  EXPECT_EQ(f->location_dialog->GetTitle(), "Image location configuration");
  EXPECT_EQ(f->graphics_dialog->GetTitle(), "Graphics configuration");
  EXPECT_EQ(f->mouse_dialog->GetTitle(), "Mouse and cursor settings");
  EXPECT_EQ(f->material_dialog->GetTitle(), "Material type");

  EXPECT_EQ(f->GetStatusBar()->GetFieldsCount(), 3);
  EXPECT_TRUE(f->tool_bar->GetToolState(ID_TOOL_DRAG));
  // Rewind and play are disabled because no frames are loaded.
  EXPECT_FALSE(f->tool_bar->GetToolEnabled(ID_CLEAR_RECORD));
  EXPECT_FALSE(f->tool_bar->GetToolEnabled(ID_PLAY_PAUSE));
  EXPECT_TRUE(f->tool_bar->GetToolState(ID_SEE_INFO)); // RES_DISPLAY_COG is on by default
  EXPECT_EQ(f->frame_slider->GetValue(), 0);
}

TEST_F(layout_fixture, dialog_command_twice_leaves_one_dialog_raised_with_its_help) {
  wxCommandEvent event(wxEVT_MENU, ID_CONFIG_GRAPHICS);
  main_win->GetEventHandler()->ProcessEvent(event);
  // The second command finds the dialog already up and must leave it shown, not toggle it away.
  main_win->GetEventHandler()->ProcessEvent(event);
  settle();
  EXPECT_TRUE(main_win->graphics_dialog->IsShown());
  EXPECT_EQ(main_win->help_page, "graphics.htm");
  wxCommandEvent comment(wxEVT_MENU, ID_FILE_COMMENT);
  main_win->GetEventHandler()->ProcessEvent(comment);
  EXPECT_TRUE(main_win->comment_dialog->IsShown());
  EXPECT_EQ(main_win->help_page, "graphics.htm"); // the comment dialog keeps the page
}

TEST_F(layout_fixture, controls_left_right_and_both_sides) {
  MainFrame *f = frame(1000, 800);
  wxCommandEvent none;
  f->OnGUIBoth(none);
  settle();
  EXPECT_EQ(f->right_splitter->GetWindow2(), f->visual_notebook);
  EXPECT_FALSE(f->note_splitter->IsSplit());
  f->OnGUILeft(none);
  settle();
  EXPECT_FALSE(f->right_splitter->IsSplit());
  // Without a split there is no second window or sash to check, so the test stops here if it
  // fails.
  ASSERT_TRUE(f->note_splitter->IsSplit());
  EXPECT_EQ(f->note_splitter->GetWindow2(), f->visual_notebook);
  // The visual notebook's sash is 120 pixels above the column's bottom edge.
  EXPECT_EQ(f->note_splitter->GetSashPosition(), f->note_splitter->GetClientSize().y - 120);

  // Taken while the controls are still on the left, as the width both later moves must preserve.
  const int column = f->note_splitter->GetClientSize().x;
  f->OnGUIRight(none);
  settle();
  EXPECT_FALSE(f->left_splitter->IsSplit());
  EXPECT_EQ(f->right_splitter->GetWindow2(), f->note_splitter);
  // The controls column keeps its width on the other side.
  EXPECT_EQ(f->note_splitter->GetSize().x, column);

  // Moving it again while it is already on the right asks for the sash at the client
  // width minus the column width; the toolkit keeps the sash itself inside, so the column
  // stays as wide as it was.
  f->OnGUIRight(none);
  settle();
  EXPECT_EQ(f->note_splitter->GetSize().x, column);
  // The sash may fall short of the requested position by at most its own thickness. For example,
  // with a client width of 1000, a column of 200 and a 5-pixel sash, 800 is requested and 795
  // passes, as 1000 - 200 - 795 = 5.
  EXPECT_LE(f->GetClientSize().x - column - f->right_splitter->GetSashPosition(), f->right_splitter->GetSashSize());
}

TEST_F(layout_fixture, windows_for_2d_and_3d) {
  MainFrame *f = frame(1000, 800);
  wxCommandEvent none;
  f->OnGUI2D(none);
  settle();
  EXPECT_EQ(f->outline_win->GetSize().x, 40);
  EXPECT_EQ(f->centre_lr_splitter->GetSize().y, 40);
  f->OnGUI3D(none);
  settle();
  // The sum of the two panes leaves out the sash between them, and an odd total rounds down, so
  // 701 puts the sash at 350.
  const int total = f->review_win->GetSize().x + f->outline_win->GetSize().x;
  EXPECT_EQ(f->lr_splitter->GetSashPosition(), total / 2);
}

TEST_F(layout_fixture, set_3d_size_accepts_the_documented_forms_only) {
  MainFrame *f = frame(1000, 800);
  wxCommandEvent none;
  wxString answer;
  // The hook captures answer by reference, so each case sets it before calling the handler. Checks
  // in here must be EXPECT, since a fatal ASSERT cannot be used in a function that returns a
  // value.
  set_text_entry_hook([&](const wxString &message, const wxString &caption, wxString *text) {
    EXPECT_EQ(caption, "Size of 3D window");
    EXPECT_EQ(message, "Current 3D window size (width x height).\nEdit if you want to change this.");
    EXPECT_TRUE(text->Matches("* x *")) << *text;
    *text = answer;
    return true;
  });
  // Five separators are accepted between two numbers; one or three numbers are refused. The last
  // two cases sit exactly on the minimum pane sizes, 40 across and 20 down, and are refused as
  // well.
  struct {
    const char *text;
    bool applied;
    int w, h;
  } cases[] = {{"300 x 200", true, 300, 200}, {"310x210", true, 310, 210}, {"320,220", true, 320, 220},
               {"330;230", true, 330, 230},   {"340X240", true, 340, 240}, {"350", false, 0, 0},
               {"1 2 3", false, 0, 0},        {"40 x 200", false, 0, 0},   {"300 x 20", false, 0, 0}};
  for (auto c : cases) {
    // Read anew for each case, since applied sizes carry over: the refused cases start from the
    // 340 by 240 layout.
    const int before_sash = f->lr_splitter->GetSashPosition();
    const int before_h = f->topbot_splitter->GetSashPosition();
    answer = c.text;
    f->OnGUISize(none);
    settle();
    if (c.applied) {
      // The outline window is the right-hand pane, so its width is measured directly. The height
      // belongs to the top pane, where the sash position is the height itself.
      EXPECT_EQ(f->outline_win->GetSize().x, c.w) << c.text;
      EXPECT_EQ(f->topbot_splitter->GetSashPosition(), c.h) << c.text;
    } else {
      // Both sashes are checked because a refusal must be complete: "300 x 20" has a usable width,
      // yet that must not be applied either.
      EXPECT_EQ(f->lr_splitter->GetSashPosition(), before_sash) << c.text;
      EXPECT_EQ(f->topbot_splitter->GetSashPosition(), before_h) << c.text;
    }
  }
}
