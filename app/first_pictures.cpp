#include "app/first_pictures.h"

#include "app/main_frame.h"
#include "ui/yield_for.h"
#include "view3d/outline_canvas.h"
#include "views/review_canvas.h"

#include <wx/stopwatch.h>
#include <wx/utils.h>

void draw_first_pictures(MainFrame &frame) {
  const auto waiting = [&] {
    const review_canvas *review = frame.review_win;
    const outline_canvas *view3d = frame.outline_win;
    // A view that is not shown, or a 3D view that only shows a kept volume
    // picture, draws nothing to wait for.
    return (review && review->IsShownOnScreen() && review->need_init_gl) ||
           (view3d && view3d->IsShownOnScreen() && view3d->need_init_gl && !view3d->view.volume_active);
  };
  const wxStopWatch clock;
  while (waiting() && clock.Time() < 1000) {
    yield_all_but_input();
    if (waiting()) wxMilliSleep(2);
  }
}
