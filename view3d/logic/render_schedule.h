#pragma once
// When the 3D view renders a slow picture. A change of what it shows only marks
// the picture stale; one render follows once the changes pause (or have gone on
// for a while), with the values of that moment, so a run of slider steps or key
// presses costs one render instead of one each. A change that arrives while a
// render runs makes one more render follow it. And while one render runs, when it
// reports progress: the dialog with Cancel once it has taken a quarter of a
// second, then a few updates a second, the work done in batches that each take
// about a seventh of a second between two looks at the clock.

#include <cstdint>

class render_schedule {
public:
  // A burst of changes has ended after this long without another.
  static constexpr int64_t quiet_us = 150000;
  // Changes that never pause still render this long after the first of them.
  static constexpr int64_t longest_wait_us = 500000;

  // A change at `now` (microseconds on any steady clock); `settle` false asks for
  // the render as soon as the pending events are handled (a window uncovered, a
  // size change), true waits for the burst to end.
  void change(int64_t now, bool settle = true);
  // When the next render is due, or -1 when none is (nothing stale, or a render
  // is running: it is due again once the render finishes).
  int64_t due() const;
  // Asked at `now`: true when a render must start; it then counts as running and
  // the picture as fresh until the next change.
  bool start(int64_t now);
  // The render has ended, finished or cancelled.
  void finish() { running_ = false; }
  // A render took the picture up at once, outside the schedule (a screenshot):
  // the changes before it are drawn.
  void drawn() {
    if (!running_) stale_ = false;
  }
  bool stale() const { return stale_; }
  bool running() const { return running_; }

private:
  bool stale_ = false, running_ = false;
  int64_t first_ = 0, last_ = 0;
  bool settle_ = true;
};

// The pace of one long render's progress reports.
class render_pace {
public:
  // The dialog opens when the render has run this long.
  static constexpr int64_t dialog_after_us = 250000;
  // and is updated at most this often.
  static constexpr int64_t update_every_us = 100000;
  // A batch of work between two looks at the clock should last about this long:
  // the driver only shares out the work queued since the last look, and a volume's
  // rays need many tiles of the picture queued to keep its threads busy; the
  // dialog still opens within dialog_after_us and a batch of a look.
  static constexpr int64_t batch_us = 150000;

  explicit render_pace(int64_t now) : started_(now), last_(now) {}
  enum class report { none, open, update };
  // At a look at the clock at `now`.
  report at(int64_t now);
  bool shown() const { return shown_; }

  // The units of work in the next batch, from the last batch of `done` units that
  // took `took_us`: scaled to last batch_us, at least one unit, and never more
  // than four times the last.
  static long next_batch(long done, int64_t took_us);

private:
  int64_t started_, last_;
  bool shown_ = false;
};
