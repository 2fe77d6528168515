// The frame view's state and change procedure, without a window: the zoom and
// offsets it keeps, what it repaints, what it subscribes to, and what it resets.

#include "fake_port.h"

#include "analysis/thickness.h"
#include "resources/res_catalogue.h"
#include "support/store_fixture.h"
#include "views/logic/overlay_geometry.h"
#include "views/logic/review_model.h"

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Sizes a review_model through the fake port, writes resources and checks which zoom, offsets,
// scroll bars and repaints follow. A fit writes its zoom back to the store, so tests that need a
// given zoom set RES_LOCK_ZOOM before the window gets its size. The expected numbers start from a
// 512 × 512 image unless a test writes other dimensions.
class review_model_test : public store_fixture {
protected:
  fake_port port;

  void SetUp() override {
    store_fixture::SetUp();
    install_thickness_record();
    make_catalogue();
  }
  std::unique_ptr<review_model> make() { return std::make_unique<review_model>(port); }
  // A window of client size w × h whose full size is the same.
  void size(review_model &m, int w, int h) {
    // The port is told first, so that whatever the model asks it during do_size agrees with the
    // size passed in.
    port.W = w, port.H = h;
    m.do_size(w, h);
  }
};

// Walks the list of all resources and each one's list of procedures, comparing pointers only. A
// functor entered twice on one resource counts twice.
int subscriptions(base_functor *f) {
  int n = 0;
  for (base_res_t *r = base_res_t::all_resources; r; r = r->next_resource)
    for (worry_t *w = r->worry_list; w; w = w->next)
      n += w->proc == f;
  return n;
}

} // namespace

TEST_F(review_model_test, subscribes_to_44_resources_and_withdraws_from_all) {
  auto m = make();
  EXPECT_EQ(subscriptions(m->changed_functor), 44);
  EXPECT_EQ(m->watched.size(), 44u);
  // Kept for comparison only: after the reset the functor may be gone, so its address is looked
  // for in the lists but never followed.
  const base_functor *f = m->changed_functor;
  // Added after the view, so both stand in the same resource's list. Its single call shows that
  // the list can still be walked once the view has withdrawn. It is a local object and must leave
  // the list before it goes out of scope.
  batch_counter after;
  res->RES_TOOL->add_proc(&after);
  m.reset();
  int left = 0;
  for (base_res_t *r = base_res_t::all_resources; r; r = r->next_resource)
    for (worry_t *w = r->worry_list; w; w = w->next)
      left += w->proc == f;
  EXPECT_EQ(left, 0);
  res->RES_TOOL->write(tool_selection_t(3)); // reaches no deleted view
  EXPECT_EQ(after.calls, 1);
  res->RES_TOOL->remove_worry(&after);
}

TEST_F(review_model_test, the_frame_view_zooms_each_axis_by_its_pixel_size) {
  res->RES_REVIEW_ZOOM->write(1.5);
  // Pixels twice as high as wide need twice the zoom down the image to keep its shape: 1.5 × 2 =
  // 3, and 512 × 3 = 1536 rows.
  res->RES_YSCALE->write(2 * res->RES_XSCALE->read(nullptr));
  auto m = make();
  EXPECT_DOUBLE_EQ(m->zoom_x, 1.5);
  EXPECT_DOUBLE_EQ(m->zoom_y, 3.0);
  EXPECT_EQ(m->zoomed_width, 768);
  EXPECT_EQ(m->zoomed_height, 1536);
}

