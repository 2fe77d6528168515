// The image and TIFF stack reader on files ImageMagick and libtiff's tools
// wrote (tests/data/make/make_images.py).

#include "reader_fixture.h"
#include "volume/tiff_stack.h"
#include "volume_fixture_util.h"

#include <wx/image.h>

#include <algorithm>

namespace {

class image_reader_test : public reader_fixture {
protected:
  long classify(const std::string &path, long index) {
    return dicom_utility::read_dicom_data(wxFileName(path), -2, index, nullptr, nullptr, nullptr);
  }
};

long page_value(int x, int y, int k) { return x + 10 * y + 100 * k; }

TEST_F(image_reader_test, HundredPageStackIsOneSeriesOfHundredFrames) {
  const std::string f = vtest::data("image/stack100.tif");
  EXPECT_EQ(classify(f, 0), 48);
  ASSERT_EQ(dir_info.size(), 1u);
  EXPECT_EQ(dir_info[0].frames, 100);
  EXPECT_TRUE(dir_info[0].multi_frame);
  EXPECT_FALSE(dir_info[0].is_dicom);
  EXPECT_DOUBLE_EQ(dir_info[0].xscale, 0.1);

  const long opens = tiff_stack::opens, jumps = tiff_stack::jumps;
  const auto fr = load(f);
  ASSERT_EQ(frames(), 100);
  ASSERT_EQ(fr.size(), 100u);
  for (int k : {0, 1, 57, 99}) {
    EXPECT_EQ(fr[k].result, 48);
    EXPECT_EQ(fr[k].p16[2 * 8 + 3], page_value(3, 2, k)) << k;
  }
  // One open for the header, one for all hundred frames, each page one step
  // on from the page before: a long stack loads in linear time.
  EXPECT_EQ(tiff_stack::opens, opens + 2);
  EXPECT_EQ(tiff_stack::jumps, jumps);
  // No resolution tags: millimetre pixels; no sample range: the wide window.
  EXPECT_DOUBLE_EQ(res->RES_XSCALE->value, 0.1);
  EXPECT_DOUBLE_EQ(res->RES_YSCALE->value, 0.1);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 10000);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, 20000);
  EXPECT_EQ(dicom_utility::dicom.source, "TIFF");
  EXPECT_FALSE(dicom_utility::dicom.eight_bit);
  EXPECT_EQ(file_value(), f);
  EXPECT_FALSE(res->RES_POS_REC->value);
  EXPECT_DOUBLE_EQ(dicom_utility::dicom_xscale[5], 1.0);
}

TEST_F(image_reader_test, SampleRangeGivesTheWindowAndResolutionThePixelSize) {
  struct tiff_case {
    const char *file;
    double size, centre, width;
  };
  for (const tiff_case c :
       {tiff_case{"image/window.tif", 0.01, 200, 200}, tiff_case{"image/swindow.tif", 0.1, 200, 200},
        tiff_case{"image/grey8.tif", 0.05, 127, 256}}) {
    SCOPED_TRACE(c.file);
    ASSERT_GT(read_header(vtest::data(c.file)), 0);
    EXPECT_NEAR(res->RES_XSCALE->value, c.size, 1e-9);
    EXPECT_NEAR(res->RES_YSCALE->value, c.size, 1e-9);
    EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, c.centre);
    EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, c.width);
  }
  const auto fr = load(vtest::data("image/grey8.tif"), 1);
  ASSERT_EQ(fr.size(), 1u);
  EXPECT_EQ(fr[0].p8[8 * 5 + 7], page_value(7, 5, 1));
  EXPECT_TRUE(dicom_utility::dicom.eight_bit);
}

TEST_F(image_reader_test, KnownCtToolPagesCarryHounsfieldUnitsAndPoses) {
  const auto fr = load(vtest::data("image/voxtrel.tif"));
  ASSERT_EQ(fr.size(), 3u);
  EXPECT_EQ(res->RES_DICOM_HUB->value, -32768);
  EXPECT_EQ(res->RES_DICOM_UNITS->value, "HU");
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 10000 - 32768);
  EXPECT_TRUE(res->RES_POS_REC->value);
  for (int k = 0; k < 3; ++k) {
    const std::array<float, 6> expected = {1, 2, (30 + 5 * k) / 10.0f, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
      EXPECT_FLOAT_EQ(fr[k].pose[i], expected[i]) << k;
    EXPECT_FLOAT_EQ(dicom_utility::dicom_pos[k][2], expected[2]);
  }
  EXPECT_TRUE(dicom_utility::dicom.oriented);
}

