// The mask region shown over the frame while the masking question is open,
// found in the pixels read back.

#include "frame_view_fixture.h"

#include "support/contour_shapes.h"

#include <cmath>
#include <memory>

namespace {

// The view drawing a mask region over everything else when it has one.
class selection_canvas : public probe_canvas {
public:
  using probe_canvas::probe_canvas;
  contour_set selection;
  std::unique_ptr<int16_t[]> selection_map;

protected:
  bool render() override {
    const bool drawn = probe_canvas::render();
    overlay_selection(selection, selection_map.get());
    return drawn;
  }
};

} // namespace

TEST_F(frame_view_fixture, the_mask_region_whitens_the_whole_pixels_it_covers) {
  res->RES_LOCK_ZOOM->write(true);
  const int W = 400, H = 300;
  frame = new wxFrame(nullptr, wxID_ANY, "frame view");
  auto *view = new selection_canvas(frame, wxID_ANY, wxDefaultPosition, wxSize(W, H), wxWANTS_CHARS, "review_canvas");
  canvas = view;
  frame->SetClientSize(W, H);
  frame->Show();
  for (int i = 0; i < 200 && !canvas->IsShownOnScreen(); ++i)
    settle(1);
  settle();
  load(64, 48, {pattern(64, 48)});
  ASSERT_TRUE(canvas->view.have_image);

  const std::vector<unsigned char> before = canvas->window_pixels();

  // Frame pixels 10 <= x < 30, 8 <= y < 20.
  view->selection.contours = {make_contour({{10, 8}, {30, 8}, {30, 20}, {10, 20}})};
  view->selection_map = view->selection.region(1, false);
  ASSERT_TRUE(view->selection_map);
  const std::vector<unsigned char> after = canvas->window_pixels();

  const image_to_window map = canvas->window_mapping();
  int covered = 0;
  for (int wy = 0; wy < H; ++wy)
    for (int wx = 0; wx < W; ++wx) {
      // The window pixel's centre in the square of some region pixel.
      bool inside = wx >= map.x(10) && wx + 1 <= map.x(30);
      bool row = false;
      for (int y = 8; y < 20; ++y)
        row = row || (wy + 0.5 > map.y(y + 1) && wy + 0.5 < map.y(y));
      inside = inside && row;
      covered += inside;
      const wxColour b = at(before, W, wx, wy), a = at(after, W, wx, wy);
      if (!inside) {
        ASSERT_EQ(a, b) << wx << " " << wy;
        continue;
      }
      // White at alpha 0.8 over the frame.
      for (auto [ca, cb] : {std::pair{a.Red(), b.Red()}, {a.Green(), b.Green()}, {a.Blue(), b.Blue()}})
        ASSERT_NEAR(ca, std::lround(0.8 * 255 + 0.2 * cb), 1) << wx << " " << wy;
    }
  EXPECT_EQ(covered, 20 * 12);

  // The question closed: without its map the region is not drawn, though its
  // contour is still there.
  view->selection_map.reset();
  EXPECT_EQ(canvas->window_pixels(), before);
}
