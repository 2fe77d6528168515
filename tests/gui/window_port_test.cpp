// Change procedures repaint their views: within one batch each asked window is
// drawn once, after the last procedure and before the batch returns. A new
// status text does not draw the other windows ahead of them.

#include "app/quiet_status_bar.h"
#include "resources/dq_resource.h"
#include "support/store_fixture.h"
#include "views/window_port.h"
#include "window_read_back.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/window.h>

#include <functional>

namespace {

// A window that counts its paints and notes the value shown at the last one.
struct counting_window final : wxWindow {
  counting_window(wxWindow *parent, const long *shown_) : wxWindow(parent, wxID_ANY), shown(shown_) {
    Bind(wxEVT_PAINT, [this](wxPaintEvent &) {
      wxPaintDC dc(this);
      ++paints;
      last_seen = *shown;
    });
  }
  const long *shown;
  int paints = 0;
  long last_seen = -1;
};

struct acting final : base_functor {
  explicit acting(std::function<void()> act_) : act(std::move(act_)) {}
  void call() override { act(); }
  std::function<void()> act;
};

// Shows the frame and lets the toolkit settle until the view is on screen.
bool shown_on_screen(wxFrame *frame, wxWindow *view) {
  frame->Show();
  for (int i = 0; i < 200 && !view->IsShownOnScreen(); ++i)
    settle_toolkit(1);
  settle_toolkit(10);
  return view->IsShownOnScreen();
}

// Lets the toolkit settle until the view has gone 20 rounds without a paint (at
// most about 2 s): on a loaded machine the frame's last configure and expose can
// come well after it is first shown, and would be counted as the test's own.
void settle_paints(const counting_window *view) {
  int still = 0;
  for (int i = 0; i < 400 && still < 20; ++i) {
    const int before = view->paints;
    settle_toolkit(1);
    still = view->paints == before ? still + 1 : 0;
  }
}

using window_ports = store_fixture;

} // namespace

TEST_F(window_ports, a_batch_draws_each_asked_window_once_with_its_final_state) {
  auto *a = new long_res_t(0, L"A", 0, 1);
  auto *b = new long_res_t(0, L"B", 0, 1);
  wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "ports");
  auto *view = new counting_window(frame, &b->value);
  frame->SetClientSize(200, 150);
  view->SetSize(200, 150);
  ASSERT_TRUE(shown_on_screen(frame, view));
  settle_paints(view);
  window_port port(view);

  // Both procedures repaint; the second sees B's new value.
  acting first([&] { port.repaint(); }), second([&] { port.repaint(); });
  a->add_proc(&first);
  b->add_proc(&second);
  const int before = view->paints;
  a->write_no_changeprocs(1);
  b->write_no_changeprocs(7);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(view->paints, before + 1);
  EXPECT_EQ(view->last_seen, 7);

  // Outside a batch a repaint still draws at once.
  const int after_batch = view->paints;
  port.repaint();
  EXPECT_EQ(view->paints, after_batch + 1);

  a->remove_worry(&first);
  b->remove_worry(&second);
  frame->Destroy();
  settle_toolkit(5);
}

// The main window's status bar shows a new text with the next paint instead of
// drawing the whole window at once, which drew the views before their change
// procedures had run.
TEST_F(window_ports, a_status_text_leaves_the_other_windows_to_their_own_paints) {
  wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "status");
  frame->SetStatusBar(new quiet_status_bar(frame, wxID_ANY, wxSTB_DEFAULT_STYLE, "status"));
  const long shown = 0;
  auto *view = new counting_window(frame, &shown);
  frame->SetClientSize(200, 150);
  ASSERT_TRUE(shown_on_screen(frame, view));
  settle_paints(view);

  view->Refresh();
  const int before = view->paints;
  frame->SetStatusText("a document", 0);
  EXPECT_EQ(view->paints, before);
  settle_toolkit(10);
  EXPECT_EQ(view->paints, before + 1);
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "a document");
  frame->Destroy();
  settle_toolkit(5);
}
