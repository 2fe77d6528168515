// The RES_FRAME_FILE lines: each record reads back as written, whatever its
// name holds (blanks, '%', line breaks, bytes that are no UTF-8); lines that
// are no record are refused. The RES_FRAME_PIXELS lines after them the same.

#include "resources/frame_file_lines.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

namespace {

using frame_file_lines = catalogue_fixture;

// A record identifies its image in one of two ways: by uid, or by byte count and hash. The rows
// below with a uid pass -1 bytes and a zero hash, and those without pass an empty uid.
frame_file record(const std::string &name, long frame, const std::string &uid, long long bytes, uint32_t hash) {
  frame_file r;
  r.name = name;
  r.frame = frame;
  r.uid = uid;
  r.bytes = bytes;
  r.hash = hash;
  return r;
}

TEST_F(frame_file_lines, each_record_reads_back_as_written) {
  const struct {
    frame_file r;
    const char *line;
  } rows[] = {
      {record("IM0003.dcm", 0, "1.2.826.0.1.3680043.9.7777.640.4", -1, 0),
       "RES_FRAME_FILE 0 uid 1.2.826.0.1.3680043.9.7777.640.4 IM0003.dcm\n"},
      {record("enhanced.dcm", 5, "1.2.3", -1, 0), "RES_FRAME_FILE 5 uid 1.2.3 enhanced.dcm\n"},
      {record("img 003 (100%).png", 0, "", 1234, 0x0badf00d),
       "RES_FRAME_FILE 0 bytes 1234 0badf00d img%20003%20(100%25).png\n"},
      {record(" lead\ttab\nbreak", 2, "", 0, 0xffffffff), "RES_FRAME_FILE 2 bytes 0 ffffffff %20lead%09tab%0Abreak\n"},
      {record("Sch\xc3\xa4"
              "del.tif",
              0, "", 9, 1),
       "RES_FRAME_FILE 0 bytes 9 00000001 Sch\xc3\xa4"
       "del.tif\n"},
      {record("latin\xe4.tif", 0, "", 9, 1), "RES_FRAME_FILE 0 bytes 9 00000001 latin%E4.tif\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.line);
    std::string line;
    append_frame_file_line(line, row.r);
    EXPECT_EQ(line, row.line);
    frame_file back;
    // The keyword and its blank take 15 characters and the line break one more, so size() - 16 is
    // the length of the value text alone, which is what the reader takes.
    const std::string text = line.substr(std::string("RES_FRAME_FILE ").size(), line.size() - 16);
    // FromUTF8 gives an empty string for bytes that are no valid UTF-8. The lone byte e4 of the
    // last row gets through only because the writer has already turned it into %E4; the valid pair
    // c3 a4 goes through as it is.
    ASSERT_TRUE(read_frame_file_line(wxString::FromUTF8(text), &back));
    EXPECT_EQ(back.name, row.r.name);
    EXPECT_EQ(back.frame, row.r.frame);
    EXPECT_EQ(back.uid, row.r.uid);
    EXPECT_TRUE(back.same_image(row.r));
  }
}

TEST_F(frame_file_lines, a_line_that_is_no_record_is_refused) {
  // The hash needs exactly eight hex digits, and the name may hold neither a raw blank nor a
  // directory part, even one hidden as %2F. In a%2.png the escape breaks off, since the point is
  // no hex digit.
  for (const char *text : {"", "0", "0 uid", "0 uid 1.2", "-1 uid 1.2 a.dcm", "0 crc 12 00000001 a.png",
                           "0 bytes -4 00000001 a.png", "0 bytes 4 0001 a.png", "0 bytes 4 0000000g a.png",
                           "0 bytes 4 00000001 ../a.png", "0 bytes 4 00000001 sub%2Fa.png", "0 bytes 4 00000001 .",
                           "0 bytes 4 00000001 a%2.png", "0 uid 1.2 a.dcm extra"}) {
    SCOPED_TRACE(text);
    frame_file r;
    EXPECT_FALSE(read_frame_file_line(text, &r));
  }
}

TEST_F(frame_file_lines, what_a_frame_holds_reads_back_and_a_line_that_is_not_that_is_refused) {
  // The start values differ from those in the line, so 12 and 0badf00d can only come from the
  // read.
  long frame = -1;
  uint32_t pixels = 0;
  ASSERT_TRUE(read_frame_pixels_line("12 0badf00d", &frame, &pixels));
  EXPECT_EQ(frame, 12);
  EXPECT_EQ(pixels, 0x0badf00du);
  for (const char *text : {"", "3", "-1 0badf00d", "3 badf00d", "3 0badf00g", "3 0badf00d x", "x 0badf00d"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_frame_pixels_line(text, &frame, &pixels));
  }
}

} // namespace
