#include "views/window_port.h"

#include "resources/dq_resource.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <algorithm>
#include <vector>

namespace {

// Windows that change procedures asked to repaint during the batch under way:
// each is drawn once when the batch ends rather than once per procedure, still
// before the batch returns to whoever wrote the change.
std::vector<wxWeakRef<wxWindow>> &asked_to_repaint() {
  static std::vector<wxWeakRef<wxWindow>> windows;
  return windows;
}

void repaint_asked_windows() {
  std::vector<wxWeakRef<wxWindow>> windows;
  windows.swap(asked_to_repaint());
  for (wxWeakRef<wxWindow> &w : windows)
    if (w) w->Update();
}

} // namespace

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
  window_->Refresh(true);
  window_->Update();
  window_->SetSize(s.x, s.y);
  // A GL canvas hears only of its full size, which ends where it was: the client
  // area the bars left is reported once the sizing under way has finished.
  window_->PostSizeEvent();
}

void window_port::repaint() {
  window_->Refresh(true);
  if (!base_res_t::calling_change_procs()) {
    window_->Update();
    return;
  }
  base_res_t::after_change_procs = repaint_asked_windows;
  std::vector<wxWeakRef<wxWindow>> &asked = asked_to_repaint();
  if (std::find(asked.begin(), asked.end(), window_) == asked.end()) asked.emplace_back(window_);
}

void window_port::refresh() { window_->Refresh(true); }

void window_port::set_background(const wxString &colour) { window_->SetBackgroundColour(wxColour(colour)); }
