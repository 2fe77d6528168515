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

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string stack_fuzz_data(const std::string &name) {
  return std::string(KEL_TEST_DATA) + "/fuzz/image_stack/" + name;
}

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
      // A comment line ending in CR LF before the magic was passed over one
      // byte short, so the file was taken for no PNM and its maximum of 0
      // reached the handler; before a sound image it loads.
      {"crlf_comment_maxval_zero.ppm", false, 0, 0},
      {"crlf_comment.ppm", true, 8, 6},
      // After a CR alone the handler looks for a comment one byte too far:
      // both files reached it with a maximum of 0.
      {"comment_after_a_cr_alone.pgm", false, 0, 0},
      {"comment_after_a_height_ended_by_a_cr.pgm", false, 0, 0},
      // Two bytes a sample (ImageMagick's 16-bit grey): the handler reads one
      // and shows every pixel black.
      {"sixteen_bit.pgm", false, 0, 0},
      // As text each sample is a number, which the handler scaled to 8 bits:
      // refused for its width, as the binary form is.
      {"sixteen_bit_text.pgm", false, 0, 0},
      // Bit depths the handler does not read.
      {"depth_3.bmp", false, 0, 0},
      {"depth_12.bmp", false, 0, 0},
      // An end of line moves the handler to the next row: the run after the
      // last one went past a top-down raster.
      {"rle8_run_past_the_raster_after_ends_of_line.bmp", false, 0, 0},
      // The old 12-byte header, whose palette entries take 3 bytes.
      {"rgb_palette_core.bmp", true, 4, 6},
  };
  install_image_handlers();
  for (const row &r : rows) {
    SCOPED_TRACE(r.file);
    grey_image image;
    ASSERT_EQ(toolkit_load_grey(wxString::FromUTF8(stack_fuzz_data(r.file)), 0, &image), r.loads);
    if (!r.loads) continue;
    EXPECT_EQ(image.width, r.width);
    EXPECT_EQ(image.height, r.height);
  }
  // The text form holds the same grey values as the binary one.
  grey_image binary, text;
  ASSERT_TRUE(toolkit_load_grey(wxString::FromUTF8(stack_fuzz_data("shot1.pgm")), 0, &binary));
  ASSERT_TRUE(toolkit_load_grey(wxString::FromUTF8(stack_fuzz_data("shot1_text.pgm")), 0, &text));
  EXPECT_EQ(binary.grey, text.grey);
  // Samples of 16 bits, as text or binary, are refused by the maximum that
  // declares them; their 8-bit copy (ImageMagick's) loads.
  for (const char *file : {"sixteen_bit_text.pgm", "sixteen_bit.pgm"}) {
    grey_image wide;
    ASSERT_FALSE(toolkit_load_grey(wxString::FromUTF8(stack_fuzz_data(file)), 0, &wide)) << file;
    EXPECT_EQ(wide.wide.format, declared_samples::kind::pnm) << file;
    EXPECT_EQ(wide.wide.value, 65535) << file;
  }
  grey_image narrow;
  ASSERT_TRUE(toolkit_load_grey(wxString::FromUTF8(stack_fuzz_data("gradient.pgm")), 0, &narrow));
  EXPECT_EQ(narrow.width, 8);
  // And the BMP with the old header those of the one with the usual header.
  grey_image usual, core;
  ASSERT_TRUE(toolkit_load_grey(wxString::FromUTF8(stack_fuzz_data("rgb_palette.bmp")), 0, &usual));
  ASSERT_TRUE(toolkit_load_grey(wxString::FromUTF8(stack_fuzz_data("rgb_palette_core.bmp")), 0, &core));
  EXPECT_EQ(usual.grey, core.grey);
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
      {"maximum below 255, samples within it", "P5\n8 6\n128\n" + grey, 0, true},
      {"CR LF line ends", "P5\r\n8 6\r\n255\r\n" + grey, 0, true},
      {"CR line ends, text", "P2\r2 1\r255\r1 2\r", 0, true},
      // After a CR alone the handler looks for a LF in the raster's first
      // bytes, decoding them as text: an unfinished UTF-8 character there is
      // swallowed.
      {"binary raster after a CR alone", "P5\r8 6\r255\r" + grey, 0, false},
      // The handler passes over the rest of the magic's line, and comment
      // lines before the magic, the size and the maximum, ended by LF, CR or
      // CR LF.
      {"comments where the handler skips them", "P5 passed over\n# made by hand\n8 6\n# max\n255\n" + grey, 0, true},
      {"comments before the magic", "# one\n# two\r\n# three\rP5\n8 6\n255\n" + grey, 0, true},
      {"comment ending CR LF before the magic", "#c\r\nP5\n8 6\n255\n" + grey, 0, true},
      {"comment in UTF-8", "P5\n# caf\xc3\xa9 \xe2\x80\x94 ok\n8 6\n255\n" + grey, 0, true},
      {"comment ending CR LF before the magic, maximum 0", "#c\r\nP6\n1 1\n0\n\x80\x80\x80", 0, false},
      {"comment ending CR before the magic, maximum 0", "#c\rP6\n1 1\n0\n\x80\x80\x80", 0, false},
      // After a CR alone the handler looks for a '#' one byte too far: it
      // takes "x#" for a comment line, and reads "# c" after the height as
      // the maximum, 0.
      {"comment after a CR alone and one byte", "#a\rx#\r\nP5\n1 1\n0\n\x80", 0, false},
      {"comment after a height ended by a CR alone", "P5\n8 6\r# c\n255\n" + grey, 0, false},
      {"comment after a magic's line ended by a CR alone", "P5\r# c\n8 6\n255\n" + grey, 0, false},
      // A NUL after a CR alone the stream swallows: the handler then finds
      // the magic where the check found none (found by the fuzz target).
      {"NUL after a comment ended by a CR alone", std::string("#a\r\0P5\n1 1\n0\n\x80", 14), 0, false},
      // Text the handler's decoding may not read a byte a character: where
      // its lines end is then not known.
      {"comment not UTF-8", "P5\n# caf\xe9\n8 6\n255\n" + grey, 0, false},
      {"comment holding NUL", std::string("P5\n# a\0b\n8 6\n255\n", 18) + grey, 0, false},
      {"comment not UTF-8 before the magic", "#\xff\nP5\n8 6\n255\n" + grey, 0, false},
      {"UTF-16 byte-order mark after the magic", "P5\xff\xfe\n8 6\n255\n" + grey, 0, false},
      // A comment is passed over only where a line starts: after "6 " the
      // handler reads "#" as the maximum, 0.
      {"comment after a blank ending the height", "P5\n8 6 \n# max\n255\n" + grey, 0, false},
      {"maximum 0", "P5\n8 6\n0\n" + grey, 0, false},
      // Two bytes a sample above 255: the handler reads one.
      {"16-bit maximum", "P5\n8 6\n65535\n" + grey + grey, 0, false},
      {"maximum 256", "P5\n8 6\n256\n" + grey + grey, 0, false},
      // As text the handler reads each sample whole and scales it.
      {"text 16-bit maximum", "P2\n2 1\n65535\n1 65535\n", 0, true},
      {"text sample above a 16-bit maximum", "P2\n2 1\n1000\n1 1001\n", 0, false},
      // The handler scales a sample above the maximum past 255.
      {"binary sample above the maximum", "P5\n8 6\n127\n" + grey, 0, false},
      {"text sample above the maximum", "P2\n2 1\n100\n50 101\n", 0, false},
      {"text sample not a number", "P2\n2 1\n255\n50 x\n", 0, false},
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

