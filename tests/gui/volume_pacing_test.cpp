// Slider steps on the Volume page while the volume takes long to render: eight
// quick steps are answered by one render, with the latest value, which opens the
// progress dialog and hands the event thread a report after every batch of its
// work, no batch drawing more than the first. The program's clock is the test's:
// it moves only as the test's loop turns, and while a render runs each look at
// it finds one batch's time gone, so what is checked is what the schedule
// decides, the same on a machine of any speed or load. The time the event
// thread is actually held is measured by tools/bench/gui_volume_pacing.cpp.

#include "control_events.h"
#include "forwarding_port.h"
#include "shell_fixture.h"

#include "app/control_ids.h"
#include "core/long_progress.h"
#include "support/posed_frames.h"
#include "view3d/outline_canvas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// The test's clock: still but for the test's loop, and a batch on at each look
// while a render runs.
struct test_clock {
  static inline int64_t now = 0;
  static inline const outline_canvas *canvas = nullptr;
  static int64_t look() {
    if (canvas && canvas->schedule.running()) now += render_pace::batch_us;
    return now;
  }
};

// The dialogs opened and the shares of the work each report gave.
struct progress_record final : forwarding_port {
  int dialogs = 0;
  std::vector<int> values;
  explicit progress_record(ui_port &real) : forwarding_port(real) {}
  void progress_begin(const wxString &t, const wxString &m, int n, bool c) override {
    ++dialogs;
    values.clear();
    real.progress_begin(t, m, n, c);
  }
  bool progress_update(int value, const wxString &m) override {
    values.push_back(value);
    return real.progress_update(value, m);
  }
};

class volume_pacing : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    real_clock = long_progress::clock_us;
    test_clock::now = 0;
    test_clock::canvas = nullptr;
    long_progress::clock_us = test_clock::look;
    ASSERT_TRUE(start({"dir=" + home}));
    test_clock::canvas = main_win->outline_win;
    outline_canvas::test_pass = [](outline_canvas &) {
      painted_values.push_back(res->RES_VOLUME_GRADIENT->value);
      painted_coarse.push_back(res->RES_DYNAMIC_VOLUME->value);
      last_paint = test_clock::now;
    };
    painted_values.clear();
    painted_coarse.clear();
  }
  void TearDown() override {
    outline_canvas::test_pass = nullptr;
    if (main_win) {
      command(ID_VISUAL_BLANK);
      settle();
      bufp->clear(0, 0);
      res->RES_BUF_FRAMES->write(0);
    }
    test_clock::canvas = nullptr;
    long_progress::clock_us = real_clock;
    shell_fixture::TearDown();
  }

  // The program's loop for `ms` milliseconds of the test's clock, 5 ms a turn.
  static void run_for(int64_t ms) {
    for (const int64_t end = test_clock::now + ms * 1000; test_clock::now < end;) {
      test_clock::now += 5000;
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
      wxMilliSleep(1);
    }
  }
  // Runs the loop until no render is due or running and none has drawn for as
  // long as any change may wait (five minutes of real time at most, for a
  // schedule that never settles).
  void run_until_quiet() {
    const outline_canvas &canvas = *main_win->outline_win;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    const int64_t start = test_clock::now;
    do
      run_for(20);
    while (std::chrono::steady_clock::now() < limit &&
           (canvas.schedule.stale() || canvas.schedule.running() ||
            test_clock::now - std::max(last_paint, start) < render_schedule::longest_wait_us));
  }

  // A 128³ ball shown on the Volume page, its first picture drawn: hundreds of
  // slices, many batches.
  void show_ball() {
    const int n = 128;
    std::vector<std::vector<float>> poses;
    for (int k = 0; k < n; ++k)
      poses.push_back({0, 0, float(k * 0.05), 0, 0, 0});
    res->RES_XSCALE->write_no_changeprocs(0.05);
    res->RES_YSCALE->write_no_changeprocs(0.05);
    res->RES_ZSCALE->write_no_changeprocs(0.05);
    res->RES_POS_REC->write_no_changeprocs(true);
    load_posed_frames(n, n, poses, [n](int f, int x, int y) {
      const double r = std::hypot(x - n / 2.0, y - n / 2.0, f - n / 2.0);
      return r < n * 0.45 ? 120 + int(100 * (1 - r / (n * 0.45))) : 10;
    });
    command(ID_VISUAL_VOLUME);
    ASSERT_EQ(res->RES_CURRENT_VISUAL_PAGE->value, 3);
    run_until_quiet();
    ASSERT_FALSE(painted_values.empty()) << "the volume was never rendered";
  }
  // A mouse event as the 3D view receives it, the left button held or not.
  static void mouse(wxEventType type, int x, int y, bool left_held) {
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.m_leftDown = left_held;
    e.SetEventObject(main_win->outline_win);
    main_win->outline_win->ProcessWindowEvent(e);
  }

  int64_t (*real_clock)() = nullptr;
  static inline std::vector<bool> painted_coarse;
  static inline std::vector<long> painted_values;
  static inline int64_t last_paint = 0;
};

} // namespace

