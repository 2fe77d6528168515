// Inputs the fuzz targets of the TIFF reader, the DICOM codecs, the object
// imports and the volume presets found troublesome, read through the
// program's own entry points: each is refused cleanly, and the files they
// were cut from still read.

#include "support/document_fixture.h"
#include "support/log_capture.h"

#include "resources/res_catalogue.h"
#include "volume/dicom_parse.h"
#include "volume/dicom_pixels.h"
#include "volume/dicom_utility.h"
#include "volume/image_toolkit.h"
#include "volume/reader_common.h"
#include "volume/tiff_stack.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string fuzz_data(const std::string &name) { return std::string(KEL_TEST_DATA) + "/" + name; }

std::vector<unsigned char> file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The peak resident memory of this process so far, in MB.
long peak_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

class tiff_findings : public document_fixture {};

// The header read of a TIFF: width x height, or -1 when the file is refused.
TEST_F(tiff_findings, pages_larger_than_their_file_are_refused_before_any_buffer_is_sized) {
  struct row {
    const char *file;
    long expected;
  };
  const row rows[] = {
      // An uncompressed 16-bit grey page of 4096 x 4096 in 842 bytes, once
      // read as a page of the volume.
      {"fuzz/tiff/grey16_page_larger_than_file.tif", -1},
      // An uncompressed four-sample page of 23304 x 2244 in 245 bytes, once
      // handed to the toolkit, which sized a 200 MB raster for it.
      {"fuzz/tiff/rgba_page_larger_than_file.tif", -1},
      // The fixture the first was cut from: 8 x 6 pixels, all in the file.
      {"image/window.tif", 8 * 6},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.file);
    dicom_utility::clear_dicom();
    const wxFileName file(wxString::FromUTF8(fuzz_data(r.file)));
    EXPECT_EQ(dicom_utility::read_image_data(file, file, -1, 0, 1, nullptr, nullptr, nullptr), r.expected);
    base_res_t::cancel_all_pending_changes();
  }
}

// 41 pages of 8 x 6 whose first has 4-bit samples, so that the toolkit read
// them all: its page count, once taken again for every frame, made the load
// quadratic in the pages (over 10 s). The frames are now the 40 16-bit pages
// the rest share, read through libtiff, and the pages are walked once when
// the header is read and once for all the frames, never by the toolkit.
TEST_F(tiff_findings, the_pages_of_a_multi_page_image_are_counted_once_a_load) {
  const wxFileName file(wxString::FromUTF8(fuzz_data("fuzz/tiff/stack_of_41_pages_read_by_the_toolkit.tif")));
  toolkit_page_counts = 0;
  const long opens = tiff_stack::opens;
  ASSERT_EQ(dicom_utility::read_dicom_data(file, -1, 0, nullptr, nullptr, nullptr), 8 * 6);
  const long frames = reader_common::pending_frames();
  ASSERT_GT(frames, 1);
  std::vector<unsigned short> pixels16(8 * 6);
  std::vector<unsigned char> pixels8(8 * 6);
  float pose[6];
  long read = 0;
  for (long k = 0; k < frames; ++k)
    read += dicom_utility::read_dicom_data(file, k, k, pixels16.data(), pixels8.data(), pose) == 8 * 6;
  EXPECT_EQ(read, frames);
  EXPECT_EQ(frames, 40);
  EXPECT_EQ(toolkit_page_counts, 0);
  EXPECT_EQ(tiff_stack::opens, opens + 2);
}

