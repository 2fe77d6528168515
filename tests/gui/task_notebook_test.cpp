// Switching task pages: the Thickness, Pressure and Spine tasks bring only their own
// display, leaving them offers every display again, leaving Pressure drops a pending
// correction; and the programmatic Rewind and Play presses.

#include "analysis/image_correlation.h"
#include "shell_fixture.h"
#include "support/stderr_capture.h"
#include "ui/pending_correction.h"

#include <wx/ffile.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

namespace {

std::vector<image_correlation *> freed;
void note_freed(image_correlation *c) { freed.push_back(c); }

class task_notebook : public shell_fixture {
protected:
  void start_with(bool optional_tasks) {
    if (optional_tasks) {
      wxFFile ini(path("kelmorant.ini"), "w");
      ini.Write("RES_SPINE_TASK=1\nRES_PRESSURE_TASK=1\n");
    }
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
  }
  void TearDown() override {
    free_correlation = nullptr;
    freed.clear();
    shell_fixture::TearDown();
  }
  // Which visual pages are enabled, as a string of 0 and 1.
  static std::string enabled_visual_pages() {
    std::string s;
    for (size_t i = 0; i < main_win->visual_notebook->GetPageCount(); ++i)
      s += main_win->visual_notebook->GetPage(i)->IsThisEnabled() ? '1' : '0';
    return s;
  }
};

TEST_F(task_notebook, five_pages_without_the_optional_tasks) {
  start_with(false);
  EXPECT_EQ(main_win->task_notebook->GetPageCount(), 5u);
  command(ID_TASK_THICKNESS);
  EXPECT_EQ(enabled_visual_pages(), "00001");
  EXPECT_EQ(main_win->visual_notebook->GetSelection(), 4);
  command(ID_VISUAL_ORTHO); // refused while the Thickness task is on
  EXPECT_EQ(main_win->visual_notebook->GetSelection(), 4);
  command(ID_TASK_DRAW);
  EXPECT_EQ(enabled_visual_pages(), "11111");
  EXPECT_EQ(main_win->visual_notebook->GetSelection(), 4); // the display stays
  EXPECT_EQ(main_win->help_page, "draw.htm");
}

// Switching to the Thickness page and to Visual > Volume, with a document and
// without, the window shown as the user sees it: the toolkit warns of nothing,
// where GTK drew a notebook's gadget at a negative size.
TEST_F(task_notebook, switching_pages_draws_no_gadget_at_a_negative_size) {
  start_with(false);
  main_win->Show();
  settle();
  for (const bool document : {false, true}) {
    SCOPED_TRACE(document ? "with a document" : "without a document");
    if (document) open_test_data_file("posed");
    const std::string said = standard_error_of([] {
      for (int id : {ID_TASK_THICKNESS, ID_TASK_DRAW, ID_VISUAL_VOLUME, ID_VISUAL_ORTHO, ID_VISUAL_VOLUME}) {
        command(id);
        settle();
      }
    });
    EXPECT_EQ(said.find("Gtk-WARNING"), std::string::npos) << said;
  }
}

TEST_F(task_notebook, direct_switches_leave_only_the_new_task_display) {
  start_with(true);
  ASSERT_EQ(main_win->task_notebook->GetPageCount(), 7u);
  ASSERT_EQ(main_win->visual_notebook->GetPageCount(), 8u);
  command(ID_VISUAL_ORTHO);
  struct step {
    int item;
    const char *enabled;
    int visual;
  } steps[] = {
      {ID_TASK_THICKNESS, "00001000", 4}, {ID_TASK_PRESSURE, "00000100", 5},  {ID_TASK_SPINE, "00000001", 7},
      {ID_TASK_PRESSURE, "00000100", 5},  {ID_TASK_THICKNESS, "00001000", 4}, {ID_TASK_SPINE, "00000001", 7},
      {ID_TASK_DRAW, "11111111", 7},
  };
  for (const step &s : steps) {
    SCOPED_TRACE(s.item);
    command(s.item);
    EXPECT_EQ(enabled_visual_pages(), s.enabled);
    EXPECT_EQ(main_win->visual_notebook->GetSelection(), s.visual);
  }
}

TEST_F(task_notebook, leaving_pressure_frees_a_pending_correction) {
  start_with(true);
  free_correlation = note_freed;
  // A whole object: the Pressure page reads the pending correction when it is written.
  image_correlation held(false, false);
  image_correlation *pending = &held;
  command(ID_TASK_PRESSURE);
  command(ID_TASK_PRESSURE); // staying on the page keeps it
  res->RES_CORRELATION->write(pending);
  command(ID_TASK_LANDMARKS);
  ASSERT_EQ(freed.size(), 1u);
  EXPECT_EQ(freed[0], pending);
  EXPECT_EQ(res->RES_CORRELATION->read(nullptr), nullptr);
  EXPECT_EQ(enabled_visual_pages(), "11111111");
  command(ID_TASK_PRESSURE);
  command(ID_TASK_DRAW); // nothing pending: nothing freed
  EXPECT_EQ(freed.size(), 1u);
}

TEST_F(task_notebook, selecting_the_current_page_again_changes_nothing) {
  start_with(false);
  command(ID_TASK_THICKNESS);
  int calls = 0;
  struct counter : base_functor {
    int *n;
    explicit counter(int *c) : n(c) {}
    void call() override { ++*n; }
  } proc(&calls);
  res->RES_CURRENT_TASK_PAGE->add_proc(&proc);
  main_win->help_page = "elsewhere.htm";
  command(ID_VISUAL_THICKNESS);
  wxBookCtrlEvent again(wxEVT_NOTEBOOK_PAGE_CHANGED, ID_TASK_NOTEBOOK, 3, 3);
  main_win->OnTaskChanged(again);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(main_win->help_page, "thickness.htm");
  EXPECT_EQ(res->RES_CURRENT_TASK_PAGE->read(nullptr), 3);
  EXPECT_EQ(enabled_visual_pages(), "00001");
  res->RES_CURRENT_TASK_PAGE->remove_worry(&proc);
}

TEST_F(task_notebook, rewind_and_play_presses_do_nothing_while_disabled) {
  start_with(false);
  wxToolBar *bar = main_win->tool_bar;
  main_win->ClickPlayPause();
  EXPECT_FALSE(bar->GetToolState(ID_PLAY_PAUSE));
  res->RES_BUF_FRAMES->write(3);
  res->RES_BUF_CURRENT_FRAME->write(2);
  bar->EnableTool(ID_CLEAR_RECORD, false);
  main_win->ClickClearRecord();
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 2);
  bar->EnableTool(ID_CLEAR_RECORD, true);
  main_win->ClickClearRecord();
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 0);
  main_win->ClickPlayPause();
  EXPECT_TRUE(bar->GetToolState(ID_PLAY_PAUSE));
  main_win->ClickPlayPause();
  EXPECT_FALSE(bar->GetToolState(ID_PLAY_PAUSE));
  EXPECT_TRUE(main_win->info_label->GetLabel().EndsWith(" frames loaded.")) << main_win->info_label->GetLabel();
}

} // namespace
