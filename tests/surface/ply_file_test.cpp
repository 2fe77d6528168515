// The PLY layer on its own: every type and a list in each storage form,
// header limits, refused values and a stopped read.

#include "support/file_text.h"
#include "surface/ply_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Round-trips PLY files through temporary and in-memory streams and checks what the reader and
// writer refuse. The writing tests declare elements and properties, write the header, then send
// the values in declared order; the reading tests read the header, attach collect to the
// properties they want and run the read. Collect appends each value and its list index to a
// collected, which the test then compares with what was written. The PLY handle is closed before
// its stream, and the test closes the stream itself.
struct collected {
  std::vector<double> values;
  std::vector<long> indices;
  long stop_after = -1;
};

// The user data set with the callback is the collected to fill. The return value steers ply_read:
// nonzero goes on, zero stops it. With stop_after at 2 the first value gives 1 < 2 and goes on,
// the second gives 2 < 2 and stops, so the stopping value is itself recorded. A negative
// stop_after never stops.
int collect(p_ply_argument a) {
  void *p = nullptr;
  ply_get_argument_user_data(a, &p, nullptr);
  auto *c = static_cast<collected *>(p);
  long length = 0, index = 0;
  ply_get_argument_property(a, nullptr, &length, &index);
  c->values.push_back(ply_get_argument_value(a));
  c->indices.push_back(index);
  return c->stop_after < 0 || long(c->values.size()) < c->stop_after;
}

// Runs parallel to extremes: property "p<t>" has type all_types[t] and first holds extremes[t].
// Both tables must keep the same order and length, and the loops that use them count to 8.
const e_ply_type all_types[] = {PLY_INT8,  PLY_UINT8,  PLY_INT16,   PLY_UINT16,
                                PLY_INT32, PLY_UINT32, PLY_FLOAT32, PLY_FLOAT64};
// Each integer type gets a limit of its range. 0.15625 is 5/32, which a 32-bit float holds
// exactly, so it can be compared for equality after the trip; -1e300 fits only the 64-bit float.
const double extremes[] = {-128, 255, -32768, 65535, -2147483648.0, 4294967295.0, 0.15625, -1e300};

// Two instances of every type, then a list of doubles (lengths 2 and 0).
std::string written(e_ply_storage_mode mode) {
  FILE *f = tmpfile();
  p_ply ply = ply_create_to_file(f, mode, nullptr, 0, nullptr);
  EXPECT_TRUE(ply_add_comment(ply, "first comment"));
  EXPECT_TRUE(ply_add_obj_info(ply, "info"));
  EXPECT_TRUE(ply_add_element(ply, "thing", 2));
  for (int t = 0; t < 8; ++t)
    EXPECT_TRUE(ply_add_scalar_property(ply, ("p" + std::to_string(t)).c_str(), all_types[t]));
  EXPECT_TRUE(ply_add_list_property(ply, "l", PLY_UINT16, PLY_FLOAT64));
  EXPECT_TRUE(ply_write_header(ply));
  for (int i = 0; i < 2; ++i) {
    for (int t = 0; t < 8; ++t)
      EXPECT_TRUE(ply_write(ply, i == 0 ? extremes[t] : 1.0));
    // A list is written as its length followed by its items. The second instance has length 0, so
    // no item may follow it.
    EXPECT_TRUE(ply_write(ply, i == 0 ? 2 : 0));
    if (i == 0) {
      EXPECT_TRUE(ply_write(ply, 0.1) && ply_write(ply, -7));
    }
  }
  // The header promised 2 * (8 scalars + 1 length) + 2 items = 20 values, all written by now, so a
  // twenty-first is refused. The refusal does not spoil the file: the close below still succeeds.
  EXPECT_FALSE(ply_write(ply, 1)) << "more values than declared";
  EXPECT_TRUE(ply_close(ply));
  // The size is taken only after ply_close, when the values the writer buffered have reached the
  // stream. The stream is still open then, as closing the handle leaves it to its owner.
  std::string bytes(size_t(ftell(f)), '\0');
  rewind(f);
  EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
  return bytes;
}

