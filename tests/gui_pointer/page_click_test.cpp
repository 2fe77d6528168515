// The scrolled side pages: a click on a control that the page shows only in part
// acts on that control; the page does not scroll to the control first and lose
// the click. The wheel over a choice or a slider scrolls the page and leaves the
// control's value alone.

#include "app/control_ids.h"
#include "shell_fixture.h"
#include "support/posed_frames.h"
#include "window_read_back.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

class page_click : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
  }
  // The Draw page of a window low enough for it to scroll, with a frame loaded
  // so that its display boxes are enabled.
  wxScrolled<wxPanel> *low_draw_page(int window_height = 640) {
    load_posed_frames(32, 32, {{0, 0, 0, 0, 0, 0}});
    main_win->SetSize(1280, window_height);
    settle(20);
    main_win->task_notebook->SetSelection(0);
    settle(20);
    return dynamic_cast<wxScrolled<wxPanel> *>(main_win->task_notebook->GetPage(0));
  }
};

void check_boxes_of(wxWindow *w, std::vector<wxCheckBox *> *out) {
  for (wxWindow *child : w->GetChildren()) {
    if (auto *box = dynamic_cast<wxCheckBox *>(child); box && box->IsShownOnScreen() && box->IsEnabled())
      out->push_back(box);
    check_boxes_of(child, out);
  }
}

// Runs xdotool with these arguments; false when it fails.
bool xdotool(const wxString &args) {
  wxArrayString out, err;
  return wxExecute("xdotool " + args, out, err, wxEXEC_SYNC | wxEXEC_NODISABLE) == 0;
}

// Clicks the box at `at` as a user would, the button held a while or, with
// `tap`, pressed and released back to back as a touchpad tap or `xdotool
// click` does, and waits for the box to hear it. Returns how often it did.
int click_box(wxCheckBox *box, wxPoint at, bool tap) {
  int clicks = 0;
  // The box's own event, as the page's handlers hear it (they may set the box back).
  auto heard = [&clicks](wxCommandEvent &e) {
    ++clicks;
    e.Skip();
  };
  box->Bind(wxEVT_CHECKBOX, heard);
  EXPECT_TRUE(xdotool(wxString::Format("mousemove --sync %d %d", at.x, at.y)));
  settle_toolkit(5);
  if (tap) {
    EXPECT_TRUE(xdotool("click 1"));
  } else {
    EXPECT_TRUE(xdotool("mousedown 1"));
    settle_toolkit(10);
    EXPECT_TRUE(xdotool("mouseup 1"));
  }
  // A loaded machine may take a while to hand the click over.
  for (int i = 0; i < 2000 && clicks == 0; ++i)
    settle_toolkit(1);
  settle_toolkit(10);
  box->Unbind(wxEVT_CHECKBOX, heard);
  return clicks;
}

int view_start_y(wxScrolled<wxPanel> &page) {
  int x = 0, y = 0;
  page.GetViewStart(&x, &y);
  return y;
}

// Scrolls the page so that one of its check boxes shows only its lower part at
// the page's top edge, then clicks that part as a user would: the page keeps its
// place and the box hears the click.
void click_a_box_cut_by_the_top_edge(wxScrolled<wxPanel> &page, bool tap) {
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
    ASSERT_EQ(view_start_y(page), units);
    const wxRect shown = box->GetScreenRect();
    const int clicks = click_box(box, wxPoint(shown.x + 8, shown.y + hidden + (r.height - hidden) / 2), tap);
    EXPECT_EQ(view_start_y(page), units) << box->GetLabel();
    EXPECT_EQ(clicks, 1) << box->GetLabel();
    // Focus from the keyboard still brings a control below the page's edge into view.
    page.Scroll(0, 0);
    settle_toolkit(10);
    for (wxCheckBox *below : boxes)
      if (page.ScreenToClient(below->GetScreenPosition()).y > page.GetClientSize().y) {
        // As the toolkit tells the page when the Tab key moves the focus there.
        wxKeyEvent tab(wxEVT_KEY_DOWN);
        tab.m_keyCode = WXK_TAB;
        tab.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(tab);
        wxChildFocusEvent focus(below);
        page.HandleOnChildFocus(focus);
        settle_toolkit(10);
        EXPECT_GT(view_start_y(page), 0) << below->GetLabel();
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
    for (bool tap : {false, true}) {
      SCOPED_TRACE(tap ? "tapped" : "held");
      click_a_box_cut_by_the_top_edge(*page, tap);
    }
  }
}

