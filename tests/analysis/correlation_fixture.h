#pragma once
// Posed frames for the position and pressure correction and the panorama: the
// reslice fixture's frames, a scripted port, helpers that read a frame's
// corrected step and run the committed numpy fixture scripts.

#include "analysis/image_correlation.h"
#include "reslice_fixture.h"
#include "support/command_output.h"
#include "support/scripted_port.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

class correlation_fixture : public reslice_fixture {
protected:
  void TearDown() override {
    image_correlation::fail_fit_arrays = false;
    reslice_fixture::TearDown();
  }

  // n frames of w x h at 0.01 cm pixels, all at pose `pose`, pixel value(f, x, y).
  static void same_pose_frames(int n, int w, int h, const std::function<int(int, int, int)> &value,
                               std::vector<float> pose = {0, 0, 0, 0, 0, 0}) {
    add_frames(w, h, 0.01, 0.01, std::vector<std::vector<float>>((size_t)n, pose), value);
  }

  // The in-plane move of record k against record k - 1 in frame pixels: the
  // translation of (corrected k-1)^-1 (corrected k), over the pixel size.
  static vertex3d step_of(const image_correlation &c, size_t k) {
    const matrix16d s = c.records[k - 1].corrected_mtx.invertT() * c.records[k].corrected_mtx;
    return {s[12] / c.calibration_values[7], s[13] / c.calibration_values[6], s[14]};
  }

  // Runs a fixture script of tests/data/make with /usr/bin/python3.
  static bool run_script(const std::string &script, const std::string &args) {
    int status = 0;
    const std::string out = command_output(
        "/usr/bin/python3 " + std::string(KEL_TEST_DATA) + "/make/" + script + " " + args + " 2>&1", &status);
    if (status != 0) ADD_FAILURE() << out;
    return status == 0;
  }

  static std::vector<std::vector<double>> read_rows(const std::string &path) {
    std::vector<std::vector<double>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::vector<double> row;
      double v;
      while (s >> v)
        row.push_back(v);
      rows.push_back(row);
    }
    return rows;
  }
};
