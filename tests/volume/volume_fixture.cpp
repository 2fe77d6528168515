/*
 * Sets up volume state on top of the base fixture and takes it down in reverse, resetting the
 * volume statics both before and after each test.
 */
#include "volume_fixture.h"

#include "volume/volume_startup.h"

#include <algorithm>

void volume_fixture::SetUp() {
  store_fixture::SetUp();
  make_catalogue();
  reset_volume_statics();
  install_volume_code();
}

void volume_fixture::TearDown() {
  reset_volume_statics();
  store_fixture::TearDown();
}

void volume_fixture::add_frame16(const std::vector<unsigned short> &pixels, const float *pose) {
  auto *p16 = new unsigned short[pixels.size()];
  std::copy(pixels.begin(), pixels.end(), p16);
  bufp->images.push_back(cip_t(nullptr, p16, 0));
  // A frame without a pose adds no entry, leaving positions shorter than images.
  if (pose)
    bufp->positions.push_back(
        counted_array_ptr<float>(new float[6]{pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]}));
  bufp->timestamps.push_back(bufp->timestamps.size());
}