// Colour TIFF pages go to the toolkit, which sizes its buffers from a page's
// declared size before it decodes a byte: a few deflated bytes declaring
// 16392 x 63493 pixels once made it ask for 4 GB. Such a page is refused by
// its size alone: at the header read when it is past the caps, and at a frame
// read when it is not the frame's size. A page whose deflated bytes could not
// hold the pixels it declares (8000 x 8000 in a few bytes) is no frame: the
// file counts as damaged from there on. The pages beside it still read.
TEST_F(tiff_findings, colour_pages_are_refused_by_their_declared_size_before_the_toolkit_sizes_a_buffer) {
  const long before = peak_mb();
  const wxFileName beyond(wxString::FromUTF8(fuzz_data("fuzz/tiff/colour_page_beyond_the_caps.tif")));
  EXPECT_EQ(dicom_utility::read_image_data(beyond, beyond, -1, 0, 1, nullptr, nullptr, nullptr), -1);
  base_res_t::cancel_all_pending_changes();

  dicom_utility::clear_dicom();
  const wxFileName other(wxString::FromUTF8(fuzz_data("fuzz/tiff/colour_page_of_another_size.tif")));
  log_capture log;
  ASSERT_EQ(dicom_utility::read_dicom_data(other, -1, 0, nullptr, nullptr, nullptr), 8 * 6);
  EXPECT_TRUE(log.has(wxLOG_Warning, "The TIFF file 'colour_page_of_another_size.tif' is damaged after page 1: the "
                                     "pages after it are left out."))
      << log.dump();
  std::vector<unsigned short> pixels16(8 * 6);
  std::vector<unsigned char> pixels8(8 * 6);
  float pose[6];
  ASSERT_EQ(dicom_utility::read_dicom_data(other, 0, 0, pixels16.data(), pixels8.data(), pose), 8 * 6);
  // The first page's bytes count up from 0: pixel i averages 3i, 3i + 1 and 3i + 2.
  EXPECT_EQ(pixels8[5], 16);
  EXPECT_EQ(dicom_utility::read_image_data(other, other, 1, 1, 1, pixels16.data(), pixels8.data(), pose), -1);
  EXPECT_LT(peak_mb() - before, 64);
}

// A 16 x 16 frame's codestream (behind the fuzz target's 5 bytes naming the
// frame) whose image size segment declares 252 x 63247 pixels in 16 x 16
// tiles: the library once sized its tables for those 62000 tiles, hundreds of
// MB, before the frame's size was compared.
TEST(dicom_codec_findings, a_jpeg_2000_frame_declaring_another_size_is_refused_before_it_is_read) {
  const std::vector<unsigned char> input = file_bytes(fuzz_data("fuzz/dicom_codecs/j2k_frame_of_62000_tiles"));
  ASSERT_GT(input.size(), 5u);
  const long before = peak_mb();
  std::vector<int32_t> values;
  EXPECT_FALSE(dicom_decode_j2k(input.data() + 5, input.size() - 5, 16, 16, false, values));
  EXPECT_LT(peak_mb() - before, 64);
  EXPECT_TRUE(values.empty());
}

// A JPEG 2000 frame whose codestream declares an image of 32 x 524320 pixels
// in tiles of 32 x 32 for a frame of 32 x 32: the decoding library set up its
// 16385 tiles (160 MB, in under a second on a fast machine) before the size
// was compared with the frame.
TEST(dicom_codec_findings, a_jpeg_2000_image_that_is_not_the_frame_is_refused_before_the_library_reads_it) {
  const std::vector<unsigned char> bytes = file_bytes(fuzz_data("fuzz/dicom_parse/j2k_image_taller_than_frame.dcm"));
  const unsigned char *data = bytes.data();
  dicom_header h;
  ASSERT_EQ(dicom_parse(data, bytes.size(), h), dicom_parse_result::pixel_data);
  ASSERT_EQ(h.rows, 32);
  ASSERT_EQ(h.columns, 32);
  std::vector<unsigned short> px16(32 * 32);
  std::vector<unsigned char> px8(32 * 32);
  bool eight = false;
  const long before = peak_mb();
  EXPECT_EQ(dicom_decode_frame(h, data, bytes.size(), 0, px16.data(), px8.data(), &eight),
            dicom_pixel_status::unsupported_compressed);
  EXPECT_LT(peak_mb() - before, 64);
}

} // namespace
