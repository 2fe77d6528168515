/*
 * Turns a frame's pixel count into the bytes to fault in: two per 16-bit sample.
 */
#include "volume/frame_job.h"

#include "core/frame_pool.h"

std::atomic<long> frame_job::raw_prepared{0};

void frame_job::fault_in_frame(bool eight_bit, int64_t pixels) {
  if (eight_bit)
    fault_in_for_writing(pixels8, (size_t)pixels);
  else
    fault_in_for_writing(pixels16, (size_t)pixels * 2);
}