TEST_F(review_model_test, a_stored_zoom_that_cannot_be_used_counts_as_one) {
  res->RES_LOCK_ZOOM->write(true);
  // A negative zoom stays in the store; it is the view that takes it as 1, both when it is built
  // and again when it gets a size.
  res->RES_REVIEW_ZOOM->write(-3.0);
  auto m = make();
  EXPECT_DOUBLE_EQ(m->zoom_x, 1.0);
  EXPECT_EQ(m->zoomed_width, 512);
  size(*m, 300, 200); // locked: no fit
  EXPECT_DOUBLE_EQ(m->zoom_x, 1.0);
  EXPECT_EQ(m->visible_width, 300);
  res->RES_REVIEW_ZOOM->write(2.0);
  EXPECT_DOUBLE_EQ(m->zoom_x, 2.0);
  // A zoom that is not a number never reaches the view: the store keeps 2.
  res->RES_REVIEW_ZOOM->write(std::nan(""));
  EXPECT_DOUBLE_EQ(m->zoom_x, 2.0);
  EXPECT_EQ(m->zoomed_width, 1024);
  // Set straight, past the store, it still counts as one.
  m.reset();
  // Assigning value runs no change procedure, so an existing view would not notice. The one built
  // next reads it while being constructed.
  res->RES_REVIEW_ZOOM->value = std::nan("");
  m = make();
  EXPECT_DOUBLE_EQ(m->zoom_x, 1.0);
  EXPECT_EQ(m->zoomed_width, 512);
}

TEST_F(review_model_test, the_first_size_fits_unless_the_zoom_is_locked) {
  res->RES_REVIEW_ZOOM->write(3.0);
  {
    auto m = make();
    // The tighter direction decides: 256 / 512 = 0.5 across against 512 / 512 = 1 down. The image
    // is then 256 pixels both ways, which leaves the lower half of the window empty.
    size(*m, 256, 512);
    EXPECT_DOUBLE_EQ(m->zoom_x, 0.5);
    EXPECT_DOUBLE_EQ(res->RES_REVIEW_ZOOM->read(nullptr), 0.5);
    EXPECT_EQ(m->visible_width, 256);
    EXPECT_EQ(m->visible_height, 256);
    EXPECT_TRUE(m->texture_dirty);
  }
  res->RES_REVIEW_ZOOM->write(3.0);
  res->RES_LOCK_ZOOM->write(true);
  auto m = make();
  size(*m, 256, 512);
  EXPECT_DOUBLE_EQ(m->zoom_x, 3.0);
  EXPECT_DOUBLE_EQ(res->RES_REVIEW_ZOOM->read(nullptr), 3.0);
  // The lock records the sizes, so clearing it causes no fit until a size changes.
  res->RES_LOCK_ZOOM->write(false);
  // The window has the size recorded under the lock, so this call finds nothing to fit. Only the
  // new width of 512 below brings the zoom to 1.
  m->do_size(256, 512);
  EXPECT_DOUBLE_EQ(m->zoom_x, 3.0);
  size(*m, 512, 512);
  EXPECT_DOUBLE_EQ(m->zoom_x, 1.0);
}

TEST_F(review_model_test, a_fit_equal_to_the_stored_zoom_runs_no_change_procedure) {
  res->RES_REVIEW_ZOOM->write(0.5);
  auto m = make();
  // Counts how often the stored zoom's procedures run. A fit that writes its own result back
  // unchanged would count here; 128 / 512 = 0.25 is a real change.
  batch_counter zoom_watch;
  res->RES_REVIEW_ZOOM->add_proc(&zoom_watch);
  size(*m, 256, 512); // fits 0.5 again
  EXPECT_EQ(zoom_watch.calls, 0);
  size(*m, 128, 512); // a new zoom
  EXPECT_EQ(zoom_watch.calls, 1);
  res->RES_REVIEW_ZOOM->remove_worry(&zoom_watch);
}

TEST_F(review_model_test, writing_the_zoom_rescales_the_offsets_and_reports) {
  auto m = make();
  res->RES_LOCK_ZOOM->write(true); // keep zoom 1 in the window
  size(*m, 400, 300);
  m->offset_x = 100;
  const int repaints = port.repaints;
  res->RES_REVIEW_ZOOM->write(2.0);
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), "Review zoom factor 2.00");
  EXPECT_DOUBLE_EQ(m->zoom_x, 2.0);
  EXPECT_EQ(m->zoomed_width, 1024);
  // (int)(2 × 300 − 200) = 400, within 1024 − 400.
  EXPECT_EQ(m->offset_x, 400);
  EXPECT_EQ(m->offset_y, 150); // (int)(2 × 150 − 150)
  EXPECT_GT(port.repaints, repaints);

  // The value the view already has changes nothing and shows nothing.
  res->RES_ALERT_STRING->write("kept");
  // Taken after the alert was written, so that only the repeated zoom can add to the count.
  const int before = port.repaints;
  res->RES_REVIEW_ZOOM->write(2.0);
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), "kept");
  EXPECT_EQ(port.repaints, before);

  // Zooming further out clamps the offset to the new zoomed width.
  m->offset_x = 900;
  // Holding the centre would ask for 1.5 × (900 + 200) − 200 = 1450, which is beyond the last
  // offset that still fills the window.
  res->RES_REVIEW_ZOOM->write(3.0);
  EXPECT_EQ(m->offset_x, 1536 - 400);
}