// The stream reads the string's own memory without copying it, so bytes must outlive both the
// stream and the handle. The caller closes both, the handle first.
p_ply open_bytes(const std::string &bytes, FILE **f) {
  *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  return ply_open_from_file(*f, nullptr, 0, nullptr);
}

TEST(ply_file, every_type_and_list_round_trips_in_each_storage_form) {
  for (e_ply_storage_mode mode : {PLY_ASCII, PLY_LITTLE_ENDIAN, PLY_BIG_ENDIAN}) {
    SCOPED_TRACE(mode);
    const std::string bytes = written(mode);
    FILE *f;
    p_ply ply = open_bytes(bytes, &f);
    ASSERT_TRUE(ply_read_header(ply));
    EXPECT_EQ(ply_get_storage_mode(ply), mode);
    EXPECT_STREQ(ply_get_next_comment(ply, nullptr), "first comment");
    EXPECT_EQ(ply_get_next_comment(ply, ply_get_next_comment(ply, nullptr)), nullptr);
    EXPECT_STREQ(ply_get_next_obj_info(ply, nullptr), "info");
    collected scalars[8], list;
    for (int t = 0; t < 8; ++t)
      EXPECT_EQ(ply_set_read_cb(ply, "thing", ("p" + std::to_string(t)).c_str(), collect, &scalars[t], t), 2);
    EXPECT_EQ(ply_set_read_cb(ply, "thing", "l", collect, &list, 0), 2);
    EXPECT_EQ(ply_set_read_cb(ply, "thing", "none", collect, &list, 0), 0);
    EXPECT_EQ(ply_set_read_cb(ply, "none", "l", collect, &list, 0), 0);
    ASSERT_TRUE(ply_read(ply));
    ply_close(ply);
    fclose(f);
    for (int t = 0; t < 8; ++t)
      EXPECT_EQ(scalars[t].values, (std::vector<double>{extremes[t], 1.0})) << t;
    // The list's length arrives as a value of its own, with index -1, before its items 0 and 1.
    // The empty second list therefore still makes one call, with value 0 and index -1.
    EXPECT_EQ(list.values, (std::vector<double>{2, 0.1, -7, 0}));
    EXPECT_EQ(list.indices, (std::vector<long>{-1, 0, 1, -1}));
  }
}

