// The visual notebook: its tabs by task, the engines and lower views each page
// change leaves, refused pages, the volume warning, and a File Close queued while a
// page changes.

#include "shell_fixture.h"

#include "analysis/panorama_internals.h"
#include "analysis/reslice_internals.h"
#include "support/call_proc.h"
#include "support/posed_frames.h"
#include "ui/visual_engines.h"
#include "views/centre_canvas.h"
#include "views/corner_canvas.h"

#include <wx/ffile.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include <string>

namespace {

// The real engines, with every make and free noted in order.
struct noted_engines {
  engine_factory real = real_engine_factory();
  engine_factory noted;
  std::vector<std::string> log;
  std::function<void()> on_first_make;
  // The two queries are forwarded unnoted; the four make and free calls are logged, then passed to
  // the real engines. The lambdas hold `this` and the factory is registered by address, so the
  // object must stay where it was built until its destructor runs.
  noted_engines() {
    noted.has_plane = real.has_plane;
    noted.has_panorama = real.has_panorama;
    noted.make_plane = [this](int k) {
      // The exchange empties the hook before calling it, so it runs once even if it leads to
      // another make. It runs ahead of the log entry and the real make, and panoramas don't
      // trigger it.
      if (on_first_make) std::exchange(on_first_make, nullptr)();
      log.push_back("make " + std::to_string(k));
      real.make_plane(k);
    };
    noted.free_plane = [this](int k) {
      log.push_back("free " + std::to_string(k));
      real.free_plane(k);
    };
    noted.make_panorama = [this](bool keep) {
      log.push_back(keep ? "make panorama keep" : "make panorama");
      real.make_panorama(keep);
    };
    noted.free_panorama = [this] {
      log.push_back("free panorama");
      real.free_panorama();
    };
    set_visual_engine_factory(&noted);
  }
  // Unregisters `noted` before it is destroyed. As a local of the test body it is gone before
  // TearDown changes page, so those frees go unnoted.
  ~noted_engines() { set_visual_engine_factory(nullptr); }
  // Planes and panoramas count alike, by the start of each entry: "free 0", "make 2", "make 1"
  // passes, "make 2", "free 0" fails, and an empty log passes.
  bool frees_before_makes() const {
    bool made = false;
    for (const std::string &s : log) {
      if (s.rfind("make", 0) == 0) made = true;
      if (made && s.rfind("free", 0) == 0) return false;
    }
    return true;
  }
};

class visual_notebook : public shell_fixture {
protected:
  // The inner block closes the ini file, so its text is on disk before the window starts.
  void start_with(const char *ini_lines) {
    {
      wxFFile ini(path("kelmorant.ini"), "w");
      ini.Write(ini_lines);
    }
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
  }
  // Three posed 32 x 32 frames of a ramp, 1 mm apart.
  void load_frames() {
    bufp->clear(0, 0);
    // The third number of each pose is in centimetres. Pixels depend on column and frame but not
    // on row: x = 2 in frame 1 gives 1 + 14 + 20 = 35.
    load_posed_frames(32, 32, {{0, 0, -0.1f, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0.1f, 0, 0, 0}},
                      [](int f, int x, int) { return 1 + x * 7 + f * 20; });
    settle();
  }
  // The volume override is set back even when no window opened, as one test leaves it at 0. The
  // Blank page comes before the emptying of the buffer, so the plane engines are gone when their
  // frames go.
  void TearDown() override {
    override_volume_rendering(-1);
    if (main_win) {
      select(VISUAL_BLANK);
      bufp->clear(0, 0);
      res->RES_BUF_FRAMES->write(0);
    }
    shell_fixture::TearDown();
  }
  // `page` indexes `items`, so the array must keep the order of the page numbers, 0 to 7.
  // ProcessEvent runs the handlers before it returns, which lets callers check the new page at
  // once.
  static void select(int page) {
    static const int items[] = {ID_VISUAL_BLANK,     ID_VISUAL_ORTHO,    ID_VISUAL_RESLICE,  ID_VISUAL_VOLUME,
                                ID_VISUAL_THICKNESS, ID_VISUAL_PRESSURE, ID_VISUAL_PANORAMA, ID_VISUAL_SPINE};
    wxCommandEvent e(wxEVT_MENU, items[page]);
    main_win->GetEventHandler()->ProcessEvent(e);
  }
  static bool has_engine(int plane) { return res->RES_RESLICE->value[plane].engine != nullptr; }
  // Tabs are compared with the first `count` rows of the page table, so optional pages must stand
  // at its end: the pressure task adds rows 5 and 6, the spine task those and row 7.
  static void expect_tabs(size_t count) {
    wxNotebook *book = main_win->visual_notebook;
    ASSERT_EQ(book->GetPageCount(), count);
    for (size_t i = 0; i < count; ++i)
      EXPECT_EQ(book->GetPageText(i), visual_page_table[i].title);
    bool no_reslice = false;
    for (wxWindow *child : main_win->visual_page_windows[VISUAL_BLANK]->GetChildren())
      if (auto *text = wxDynamicCast(child, wxStaticText)) no_reslice = no_reslice || text->GetLabel() == "No reslice";
    EXPECT_TRUE(no_reslice);
  }
  // The lower view area as the table says for the page.
  static void expect_layout(int page) {
    wxSplitterWindow *lower = main_win->centre_lr_splitter;
    const lower_view want = visual_page_table[page].layout;
    EXPECT_EQ(lower->IsSplit(), want == lower_view::centre_and_corner);
    EXPECT_EQ(lower->GetWindow1(), want == lower_view::blank ? main_win->blank_win : (wxWindow *)main_win->centre_win);
    if (want == lower_view::centre_and_corner) {
      EXPECT_EQ(lower->GetWindow2(), (wxWindow *)main_win->corner_win);
    }
    // IsShown reports each window's own flag, so a view taken out of the splitter must also have
    // been hidden.
    EXPECT_EQ(main_win->blank_win->IsShown(), want == lower_view::blank);
    EXPECT_EQ(main_win->centre_win->IsShown(), want != lower_view::blank);
    EXPECT_EQ(main_win->corner_win->IsShown(), want == lower_view::centre_and_corner);
  }
};

TEST_F(visual_notebook, five_tabs_without_the_optional_tasks) {
  start_with("");
  expect_tabs(5);
}

TEST_F(visual_notebook, seven_tabs_with_the_pressure_task) {
  start_with("RES_PRESSURE_TASK=1\n");
  expect_tabs(7);
}

TEST_F(visual_notebook, eight_tabs_with_the_spine_task) {
  start_with("RES_SPINE_TASK=1\n");
  expect_tabs(8);
}

TEST_F(visual_notebook, help_follows_the_page_and_blank_leaves_it) {
  start_with("RES_SPINE_TASK=1\n");
  for (int page : {1, 2, 3, 4, 5, 6, 7}) {
    select(page);
    EXPECT_EQ(main_win->help_page, visual_page_table[page].help) << page;
    EXPECT_EQ(res->RES_CURRENT_VISUAL_PAGE->read(nullptr), page);
    // Blank becomes the current page, yet the help stays that of the page just left: after page 3,
    // Blank still has page 3's help.
    select(VISUAL_BLANK);
    EXPECT_EQ(main_win->help_page, visual_page_table[page].help) << page;
    EXPECT_EQ(res->RES_CURRENT_VISUAL_PAGE->read(nullptr), 0);
  }
}

TEST_F(visual_notebook, without_shader_programs_the_volume_page_warns_once_and_still_shows) {
  start_with("");
  override_volume_rendering(0);
  const std::string warning =
      "Volume rendering is not currently available.\nThis feature requires at least OpenGL version 3.0.";
  int warnings = 0;
  for (int round = 0; round < 2; ++round) {
    select(VISUAL_VOLUME);
    EXPECT_EQ(main_win->visual_notebook->GetSelection(), VISUAL_VOLUME);
    EXPECT_EQ(res->RES_CURRENT_VISUAL_PAGE->read(nullptr), VISUAL_VOLUME);
    // Leaving for Ortho makes the second round a real page change, so the volume page is entered
    // twice for the one warning expected.
    select(VISUAL_ORTHO);
  }
  for (const captured_log &entry : log.entries())
    if (entry.text == warning) {
      ++warnings;
      EXPECT_EQ(entry.level, wxLOG_Warning);
    }
  EXPECT_EQ(warnings, 1) << log.dump();
}

// Goes through all 56 ordered pairs of different pages, as what must be freed depends on the page
// left as well as on the one entered.
TEST_F(visual_notebook, every_page_change_leaves_the_tables_engines_and_views) {
  start_with("RES_SPINE_TASK=1\n");
  load_frames();
  std::vector<panorama_internals *> panoramas_seen;
  call_proc watch_panorama([&] { panoramas_seen.push_back(res->RES_PANORAMA->value); });
  res->RES_PANORAMA->add_proc(&watch_panorama);
  for (int from = 0; from < 8; ++from)
    for (int to = 0; to < 8; ++to) {
      if (from == to) continue;
      SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
      select(from);
      ASSERT_EQ(main_win->visual_notebook->GetSelection(), from);
      // Installed after the starting page is reached, so the log holds only the change under test.
      noted_engines engines;
      panoramas_seen.clear();
      select(to);
      ASSERT_EQ(main_win->visual_notebook->GetSelection(), to);
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(has_engine(k), visual_page_table[to].planes[k]) << "plane " << k;
      const panorama_internals *p = res->RES_PANORAMA->value;
      EXPECT_EQ(p != nullptr, visual_page_table[to].panorama != panorama_use::none);
      if (p) {
        EXPECT_EQ(p->keep_size, visual_page_table[to].panorama == panorama_use::keep_size);
      }
      EXPECT_TRUE(engines.frees_before_makes());
      expect_layout(to);
      // Going from Pressure to Panorama must publish null before the new panorama, so watchers see
      // the old one go: two notifications, not one.
      if (from == VISUAL_PRESSURE && to == VISUAL_PANORAMA) {
        ASSERT_EQ(panoramas_seen.size(), 2u);
        EXPECT_EQ(panoramas_seen[0], nullptr);
        EXPECT_EQ(panoramas_seen[1], p);
      }
    }
  // The watcher and its vector are locals, and TearDown still changes page after they are gone.
  res->RES_PANORAMA->remove_worry(&watch_panorama);
}

TEST_F(visual_notebook, back_on_ortho_new_engines_and_the_old_plane_positions) {
  start_with("");
  load_frames();
  select(VISUAL_ORTHO);
  // The plane's record outlives its engine, so this reference stays good while Reslice frees
  // engines 1 and 2.
  reslice_info &left = res->RES_RESLICE->value[2];
  left.set_reslice_plane_cent(left.centre + vertex3d(0.05, 0, 0), true);
  const vertex3d moved = left.centre;
  select(VISUAL_RESLICE);
  EXPECT_FALSE(has_engine(1) || has_engine(2));
  noted_engines engines;
  select(VISUAL_ORTHO);
  // Reslice had only plane 0's engine. It goes first, then Ortho makes the left plane, 2, before
  // the right, 1.
  EXPECT_EQ(engines.log, (std::vector<std::string>{"free 0", "make 2", "make 1"}));
  EXPECT_EQ(left.centre, moved);
  expect_layout(VISUAL_ORTHO);
}

TEST_F(visual_notebook, a_disabled_page_is_refused_and_its_changed_event_goes_back) {
  start_with("");
  load_frames();
  select(VISUAL_ORTHO);
  wxNotebook *book = main_win->visual_notebook;
  book->GetPage(VISUAL_RESLICE)->Enable(false);
  wxBookCtrlEvent changing(wxEVT_NOTEBOOK_PAGE_CHANGING, ID_VISUAL_NOTEBOOK, VISUAL_RESLICE, VISUAL_ORTHO);
  main_win->OnVisualChanging(changing);
  EXPECT_FALSE(changing.IsAllowed());
  wxBookCtrlEvent allowed(wxEVT_NOTEBOOK_PAGE_CHANGING, ID_VISUAL_NOTEBOOK, VISUAL_VOLUME, VISUAL_ORTHO);
  main_win->OnVisualChanging(allowed);
  EXPECT_TRUE(allowed.IsAllowed());

  // The toolkit switched all the same: the handler sends it back, and nothing else moves.
  reslice_internals *right = res->RES_RESLICE->value[1].engine, *left = res->RES_RESLICE->value[2].engine;
  const wxString help = main_win->help_page;
  int page_writes = 0;
  call_proc count([&] { ++page_writes; });
  res->RES_CURRENT_VISUAL_PAGE->add_proc(&count);
  noted_engines engines;
  // ChangeSelection switches the tab without sending page events, so the changed event is built
  // and handed over by hand.
  book->ChangeSelection(VISUAL_RESLICE);
  wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, ID_VISUAL_NOTEBOOK, VISUAL_RESLICE, VISUAL_ORTHO);
  main_win->OnVisualChanged(changed);
  // Lets queued events run while the watcher still counts, so a late page write would show too.
  settle();
  res->RES_CURRENT_VISUAL_PAGE->remove_worry(&count);
  EXPECT_EQ(book->GetSelection(), VISUAL_ORTHO);
  EXPECT_EQ(res->RES_CURRENT_VISUAL_PAGE->read(nullptr), VISUAL_ORTHO);
  EXPECT_EQ(page_writes, 0);
  EXPECT_TRUE(engines.log.empty());
  EXPECT_EQ(res->RES_RESLICE->value[1].engine, right);
  EXPECT_EQ(res->RES_RESLICE->value[2].engine, left);
  EXPECT_EQ(main_win->help_page, help);
  expect_layout(VISUAL_ORTHO);
}