TEST_F(review_model_test, the_picture_hangs_from_the_top_even_when_the_fit_rounds_up) {
  res->RES_BUF_WIDTH->write(500);
  res->RES_BUF_HEIGHT->write(256);
  auto m = make();
  size(*m, 600, 400); // 256 × 1.2 = 307.2 rows: zoomed 308, visible 307
  EXPECT_DOUBLE_EQ(m->zoom_x, 1.2);
  EXPECT_EQ(m->zoomed_height, 308);
  EXPECT_EQ(m->visible_height, 307);
  // 400 − 307 = 93. Working from the rounded-up 308 would give 92 and leave a gap of one row at
  // the top.
  EXPECT_EQ(m->shown_part_bottom(), 93);
  // Upside down, image row 0 lies on the shown part's lowest row.
  EXPECT_EQ(y_window_position(0, 400, m->visible_height, true), 93);
  size(*m, 300, 100); // taller than the window: the whole window
  EXPECT_EQ(m->shown_part_bottom(), 0);
}

// Bar 1 is the horizontal one and bar 0 the vertical. Above zoom 1 they count image pixels, so
// positions are divided by the zoom on the way out and multiplied on the way back: offset 200
// shows as 100, and a thumb dragged to 10 gives offset 20.
TEST_F(review_model_test, scroll_bars_follow_the_zoom_and_the_upside_down_display) {
  res->RES_USE_SCROLLBARS->write(true);
  res->RES_LOCK_ZOOM->write(true);
  auto m = make(); // 512 × 512 at zoom 1
  size(*m, 400, 300);
  EXPECT_EQ(port.relayouts, 1);
  EXPECT_EQ(port.bars[1].thumb, 400); // window pixels at zoom 1
  EXPECT_EQ(port.bars[0].range, 512);
  res->RES_REVIEW_ZOOM->write(2.0); // offsets (200, 150); bars in image pixels
  EXPECT_EQ(port.bars[1].position, 100);
  EXPECT_EQ(port.bars[1].thumb, 200);
  EXPECT_EQ(port.bars[1].range, 512);
  m->on_scroll(true, scroll_kind::thumb_track, 100, 512, 200, 10);
  EXPECT_EQ(m->offset_x, 20);
  EXPECT_EQ(port.bars[1].position, 10);
  // Upside down the vertical bar runs the other way: 1024 − 300 − 150 = 574.
  res->RES_INVERT_BSCAN->write(true);
  EXPECT_EQ(port.bars[0].position, 287);
  // Upside down, the top of the bar is the largest offset, 1024 − 300 = 724.
  m->on_scroll(false, scroll_kind::top, 287, 512, 150, 0);
  EXPECT_EQ(m->offset_y, 724);
  // Zooming, scrolling and turning the picture over keep the layout; only the bars' coming and
  // going changes it.
  EXPECT_EQ(port.relayouts, 1);
  // Without bars both go; the offsets of the overflowing image stay.
  res->RES_USE_SCROLLBARS->write(false);
  EXPECT_EQ(port.bars[0].range, 0);
  EXPECT_EQ(port.bars[1].range, 0);
  EXPECT_EQ(m->offset_x, 20);
  EXPECT_EQ(m->offset_y, 724);
  EXPECT_EQ(port.relayouts, 2);
}

