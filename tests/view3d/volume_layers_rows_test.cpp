// The row-at-a-time layer reduction and the per-level boxes against the plain
// texel-by-texel definitions on random stacks with skips, smoothing and missing
// slices, also when the rows are split into blocks as threads share them.

#include "view3d/logic/volume_layers.h"
#include "view3d/logic/volume_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Texel (i, j) of layer k straight from the definition.
unsigned char reference_texel(const std::vector<const unsigned char *> &slices, long k, long nx, long skip,
                              const std::vector<double> &w, long i, long j) {
  // A list of 2a + 1 weights reaches a slices to each side, and a single weight gives a = 0. The
  // offset is in the full slice, so both i and j are multiplied by skip while the row length stays
  // nx.
  const long nz = long(slices.size()), a = long(w.size()) / 2, at = j * skip * nx + i * skip;
  if (a == 0) return k < nz && slices[size_t(k)] ? slices[size_t(k)][at] : 0;
  double sum = 0, weight_sum = 0;
  // The window is cut off at the ends of the stack, and d = k picks the middle weight w[a].
  for (long d = std::max(0L, k - a); d <= std::min(k + a, nz - 1); ++d) {
    // The weight is added before the null test, so a missing slice counts as zeros instead of
    // being left out: equal weights over 90, missing, 90 give 60, not 90.
    weight_sum += w[size_t(d - k + a)];
    if (slices[size_t(d)]) sum += w[size_t(d - k + a)] * slices[size_t(d)][at];
  }
  return (unsigned char)int(sum / weight_sum + 0.5);
}

} // namespace

TEST(volume_layers_rows, reduction_matches_the_texel_definition_whole_and_in_blocks) {
  std::mt19937 rng(45);
  // 37 and 23 are prime, so no skip from 2 to 4 divides them evenly.
  const long nx = 37, ny = 23, nz = 9;
  std::vector<std::vector<unsigned char>> data(size_t(nz), std::vector<unsigned char>(size_t(nx * ny)));
  std::vector<const unsigned char *> slices;
  for (auto &s : data) {
    for (auto &v : s)
      v = (unsigned char)(rng() % 256);
    slices.push_back(s.data());
  }
  slices[3] = nullptr;
  for (long skip : {1L, 2L, 3L, 4L}) {
    const long nxr = reduced_size(nx, skip), nyr = reduced_size(ny, skip);
    const std::vector<double> w = smoothing_weights(skip - 1, skip);
    for (long k = 0; k < nz; ++k) {
      // The filling of 7 makes rows that no block writes show up in the comparison below.
      std::vector<unsigned char> whole(size_t(nxr * nyr)), blocks(size_t(nxr * nyr), 7);
      reduce_layer(slices, k, nx, skip, w, nxr, nyr, whole.data());
      // Each block ends where the next begins and the last ends at nyr; 23 rows split into 0–7,
      // 7–15 and 15–23. Every call gets the start of the whole layer, as the row numbers are
      // absolute.
      for (long b = 0; b < 3; ++b)
        reduce_layer_rows(slices, k, nx, skip, w, nxr, nyr * b / 3, nyr * (b + 1) / 3, blocks.data());
      for (long j = 0; j < nyr; ++j)
        for (long i = 0; i < nxr; ++i) {
          const unsigned char want = reference_texel(slices, k, nx, skip, w, i, j);
          ASSERT_EQ(whole[size_t(j * nxr + i)], want) << "skip " << skip << " k " << k << " at " << i << "," << j;
          ASSERT_EQ(blocks[size_t(j * nxr + i)], want) << "skip " << skip << " k " << k << " at " << i << "," << j;
        }
    }
  }
}

TEST(volume_layers_rows, level_boxes_match_the_texel_definition) {
  std::mt19937 rng(46);
  const long nx = 19, ny = 13, nz = 4;
  struct mode {
    bool two_channel, alpha_mask;
  };
  // An alpha mask without two channels is left out, because the mask is the second byte of a
  // texel.
  for (mode m : {mode{false, false}, mode{true, false}, mode{true, true}}) {
    level_boxes fast, want;
    fast.reset(nx, ny, nz);
    want.reset(nx, ny, nz);
    const long stride = m.two_channel ? 2 : 1;
    for (long l = 0; l < nz; ++l) {
      // Few levels, so that levels repeat across rows and layers.
      std::vector<unsigned char> layer(size_t(nx * ny * stride));
      for (size_t t = 0; t < layer.size(); ++t)
        layer[t] = (unsigned char)(m.two_channel && t % 2 ? (rng() % 2 ? 255 : 0) : rng() % 6 * 40);
      fast.add_layer(layer.data(), nx, ny, l, m.two_channel, m.alpha_mask);
      for (long j = 0; j < ny; ++j)
        for (long i = 0; i < nx; ++i) {
          const unsigned char *t = layer.data() + (j * nx + i) * stride;
          // The && keeps t[1] unread in one-channel layers, where it would be the next texel or
          // lie past the end.
          const int v = m.alpha_mask && t[1] == 255 ? 0 : t[0];
          want.lo[v] = vertex3d(std::min(want.lo[v].x, double(i)), std::min(want.lo[v].y, double(j)),
                                std::min(want.lo[v].z, double(l)));
          want.hi[v] = vertex3d(std::max(want.hi[v].x, double(i)), std::max(want.hi[v].y, double(j)),
                                std::max(want.hi[v].z, double(l)));
        }
    }
    for (int v = 0; v < 256; ++v) {
      EXPECT_EQ(fast.lo[v], want.lo[v]) << v;
      EXPECT_EQ(fast.hi[v], want.hi[v]) << v;
    }
  }
}