// A 2 x 2 BMP of the given bit depth: below 16 bits with a palette of every
// colour the depth can name, up to 256, and pixels naming colour 0.
std::string bmp_file(int depth) {
  const int colours = depth < 16 ? 1 << std::min(depth, 8) : 0;
  const int line = (2 * depth + 31) / 32 * 4, offset = 54 + 4 * colours;
  std::string out(size_t(offset + 2 * line), '\0');
  const auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k)
      out[at + size_t(k)] = char(v >> (8 * k) & 0xFF);
  };
  out[0] = 'B';
  out[1] = 'M';
  put(2, uint32_t(out.size()), 4);
  put(10, uint32_t(offset), 4);
  put(14, 40, 4); // the info header: size, width, height, planes, depth
  put(18, 2, 4);
  put(22, 2, 4);
  put(26, 1, 2);
  put(28, uint32_t(depth), 2);
  put(46, uint32_t(colours), 4);
  for (int c = 0; c < colours; ++c)
    put(54 + 4 * size_t(c), uint32_t(c), 4);
  return out;
}

// The handler reads 1, 4, 8, 16, 24 and 32 bits a pixel and refuses any
// other depth; the check refuses those too, before working anything out
// from them (a shift by 8 minus the depth was negative past 8 bits).
TEST(bmp_header, depths_the_toolkit_does_not_read_are_refused) {
  for (int depth = 0; depth <= 33; ++depth) {
    SCOPED_TRACE(depth);
    const std::string file = bmp_file(depth);
    const bool read = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
    EXPECT_EQ(bmp_acceptable(reinterpret_cast<const unsigned char *>(file.data()), file.size()), read);
  }
}

} // namespace

