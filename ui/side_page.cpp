#include "ui/side_page.h"

#include "app/logic/side_page_rules.h"

#include <wx/choice.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/utils.h>

namespace {

input_kind kind_of(wxEvent &e) {
  if (auto *mouse = dynamic_cast<wxMouseEvent *>(&e); mouse && mouse->IsButton()) return input_kind::pointer_button;
  const wxEventType t = e.GetEventType();
  if (t == wxEVT_KEY_DOWN || t == wxEVT_CHAR_HOOK) return input_kind::key;
  return input_kind::other;
}

wheel_control control_kind(const wxWindow *w) {
  if (dynamic_cast<const wxChoice *>(w)) return wheel_control::choice; // a combo box too
  if (dynamic_cast<const wxSlider *>(w)) return wheel_control::slider;
  if (dynamic_cast<const wxSpinCtrl *>(w) || dynamic_cast<const wxSpinCtrlDouble *>(w) ||
      dynamic_cast<const wxSpinButton *>(w))
    return wheel_control::spin;
  return wheel_control::other;
}

side_page *page_holding(wxWindow *w) {
  for (; w && !w->IsTopLevel(); w = w->GetParent())
    if (auto *page = dynamic_cast<side_page *>(w)) return page;
  return nullptr;
}

// Sees every event the application handles before any window does. Mouse
// events do not travel up to the page, hence a filter rather than handlers on
// the page: it keeps the last pointer button or key, which tells a click from
// the keyboard when the focus moves, and hands the wheel over a page's choice,
// slider or spin control to the page. The toolkit turns the wheel over a
// control into a wheel event for it first and leaves the control's own
// stepping out when the event is taken.
class page_input final : public wxEventFilter {
public:
  page_input() { wxEvtHandler::AddFilter(this); }
  ~page_input() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent &e) override {
    if (e.GetEventType() == wxEVT_MOUSEWHEEL) return wheel(static_cast<wxMouseEvent &>(e));
    last = after_input(last, kind_of(e));
    return Event_Skip;
  }
  focus_source last = focus_source::none;

private:
  static int wheel(wxMouseEvent &e) {
    auto *control = dynamic_cast<wxWindow *>(e.GetEventObject());
    if (!control || !page_takes_wheel(control_kind(control))) return Event_Skip;
    side_page *page = page_holding(control->GetParent());
    if (!page) return Event_Skip;
    page->HandleOnMouseWheel(e);
    return Event_Processed;
  }
};

page_input &input() {
  static page_input filter;
  return filter;
}

} // namespace

side_page::side_page(wxWindow *parent, long style)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {
  input();
}

bool side_page::ShouldScrollToChildOnFocus(wxWindow *child) {
  const wxMouseState mouse = wxGetMouseState();
  const bool held = mouse.LeftIsDown() || mouse.MiddleIsDown() || mouse.RightIsDown();
  return scroll_to_focused_child(input().last, held) && wxScrolledWindow::ShouldScrollToChildOnFocus(child);
}
