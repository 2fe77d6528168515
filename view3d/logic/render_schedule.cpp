/*
 * Decides from times passed in by the caller when a render is due, when its progress is reported
 * and how large the next batch is.
 */
#include "view3d/logic/render_schedule.h"

#include <algorithm>

void render_schedule::change(int64_t now, bool settle) {
  if (!stale_) {
    stale_ = true;
    first_ = now;
    settle_ = settle;
  } else if (!settle) {
    // One unsettled change makes the whole burst due at once.
    settle_ = false;
  }
  last_ = now;
}

int64_t render_schedule::due() const {
  if (!stale_ || running_) return -1;
  if (!settle_) return last_;
  return std::min(last_ + quiet_us, first_ + longest_wait_us);
}

bool render_schedule::start(int64_t now) {
  const int64_t when = due();
  if (when < 0 || now < when) return false;
  stale_ = false;
  running_ = true;
  return true;
}

render_pace::report render_pace::at(int64_t now) {
  if (!shown_) {
    if (now - started_ < dialog_after_us) return report::none;
    shown_ = true;
    last_ = now;
    return report::open;
  }
  if (now - last_ < update_every_us) return report::none;
  last_ = now;
  return report::update;
}

long render_pace::next_batch(long done, int64_t took_us) {
  done = std::max(done, 1L);
  if (took_us <= 0) return 4 * done;
  const long scaled = long(double(done) * double(batch_us) / double(took_us));
  // Ten units in 300000 µs give 5 next; in 10000 µs they would give 150, held to 40.
  return std::clamp(scaled, 1L, 4 * done);
}
