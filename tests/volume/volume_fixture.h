#pragma once
// The store, the resources the volume code uses, an empty frame buffer with
// the real windowing installed, and the volume description at its start-up
// state; all of it undone after each test.

#include "support/store_fixture.h"

#include "core/dynabuf.h"
#include "volume/dicom_utility.h"

#include <vector>

class volume_fixture : public store_fixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // Appends a 16-bit frame of the current RES_BUF_WIDTH x RES_BUF_HEIGHT,
  // with a pose when one is given, timestamp = its position.
  void add_frame16(const std::vector<unsigned short> &pixels, const float *pose = nullptr);
  // Sets a resource's value at once, by keyword.
  static void set_long(const wchar_t *keyword, long v);
  static void set_double(const wchar_t *keyword, double v);
  static void set_bool(const wchar_t *keyword, bool v);
  static void set_text(const wchar_t *keyword, const wxString &v);
};
