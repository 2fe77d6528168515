// A TIFF's frames are its pages of one kind and size, read with their signs,
// and what is left out is said once: pages of another kind (a mask) or size
// (a thumbnail, even as the first page), pages marked reduced-resolution, and
// the pages after a cut. Samples no frame can keep (floating-point TIFF,
// 16-bit grey PNG) and pages along two axes refuse the file by name. BMP bit
// fields are read as written. Every value loaded, and again
// after a save and reopen, is the one tifffile reads. The files are written
// by tifffile and PIL (tests/data/make/make_tiff_kinds.py).

#include "support/imported_document.h"
#include "support/log_capture.h"
#include "support/made_files_fixture.h"

#include <fstream>
#include <iterator>

namespace {

class tiff_kinds : public made_files_fixture<tiff_kinds> {
public:
  static constexpr const char *script = "make_tiff_kinds.py", *tag = "tiff_kinds";

protected:
  // The data value of every pixel of every frame, 16-bit or 8-bit.
  static std::vector<double> loaded_values() {
    const double slope = res->RES_DICOM_HUM->value, intercept = res->RES_DICOM_HUB->value;
    std::vector<double> all;
    for (const cip_t &im : bufp->images)
      for (int64_t i = 0; i < im.ptr->size; ++i)
        all.push_back(slope * (im.ptr->pixels16 ? im.ptr->pixels16[i] : im.ptr->pixels[i]) + intercept);
    return all;
  }
  // The warnings naming `file`.
  static std::vector<std::string> naming(const log_capture &log, const std::string &file) {
    std::vector<std::string> found;
    for (const captured_log &e : log.entries())
      if (e.level == wxLOG_Warning && e.text.find("'" + file + "'") != std::string::npos) found.push_back(e.text);
    return found;
  }
  // The made file is refused, and the one warning naming it is its
  // NAME.refused text.
  void expect_refused_naming(const std::string &file) {
    const std::string path = empty_document_and_copy(made, dir, file);
    std::ifstream in(made / (file + ".refused"));
    const std::string warning((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(warning.empty());
    log_capture log;
    EXPECT_FALSE(read_other_file(path)) << log.dump();
    EXPECT_TRUE(bufp->images.empty());
    EXPECT_EQ(naming(log, file), std::vector<std::string>{warning}) << log.dump();
  }
};

struct kinds_case {
  const char *file;
  long frames;
  const char *warning; // the one warning naming the file, or none
};

TEST_F(tiff_kinds, the_frames_are_the_pages_of_one_kind_and_size_with_their_values_and_the_rest_is_named) {
  for (const kinds_case c : {
           kinds_case{"signed16.tif", 5, nullptr},
           kinds_case{"signed8.tif", 5, nullptr},
           kinds_case{"mask8.tif", 5,
                      "The TIFF file 'mask8.tif' has a page of another kind than its first page's 16-bit grey pixels: "
                      "page 3, of 8-bit grey pixels, is left out."},
           kinds_case{"mask_rgb.tif", 5,
                      "The TIFF file 'mask_rgb.tif' has a page of another kind than its first page's 16-bit grey "
                      "pixels: page 6, of 8-bit RGB pixels, is left out."},
           kinds_case{"thumb_first.tif", 5,
                      "The TIFF file 'thumb_first.tif' has a page of another size than its frames' 32 x 24 pixels: "
                      "page 1, of 8 x 6 pixels, is left out."},
           kinds_case{"rgb_thumb_first.tif", 3,
                      "The TIFF file 'rgb_thumb_first.tif' has a page of another size than its frames' 32 x 24 "
                      "pixels: page 1, of 8 x 6 pixels, is left out."},
           kinds_case{"marked_first.tif", 2, nullptr},
           kinds_case{"tie.tif", 2,
                      "The TIFF file 'tie.tif' has 2 pages of another size than its frames' 32 x 24 pixels: they are "
                      "left out, the first of them page 1, of 16 x 12 pixels."},
           kinds_case{"cut_stack.tif", 1,
                      "The TIFF file 'cut_stack.tif' is cut short after page 1: the pages after it are left out."},
           kinds_case{"cut_pages.tif", 3,
                      "The TIFF file 'cut_pages.tif' is cut short after page 3: the pages after it are left out."},
           kinds_case{"cut_deflate.tif", 3,
                      "The TIFF file 'cut_deflate.tif' is cut short after page 3: the pages after it are left out."},
           // Grey samples of 16 bits (or signed) in layouts the toolkit would
           // cut to 8 bits, or read unsigned: the grey sample of each pixel.
           kinds_case{"grey_alpha16.tif", 5, nullptr},
           kinds_case{"grey_alpha16_planar.tif", 5, nullptr},
           kinds_case{"tiled16.tif", 5, nullptr},
           kinds_case{"tiled_alpha16.tif", 5, nullptr},
           kinds_case{"tiled_signed8.tif", 5, nullptr},
           // Stacks along one axis, as ImageJ names it (or as tifffile names
           // an axis it was not told).
           kinds_case{"slices.tif", 5, nullptr},
           kinds_case{"unnamed_axis.tif", 5, nullptr},
           // Bit fields whose three masks follow the 40-byte header, as
           // 16-bit 5-6-5 and 32-bit pixels are written: read by the toolkit.
           kinds_case{"rgb565.bmp", 1, nullptr},
           kinds_case{"rgb32_masks.bmp", 1, nullptr},
       }) {
    SCOPED_TRACE(c.file);
    const std::string path = empty_document_and_copy(made, dir, c.file);
    log_capture log;
    const bool read = read_other_file(path);
    EXPECT_TRUE(read) << log.dump();
    if (!read) continue; // the other rows still say what they read
    EXPECT_EQ(res->RES_BUF_WIDTH->value, 32);
    EXPECT_EQ(res->RES_BUF_HEIGHT->value, 24);
    EXPECT_EQ((long)bufp->images.size(), c.frames);
    EXPECT_EQ(loaded_values(), truth<double>(c.file));
    const std::vector<std::string> said = naming(log, c.file);
    EXPECT_EQ(said, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{}) << log.dump();
    // No frame is refused on the way.
    EXPECT_FALSE(log.contains("Ignored")) << log.dump();
    ASSERT_TRUE(save_beside_and_reopen(path)) << log.dump();
    EXPECT_EQ((long)bufp->images.size(), c.frames);
    EXPECT_EQ(loaded_values(), truth<double>(c.file));
  }
}

TEST_F(tiff_kinds, samples_no_frame_could_keep_refuse_the_file_by_name) {
  struct refusal {
    const char *file, *warning;
  };
  for (const refusal c : {
           refusal{"half.tif", "The TIFF file 'half.tif' gives SampleFormat 3: Kelmorant reads TIFF samples that are "
                               "whole numbers only."},
           refusal{"grey16.png", "The PNG image 'grey16.png' has 16-bit grey samples.\nKelmorant reads grey PNG "
                                 "images of 8-bit samples only."},
       }) {
    SCOPED_TRACE(c.file);
    const std::string path = empty_document_and_copy(made, dir, c.file);
    log_capture log;
    EXPECT_FALSE(read_other_file(path)) << log.dump();
    EXPECT_TRUE(bufp->images.empty());
    EXPECT_TRUE(log.has(wxLOG_Warning, c.warning)) << log.dump();
  }
}

// Every format that reaches the image toolkit declares its samples' width in
// its own field, and the toolkit keeps 8 bits of each: a file declaring more
// is refused, the field and its value named, and never loaded cut short. So
// are 32-bit grey TIFF samples, signed colour samples and grey samples beside
// others than one alpha sample, which neither path reads.
TEST_F(tiff_kinds, samples_wider_than_the_toolkit_keeps_refuse_the_file_naming_their_field) {
  for (const char *file :
       {"grey16_text.pgm", "grey16.pgm", "rgb16_text.ppm", "rgb16.ppm", "rgb16.png", "grey_alpha16.png", "jpeg12.jpg",
        "rgb16.tif", "rgb10.bmp", "int32.tif", "uint32.tif", "float32.tif", "grey_extra16.tif", "signed_rgb8.tif"}) {
    SCOPED_TRACE(file);
    expect_refused_naming(file);
  }
}

// Kinds of image no reading here takes (PAM, PBM) and stacks whose pages
// interleave two axes (ImageJ's channels or frames with slices, OME's sizes):
// refused naming the field and its value, once a load, where before the
// first were not understood and the pages of the others became slices.
TEST_F(tiff_kinds, kinds_not_read_and_pages_along_two_axes_refuse_the_file_naming_the_field) {
  for (const char *file : {"colour.pam", "bitmap.pbm", "channels.tif", "time_slices.tif", "channels.ome.tif"}) {
    SCOPED_TRACE(file);
    expect_refused_naming(file);
  }
}

} // namespace
