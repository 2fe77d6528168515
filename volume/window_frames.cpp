#include "volume/window_frames.h"

#include "core/ordered_workers.h"
#include "resources/res_catalogue.h"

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
  // A frame's first windowing writes memory that has never been touched: the
  // page faults that costs spread over the cores with the work.
  run_parallel((long)frames.size(), across ? 1 : load_thread_count(), [&](long i) { frames[(size_t)i]->update(); });
}
