#include "volume/window_frames.h"

#include "core/ordered_workers.h"
#include "resources/res_catalogue.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

void window_frames(const cip_t *images, size_t count) {
  std::vector<const cip_t *> frames;
  frames.reserve(count);
  for (size_t i = 0; i < count; ++i)
    if (images[i].ptr && images[i].ptr->pixels16) frames.push_back(&images[i]);
  if (frames.empty()) return;
  // The smoothing pass across frames reads every frame's record, so while one
  // is asked for the frames go one after the other: the first runs the pass
  // over all of them when it applies.
  const bool across = res->RES_DICOM_FILTER_Z->value >= 1;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < frames.size();)
      frames[i]->update();
  };
  // A frame's first windowing writes memory that has never been touched: the
  // page faults that costs spread over the cores with the work.
  const size_t cores = load_thread_count();
  const size_t helpers = across ? 0 : std::min(cores, frames.size()) - 1;
  std::vector<std::thread> pool;
  try {
    pool.reserve(helpers);
    for (size_t t = 0; t < helpers; ++t)
      pool.emplace_back(work);
  } catch (const std::exception &) {
    // Fewer helpers than cores: this thread does the rest.
  }
  work();
  for (std::thread &t : pool)
    t.join();
}