TEST_F(volume_pacing, eight_slider_steps_render_once_and_report_after_every_batch) {
  ASSERT_NO_FATAL_FAILURE(show_ball());

  wxSlider *slider = main_win->volume_gradient_slider;
  const int first = slider->GetValue();
  progress_record port(ui());
  port_guard guard(&port);
  painted_values.clear();
  const outline_canvas &canvas = *main_win->outline_win;
  const long renders_before = canvas.renders;
  // The steps come as fast as a key repeats.
  for (int step = 1; step <= 8; ++step) {
    queue_arrow_step(slider, first + step);
    run_for(40);
  }
  run_until_quiet();
  const long renders = canvas.renders - renders_before;

  EXPECT_EQ(res->RES_VOLUME_GRADIENT->value, first + 8);
  EXPECT_EQ(renders, 1) << "the steps are one burst";
  ASSERT_FALSE(painted_values.empty());
  EXPECT_EQ(painted_values.back(), first + 8) << "the render shows the latest value";
  EXPECT_EQ(port.dialogs, 1);
  // Every batch takes a batch's time by the render's clock, so each keeps the
  // first one's size and ends with a report: between two reports, and before
  // the first, the render draws one batch's share of the picture (give or take
  // the rounding to whole percents).
  ASSERT_GE(port.values.size(), 10u) << "reports of a render cut into batches";
  const int batch = port.values[0];
  for (size_t i = 1; i < port.values.size(); ++i)
    EXPECT_LE(port.values[i] - port.values[i - 1], batch + 1) << "report " << i << " of " << port.values.size();
  EXPECT_GE(port.values.back() + batch + 1, 100) << "the reports reach the end of the render";
  std::printf("[ pacing ] %ld renders, %d progress dialogs, %zu reports of %d%% or so each\n", renders, port.dialogs,
              port.values.size(), batch);
}

TEST_F(volume_pacing, a_drag_renders_coarsely_without_a_dialog_and_its_end_renders_once_in_full) {
  ASSERT_NO_FATAL_FAILURE(show_ball());
  ASSERT_FALSE(painted_coarse.back());
  main_win->SetTool(1); // Drag
  const outline_canvas &canvas = *main_win->outline_win;
  // The button comes up over the view, or over a window that took the pointer
  // meanwhile, so that the view sees the pointer move on with no button held.
  const struct {
    const char *ending;
    wxEventType type;
  } endings[] = {{"release", wxEVT_LEFT_UP}, {"motion without a button", wxEVT_MOTION}};
  for (const auto &end : endings) {
    progress_record port(ui());
    port_guard guard(&port);
    painted_coarse.clear();
    // Twenty pixels over about two seconds.
    mouse(wxEVT_LEFT_DOWN, 100, 100, true);
    for (int step = 1; step <= 20; ++step) {
      mouse(wxEVT_MOTION, 100 + step, 100, true);
      run_for(100);
    }
    run_until_quiet();
    EXPECT_TRUE(res->RES_DYNAMIC_VOLUME->value) << end.ending;
    ASSERT_FALSE(painted_coarse.empty()) << end.ending;
    EXPECT_EQ(std::count(painted_coarse.begin(), painted_coarse.end(), false), 0) << end.ending;
    EXPECT_EQ(port.dialogs, 0) << end.ending << ": a drag's render holds no modal dialog";

    const long renders_before = canvas.renders;
    painted_coarse.clear();
    mouse(end.type, 120, 100, false);
    run_until_quiet();
    EXPECT_FALSE(res->RES_DYNAMIC_VOLUME->value) << end.ending;
    EXPECT_FALSE(main_win->outline_win->mouse.rotating) << end.ending;
    EXPECT_EQ(canvas.renders - renders_before, 1) << end.ending;
    EXPECT_EQ(painted_coarse, std::vector<bool>{false}) << end.ending;
    // Later renders (a frame change) are drawn in full too.
    painted_coarse.clear();
    res->RES_BUF_CURRENT_FRAME->write(res->RES_BUF_CURRENT_FRAME->value + 1);
    run_until_quiet();
    ASSERT_FALSE(painted_coarse.empty()) << end.ending;
    EXPECT_EQ(std::count(painted_coarse.begin(), painted_coarse.end(), true), 0) << end.ending;
  }
}
