#pragma once
// The catalogue and an empty frame buffer with the real windowing installed,
// and the volume description at its start-up state; all of it undone after
// each test.

#include "support/store_fixture.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

#include <vector>

class volume_fixture : public store_fixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // Appends a 16-bit frame (RES_BUF_WIDTH x RES_BUF_HEIGHT values), with a
  // pose when one is given; its timestamp is its position.
  void add_frame16(const std::vector<unsigned short> &pixels, const float *pose = nullptr);
};
