#include "ui/side_page.h"

#include "app/logic/side_page_rules.h"

#include <wx/event.h>
#include <wx/eventfilter.h>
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

} // namespace

side_page::side_page(wxWindow *parent, long style)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {
  watch();
}

bool side_page::ShouldScrollToChildOnFocus(wxWindow *child) {
  const wxMouseState mouse = wxGetMouseState();
  const bool held = mouse.LeftIsDown() || mouse.MiddleIsDown() || mouse.RightIsDown();
  return scroll_to_focused_child(watch().last, held) && wxScrolledWindow::ShouldScrollToChildOnFocus(child);
}
