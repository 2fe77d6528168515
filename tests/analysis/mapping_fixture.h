#pragma once
// The document of the thickness mapping tests: the catalogue with the surface
// and thickness records, a clock that can be replaced, and the loaded image
// description restored afterwards.

#include "analysis/surface_mapping.h"
#include "analysis/thickness.h"
#include "core/long_progress.h"
#include "support/file_text.h"
#include "support/store_fixture.h"
#include "surface/surface_interp.h"
#include "volume/dicom_utility.h"
#include "volume/volume_startup.h"

#include <algorithm>
#include <filesystem>
#include <vector>

// The middle value; 1e10 for none.
inline double median(std::vector<double> v) {
  if (v.empty()) return 1e10;
  std::nth_element(v.begin(), v.begin() + (long)v.size() / 2, v.end());
  return v[v.size() / 2];
}

// A clock that moves a quarter second at every reading, so progress is
// renewed at every vertex.
inline int64_t fake_clock() {
  static int64_t now = 0;
  return now += 250000;
}

class mapping_fixture : public catalogue_fixture {
protected:
  void SetUp() override {
    store_fixture::SetUp();
    install_surface_record();
    install_thickness_record();
    make_catalogue();
  }
  void TearDown() override {
    mapping_threads = 0;
    long_progress::clock_us = saved_clock;
    dicom_utility::dicom = dicom_t();
    catalogue_fixture::TearDown();
  }
  int64_t (*saved_clock)() = long_progress::clock_us;
};

// The same for a series read from files, as File, Open reads it, in a fresh
// folder that goes afterwards.
class series_mapping_fixture : public mapping_fixture {
protected:
  void SetUp() override {
    mapping_fixture::SetUp();
    install_volume_code();
    dir = fresh_test_dir("kel_series");
  }
  void TearDown() override {
    dicom_utility::clear_dicom();
    mapping_fixture::TearDown();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};
