/*
 * Checks a frame buffer that keeps images, poses and timestamps in three parallel vectors whose
 * image and pose entries are shared by reference count. Test frames carry their own number in all
 * three places, so a removal that treats the vectors differently is noticed. Further tests follow
 * the counts through copying, assignment and release, look for the log messages of bad indices,
 * and drive the conversion of 16-bit frames through a replaceable procedure.
 */
#include "core/dynabuf.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A buffer of n frames; frame i has 8-bit pixels all i, timestamp 100 i and a
// pose whose x is i.
void fill(dynabuf &buf, int n) {
  for (int i = 0; i < n; ++i) {
    auto *px = new unsigned char[4];
    // The number is stored in a byte, so reading it back from the pixels works for fewer than 256
    // frames.
    std::memset(px, i, 4);
    buf.images.push_back(cip_t(px, nullptr, 4));
    buf.positions.push_back(counted_array_ptr<float>(new float[6]{float(i), 0, 0, 0, 0, 0}));
    buf.timestamps.push_back(100u * i);
  }
}

// Frame numbers still held, read back from the pixels, the poses and the stamps.
struct held {
  std::vector<int> images, poses, stamps;
};
held frames_of(const dynabuf &buf) {
  held h;
  for (auto &c : buf.images)
    h.images.push_back(c.ptr->pixels[0]);
  for (auto &p : buf.positions)
    h.poses.push_back(int(p[0]));
  for (auto t : buf.timestamps)
    h.stamps.push_back(int(t / 100));
  return h;
}

