// Slider steps on the Volume page while the volume takes seconds to render, in
// the whole program started inside this one (run under xvfb-run): eight steps of
// the gradient slider about 40 ms apart, as a held arrow key gives them, over a
// 256^3 CT-like stack with radiant shadows. Each round prints the renders that
// answered the steps (the goal: at most two, the last with the latest value),
// the longest the event thread went without handling an event or giving a
// progress report (the goal: at most 0.5 s) and the progress dialogs opened.
// The figures are wall time, so they swing with the machine's load, which is
// printed before and after.
//
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench_gui_volume_pacing [--rounds R]
//      (R defaults to 3)

#include "bench_volume.h"

#include "app/control_ids.h"
#include "app/main_frame.h"
#include "tests/gui/control_events.h"
#include "tests/gui/forwarding_port.h"

#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(bench_clock::now().time_since_epoch()).count();
}

// The moments the event thread shows it is free: the start of every event it
// handles, every turn of the bench's own loop, and every progress report (the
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

std::vector<long> painted_values;
int64_t last_paint = 0;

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

void command(int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  main_win->GetEventHandler()->ProcessEvent(event);
}

} // namespace

int main(int argc, char **argv) {
  int rounds = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  bench_dir dir("kel_bench_pacing");
  // The program's settings go to a folder of the bench's own.
  setenv("HOME", dir.path.c_str(), 1);
  wxApp::SetInstance(new MainWindow);
  int wx_argc = 1;
  char *wx_argv[] = {argv[0], nullptr};
  if (!wxInitialize(wx_argc, wx_argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  MainWindow &app = *static_cast<MainWindow *>(wxTheApp);
  wxArrayString args;
  args.push_back("dir=" + wxString(dir.path.string()));
  if (!app.start_up(args)) {
    std::fprintf(stderr, "the program did not start\n");
    return 1;
  }
  run_for(200);

  make_ct_stack(256, 256, 0.1, 0.1, dir / "stack.raw");
  res->RES_POS_REC->write(true);
  set_bench_transfer_function();
  res->RES_RADIANT_SHADOWS->write(true);
  outline_canvas::test_pass = [](outline_canvas &) {
    painted_values.push_back(res->RES_VOLUME_GRADIENT->value);
    last_paint = now_us();
  };
  command(ID_VISUAL_VOLUME);
  // The first picture, with its data texture, before the steps.
  run_until_quiet(1500, 600);
  if (painted_values.empty()) {
    std::fprintf(stderr, "the volume was never rendered\n");
    return 1;
  }

  std::printf("256^3 CT-like stack, radiant shadows, the 3D view at %d x %d, %s\n",
              main_win->outline_win->GetClientSize().x, main_win->outline_win->GetClientSize().y,
              (const char *)glGetString(GL_RENDERER));
  print_load_average("before");
  wxSlider *slider = main_win->volume_gradient_slider;
  const outline_canvas &canvas = *main_win->outline_win;
  for (int round = 0; round < rounds; ++round) {
    const int first = slider->GetValue() > slider->GetMax() - 8 ? slider->GetMin() : slider->GetValue();
    heartbeats beats;
    progress_beats port(ui(), beats);
    ui_port *old = set_ui_port(&port);
    wxEvtHandler::AddFilter(&beats);
    painted_values.clear();
    const long renders_before = canvas.renders;
    const int64_t started = now_us();
    for (int step = 1; step <= 8; ++step) {
      queue_arrow_step(slider, first + step);
      run_for(40, &beats);
    }
    run_until_quiet(1500, 600, &beats);
    wxEvtHandler::RemoveFilter(&beats);
    set_ui_port(old);
    const double took = double(now_us() - started) / 1e6;
    const long renders = canvas.renders - renders_before;
    const bool latest = !painted_values.empty() && painted_values.back() == first + 8;
    std::printf("round %d: %ld renders (goal at most 2), the last %s; longest hold of the event thread %.3f s "
                "(goal at most 0.5 s); %d progress dialogs; %.1f s\n",
                round + 1, renders, latest ? "with the latest value" : "NOT with the latest value", beats.longest_gap(),
                port.dialogs, took);
    std::fflush(stdout);
  }
  print_load_average("after");

  outline_canvas::test_pass = nullptr;
  command(ID_VISUAL_BLANK);
  run_for(100);
  main_win->closing_after_script = true; // no questions on the way out
  main_win->Close(true);
  run_for(100);
  app.delete_globals();
  wxUninitialize();
  return 0;
}
