#pragma once
// The scrolled pages of the task and visual notebooks. The toolkit scrolls a
// control that takes the focus into view; when a click gives the focus, the
// page would move under the pointer before the button is released and the
// click would be lost or land on another control. Such a page stays where it
// is; focus from the keyboard still brings its control into view. The wheel
// over a choice, slider or spin control of the page scrolls the page and
// leaves the control's value alone.

#include <wx/scrolwin.h>

class side_page : public wxScrolledWindow {
public:
  side_page(wxWindow *parent, long style = wxHSCROLL | wxVSCROLL);

protected:
  bool ShouldScrollToChildOnFocus(wxWindow *child) override;
};
