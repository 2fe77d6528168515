#pragma once
// The window side of a 2D view for headless tests: a settable full size, the
// scroll bars as last set, and counts of repaints and relayouts; and a change
// procedure that counts the batches it is called in.

#include "resources/dq_resource.h"
#include "views/logic/canvas_model.h"

struct fake_port : canvas_port {
  int W = 600, H = 400;
  int repaints = 0, relayouts = 0;
  bar_values bars[2]; // vertical, horizontal
  wxString background;

  void full_size(int *w, int *h) override { *w = W, *h = H; }
  void set_scroll_bar(bool horizontal, int position, int thumb, int range) override {
    bars[horizontal] = {position, thumb, range};
  }
  int scroll_range(bool horizontal) override { return bars[horizontal].range; }
  void relayout() override { ++relayouts; }
  void repaint() override { ++repaints; }
  void set_background(const wxString &colour) override { background = colour; }
};

struct batch_counter : base_functor {
  int calls = 0;
  void call() override { ++calls; }
};