TEST_F(review_model_test, offsets_set_by_the_editor_are_kept) {
  auto m = make();
  res->RES_LOCK_ZOOM->write(true);
  size(*m, 400, 300);
  m->offset_x = 37;
  m->offset_y = 11;
  // Without this flag the zoom would hold the window's centre and give 2 × (37 + 200) − 200 = 274
  // and 2 × (11 + 150) − 150 = 172. The change uses the flag up, so the next zoom holds the centre
  // again.
  m->offsets_from_mouse = true;
  res->RES_REVIEW_ZOOM->write(2.0);
  EXPECT_EQ(m->offset_x, 37);
  EXPECT_EQ(m->offset_y, 11);
  EXPECT_FALSE(m->offsets_from_mouse);
}

TEST_F(review_model_test, finding_a_location_moves_only_an_overflowing_view) {
  auto m = make();
  size(*m, 600, 600); // 512 × 512 fits
  const int repaints = port.repaints;
  // These two only name the place; writing FINDING_LOCATION sets off the move. With the whole
  // image in view there is nowhere to scroll, so not even a repaint follows.
  res->FIND_LOCATION_X->write(500);
  res->FIND_LOCATION_Y->write(500);
  res->FINDING_LOCATION->write(-1, -2, -2, -2);
  EXPECT_EQ(m->offset_x, 0);
  EXPECT_EQ(m->offset_y, 0);
  EXPECT_EQ(port.repaints, repaints);

  res->RES_LOCK_ZOOM->write(true);
  res->RES_REVIEW_ZOOM->write(2.0); // 1024 × 1024 in 600 × 600
  const int zoomed = port.repaints;
  // y stays at 500 from before. At zoom 2 the place is (600, 1000), and half the window, 300, is
  // taken off each. That gives 300 across, but 700 down exceeds the limit of 424.
  res->FIND_LOCATION_X->write(300);
  res->FINDING_LOCATION->write(-1, -2, -2, -2);
  EXPECT_EQ(m->offset_x, 600 - 300);
  EXPECT_EQ(m->offset_y, 1024 - 600); // 1000 − 300, held within the image
  EXPECT_GT(port.repaints, zoomed);
}

TEST_F(review_model_test, a_new_frame_count_resets_the_thickness_record) {
  auto m = make();
  // The record belongs to the resource, so the view's reset shows through this pointer.
  thickness *t = res->RES_THICKNESS->read(nullptr);
  ASSERT_NE(t, nullptr);
  t->fitted = t->sampled = true;
  t->profile.assign(60, 1.0);
  res->RES_BUF_CURRENT_FRAME->write(3); // fetches, but keeps the fit
  EXPECT_TRUE(t->fitted);
  res->RES_BUF_FRAMES->write(0);
  // Going by way of 0 makes this a change whatever the count was before.
  res->RES_BUF_FRAMES->write(2);
  EXPECT_FALSE(t->fitted);
  EXPECT_FALSE(t->sampled);
  EXPECT_TRUE(t->profile.empty());
}

TEST_F(review_model_test, fetches_the_current_frame_and_its_pose) {
  auto m = make();
  res->RES_BUF_WIDTH->write(4);
  res->RES_BUF_HEIGHT->write(2);
  for (int f = 0; f < 2; ++f) {
    // Frames and poses go into the buffer before RES_BUF_FRAMES is written, since that write makes
    // the view fetch. Each image holds 4 × 2 = 8 bytes, and each pose starts with its frame
    // number, which tells the two apart.
    bufp->images.push_back(cip_t(new unsigned char[8](), nullptr, 8));
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{float(f), 0, 0, 0, 0, 0}));
  }
  res->RES_BUF_FRAMES->write(2);
  EXPECT_TRUE(m->have_image);
  // Comparing addresses shows that the view holds the buffer's own image and not a copy of its
  // pixels.
  EXPECT_EQ(m->image.ptr, bufp->images[0].ptr);
  res->RES_BUF_CURRENT_FRAME->write(1);
  EXPECT_EQ(m->image.ptr, bufp->images[1].ptr);
  EXPECT_EQ(m->pose.get()[0], 1.0f);
  EXPECT_TRUE(m->texture_dirty);
  EXPECT_EQ(m->image_width, 4);
  // The frames go: nothing is shown, the records are kept.
  res->RES_BUF_FRAMES->write(0);
  EXPECT_FALSE(m->have_image);
  EXPECT_EQ(m->image.ptr, bufp->images[1].ptr);
}

