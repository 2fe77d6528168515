#pragma once
// The loaded document's voxels against what a peer tool read from the file:
// every value, and every voxel's centre from its frame's pose and the pixel
// size. Needs the catalogue and the frame buffer (document_fixture).

#include "support/imported_document.h"
#include "support/log_capture.h"

#include "core/dynabuf.h"
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Every voxel holds the file's value: exactly, or within half the store's
// step (the slope) of it, a step no coarser than 65535 steps between the
// lowest and the highest value.
inline void expect_voxel_values(const std::vector<double> &want, bool exact) {
  const double slope = res->RES_DICOM_HUM->value;
  EXPECT_GT(slope, 0); // a store whose values rise with their data
  const auto [lo, hi] = std::minmax_element(want.begin(), want.end());
  if (!exact && lo != want.end()) {
    EXPECT_LE(slope, (*hi - *lo) / 65535 * (1 + 1e-9));
  }
  std::vector<double> got;
  for (const auto &f : ::frame_values())
    got.insert(got.end(), f.begin(), f.end());
  ASSERT_EQ(got.size(), want.size());
  size_t wrong = 0, first = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const double allowed = exact ? 1e-9 * std::max(1.0, std::fabs(want[i])) : slope / 2 * (1 + 1e-9);
    if (!(std::fabs(got[i] - want[i]) <= allowed) && wrong++ == 0) first = i;
  }
  EXPECT_EQ(wrong, 0u) << "voxel " << first << " holds " << got[first] << ", not " << want[first] << " (step " << slope
                       << ")";
}

// Every voxel centre (mm), from its frame's pose and the pixel size, lies
// within 0.01 mm of where the file puts it (3 numbers a voxel, x fastest).
inline void expect_voxel_centres(const std::vector<double> &want) {
  const long w = res->RES_BUF_WIDTH->value, h = res->RES_BUF_HEIGHT->value;
  const double xs = res->RES_XSCALE->value, ys = res->RES_YSCALE->value;
  const long frames = (long)bufp->images.size();
  ASSERT_EQ(want.size(), (size_t)(3 * frames * w * h));
  size_t wrong = 0, first = 0;
  double worst = 0;
  for (long k = 0; k < frames; ++k) {
    matrix16d m;
    m.forward(bufp->pose_of(k));
    for (long j = 0; j < h; ++j)
      for (long i = 0; i < w; ++i) {
        const size_t v = (size_t)((k * h + j) * w + i);
        const vertex3d centre = (m.get_t() + m.get_x() * ((i + 0.5) * xs) + m.get_y() * ((j + 0.5) * ys)) * 10;
        const double off = (centre - vertex3d(want[3 * v], want[3 * v + 1], want[3 * v + 2])).length();
        worst = std::max(worst, off);
        if (!(off <= 0.01) && wrong++ == 0) first = v;
      }
  }
  EXPECT_EQ(wrong, 0u) << "voxel " << first << " lies " << worst << " mm off at worst";
}

// How many warnings begin with `text` (all of them for "").
inline long warnings_beginning(const log_capture &log, const std::string &text) {
  return std::count_if(log.entries().begin(), log.entries().end(), [&](const captured_log &e) {
    return e.level == wxLOG_Warning && e.text.compare(0, text.size(), text) == 0;
  });
}