// The "thresholds," box of the Draw page shown whole while the box around it
// is cut by the page's bottom edge: a tap on it ticks it and leaves the page still.
TEST_F(page_click, a_tap_on_a_whole_box_in_a_cut_group_acts_on_it) {
  wxScrolled<wxPanel> *page = low_draw_page(960); // the group fits the page
  ASSERT_NE(page, nullptr);
  auto *box = dynamic_cast<wxCheckBox *>(page->FindWindow(ID_CMAP_BINARY));
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->IsEnabled());
  ASSERT_NE(box->GetParent(), page);
  int rate_x = 0, rate_y = 0;
  page->GetScrollPixelsPerUnit(&rate_x, &rate_y);
  ASSERT_GT(rate_y, 0);
  page->Scroll(0, 0);
  settle_toolkit(5);
  const wxRect group(page->ScreenToClient(box->GetParent()->GetScreenPosition()), box->GetParent()->GetSize());
  const wxRect whole(page->ScreenToClient(box->GetScreenPosition()), box->GetSize());
  const int height = page->GetClientSize().y;
  // The first whole unit that shows the box whole at the page's bottom edge,
  // the rest of its group below that edge.
  const int units = std::max(0, (whole.GetBottom() + 1 - height + rate_y - 1) / rate_y);
  ASSERT_GE(whole.y, units * rate_y);
  ASSERT_GT(group.GetBottom() + 1, units * rate_y + height) << "the group is not cut";
  ASSERT_LE(group.height, height) << "the group does not fit the page";
  page->Scroll(0, units);
  settle_toolkit(10);
  ASSERT_EQ(view_start_y(*page), units);
  const bool was = box->GetValue();
  const wxRect shown = box->GetScreenRect();
  EXPECT_EQ(click_box(box, wxPoint(shown.x + 8, shown.y + shown.height / 2), true), 1);
  EXPECT_EQ(view_start_y(*page), units);
  EXPECT_NE(box->GetValue(), was);
}

// The value a choice or a slider shows.
int value_of(wxWindow *control) {
  if (auto *choice = dynamic_cast<wxChoice *>(control)) return choice->GetSelection();
  if (auto *slider = dynamic_cast<wxSlider *>(control)) return slider->GetValue();
  ADD_FAILURE() << "neither a choice nor a slider";
  return -1;
}

// Moves the pointer to the middle of `control`, turns the wheel one notch
// (button 4 up, 5 down) and waits for the page to move. Returns the page's view
// start afterwards.
int wheel_over(wxWindow *control, wxScrolled<wxPanel> &page, int button) {
  const int before = view_start_y(page);
  const wxRect r = control->GetScreenRect();
  EXPECT_TRUE(xdotool(wxString::Format("mousemove --sync %d %d", r.x + r.width / 2, r.y + r.height / 2)));
  settle_toolkit(10);
  EXPECT_TRUE(xdotool(wxString::Format("click %d", button)));
  // A loaded machine may take a while to hand the wheel over.
  for (int i = 0; i < 1000 && view_start_y(page) == before; ++i)
    settle_toolkit(1);
  settle_toolkit(20);
  return view_start_y(page);
}

// The wheel over a choice or a slider of a page that scrolls, down a notch and
// up again, as over any other part of the page: the page scrolls each way and
// the control keeps its value.
TEST_F(page_click, the_wheel_over_a_choice_or_slider_scrolls_the_page) {
  // Frames loaded, so that the Draw page's controls are enabled.
  load_posed_frames(32, 32, {{0, 0, 0, 0, 0, 0}});
  main_win->SetSize(1280, 640);
  settle(20);
  const struct {
    const char *name;
    wxNotebook *book;
    int page, id;
  } cases[] = {
      {"the Volume page's presets", main_win->visual_notebook, 3, ID_VOLUME_CMAP},
      {"the Volume page's wetness", main_win->visual_notebook, 3, ID_VOLUME_WETNESS},
      {"the Draw page's region choice", main_win->task_notebook, 0, ID_SEGMENT_TYPE},
      {"the Draw page's range slider", main_win->task_notebook, 0, ID_SEGMENT_RANGE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    c.book->SetSelection(c.page);
    settle(20);
    auto *page = dynamic_cast<wxScrolled<wxPanel> *>(c.book->GetPage(c.page));
    ASSERT_NE(page, nullptr);
    wxWindow *control = page->FindWindow(c.id);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->IsEnabled());
    int rate_x = 0, rate_y = 0;
    page->GetScrollPixelsPerUnit(&rate_x, &rate_y);
    ASSERT_GT(rate_y, 0);
    page->Scroll(0, 0);
    settle_toolkit(10);
    // The control about the middle of the page, the page able to scroll both ways.
    const int height = page->GetClientSize().y;
    const int units = std::max(1, (page->ScreenToClient(control->GetScreenPosition()).y - height / 2) / rate_y);
    ASSERT_LT(units * rate_y, page->GetVirtualSize().y - height) << "the page cannot scroll down";
    page->Scroll(0, units);
    settle_toolkit(10);
    ASSERT_EQ(view_start_y(*page), units);
    ASSERT_TRUE(wxRect(page->GetClientSize())
                    .Contains(wxRect(page->ScreenToClient(control->GetScreenPosition()), control->GetSize())))
        << "the control is not shown whole";
    const int value = value_of(control);
    const int down = wheel_over(control, *page, 5);
    EXPECT_GT(down, units);
    EXPECT_EQ(value_of(control), value);
    const wxRect shown(page->ScreenToClient(control->GetScreenPosition()), control->GetSize());
    ASSERT_TRUE(wxRect(page->GetClientSize()).Contains(shown)) << "the control left the page";
    EXPECT_LT(wheel_over(control, *page, 4), down);
    EXPECT_EQ(value_of(control), value);
  }
}

} // namespace