TEST_F(image_reader_test, OtherImagesBecomeGrey) {
  const auto fr = load(vtest::data("image/rgb.png"), 1);
  ASSERT_EQ(fr.size(), 1u);
  EXPECT_EQ(width(), 4);
  EXPECT_EQ(height(), 6);
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(fr[0].p8[y * 4 + 0], 255 / 3);              // red
    EXPECT_EQ(fr[0].p8[y * 4 + 1], 255 / 3);              // green
    EXPECT_EQ(fr[0].p8[y * 4 + 2], 255 / 3);              // blue
    EXPECT_EQ(fr[0].p8[y * 4 + 3], (200 + 150 + 50) / 3); // #c89632
  }
  EXPECT_EQ(dicom_utility::dicom.source, "Image");
  EXPECT_TRUE(dicom_utility::dicom.eight_bit);
  EXPECT_DOUBLE_EQ(res->RES_XSCALE->value, 0.01);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 127);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, 256);
  // The five handlers stay installed after a toolkit read.
  EXPECT_NE(wxImage::FindHandler(wxBITMAP_TYPE_PNG), nullptr);
  EXPECT_NE(wxImage::FindHandler(wxBITMAP_TYPE_PNM), nullptr);

  for (const char *f : {"image/palette.tif", "image/bilevel.tif"}) {
    const auto t = load(vtest::data(f), 1);
    ASSERT_EQ(t.size(), 1u) << f;
    EXPECT_EQ(dicom_utility::dicom.source, "Image") << f;
    EXPECT_TRUE(dicom_utility::dicom.eight_bit) << f;
  }
}

// A page whose strips are not in the file is refused before the toolkit
// decodes it: it would decode the whole declared page, strip by missing strip,
// for every read of the file. The same page with its strips still loads.
TEST_F(image_reader_test, PageWhoseStripsAreMissingIsRefusedBeforeDecoding) {
  const auto whole = load(vtest::data("image/strips.tif"), 1);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(width(), 8);
  EXPECT_EQ(height(), 600);
  const auto [darkest, lightest] = std::minmax_element(whole[0].p8.begin(), whole[0].p8.end());
  EXPECT_EQ(*darkest, 0);
  EXPECT_EQ(*lightest, 255);

  for (long frame : {-2L, -1L}) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(dicom_utility::read_image_data(wxFileName(vtest::data("image/strips_lost.tif")),
                                             wxFileName(vtest::data("image/strips_lost.tif")), frame, 0, 1, nullptr,
                                             nullptr, nullptr),
              -1);
  }
}

TEST_F(image_reader_test, NumberedJpegOfAnotherSizeIsRefused) {
  const std::string f = vtest::data("image/shot1.jpg");
  ASSERT_EQ(read_header(f), 48);
  res->RES_BUF_FRAMES->write(4);
  std::vector<long> results;
  for (long k = 0; k < 4; ++k)
    results.push_back(read_frame(f, k, k).result);
  EXPECT_EQ(results, (std::vector<long>{48, 48, 0, 48}));
  EXPECT_TRUE(dicom_utility::is_image);
  const loaded_frame fr = read_frame(f, 1, 1);
  EXPECT_NEAR(fr.p8[5], 128, 2);
}

// The frames of a data file are read from frame 0 on without a header read:
// an image larger than the frames being filled is refused, not written past
// the caller's buffers.
TEST_F(image_reader_test, ImageLargerThanTheFramesBeingFilledIsRefused) {
  for (const char *f : {"image/stack100.tif", "image/grey8.tif", "image/rgb.png"}) {
    SCOPED_TRACE(f);
    res->RES_BUF_WIDTH->write(4);
    res->RES_BUF_HEIGHT->write(3);
    res->RES_BUF_FRAMES->write(2);
    const loaded_frame fr = read_frame(vtest::data(f), 0, 0);
    EXPECT_EQ(fr.result, 0);
    EXPECT_TRUE(dicom_utility::is_image);
  }
}

TEST_F(image_reader_test, NotAnImageIsNotThisReaders) {
  log_capture log;
  EXPECT_EQ(dicom_utility::read_image_data(wxFileName(vtest::data("qct/scan.qct")),
                                           wxFileName(vtest::data("qct/scan.qct")), -1, 0, 1, nullptr, nullptr,
                                           nullptr),
            0);
  EXPECT_TRUE(log.entries().empty()) << log.dump();
}

} // namespace

// Reading a TIFF or an ordinary image keeps every image handler the program
// registered: frame export and screenshots rely on them afterwards.
TEST_F(image_reader_test, ReadingKeepsTheProgramsImageHandlers) {
  wxImage::AddHandler(new wxGIFHandler);
  for (const char *file : {"image/grey8.tif", "image/rgb.png", "image/window.tif"}) {
    SCOPED_TRACE(file);
    ASSERT_GT(read_header(vtest::data(file)), 0);
    ASSERT_EQ(load(vtest::data(file), 1).size(), 1u);
    for (wxBitmapType t : {wxBITMAP_TYPE_GIF, wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_JPEG, wxBITMAP_TYPE_BMP})
      EXPECT_NE(wxImage::FindHandler(t), nullptr) << t;
  }
}
