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

input_kind kind_of(wxEventType t) {
  if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_UP || t == wxEVT_LEFT_DCLICK || t == wxEVT_MIDDLE_DOWN ||
      t == wxEVT_MIDDLE_UP || t == wxEVT_MIDDLE_DCLICK || t == wxEVT_RIGHT_DOWN || t == wxEVT_RIGHT_UP ||
      t == wxEVT_RIGHT_DCLICK || t == wxEVT_AUX1_DOWN || t == wxEVT_AUX1_UP || t == wxEVT_AUX2_DOWN ||
      t == wxEVT_AUX2_UP)
    return input_kind::pointer_button;
  if (t == wxEVT_KEY_DOWN || t == wxEVT_CHAR_HOOK) return input_kind::key;
  return input_kind::other;
}

// Watches every event the application handles for the last pointer button or
// key, before any window sees it.
class input_watch final : public wxEventFilter {
public:
  input_watch() { wxEvtHandler::AddFilter(this); }
  ~input_watch() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent &e) override {
    last = after_input(last, kind_of(e.GetEventType()));
    return Event_Skip;
  }
  focus_source last = focus_source::none;
};

input_watch &watch() {
  static input_watch w;
  return w;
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

// Hands the wheel over a page's choice, slider or spin control to the page.
// The toolkit turns the wheel over a control into a wheel event for it first
// and leaves the control's own stepping out when the event is taken; mouse
// events do not travel up to the page, hence a filter rather than a handler
// on the page.
class wheel_to_page final : public wxEventFilter {
public:
  wheel_to_page() { wxEvtHandler::AddFilter(this); }
  ~wheel_to_page() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent &e) override {
    if (e.GetEventType() != wxEVT_MOUSEWHEEL) return Event_Skip;
    auto *control = dynamic_cast<wxWindow *>(e.GetEventObject());
    if (!control || !page_takes_wheel(control_kind(control))) return Event_Skip;
    side_page *page = page_holding(control->GetParent());
    if (!page) return Event_Skip;
    page->HandleOnMouseWheel(static_cast<wxMouseEvent &>(e));
    return Event_Processed;
  }
};

} // namespace

side_page::side_page(wxWindow *parent, long style)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {
  watch();
  static wheel_to_page wheel;
}

bool side_page::ShouldScrollToChildOnFocus(wxWindow *child) {
  const wxMouseState mouse = wxGetMouseState();
  const bool held = mouse.LeftIsDown() || mouse.MiddleIsDown() || mouse.RightIsDown();
  return scroll_to_focused_child(watch().last, held) && wxScrolledWindow::ShouldScrollToChildOnFocus(child);
}
