#pragma once
// Independent items prepared on several threads and taken one by one, in
// order, on the calling thread: a load decodes its frames on every core while
// the frame buffer, the tables, the log and the progress dialog see them
// exactly as one thread would hand them over.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Workers a load uses: 0 means one per core (tests set 1, 2 or 8).
extern unsigned load_threads;
// load_threads, or the number of cores when it is 0 (at least 1).
unsigned load_thread_count();

// Calls prepare(i) for i in [0, count) on `threads` threads and take(i, item)
// on this thread in order of i. take returning false ends the run: no later
// item is taken, the workers finish the items they hold and the items not
// taken are destroyed. Workers run at most a few items ahead of take, so an
// early end wastes little. An exception from prepare is thrown again from
// here when its item's turn comes. Returns the number of items taken.
template <class Item, class Prepare, class Take>
long run_ordered(long count, unsigned threads, Prepare prepare, Take take) {
  if (threads <= 1 || count <= 1) {
    for (long i = 0; i < count; ++i)
      if (!take(i, prepare(i))) return i + 1;
    return count;
  }
  struct slot {
    std::optional<Item> item;
    std::exception_ptr error;
    bool done = false;
  };
  std::mutex m;
  std::condition_variable ready, room;
  std::vector<slot> slots((size_t)count);
  long next = 0, taken = 0;
  bool stop = false;
  const long ahead = 4L * threads;

  auto work = [&] {
    for (;;) {
      long i;
      {
        std::unique_lock<std::mutex> lock(m);
        room.wait(lock, [&] { return stop || next >= count || next < taken + ahead; });
        if (stop || next >= count) return;
        i = next++;
      }
      std::optional<Item> item;
      std::exception_ptr error;
      try {
        item.emplace(prepare(i));
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(m);
      slots[(size_t)i].item = std::move(item);
      slots[(size_t)i].error = error;
      slots[(size_t)i].done = true;
      ready.notify_all();
    }
  };
  std::vector<std::thread> workers;
  // Stops and joins the workers however the run ends, before the slots go.
  struct joiner {
    std::mutex &m;
    bool &stop;
    std::condition_variable &room;
    std::vector<std::thread> &workers;
    ~joiner() {
      {
        std::lock_guard<std::mutex> lock(m);
        stop = true;
      }
      room.notify_all();
      for (std::thread &t : workers)
        t.join();
    }
  } join_at_end{m, stop, room, workers};
  try {
    for (unsigned t = 0; t < threads && (long)t < count; ++t)
      workers.emplace_back(work);
  } catch (const std::exception &) {
    // Fewer threads than asked: those that started prepare every item.
  }
  if (workers.empty()) return run_ordered<Item>(count, 1, prepare, take);

  for (long i = 0; i < count; ++i) {
    std::optional<Item> item;
    {
      std::unique_lock<std::mutex> lock(m);
      ready.wait(lock, [&] { return slots[(size_t)i].done; });
      if (slots[(size_t)i].error) std::rethrow_exception(slots[(size_t)i].error);
      item = std::move(slots[(size_t)i].item);
      slots[(size_t)i].item.reset();
      taken = i + 1;
    }
    room.notify_all();
    if (!take(i, std::move(*item))) return i + 1;
  }
  return count;
}

// Items from `first` to count - 1 through run_ordered a batch at a time:
// make(i, &job) makes item i's job on this thread (false: item i cannot be
// read this way, and the run stops before it), prepare(i, job) turns it into
// an Item on a worker, take(i, item) takes it in order (false ends the run,
// with *go_on false). Only a batch of jobs exists at once, so a count read
// from a damaged file costs no more than the items actually tried. Returns
// the first item not tried when make refused one, else count.
template <class Job, class Item, class Make, class Prepare, class Take>
long run_in_batches(long first, long count, unsigned threads, Make make, Prepare prepare, Take take, bool *go_on) {
  constexpr long batch = 512;
  for (long from = first; *go_on && from < count; from += batch) {
    std::vector<Job> jobs;
    bool refused = false;
    for (long i = from; i < std::min(count, from + batch) && !refused; ++i) {
      Job job;
      refused = !make(i, &job);
      if (!refused) jobs.push_back(std::move(job));
    }
    run_ordered<Item>((long)jobs.size(), threads, [&](long k) { return prepare(from + k, std::move(jobs[(size_t)k])); },
                      [&](long k, Item item) { return *go_on = take(from + k, std::move(item)); });
    if (refused) return from + (long)jobs.size();
  }
  return count;
}

// Calls work(i) for every i in [0, count), shared out over `threads` threads
// (this one among them) in no particular order; for items that touch nothing
// in common. Fewer threads than asked, when the system refuses more, only
// means this thread does more of the items.
template <class Work> void run_parallel(long count, unsigned threads, Work work) {
  if (threads <= 1 || count <= 1) {
    for (long i = 0; i < count; ++i)
      work(i);
    return;
  }
  std::atomic<long> next{0};
  auto loop = [&] {
    for (long i; (i = next.fetch_add(1)) < count;)
      work(i);
  };
  std::vector<std::thread> pool;
  try {
    const long helpers = std::min<long>(threads, count) - 1;
    pool.reserve((size_t)helpers);
    for (long t = 0; t < helpers; ++t)
      pool.emplace_back(loop);
  } catch (const std::exception &) {
  }
  loop();
  for (std::thread &t : pool)
    t.join();
}
