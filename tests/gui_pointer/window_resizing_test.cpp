// The main window resized in each of its layouts, down below what its panes
// need, and its Edit menu's Undo history browsed and used: the toolkit lays
// everything out without a critical warning, because no notebook or view is
// ever given less room than it needs.

#include "shell_fixture.h"
#include "window_read_back.h"

#include "app/control_ids.h"
#include "support/posed_frames.h"
#include "support/stderr_capture.h"

#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The toolkit's critical warnings in what was written to standard error.
std::string criticals_in(const std::string &text) {
  std::string found;
  for (size_t at = text.find("CRITICAL"); at != std::string::npos; at = text.find("CRITICAL", at + 1))
    found += text.substr(at, text.find('\n', at) - at) + "\n";
  return found;
}

TEST_F(shell_fixture, every_layout_resizes_without_toolkit_criticals) {
  ASSERT_TRUE(start({"dir=" + home}));
  load_posed_frames(64, 48, {{0, 0, 0, 0, 0, 0}, {0, 0, 0.1f, 0, 0, 0}, {0, 0, 0.2f, 0, 0, 0}});
  res->RES_USE_SCROLLBARS->write(true);
  command(ID_VISUAL_ORTHO);
  settle(10);
  const int sizes[][2] = {{1900, 1000}, {1200, 700}, {900, 500}, {700, 350}, {500, 250}, {300, 200}, {1900, 1000}};
  for (int layout : {ID_GUI_LEFT, ID_GUI_RIGHT, ID_GUI_BOTH}) {
    SCOPED_TRACE(layout);
    const std::string err = standard_error_of([&] {
      command(layout);
      settle(10);
      for (const auto &s : sizes) {
        main_win->SetSize(s[0], s[1]);
        settle(8);
        // Whatever the frame's size, each notebook keeps its tabs and some page.
        for (wxNotebook *book : {main_win->task_notebook, main_win->visual_notebook})
          if (book->IsShownOnScreen())
            EXPECT_GE(book->GetSize().y, book->CalcSizeFromPage(wxSize(0, 0)).y) << s[0] << "x" << s[1];
      }
    });
    EXPECT_EQ(criticals_in(err), "");
  }
}

TEST_F(shell_fixture, browsing_and_using_the_undo_history_gives_no_toolkit_criticals) {
  ASSERT_TRUE(start({"dir=" + home}));
  base_res_t::enable_undo();
  for (int i = 0; i < 12; ++i)
    if (i % 2)
      res->RES_SIMPLIFY_THRESH->write(100 + i);
    else
      res->RES_SEGMENT_OBJECTS->write(100 + i);
  settle(10);
  ASSERT_EQ(main_win->menu_undo->GetMenuItemCount(), 12u);
  // Which menus the toolkit has shown: the pointer waits for each before it
  // goes on, as a person's does.
  std::vector<wxMenu *> opened;
  const auto note_open = [&](wxMenuEvent &e) {
    opened.push_back(e.GetMenu());
    e.Skip();
  };
  main_win->Bind(wxEVT_MENU_OPEN, note_open);
  const auto wait_until = [](const std::function<bool()> &done) {
    for (int i = 0; i < 2000 && !done(); ++i)
      settle_toolkit(1);
    return done();
  };
  const auto was_opened = [&](wxMenu *menu) { return std::find(opened.begin(), opened.end(), menu) != opened.end(); };
  wxUIActionSimulator sim;
  // Edit, then its Undo item and the history beside it, as the pointer goes.
  const wxPoint edit = main_win->GetScreenPosition() + wxPoint(59, 12);
  const std::string err = standard_error_of([&] {
    for (int entry : {5, 0}) {
      const size_t before = main_win->menu_undo->GetMenuItemCount();
      opened.clear();
      move_system_pointer(sim, edit);
      sim.MouseClick();
      ASSERT_TRUE(wait_until([&] { return was_opened(main_win->menu_edit); }));
      move_system_pointer(sim, edit + wxPoint(20, 26), 10);
      ASSERT_TRUE(wait_until([&] { return was_opened(main_win->menu_undo); }));
      move_system_pointer(sim, edit + wxPoint(200, 26), 10);
      move_system_pointer(sim, edit + wxPoint(200, 26 + 25 * entry), 10);
      sim.MouseClick();
      ASSERT_TRUE(wait_until([&] { return main_win->menu_undo->GetMenuItemCount() < before; })) << entry;
      settle(20);
    }
  });
  main_win->Unbind(wxEVT_MENU_OPEN, note_open);
  EXPECT_EQ(main_win->menu_undo->GetMenuItemCount(), 5u);
  EXPECT_EQ(criticals_in(err), "");
}

} // namespace
