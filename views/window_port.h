#pragma once
// canvas_port answered by a toolkit window: what every view canvas tells its
// sizing about its window.

#include "views/logic/canvas_model.h"

class wxWindow;

class window_port : public canvas_port {
public:
  explicit window_port(wxWindow *window) : window_(window) {}

  void full_size(int *W, int *H) override;
  // A window made without scroll-bar styles has no bars to set or read. The styles
  // are asked, not the toolkit's HasScrollbar: that one only tells whether a virtual
  // size exceeds the window, which a canvas's never does.
  void set_scroll_bar(bool horizontal, int position, int thumb, int range) override;
  int scroll_range(bool horizontal) override;
  // The toolkit lays the client area out again around bars that came or went
  // only when the window's size changes.
  void relayout() override;
  void repaint() override;
  void refresh() override;
  void set_background(const wxString &colour) override;

private:
  wxWindow *window_;
};
