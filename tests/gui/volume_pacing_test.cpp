// Slider steps on the Volume page while the volume takes seconds to render: eight
// quick steps are answered by at most two renders, the last one with the latest
// value, and the event thread is never held half a second without the progress
// dialog being kept up to date.

#include "forwarding_port.h"
#include "shell_fixture.h"

#include "app/control_ids.h"
#include "support/posed_frames.h"
#include "support/sanitized_build.h"
#include "view3d/outline_canvas.h"

#include <wx/slider.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The moments the event thread shows it is free: the start of every event it
// handles, every turn of the test's own loop, and every progress report (the
// dialog's Cancel is live then).
struct heartbeats final : wxEventFilter {
  std::vector<int64_t> at;
  int FilterEvent(wxEvent &) override {
    at.push_back(now_us());
    return Event_Skip;
  }
  void beat() { at.push_back(now_us()); }
  // The longest stretch without a beat, in seconds.
  double longest_gap() const {
    int64_t gap = 0;
    for (size_t i = 1; i < at.size(); ++i)
      gap = std::max(gap, at[i] - at[i - 1]);
    return double(gap) / 1e6;
  }
};

struct progress_beats final : forwarding_port {
  heartbeats &beats;
  int dialogs = 0;
  progress_beats(ui_port &real, heartbeats &b) : forwarding_port(real), beats(b) {}
  void progress_begin(const wxString &t, const wxString &m, int n, bool c) override {
    beats.beat();
    ++dialogs;
    real.progress_begin(t, m, n, c);
  }
  bool progress_update(int value, const wxString &m) override {
    beats.beat();
    const bool go_on = real.progress_update(value, m);
    beats.beat();
    return go_on;
  }
  void progress_end() override {
    beats.beat();
    real.progress_end();
  }
};

class volume_pacing : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    outline_canvas::test_pass = [](outline_canvas &) {
      painted_values.push_back(res->RES_VOLUME_GRADIENT->value);
      last_paint = now_us();
    };
    painted_values.clear();
  }
  void TearDown() override {
    outline_canvas::test_pass = nullptr;
    if (main_win) {
      command(ID_VISUAL_BLANK);
      settle();
      bufp->clear(0, 0);
      res->RES_BUF_FRAMES->write(0);
    }
    shell_fixture::TearDown();
  }

  // The program's loop for `ms` milliseconds, each turn a beat.
  void run_for(int64_t ms, heartbeats *beats = nullptr) {
    const int64_t end = now_us() + ms * 1000;
    do {
      if (beats) beats->beat();
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
      if (beats) beats->beat();
      wxMilliSleep(2);
    } while (now_us() < end);
  }
  // Runs the loop until no paint has come for `quiet_ms` (and at least that long),
  // at most `limit_s` seconds.
  void run_until_quiet(int64_t quiet_ms, int64_t limit_s, heartbeats *beats = nullptr) {
    const int64_t start = now_us(), limit = start + limit_s * 1000000;
    do
      run_for(20, beats);
    while (now_us() < limit && now_us() - std::max(last_paint, start) < quiet_ms * 1000);
  }

  static inline std::vector<long> painted_values;
  static inline int64_t last_paint = 0;
};

} // namespace

TEST_F(volume_pacing, eight_slider_steps_render_at_most_twice_and_never_hold_the_event_thread) {
  // A 128³ ball, slow enough under a software driver that one render takes seconds.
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
  // The first picture, with its data texture, before the steps.
  run_until_quiet(1500, 300);
  ASSERT_FALSE(painted_values.empty()) << "the volume was never rendered";

  wxSlider *slider = main_win->volume_gradient_slider;
  const int first = slider->GetValue();
  heartbeats beats;
  progress_beats port(ui(), beats);
  port_guard guard(&port);
  wxEvtHandler::AddFilter(&beats);
  painted_values.clear();
  const outline_canvas &canvas = *main_win->outline_win;
  const long renders_before = canvas.renders;
  const int64_t started = now_us();
  // Each step as the slider reports an arrow key: the new position, a line step,
  // then the end of the change; the steps come about as fast as a key repeats.
  for (int step = 1; step <= 8; ++step) {
    slider->SetValue(first + step);
    for (wxEventType type : {wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_CHANGED}) {
      wxScrollEvent *e = new wxScrollEvent(type, slider->GetId(), first + step, wxHORIZONTAL);
      e->SetEventObject(slider);
      slider->GetEventHandler()->QueueEvent(e);
    }
    run_for(40, &beats);
  }
  run_until_quiet(1500, 300, &beats);
  wxEvtHandler::RemoveFilter(&beats);
  const double took = double(now_us() - started) / 1e6;
  const long renders = canvas.renders - renders_before;

  EXPECT_EQ(res->RES_VOLUME_GRADIENT->value, first + 8);
  EXPECT_GE(renders, 1);
  ASSERT_FALSE(painted_values.empty());
  EXPECT_EQ(painted_values.back(), first + 8) << "the last render shows the latest value";
  if (!sanitized_build()) {
    EXPECT_LE(renders, 2) << "renders for eight steps, in " << took << " s";
    EXPECT_LE(beats.longest_gap(), 0.5) << "with " << port.dialogs << " progress dialogs, in " << took << " s";
  }
  std::printf("[ pacing ] %ld renders, longest hold %.3f s, %d progress dialogs, %.1f s\n", renders,
              beats.longest_gap(), port.dialogs, took);
}