namespace {

// A TIFF of the given pages, each an IFD of SamplesPerPixel, Photometric and
// BitsPerSample (one value a sample, stored after the IFD when they do not
// fit in the entry), in either byte order, classic or BigTIFF; next_of_last:
// the offset the last IFD points on to (0 ends the chain).
struct made_tiff_page {
  int samples, photometric, bits;
};
std::string tiff_file(const std::vector<made_tiff_page> &pages, bool msb, bool big, int64_t next_of_last = 0) {
  std::string out(big ? 16 : 8, '\0');
  const auto put = [&](size_t at, uint64_t v, int bytes) {
    if (out.size() < at + size_t(bytes)) out.resize(at + size_t(bytes), '\0');
    for (int k = 0; k < bytes; ++k)
      out[at + size_t(msb ? bytes - 1 - k : k)] = char(v >> (8 * k) & 0xFF);
  };
  out[0] = out[1] = msb ? 'M' : 'I';
  put(2, big ? 43 : 42, 2);
  if (big) put(4, 8, 2);
  const int offset_bytes = big ? 8 : 4, entry = big ? 20 : 12, count_bytes = big ? 8 : 2;
  std::vector<size_t> next_at;
  put(big ? 8 : 4, out.size(), offset_bytes);
  for (const made_tiff_page &p : pages) {
    const size_t ifd = out.size();
    if (!next_at.empty()) put(next_at.back(), ifd, offset_bytes);
    put(ifd, 3, count_bytes);
    const size_t entries = ifd + size_t(count_bytes);
    const size_t values = entries + 3 * size_t(entry) + size_t(offset_bytes);
    const auto tag = [&](int i, int t, int64_t count, uint64_t value) {
      const size_t at = entries + size_t(i * entry);
      put(at, uint64_t(t), 2);
      put(at + 2, 3, 2); // SHORT
      put(at + 4, uint64_t(count), big ? 8 : 4);
      put(at + (big ? 12 : 8), value, count * 2 > offset_bytes ? offset_bytes : 2);
    };
    const bool inline_bits = p.samples * 2 <= offset_bytes;
    tag(0, 258, p.samples, inline_bits ? uint64_t(p.bits) : values);
    if (inline_bits)
      for (int s = 1; s < p.samples; ++s)
        put(entries + (big ? 12 : 8) + 2 * size_t(s), uint64_t(p.bits), 2);
    tag(1, 262, 1, uint64_t(p.photometric));
    tag(2, 277, 1, uint64_t(p.samples));
    next_at.push_back(entries + 3 * size_t(entry));
    put(next_at.back(), 0, offset_bytes);
    if (!inline_bits)
      for (int s = 0; s < p.samples; ++s)
        put(values + 2 * size_t(s), uint64_t(p.bits), 2);
  }
  if (next_of_last != 0) put(next_at.back(), uint64_t(next_of_last), offset_bytes);
  return out;
}

declared_samples declared(const std::string &file, int page, size_t n = std::string::npos) {
  return toolkit_declared_samples(reinterpret_cast<const unsigned char *>(file.data()), std::min(n, file.size()), page);
}

} // namespace

// The width the toolkit's door reads from a TIFF is that of the directory the
// toolkit would load, in either byte order and in BigTIFF; a chain that loops
// or runs past the file, or a file cut anywhere, gives no width rather than a
// read outside it or a walk without end.
TEST(declared_samples, a_tiffs_page_is_found_along_its_chain_without_trusting_its_offsets) {
  const std::vector<made_tiff_page> pages = {{1, 1, 8}, {3, 2, 16}, {1, 1, 12}};
  for (const bool msb : {false, true})
    for (const bool big : {false, true}) {
      SCOPED_TRACE(std::string(msb ? "MM" : "II") + (big ? " BigTIFF" : ""));
      const std::string file = tiff_file(pages, msb, big);
      for (int page = 0; page < 3; ++page) {
        const declared_samples d = declared(file, page);
        EXPECT_EQ(d.format, declared_samples::kind::tiff);
        EXPECT_EQ(d.bits, pages[size_t(page)].bits) << page;
        EXPECT_EQ(d.colour, page == 1) << page;
      }
      EXPECT_EQ(declared(file, 3).bits, 0); // no such page
      // Cut anywhere: the page's width, or none.
      for (size_t n = 0; n <= file.size(); ++n) {
        const int bits = declared(file, 1, n).bits;
        EXPECT_TRUE(bits == 0 || bits == 16) << n << " bytes: " << bits;
      }
      // A chain back onto itself, or past the file's end.
      for (const int64_t next : {int64_t(big ? 16 : 8), int64_t(file.size() + 100)}) {
        const std::string looped = tiff_file({pages[0]}, msb, big, next);
        EXPECT_EQ(declared(looped, 0).bits, 8);
        EXPECT_EQ(declared(looped, 5).bits, 0) << next;
      }
    }
}
