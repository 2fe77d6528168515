// An image whose rows are stored otherwise than they are shown (a TIFF's
// Orientation tag other than 1, a JPEG's EXIF orientation) loads as it is
// shown: every value in the place PIL's exif_transpose puts it, the width and
// height and, for the TIFF files, the pixel width and height turned with it;
// and so again after a save and reopen. Before, the stored rows were taken
// for the rows shown. The files are written by tifffile and PIL
// (tests/data/make/make_image_orientation.py).

#include "support/imported_document.h"
#include "support/log_capture.h"
#include "support/made_files_fixture.h"

#include <fstream>

namespace {

class image_orientation : public made_files_fixture<image_orientation> {
public:
  static constexpr const char *script = "make_image_orientation.py", *tag = "image_orientation";

protected:
  // The data value of every pixel of every frame, 16-bit or 8-bit.
  static std::vector<double> loaded_values() {
    std::vector<double> all;
    for (const std::vector<double> &frame : ::frame_values())
      all.insert(all.end(), frame.begin(), frame.end());
    return all;
  }
};

TEST_F(image_orientation, every_pixel_lies_where_the_image_is_shown) {
  for (const char *file : {"byte_one.tif",    "byte_two.tif",   "byte_three.tif", "byte_four.tif",   "byte_five.tif",
                           "byte_six.tif",    "byte_seven.tif", "byte_eight.tif", "word_three.tif",  "word_six.tif",
                           "stack_eight.tif", "rgb_two.tif",    "rgb_three.tif",  "rgb_six.tif",     "rgb_seven.tif",
                           "jpeg_one.jpg",    "jpeg_two.jpg",   "jpeg_three.jpg", "jpeg_four.jpg",   "jpeg_five.jpg",
                           "jpeg_six.jpg",    "jpeg_seven.jpg", "jpeg_eight.jpg", "jpeg_rgb_six.jpg"}) {
    SCOPED_TRACE(file);
    std::ifstream in(made / (std::string(file) + ".shown"));
    long width = 0, height = 0;
    double xsize = 0, ysize = 0;
    in >> width >> height;
    const bool sized = static_cast<bool>(in >> xsize >> ysize);
    const std::vector<double> values = truth<double>(file);
    const std::string path = empty_document_and_copy(made, dir, file);
    for (const bool reopened : {false, true}) {
      log_capture log;
      const bool read = reopened ? save_beside_and_reopen(path) : read_other_file(path);
      EXPECT_TRUE(read) << log.dump();
      if (!read) break; // the other rows still say what they read
      EXPECT_EQ(res->RES_BUF_WIDTH->value, width);
      EXPECT_EQ(res->RES_BUF_HEIGHT->value, height);
      if (sized) {
        EXPECT_NEAR(res->RES_XSCALE->value * 10, xsize, 1e-9);
        EXPECT_NEAR(res->RES_YSCALE->value * 10, ysize, 1e-9);
      }
      const std::vector<double> got = loaded_values();
      EXPECT_EQ(got.size(), values.size());
      size_t wrong = 0;
      for (size_t i = 0; i < std::min(got.size(), values.size()); ++i)
        wrong += got[i] != values[i];
      EXPECT_EQ(wrong, 0u) << (reopened ? "reopened" : "opened");
    }
  }
}

} // namespace
