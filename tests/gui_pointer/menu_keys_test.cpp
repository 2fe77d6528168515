// Ctrl+S typed with the focus in the 3D view, or in the frame view, saves the
// data file as File > Save does; the 3D view's own S (its scroll point
// dialog) is not opened.

#include "typing_user.h"

#include "view3d/outline_canvas.h"
#include "views/review_canvas.h"
#include "volume/document_files.h"

#include <vector>

namespace {

class menu_keys : public pointer_user {};

TEST_F(menu_keys, ctrl_s_in_a_view_saves_the_data_file) {
  open_test_data_file("posed");
  std::vector<wxString> typed;
  set_text_entry_hook([&typed](const wxString &, const wxString &caption, wxString *) {
    typed.push_back(caption);
    return false;
  });
  for (wxWindow *view : std::initializer_list<wxWindow *>{main_win->outline_win, main_win->review_win}) {
    SCOPED_TRACE(view->GetName().utf8_string());
    comment_list_t *lines = res->COMMENT->read(nullptr);
    lines->push_back("typed in a view");
    res->COMMENT->write(lines);
    ASSERT_NE(unsaved_changes_question(), "");
    view->SetFocus();
    settle(10);
    ASSERT_EQ(wxWindow::FindFocus(), view);
    sim.Char('s', wxMOD_CONTROL);
    for (int i = 0; i < 200 && unsaved_changes_question() != ""; ++i)
      settle(1);
    EXPECT_EQ(unsaved_changes_question(), "") << "saved";
    EXPECT_TRUE(typed.empty()) << typed.front();
  }
}

} // namespace