// The range is half open and comes out empty when a is not below b: range(0, 3) gives 0, 1, 2.
std::vector<int> range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i < b; ++i)
    v.push_back(i);
  return v;
}
std::vector<int> join(std::vector<int> a, const std::vector<int> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct clear_case {
  int frames;
  long a, b;
  std::vector<int> left;
};

class dynabuf_clear : public testing::TestWithParam<clear_case> {};

TEST_P(dynabuf_clear, keeps_the_frames_the_form_leaves) {
  const clear_case &c = GetParam();
  dynabuf buf;
  fill(buf, c.frames);
  // With b = 0 and a above 0, everything from frame a on is dropped. Otherwise frames a to b - 1
  // go: clear(2, 5) on ten frames removes 2, 3 and 4 and leaves seven. Forms that do not fit the
  // buffer change nothing.
  buf.clear(c.a, c.b);
  held h = frames_of(buf);
  EXPECT_EQ(h.images, c.left);
  EXPECT_EQ(h.poses, c.left);
  EXPECT_EQ(h.stamps, c.left);
}

INSTANTIATE_TEST_SUITE_P(forms, dynabuf_clear,
                         testing::Values(clear_case{10, 0, 0, {}},                              // everything
                                         clear_case{10, 3, 0, range(0, 3)},                     // tail
                                         clear_case{2, 3, 0, range(0, 2)},                      // short: untouched
                                         clear_case{10, 2, 5, join(range(0, 2), range(5, 10))}, // middle
                                         clear_case{10, 2, 10, range(0, 10)},                   // reaches the end: no
                                         clear_case{1, 0, 1, range(0, 1)},     // vector not longer than b
                                         clear_case{10, -1, 0, range(0, 10)},  // a < 0
                                         clear_case{10, 5, 5, range(0, 10)},   // a = b
                                         clear_case{10, 6, 4, range(0, 10)})); // a > b

TEST(dynabuf, clear_all_keeps_capacity_and_releases_records) {
  dynabuf buf;
  fill(buf, 10);
  cip_t kept = buf.imagecp(4);
  EXPECT_EQ(kept.ptr->count, 2);
  buf.clear(0, 0);
  EXPECT_TRUE(buf.images.empty());
  // Ten insertions alone would not normally grow a vector to 500 places, so this room has to be
  // reserved by the buffer and must outlast the clearing.
  EXPECT_GE(buf.images.capacity(), 500u);
  EXPECT_GE(buf.positions.capacity(), 500u);
  EXPECT_GE(buf.timestamps.capacity(), 500u);
  // The copy still holds the only share and reads the pixels.
  ASSERT_NE(kept.ptr, nullptr);
  EXPECT_EQ(kept.ptr->count, 1);
  EXPECT_EQ(kept.ptr->pixels[3], 4);
  kept.release();
  EXPECT_EQ(kept.ptr, nullptr);
}

TEST(dynabuf, copies_share_the_record_without_copying_pixels) {
  dynabuf buf;
  fill(buf, 3);
  // This plain pointer holds no share. It stays valid because the buffer keeps its own share for
  // the whole test.
  shared_image *rec = buf.images[1].ptr;
  unsigned char *pixels = rec->pixels;
  {
    cip_t c = buf.imagecp(1);
    EXPECT_EQ(c.ptr, rec);
    EXPECT_EQ(c.ptr->pixels, pixels);
    EXPECT_EQ(rec->count, 2);
    cip_t d;
    d = c;
    EXPECT_EQ(rec->count, 3);
    // An assignment that released its own share before reading the source would leave d null and
    // the count at 2.
    d = d; // self-assignment keeps the share
    EXPECT_EQ(rec->count, 3);
    d = cip_t();
    EXPECT_EQ(rec->count, 2);
  }
  EXPECT_EQ(rec->count, 1);

  counted_array_ptr<float> p = buf.positioncp(2);
  EXPECT_EQ(p.get(), buf.positions[2].get());
  EXPECT_EQ(p.use_count(), 2);
  p.release();
  EXPECT_FALSE(p);
  EXPECT_EQ(buf.positions[2].use_count(), 1);
  EXPECT_EQ(buf.timestamp(2), 200u);
}

TEST(dynabuf, out_of_range_indices_log_and_return_nothing) {
  dynabuf buf;
  fill(buf, 3);
  // The capture must exist before the calls below, or their messages would not reach it.
  log_capture log;
  EXPECT_EQ(buf.imagecp(3).ptr, nullptr);
  EXPECT_FALSE(buf.positioncp(-1));
  EXPECT_EQ(buf.timestamp(7), 0u);
  EXPECT_TRUE(log.has(wxLOG_Debug, "dynabuf::imagecp(long index), index 3 out of range.")) << log.dump();
  EXPECT_TRUE(log.has(wxLOG_Debug, "dynabuf::positioncp(long index), index -1 out of range.")) << log.dump();
  EXPECT_TRUE(log.has(wxLOG_Debug, "dynabuf::timestamp(long index), index 7 out of range.")) << log.dump();
  // Nothing else changed.
  EXPECT_EQ(buf.images[2].ptr->count, 1);
}

// A windowing that records its calls and honours the stamp against a
// generation the test controls.
long generation = 0;
int windowings = 0;
// Follows the contract of a windowing procedure: allocate the 8-bit pixels on first use, return
// early if the stamp shows they are current, otherwise recompute them in place and store the new
// stamp. The early return comes before the counter, so windowings counts real conversions.
void counting_window(unsigned short *pixels16, unsigned char **pixels, long *size, long *stamp) {
  if (!*pixels) {
    *pixels = new unsigned char[4];
    *size = 4;
  } else if (*stamp == generation) {
    return;
  }
  ++windowings;
  for (int i = 0; i < 4; ++i)
    (*pixels)[i] = (unsigned char)(pixels16[i] >> 8);
  *stamp = generation;
}

TEST(dynabuf, update_windows_16_bit_frames_through_the_installed_procedure) {
  // The procedure is installed globally, so the previous one is kept and put back at the end. The
  // checks in between are EXPECTs, which do not leave the test early and so cannot skip that step.
  window_dicom_proc old = get_window_dicom_proc();
  set_window_dicom_proc(counting_window);
  windowings = 0;
  generation = 5;

  cip_t eight(new unsigned char[4]{1, 2, 3, 4}, nullptr, 4);
  eight.update();
  EXPECT_EQ(windowings, 0);
  EXPECT_EQ(eight.ptr->window_stamp, -1);
  cip_t().update(); // null: nothing

  // The frame starts without 8-bit pixels and with size 0; both are filled in by the first update.
  // Each value keeps its high byte, so 0xff00 becomes 0xff.
  cip_t sixteen(nullptr, new unsigned short[4]{0x100, 0x200, 0x300, 0xff00}, 0);
  cip_t share = sixteen;
  sixteen.update();
  EXPECT_EQ(windowings, 1);
  EXPECT_EQ(sixteen.ptr->size, 4);
  EXPECT_EQ(sixteen.ptr->window_stamp, 5);
  EXPECT_EQ(sixteen.ptr->pixels[3], 0xff);
  share.update(); // same record, current stamp
  EXPECT_EQ(windowings, 1);
  // A new generation makes the stored stamp 5 out of date, so the next update through either
  // handle converts again, and both handles see the result.
  generation = 6;
  share.update();
  EXPECT_EQ(windowings, 2);
  EXPECT_EQ(sixteen.ptr->window_stamp, 6);

  set_window_dicom_proc(old);
}

} // namespace