TEST_F(review_model_test, what_repaints) {
  auto m = make();
  // The cases share one view and run in order, so their order matters: choosing an object repaints
  // nothing while all are shown, but does once the "just current" case has been written. That is
  // also why the second choice is 6 and not 5 again.
  const struct {
    const char *what;
    std::function<void()> write;
    bool repaints;
  } cases[] = {
      {"tool", [] { res->RES_TOOL->write(tool_selection_t(4)); }, true},
      {"calipers", [] { res->RES_CALIPERS->write(calipers_t{}); }, true},
      {"object, all shown", [] { res->CURRENT_OBJECT->write(5); }, false},
      {"just current", [] { res->RES_TOOL_JUST_CURRENT->write(true); }, true},
      {"object, just current", [] { res->CURRENT_OBJECT->write(6); }, true},
      {"positions recorded", [] { res->RES_POS_REC->write(false); }, false},
      {"cog", [] { res->RES_DISPLAY_COG->write(false); }, true},
      {"contours", [] { res->CONT->write(-1, -2, -2, -2); }, true},
      {"calibration", [] { res->RES_ROLL->write(3.0); }, true},
      {"pixel size", [] { res->RES_YSCALE->write(0.03); }, true},
      {"thickness", [] { res->RES_REDISPLAY_THICKNESS->write(-1, -2, -2, -2); }, true},
      {"outlines", [] { res->RES_SEE_OUTLINES->write(0); }, true},
      {"see draw", [] { res->RES_SEE_DRAW->write(true); }, true},
      {"see mark", [] { res->RES_SEE_MARK->write(true); }, true},
      {"see model", [] { res->RES_SEE_SSM->write(true); }, true},
      {"landmarks", [] { res->LANDMARK->write(-1, -2, -2, -2); }, true},
      {"surfaces", [] { res->SURFACE->write(-1, -2, -2, -2); }, true},
      {"curves", [] { res->CURVE->write(-1, -2, -2, -2); }, true},
      {"object properties", [] { res->OBJECT->write(-1, -2, -2, -2); }, true},
      {"task page", [] { res->RES_CURRENT_TASK_PAGE->write(2); }, true},
      {"visual page", [] { res->RES_CURRENT_VISUAL_PAGE->write(4); }, true},
      {"scroll bars", [] { res->RES_USE_SCROLLBARS->write(true); }, true},
      {"frame width", [] { res->RES_BUF_WIDTH->write(300); }, false}, // a new size, no new picture yet
  };
  for (const auto &c : cases) {
    const int before = port.repaints;
    c.write();
    EXPECT_EQ(port.repaints > before, c.repaints) << c.what;
  }
  res->RES_BACKGROUND->write("#ffffff");
  EXPECT_EQ(port.background, "#ffffff");
  // Nothing draws in these tests, so the flag would stay set from earlier writes and has to be
  // cleared before each check.
  m->texture_dirty = false;
  res->RES_CMAP_CHANGED->write(-1, -2, -2, -2);
  EXPECT_TRUE(m->texture_dirty);
  // Each of these alters the picture itself, so it must both mark the texture and repaint.
  // RES_DISPLAY_PIXELS is flipped rather than set, which makes the write a change whatever its
  // default.
  for (const auto &dirty : std::initializer_list<std::function<void()>>{
           [] { res->RES_DISPLAY_PIXELS->write(!res->RES_DISPLAY_PIXELS->read(nullptr)); },
           [] { res->RES_INVERT_BSCAN->write(true); }, [] { res->RES_MASKED_DATA->write(1); },
           [] { res->RES_CMAP_LABELS->write(true); }}) {
    m->texture_dirty = false;
    const int before = port.repaints;
    dirty();
    EXPECT_TRUE(m->texture_dirty);
    EXPECT_GT(port.repaints, before);
  }
  res->RES_GLUT_FONT->write(0);
  EXPECT_TRUE(m->need_fonts);
}
