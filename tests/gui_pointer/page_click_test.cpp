// The scrolled side pages: a click on a control that the page shows only in part
// acts on that control; the page does not scroll to the control first and lose
// the click.

#include "shell_fixture.h"
#include "window_read_back.h"

#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/uiaction.h>

#include <functional>
#include <vector>

namespace {

class page_click : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
  }
};

void check_boxes_of(wxWindow *w, std::vector<wxCheckBox *> *out) {
  for (wxWindow *child : w->GetChildren()) {
    if (auto *box = dynamic_cast<wxCheckBox *>(child); box && box->IsShownOnScreen() && box->IsEnabled())
      out->push_back(box);
    check_boxes_of(child, out);
  }
}

// Scrolls the page so that one of its check boxes shows only its lower part at
// the page's top edge, then clicks that part as a user would: the page keeps its
// place and the box hears the click.
void click_a_box_cut_by_the_top_edge(wxScrolled<wxPanel> &page) {
  int rate_x = 0, rate_y = 0;
  page.GetScrollPixelsPerUnit(&rate_x, &rate_y);
  ASSERT_GT(rate_y, 0);
  std::vector<wxCheckBox *> boxes;
  check_boxes_of(&page, &boxes);
  ASSERT_FALSE(boxes.empty());
  page.Scroll(0, 0);
  settle_toolkit(5);
  const int most = page.GetVirtualSize().y - page.GetClientSize().y;
  for (wxCheckBox *box : boxes) {
    // At scroll 0 the page's client coordinates are its virtual ones.
    const wxRect r(page.ScreenToClient(box->GetScreenPosition()), box->GetSize());
    // A whole unit of scrolling that hides at least 3 pixels and leaves 8 showing.
    const int units = (r.y + 3 + rate_y - 1) / rate_y;
    const int hidden = units * rate_y - r.y;
    if (hidden < 3 || r.height - hidden < 8 || units * rate_y > most) continue;
    page.Scroll(0, units);
    settle_toolkit(10);
    int start_x = 0, start_y = 0;
    page.GetViewStart(&start_x, &start_y);
    ASSERT_EQ(start_y, units);
    // The box's own event, as the page's handlers hear it (they may set the box back).
    int clicks = 0;
    auto heard = [&clicks](wxCommandEvent &e) {
      ++clicks;
      e.Skip();
    };
    box->Bind(wxEVT_CHECKBOX, heard);
    wxUIActionSimulator sim;
    const wxRect shown = box->GetScreenRect();
    const wxPoint at(shown.x + 8, shown.y + hidden + (r.height - hidden) / 2);
    move_system_pointer(sim, at, 5);
    sim.MouseDown();
    settle_toolkit(10);
    sim.MouseUp();
    // A loaded machine may take a while to hand the click over.
    for (int i = 0; i < 2000 && clicks == 0; ++i)
      settle_toolkit(1);
    settle_toolkit(10);
    page.GetViewStart(&start_x, &start_y);
    EXPECT_EQ(start_y, units) << box->GetLabel();
    EXPECT_EQ(clicks, 1) << box->GetLabel();
    box->Unbind(wxEVT_CHECKBOX, heard);
    // Focus from the keyboard still brings a control below the page's edge into view.
    page.Scroll(0, 0);
    settle_toolkit(10);
    for (wxCheckBox *below : boxes)
      if (page.ScreenToClient(below->GetScreenPosition()).y > page.GetClientSize().y) {
        // As the toolkit tells the page when the control takes the focus.
        wxChildFocusEvent focus(below);
        page.HandleOnChildFocus(focus);
        settle_toolkit(10);
        page.GetViewStart(&start_x, &start_y);
        EXPECT_GT(start_y, 0) << below->GetLabel();
        break;
      }
    return;
  }
  FAIL() << "no check box could be cut by the top edge";
}

TEST_F(page_click, a_click_on_a_part_shown_control_acts_on_it) {
  // A window low enough for every page to scroll.
  main_win->SetSize(1280, 640);
  settle(20);
  const struct {
    wxNotebook *book;
    int page;
  } pages[] = {// The Thickness task page keeps only its own visual page enabled: it comes first.
               {main_win->task_notebook, 3},
               {main_win->task_notebook, 0},
               {main_win->visual_notebook, 3}};
  for (const auto &p : pages) {
    SCOPED_TRACE(p.book->GetPageText(p.page).utf8_string());
    p.book->SetSelection(p.page);
    settle(20);
    auto *page = dynamic_cast<wxScrolled<wxPanel> *>(p.book->GetPage(p.page));
    ASSERT_NE(page, nullptr);
    click_a_box_cut_by_the_top_edge(*page);
  }
}

} // namespace
