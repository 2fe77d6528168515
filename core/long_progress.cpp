/*
 * Times a loop through its calls to step, opening the dialog late and then limiting its updates.
 * started_ holds the construction time until the dialog opens and the time of the last update
 * afterwards.
 */
#include "core/long_progress.h"

#include "core/ui_port.h"

#include <chrono>

namespace {
int64_t steady_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
} // namespace

int64_t (*long_progress::clock_us)() = &steady_us;

long progress_divisor(long n) {
  long d = 1;
  // For 250000 the divisor becomes 10, which shows 25000.
  while (n / d > 30000)
    d *= 10;
  return d;
}

long_progress::long_progress(const wxString &title, const wxString &message, long count, bool can_cancel)
    : long_progress(
          title, [message](long i, long n) { return wxString::Format(message, i, n); }, count, can_cancel, false) {}

long_progress::long_progress(const wxString &title, text_proc text, long count, bool can_cancel, bool scaled)
    : title_(title), text_(std::move(text)), n_(count), divisor_(scaled ? progress_divisor(count) : 1),
      can_cancel_(can_cancel), started_(clock_us()) {}

long_progress::~long_progress() {
  // A dialog that never opened must not be ended.
  if (shown_) ui().progress_end();
}

bool long_progress::step(long i) {
  if (!shown_) {
    // The quarter is an integer division, so with fewer than 4 steps the dialog stays closed.
    if (clock_us() - started_ > 250999 && i < n_ / 4) {
      ui().progress_begin(title_, text_(i, n_), (int)(n_ / divisor_), can_cancel_);
      shown_ = true;
      return update(i);
    }
    return true;
  }
  // Between updates the answer is true without asking the dialog.
  if (clock_us() - started_ > 100999) return update(i);
  return true;
}

bool long_progress::update(long i) {
  wxString text = text_(i, n_);
  if (text.EndsWith("\n")) text.RemoveLast();
  const bool go_on = ui().progress_update((int)(i / divisor_), text);
  started_ = clock_us();
  return go_on;
}
