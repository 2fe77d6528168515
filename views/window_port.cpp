#include "views/window_port.h"

#include <wx/window.h>

void window_port::full_size(int *W, int *H) { window_->GetSize(W, H); }

void window_port::set_scroll_bar(bool horizontal, int position, int thumb, int range) {
  const int o = horizontal ? wxHORIZONTAL : wxVERTICAL;
  if (window_->CanScroll(o)) window_->SetScrollbar(o, position, thumb, range, true);
}

int window_port::scroll_range(bool horizontal) {
  const int o = horizontal ? wxHORIZONTAL : wxVERTICAL;
  return window_->CanScroll(o) ? window_->GetScrollRange(o) : 0;
}

void window_port::relayout() {
  const wxSize s = window_->GetSize();
  window_->SetSize(s.x + 1, s.y);
  repaint();
  window_->SetSize(s.x, s.y);
  // A GL canvas hears only of its full size, which ends where it was: the client
  // area the bars left is reported once the sizing under way has finished.
  window_->PostSizeEvent();
}

void window_port::repaint() {
  window_->Refresh(true);
  window_->Update();
}

void window_port::refresh() { window_->Refresh(true); }

void window_port::set_background(const wxString &colour) { window_->SetBackgroundColour(wxColour(colour)); }