// Far more values than the write buffer holds, so values and a long header
// line are split across its ends; every one reads back in each storage form.
TEST(ply_file, large_files_cross_the_write_buffer_intact) {
  const long n = 40000;
  // "comment " takes 8 characters, so this text fills a header line to exactly ply_max_line, the
  // longest that is accepted.
  const std::string long_comment(ply_max_line - 8, 'c');
  for (e_ply_storage_mode mode : {PLY_ASCII, PLY_LITTLE_ENDIAN, PLY_BIG_ENDIAN}) {
    SCOPED_TRACE(mode);
    FILE *f = tmpfile();
    p_ply ply = ply_create_to_file(f, mode, nullptr, 0, nullptr);
    for (int k = 0; k < 6; ++k)
      ASSERT_TRUE(ply_add_comment(ply, long_comment.c_str()));
    ASSERT_TRUE(ply_add_element(ply, "v", n));
    ASSERT_TRUE(ply_add_scalar_property(ply, "x", PLY_FLOAT64));
    ASSERT_TRUE(ply_add_list_property(ply, "l", PLY_UINT8, PLY_INT32));
    ASSERT_TRUE(ply_add_scalar_property(ply, "c", PLY_UINT8));
    ASSERT_TRUE(ply_write_header(ply));
    for (long i = 0; i < n; ++i) {
      ASSERT_TRUE(ply_write(ply, i + 0.25) && ply_write(ply, 3));
      // The three items differ in sign and size, so a swapped or shifted item shows. The largest,
      // 7 * 39999 = 279993, fits the 32-bit item type.
      ASSERT_TRUE(ply_write(ply, -i) && ply_write(ply, i) && ply_write(ply, 7 * i));
      ASSERT_TRUE(ply_write(ply, i % 256));
    }
    ASSERT_TRUE(ply_close(ply));
    // The same stream turns from writing to reading, which the C library allows only after a
    // repositioning call such as this one.
    rewind(f);
    ply = ply_open_from_file(f, nullptr, 0, nullptr);
    ASSERT_TRUE(ply_read_header(ply));
    long comments = 0;
    for (const char *c = ply_get_next_comment(ply, nullptr); c; c = ply_get_next_comment(ply, c))
      comments += c == long_comment;
    EXPECT_EQ(comments, 6);
    collected x, l, c;
    ply_set_read_cb(ply, "v", "x", collect, &x, 0);
    ply_set_read_cb(ply, "v", "l", collect, &l, 0);
    ply_set_read_cb(ply, "v", "c", collect, &c, 0);
    ASSERT_TRUE(ply_read(ply));
    ply_close(ply);
    fclose(f);
    ASSERT_EQ(x.values.size(), size_t(n));
    // Four values for each vertex: the length 3, then the three items.
    ASSERT_EQ(l.values.size(), size_t(4 * n));
    ASSERT_EQ(c.values.size(), size_t(n));
    // Mismatches are counted and checked once, so a broken file gives one failure instead of up to
    // 40000.
    long wrong = 0;
    for (long i = 0; i < n; ++i) {
      const double *li = &l.values[4 * i];
      wrong += x.values[i] != i + 0.25 || li[0] != 3 || li[1] != -i || li[2] != i || li[3] != 7 * i ||
               c.values[i] != i % 256;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ply_file, writes_refuse_what_the_types_cannot_hold) {
  FILE *f = tmpfile();
  p_ply ply = ply_create_to_file(f, PLY_LITTLE_ENDIAN, nullptr, 0, nullptr);
  EXPECT_FALSE(ply_add_comment(ply, "two\nlines"));
  // With "comment " in front this line would be 8 characters over the limit; the next call is the
  // longest that fits.
  EXPECT_FALSE(ply_add_comment(ply, std::string(ply_max_line, 'x').c_str()));
  EXPECT_TRUE(ply_add_comment(ply, std::string(ply_max_line - 8, 'x').c_str()));
  EXPECT_FALSE(ply_add_scalar_property(ply, "x", PLY_FLOAT)) << "no element yet";
  EXPECT_FALSE(ply_add_element(ply, "two words", 1));
  ASSERT_TRUE(ply_add_element(ply, "e", 1));
  ASSERT_TRUE(ply_add_scalar_property(ply, "b", PLY_UCHAR));
  EXPECT_FALSE(ply_write(ply, 1)) << "before the header";
  ASSERT_TRUE(ply_write_header(ply));
  EXPECT_FALSE(ply_add_element(ply, "late", 1));
  // The refused values take up no place: the element's single value is still open afterwards and
  // 255.9 fills it. That one passes because the range applies after truncation, to 255, while
  // 256.0 and NaN have no value in an unsigned char.
  for (double v : {256.0, -1.0, std::nan("")})
    EXPECT_FALSE(ply_write(ply, v)) << v;
  EXPECT_TRUE(ply_write(ply, 255.9)) << "truncated toward zero";
  EXPECT_TRUE(ply_close(ply));
  fclose(f);
}

TEST(ply_file, headers_and_data_that_do_not_read) {
  const std::string ok_head = "ply\nformat ascii 1.0\nelement v 2\nproperty int a\nproperty list uchar int l\n"
                              "end_header\n";
  // header and data are the expected results of ply_read_header and ply_read; data counts only
  // when the header is good. "fine" shows the layout: 1 is a, 2 the list length, 5 and 6 its
  // items, then 3 with an empty list. In "list past the bytes" the length 200 fits its uchar, but
  // only two items follow.
  const struct {
    const char *name;
    std::string bytes;
    bool header, data;
  } cases[] = {
      {"fine", ok_head + "1 2 5 6\n3 0\n", true, true},
      {"longest comment", "ply\nformat ascii 1.0\ncomment " + std::string(ply_max_line - 8, 'c') + "\nend_header\n",
       true, true},
      {"comment one too long",
       "ply\nformat ascii 1.0\ncomment " + std::string(ply_max_line - 7, 'c') + "\nend_header\n", false, false},
      {"no end of header", "ply\nformat ascii 1.0\nelement v 2\n", false, false},
      {"unknown type", "ply\nformat ascii 1.0\nelement v 1\nproperty quad a\nend_header\n", false, false},
      {"float list length type", "ply\nformat ascii 1.0\nelement v 1\nproperty list float int a\nend_header\n", false,
       false},
      {"property before element", "ply\nformat ascii 1.0\nproperty int a\nend_header\n", false, false},
      {"huge count", "ply\nformat ascii 1.0\nelement v 99999999999999999999\nend_header\n", false, false},
      {"count past the bytes",
       "ply\nformat binary_little_endian 1.0\nelement v 1000000000\nproperty int a\n"
       "end_header\n1234",
       true, false},
      {"list past the bytes", ok_head + "1 200 5 6\n", true, false},
      {"value out of its type", ok_head + "1 2 5 6\n3 1 99999999999\n", true, false},
      {"not a number", ok_head + "1 2 5 six\n3 0\n", true, false},
      {"truncated", ok_head + "1 2 5", true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    FILE *f;
    p_ply ply = open_bytes(c.bytes, &f);
    // Opening succeeds even for bytes that are no valid PLY file; the refusal comes with the
    // header.
    ASSERT_NE(ply, nullptr);
    collected got;
    const bool header = ply_read_header(ply);
    EXPECT_EQ(header, c.header);
    if (header) {
      // The results are not checked, because "longest comment" declares no element v: nothing is
      // attached there and the read still succeeds.
      ply_set_read_cb(ply, "v", "a", collect, &got, 0);
      ply_set_read_cb(ply, "v", "l", collect, &got, 0);
      EXPECT_EQ(bool(ply_read(ply)), c.data);
    }
    ply_close(ply);
    fclose(f);
  }
}

// A file of many comments is walked in linear time (a search from the start
// for each would take minutes here).
TEST(ply_file, many_comments_walk_quickly) {
  std::string bytes = "ply\nformat ascii 1.0\n";
  for (int i = 0; i < 300000; ++i)
    bytes += "comment " + std::to_string(i) + "\n";
  bytes += "end_header\n";
  FILE *f;
  p_ply ply = open_bytes(bytes, &f);
  ASSERT_TRUE(ply_read_header(ply));
  // The clock starts after the header has been read, so only the walk counts against the limit.
  const auto t0 = std::chrono::steady_clock::now();
  long n = 0;
  const char *last = nullptr;
  for (const char *c = ply_get_next_comment(ply, nullptr); c; c = ply_get_next_comment(ply, c))
    ++n, last = c;
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 2.0);
  EXPECT_EQ(n, 300000);
  EXPECT_STREQ(last, "299999");
  // Out of order still works.
  EXPECT_STREQ(ply_get_next_comment(ply, ply_get_next_comment(ply, nullptr)), "1");
  ply_close(ply);
  fclose(f);
}

TEST(ply_file, a_callback_stops_the_read) {
  const std::string bytes = "ply\nformat ascii 1.0\nelement v 3\nproperty int a\nend_header\n1\n2\n3\n";
  FILE *f;
  p_ply ply = open_bytes(bytes, &f);
  ASSERT_TRUE(ply_read_header(ply));
  collected got;
  got.stop_after = 2;
  ply_set_read_cb(ply, "v", "a", collect, &got, 0);
  // A read stopped by its callback reports failure, just as bad data does. The third value never
  // reaches the collector.
  EXPECT_FALSE(ply_read(ply));
  EXPECT_EQ(got.values, (std::vector<double>{1, 2}));
  ply_close(ply);
  fclose(f);
}

} // namespace
