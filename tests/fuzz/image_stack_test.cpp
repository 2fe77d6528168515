// PNM and BMP images the fuzz target of image stacks found troublesome, loaded
// as the image reader loads a file the toolkit reads. The toolkit's PNM
// handler divides every sample by the header's maximum value, its BMP handler
// writes run-length codes and palette indices wherever they point, and both
// size their raster from the header alone: such files are refused before a
// handler sees them, and the images they were made from still load.

#include "support/document_fixture.h"

#include "volume/image_toolkit.h"
#include "volume/toolkit_headers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string fuzz_data(const std::string &name) { return std::string(KEL_TEST_DATA) + "/fuzz/image_stack/" + name; }

class pnm_findings : public document_fixture {};

TEST_F(pnm_findings, headers_the_toolkit_cannot_read_safely_are_refused_and_sound_images_load) {
  struct row {
    const char *file;
    bool loads;
    int64_t width, height;
  };
  const row rows[] = {
      // The images the others were made from (ImageMagick): binary grey and
      // colour and text grey PNM, 8-bit BMP with a palette, run-length coded
      // and plain.
      {"shot1.pgm", true, 8, 6},
      {"shot1.ppm", true, 8, 6},
      {"shot1_text.pgm", true, 8, 6},
      {"rgb_rle8.bmp", true, 4, 6},
      {"rgb_palette.bmp", true, 4, 6},
      // A maximum value of 0 once stopped the program with a division by
      // zero, binary and text; 65536 is 0 to the handler's 16 bits.
      {"maxval_zero.pgm", false, 0, 0},
      {"maxval_zero_text.pgm", false, 0, 0},
      {"maxval_65536.ppm", false, 0, 0},
      // 60000 x 60000 colour pixels declared over 144 bytes: 10 GB the
      // handler would have asked for and then scaled sample by sample.
      {"raster_larger_than_file.ppm", false, 0, 0},
      // A literal run of 255 pixels on the last line of a 4 x 6 raster, and
      // a delta before its first line: the handler wrote past its raster
      // (found as a corrupted heap).
      {"rle8_run_past_the_raster.bmp", false, 0, 0},
      {"rle8_delta_before_the_raster.bmp", false, 0, 0},
      // A pixel naming colour 200 of a palette of 2: read past the palette.
      {"index_past_the_palette.bmp", false, 0, 0},
      // 30000 x 30000 colour pixels declared over 72 bytes.
      {"raster_larger_than_file.bmp", false, 0, 0},
  };
  install_image_handlers();
  for (const row &r : rows) {
    SCOPED_TRACE(r.file);
    grey_image image;
    ASSERT_EQ(toolkit_load_grey(wxString::FromUTF8(fuzz_data(r.file)), 0, &image), r.loads);
    if (!r.loads) continue;
    EXPECT_EQ(image.width, r.width);
    EXPECT_EQ(image.height, r.height);
  }
  // The text form holds the same grey values as the binary one.
  grey_image binary, text;
  ASSERT_TRUE(toolkit_load_grey(wxString::FromUTF8(fuzz_data("shot1.pgm")), 0, &binary));
  ASSERT_TRUE(toolkit_load_grey(wxString::FromUTF8(fuzz_data("shot1_text.pgm")), 0, &text));
  EXPECT_EQ(binary.grey, text.grey);
}

TEST(pnm_header, is_read_as_the_toolkit_reads_it) {
  const std::string grey(48, '\x80'), colour(144, '\x80');
  struct row {
    const char *what;
    std::string file;
    int64_t size_change; // bytes left off the end
    bool acceptable;
  };
  const row rows[] = {
      {"binary grey", "P5\n8 6\n255\n" + grey, 0, true},
      {"binary colour", "P6\n8 6\n255\n" + colour, 0, true},
      {"text colour", "P3\n2 1\n255\n1 2 3 4 5 6\n", 0, true},
      {"16-bit maximum", "P5\n8 6\n65535\n" + grey, 0, true},
      {"CR LF line ends", "P5\r\n8 6\r\n255\r\n" + grey, 0, true},
      // The handler passes over the rest of the magic's line, and comment
      // lines before the size and before the maximum.
      {"comments where the handler skips them", "P5 passed over\n# made by hand\n8 6\n# max\n255\n" + grey, 0, true},
      {"maximum 0", "P5\n8 6\n0\n" + grey, 0, false},
      {"maximum 65536", "P5\n8 6\n65536\n" + grey, 0, false},
      {"maximum missing", "P5\n8 6\n", 0, false},
      {"width not a number", "P5\n8x 6\n255\n" + grey, 0, false},
      {"size on the magic's line", "P5 8 6 255\n" + grey, 0, false},
      {"zero width", "P5\n0 6\n255\n" + grey, 0, false},
      {"beyond the side cap", "P5\n65537 1\n255\n" + grey, 0, false},
      {"binary pixels short by one", "P5\n8 6\n255\n" + grey, -1, false},
      {"text samples too few", "P3\n2 1\n255\n1 2 3\n", 0, false},
      // Not PNM files: left to the other checks and handlers.
      {"bitmap PBM (no handler reads it)", "P4\n8 6\n", 0, true},
      {"not an image", "BM\x36", 0, true},
      {"empty", "", 0, true},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    const size_t n = size_t(int64_t(r.file.size()) + r.size_change);
    EXPECT_EQ(pnm_header_acceptable(reinterpret_cast<const unsigned char *>(r.file.data()), n), r.acceptable);
  }
}

} // namespace
