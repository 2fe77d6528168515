// When the 3D view renders a slow picture: bursts of changes merge into one
// render with the latest values, a change during a render makes one more follow,
// and a long render reports progress at its pace in batches of about even length.

#include "view3d/logic/render_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t ms = 1000;

// Runs a schedule over changes at the given times (ms), polling it every
// millisecond as a timer would, each render lasting `render_ms`; the start times
// of the renders.
std::vector<int64_t> renders_for(const std::vector<int64_t> &changes, int64_t render_ms, int64_t until_ms) {
  render_schedule s;
  std::vector<int64_t> starts;
  int64_t busy_until = -1;
  size_t next = 0;
  for (int64_t t = 0; t <= until_ms; ++t) {
    if (busy_until == t) s.finish();
    while (next < changes.size() && changes[next] == t)
      s.change(t * ms), ++next;
    if (s.start(t * ms)) {
      starts.push_back(t);
      busy_until = t + render_ms;
    }
  }
  return starts;
}

} // namespace

TEST(render_schedule, bursts_of_changes_merge_into_one_render_after_they_pause) {
  const struct {
    const char *what;
    std::vector<int64_t> changes;
    int64_t render_ms;
    std::vector<int64_t> starts;
  } cases[] = {
      {"nothing changed", {}, 10, {}},
      {"one change waits for the pause", {0}, 10, {150}},
      {"eight key steps 40 ms apart", {0, 40, 80, 120, 160, 200, 240, 280}, 3000, {430}},
      {"steps closer than the pause never wait past the longest wait",
       {0, 100, 200, 300, 400, 500, 600, 700},
       10,
       {500, 850}},
      {"two bursts apart render twice", {0, 40, 1000, 1040}, 10, {190, 1190}},
      // A render that is running is not started again; the changes made meanwhile
      // are drawn by one render after it, due at once as they waited long enough.
      {"changes during a render", {0, 200, 260, 320}, 2000, {150, 2150}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(renders_for(c.changes, c.render_ms, 5000), c.starts) << c.what;
}

TEST(render_schedule, what_is_due_and_when) {
  render_schedule s;
  EXPECT_EQ(s.due(), -1);
  EXPECT_FALSE(s.start(0));
  s.change(10 * ms);
  EXPECT_TRUE(s.stale());
  EXPECT_EQ(s.due(), 160 * ms);
  EXPECT_FALSE(s.start(159 * ms));
  EXPECT_TRUE(s.start(160 * ms));
  EXPECT_TRUE(s.running());
  EXPECT_FALSE(s.stale());
  EXPECT_EQ(s.due(), -1) << "nothing is due while a render runs";
  s.change(170 * ms);
  EXPECT_EQ(s.due(), -1);
  EXPECT_FALSE(s.start(900 * ms));
  s.finish();
  EXPECT_EQ(s.due(), 320 * ms);
  EXPECT_TRUE(s.start(900 * ms));
  s.finish();
  EXPECT_FALSE(s.start(2000 * ms)) << "one render for one change";

  // An uncovered window asks for its picture as soon as the events are handled,
  // also in the middle of a burst of changes.
  s.change(3000 * ms);
  s.change(3010 * ms, false);
  EXPECT_EQ(s.due(), 3010 * ms);
  s.change(3020 * ms);
  EXPECT_EQ(s.due(), 3020 * ms);
  EXPECT_TRUE(s.start(3020 * ms));
  s.finish();
  s.change(4000 * ms);
  EXPECT_EQ(s.due(), 4150 * ms) << "the next burst settles again";

  // A picture drawn outside the schedule takes up the changes before it, but not
  // those made while a render runs.
  s.drawn();
  EXPECT_FALSE(s.stale());
  s.change(5000 * ms);
  ASSERT_TRUE(s.start(5150 * ms));
  s.change(5200 * ms);
  s.drawn();
  EXPECT_TRUE(s.stale());
}

TEST(render_pace, the_dialog_opens_after_a_quarter_second_then_updates_ten_times_a_second) {
  render_pace p(1000 * ms);
  using R = render_pace::report;
  const struct {
    int64_t at_ms;
    R report;
  } steps[] = {{1000, R::none}, {1249, R::none},   {1250, R::open}, {1300, R::none},
               {1349, R::none}, {1350, R::update}, {1449, R::none}, {1460, R::update}};
  for (const auto &s : steps)
    EXPECT_EQ(p.at(s.at_ms * ms), s.report) << s.at_ms;
  EXPECT_TRUE(p.shown());
}

TEST(render_pace, batches_last_about_a_seventh_of_a_second) {
  const struct {
    long done;
    int64_t took_us;
    long next;
  } cases[] = {
      {4, 300 * ms, 2},   // too slow: halved
      {4, 75 * ms, 8},    // too quick: doubled
      {4, 1 * ms, 16},    // grows at most fourfold at a time
      {4, 0, 16},         // no measurable time
      {1, 2000 * ms, 1},  // never below one unit
      {0, 10 * ms, 4},    // an empty batch counts as one unit
      {10, 150 * ms, 10}, // on target
  };
  for (const auto &c : cases)
    EXPECT_EQ(render_pace::next_batch(c.done, c.took_us), c.next) << c.done << " in " << c.took_us;
}