TEST_F(visual_notebook, a_file_close_queued_during_a_change_runs_after_it) {
  start_with("");
  load_frames();
  noted_engines engines;
  // Closed while the change is under way (the first engine is being made): the
  // close must wait until the page is published.
  engines.on_first_make = [] {
    // Queued, not processed: the close waits for the event loop, which select() doesn't return to.
    wxQueueEvent(main_win->GetEventHandler(), new wxCommandEvent(wxEVT_MENU, ID_FILE_CLOSE));
  };
  long page_at_close = -1;
  long frames_at_makes = 0;
  // Notes which page was current when the frames went; -1 means the close hasn't run.
  call_proc closed([&] {
    if (res->RES_BUF_FRAMES->value == 0) page_at_close = res->RES_CURRENT_VISUAL_PAGE->value;
  });
  res->RES_BUF_FRAMES->add_proc(&closed);
  // The capture copies the noting version before it is replaced, so a make still goes through the
  // hook, the log and the real engine. The frame count is then added, 3 + 3 for the two planes; a
  // close in between would lower the sum.
  engines.noted.make_plane = [&, make = engines.noted.make_plane](int k) {
    make(k);
    frames_at_makes += res->RES_BUF_FRAMES->value;
  };
  select(VISUAL_ORTHO);
  EXPECT_EQ(frames_at_makes, 6); // both planes made with the frames still there
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 3);
  EXPECT_EQ(page_at_close, -1);
  settle();
  res->RES_BUF_FRAMES->remove_worry(&closed);
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  EXPECT_EQ(page_at_close, VISUAL_ORTHO);
  // Closing the file leaves the page and its engines in place; only the change to Blank frees
  // them.
  EXPECT_TRUE(has_engine(1) && has_engine(2));
  select(VISUAL_BLANK);
  EXPECT_FALSE(has_engine(1) || has_engine(2));
}

} // namespace
