#include "ui/side_page.h"

#include <wx/utils.h>

side_page::side_page(wxWindow *parent, long style)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {}

bool side_page::ShouldScrollToChildOnFocus(wxWindow *child) {
  const wxMouseState mouse = wxGetMouseState();
  if (mouse.LeftIsDown() || mouse.MiddleIsDown() || mouse.RightIsDown()) return false;
  return wxScrolledWindow::ShouldScrollToChildOnFocus(child);
}
