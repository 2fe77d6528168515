#include "dicom_files.h"
#include "volume/dicom_parse.h"
#include "volume/dicom_pixels.h"

#include <gtest/gtest.h>

namespace {

struct decoded {
  dicom_header h;
  dicom_pixel_status status;
  bool eight_bit = false;
  std::vector<uint16_t> px16;
  std::vector<unsigned char> px8;
};

decoded decode(const std::string &name, long index = 0) {
  auto data = file_bytes(dicom_fixture(name));
  decoded d;
  EXPECT_EQ(dicom_parse(data.data(), data.size(), d.h), dicom_parse_result::pixel_data) << name;
  size_t n = (size_t)d.h.rows * d.h.columns;
  d.px16.assign(n, 0);
  d.px8.assign(n, 0);
  d.status = dicom_decode_frame(d.h, data.data(), data.size(), index, d.px16.data(), d.px8.data(), &d.eight_bit);
  return d;
}

std::vector<unsigned char> mean_of_rgb(const std::vector<unsigned char> &rgb) {
  std::vector<unsigned char> out(rgb.size() / 3);
  for (size_t i = 0; i < out.size(); i++)
    out[i] = (unsigned char)((rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2]) / 3);
  return out;
}

} // namespace

// Compressed frames decode to the pixels of dcmdjpeg, dcmdrle and gdcmconv -w.
TEST(dicom_pixels, compressed_frames_equal_the_tools_decodes) {
  struct row {
    const char *file, *ref;
  };
  for (row r :
       {row{"jpeg/ct_sv1.dcm", "ct_sv1"}, row{"jpeg/ct_sv7.dcm", "ct_sv7"}, row{"jpeg/ct_sv1_pt2.dcm", "ct_sv1_pt2"},
        row{"jpeg/ct_gdcm.dcm", "ct_gdcm"}, row{"jpeg/ct_j2k.dcm", "ct_j2k"}}) {
    decoded d = decode(r.file);
    EXPECT_EQ(d.status, dicom_pixel_status::ok) << r.file;
    EXPECT_FALSE(d.eight_bit);
    EXPECT_EQ(d.px16, ref16_offset(r.ref)) << r.file;
  }
  for (row r : {row{"jpeg/grey8_sv1.dcm", "grey8_sv1"}, row{"jpeg/grey8_rle.dcm", "grey8_rle"},
                row{"jpeg/grey8_j2k.dcm", "grey8_j2k"}, row{"jpeg/grey8_baseline.dcm", "grey8_baseline"}}) {
    decoded d = decode(r.file);
    EXPECT_EQ(d.status, dicom_pixel_status::ok) << r.file;
    EXPECT_TRUE(d.eight_bit);
    EXPECT_EQ(d.px8, ref_bytes(r.ref)) << r.file;
  }
  // Colour is averaged to grey.
  for (row r : {row{"jpeg/rgb8_rle.dcm", "rgb8_rle"}, row{"jpeg/rgb8_sv1.dcm", "rgb8_sv1"}, row{"rgb8.dcm", "rgb8"},
                row{"jpeg/rgb8_baseline_rgb.dcm", "rgb8_baseline_rgb"},
                row{"jpeg/rgb8_baseline_ybr.dcm", "rgb8_baseline_ybr"}}) {
    decoded d = decode(r.file);
    EXPECT_EQ(d.status, dicom_pixel_status::ok) << r.file;
    EXPECT_EQ(d.px8, mean_of_rgb(ref_bytes(r.ref))) << r.file;
  }
  EXPECT_EQ(ref_bytes("rgb8_rle"), ref_bytes("rgb8")); // the RLE reference is the source
}

// A baseline stream with neither a JFIF nor an Adobe marker and components
// numbered 1, 2, 3 is YCbCr to the JPEG library; the file's Photometric
// Interpretation RGB says it is not, and its colours come out as pydicom and
// dcmdjpeg decode them.
TEST(dicom_pixels, baseline_colour_space_follows_the_photometric_interpretation) {
  struct row {
    const char *file, *ref, *photometric;
  };
  for (row r : {row{"jpeg/rgb8_baseline_rgb.dcm", "rgb8_baseline_rgb", "RGB"},
                row{"jpeg/rgb8_baseline_ybr.dcm", "rgb8_baseline_ybr", "YBR_FULL_422"}}) {
    auto data = file_bytes(dicom_fixture(r.file));
    dicom_header h;
    ASSERT_EQ(dicom_parse(data.data(), data.size(), h), dicom_parse_result::pixel_data) << r.file;
    EXPECT_EQ(h.photometric, r.photometric);
    ASSERT_EQ(h.fragments.size(), 1u);
    const unsigned char *frag = data.data() + h.fragments[0].offset;
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(dicom_decode_baseline8(frag, h.fragments[0].length, 16, 16, dicom_jpeg_colour_of(h.photometric), rgb));
    EXPECT_EQ(rgb, ref_bytes(r.ref)) << r.file;
  }
  // Left to its guess, the library gets the RGB stream wrong.
  auto data = file_bytes(dicom_fixture("jpeg/rgb8_baseline_rgb.dcm"));
  dicom_header h;
  ASSERT_EQ(dicom_parse(data.data(), data.size(), h), dicom_parse_result::pixel_data);
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(dicom_decode_baseline8(data.data() + h.fragments[0].offset, h.fragments[0].length, 16, 16,
                                     dicom_jpeg_colour::guess, rgb));
  EXPECT_NE(rgb, ref_bytes("rgb8_baseline_rgb"));

  struct interpretation {
    const char *photometric;
    dicom_jpeg_colour colour;
  };
  for (interpretation i :
       {interpretation{"RGB", dicom_jpeg_colour::rgb}, interpretation{"YBR_FULL", dicom_jpeg_colour::ycbcr},
        interpretation{"YBR_FULL_422", dicom_jpeg_colour::ycbcr},
        interpretation{"MONOCHROME2", dicom_jpeg_colour::guess}, interpretation{"", dicom_jpeg_colour::guess}})
    EXPECT_EQ(dicom_jpeg_colour_of(i.photometric), i.colour) << i.photometric;
}

// Every JPEG frame is offered to the lossless decoder first; a baseline frame
// it refuses leaves no trace on standard error.
TEST(dicom_pixels, failed_lossless_attempt_is_silent) {
  for (const char *file : {"jpeg/grey8_baseline.dcm", "jpeg/rgb8_baseline_rgb.dcm"}) {
    testing::internal::CaptureStderr();
    decoded d = decode(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << file;
    EXPECT_EQ(d.status, dicom_pixel_status::ok) << file;
  }
}

TEST(dicom_pixels, uncompressed_8_bit_grey_and_signed) {
  decoded d = decode("grey8.dcm");
  EXPECT_EQ(d.status, dicom_pixel_status::ok);
  EXPECT_EQ(d.px8, ref_bytes("grey8"));
  // Signed 8-bit -128..127 maps to 0..255 without wrapping.
  d = decode("signed8.dcm");
  EXPECT_EQ(d.status, dicom_pixel_status::ok);
  for (int i = 0; i < 256; i++)
    ASSERT_EQ(d.px8[i], i);
  dicom_intensity in = dicom_intensity_of(d.h);
  EXPECT_EQ(in.slope, 2);
  EXPECT_EQ(in.intercept, -256); // value v is stored as v + 128: 2 * (v + 128) - 256 = 2v
}

TEST(dicom_pixels, unsupported_data_is_refused) {
  // JPEG-LS and 16-bit RLE: no decoder takes them, and their transfer syntax
  // names them before any is tried.
  for (const char *file : {"jpeg/ct_jpls.dcm", "jpeg/ct_rle.dcm"}) {
    const decoded d = decode(file);
    EXPECT_EQ(d.status, dicom_pixel_status::unsupported_compressed) << file;
    EXPECT_EQ(dicom_unread_fields(d.h).rfind("gives Transfer Syntax UID " + d.h.transfer_syntax + " (", 0), 0u)
        << dicom_unread_fields(d.h);
  }
  // The JPEG frame holds more rows than the file's Rows.
  EXPECT_EQ(decode("jpeg_too_big.dcm").status, dicom_pixel_status::unsupported_compressed);
  EXPECT_EQ(decode("seg.dcm").status, dicom_pixel_status::bad_bits);
  EXPECT_EQ(decode("truncated.dcm").status, dicom_pixel_status::cut_short);
}

TEST(dicom_pixels, rle_segments_are_checked) {
  auto data = file_bytes(dicom_fixture("jpeg/grey8_rle.dcm"));
  dicom_header h;
  ASSERT_EQ(dicom_parse(data.data(), data.size(), h), dicom_parse_result::pixel_data);
  std::vector<unsigned char> frag(data.begin() + h.fragments[0].offset,
                                  data.begin() + h.fragments[0].offset + h.fragments[0].length);
  std::vector<unsigned char> out(32 * 32);
  EXPECT_TRUE(dicom_decode_rle8(frag.data(), frag.size(), 1, 1024, out.data()));
  // An offset past the fragment, or below the header; a segment cut short.
  auto bad = frag;
  bad[4] = 0xff;
  bad[5] = 0xff;
  EXPECT_FALSE(dicom_decode_rle8(bad.data(), bad.size(), 1, 1024, out.data()));
  bad = frag;
  bad[4] = 8;
  EXPECT_FALSE(dicom_decode_rle8(bad.data(), bad.size(), 1, 1024, out.data()));
  EXPECT_FALSE(dicom_decode_rle8(frag.data(), frag.size() - 40, 1, 1024, out.data()));
  EXPECT_FALSE(dicom_decode_rle8(frag.data(), 63, 1, 1024, out.data()));
}

TEST(dicom_pixels, intensity_rules) {
  struct row {
    const char *modality;
    bool modality_present, rescale, dose, is_signed;
    int bits;
    double slope, intercept;
    const char *source, *units;
  };
  // File values: rescale slope 2, intercept -1024; dose scaling 0.5, units "GY".
  const row rows[] = {
      {"CT", true, false, false, false, 16, 1, -1000, "CT", "??"},             // CT without rescale
      {"CT", true, true, false, true, 16, 2, -1024 - 2 * 32768.0, "CT", "HU"}, // signed CT
      {"MR", true, false, false, false, 16, 1, 0, "MR", "??"},
      {"", true, true, false, false, 16, 2, -1024, "CT", "HU"},        // empty modality with a rescale
      {"RTDOSE", true, true, true, false, 16, 0.5, 0, "RTDOSE", "GY"}, // dose scaling wins
      {"DICOM", false, false, false, true, 8, 1, -128, "DICOM", "??"}, // signed 8-bit
  };
  for (const row &r : rows) {
    dicom_header h;
    h.modality = r.modality;
    h.modality_present = r.modality_present;
    h.rescale_known = r.rescale;
    h.slope = 2;
    h.intercept = -1024;
    h.dose_scaling_known = r.dose;
    h.dose_scaling = 0.5;
    h.dose_units = "GY";
    h.pixel_representation = r.is_signed;
    h.bits_allocated = r.bits;
    dicom_intensity in = dicom_intensity_of(h);
    EXPECT_EQ(in.slope, r.slope) << r.modality;
    EXPECT_EQ(in.intercept, r.intercept) << r.modality;
    EXPECT_EQ(in.source, r.source) << r.modality;
    EXPECT_EQ(in.units, r.units) << r.modality;
  }
}

TEST(dicom_pixels, padding_rules) {
  struct row {
    const char *file;
    unsigned short padding;
    long changed_at; // a pixel that held the padding value, -1 for none
    unsigned short now;
  };
  const row rows[] = {
      // Equal corners of 1000 lie above air (1000 - 1024 = -24): they become
      // (-1000 + 1024) / 1 = 24, and so does every other pixel of 1000.
      {"ct_corners.dcm", 24, 5 * 16 + 5, 24},
      // Equal corners of 10 are air already: padding 10, nothing changes.
      {"ct_corners_air.dcm", 10, 5 * 16 + 5, 10},
      // Pixel Padding Value -2000 of signed data: 30768 in offset form.
      {"ct_padding.dcm", 30768, 2 * 16 + 2, 30768},
      // Corners that differ: no padding.
      {"ct/IM0001.dcm", 0, -1, 0},
  };
  for (const row &r : rows) {
    decoded d = decode(r.file);
    ASSERT_EQ(d.status, dicom_pixel_status::ok) << r.file;
    auto before = d.px16;
    dicom_intensity in = dicom_intensity_of(d.h);
    EXPECT_EQ(dicom_apply_padding(d.h, in, d.px16.data()), r.padding) << r.file;
    for (size_t i = 0; i < before.size(); i++) {
      bool was_padding = r.changed_at >= 0 && before[i] == before[r.changed_at];
      ASSERT_EQ(d.px16[i], was_padding ? r.now : before[i]) << r.file << " pixel " << i;
    }
  }
}

// Bits above Bits Stored may hold other data: every uncompressed layout masks
// them, and a signed value takes its sign from the top stored bit. Four
// pixels, each sample of a colour pixel the same.
TEST(dicom_pixels, every_uncompressed_layout_keeps_only_the_stored_bits) {
  struct layout {
    const char *what;
    int bits_allocated, bits_stored, samples, planar;
    bool is_signed, big_endian;
    std::vector<unsigned> want; // 16-bit offset form, or 8-bit bytes
  };
  const std::vector<unsigned> raw16 = {0xA000, 0x0830, 0xF830, 0x07FF}, raw8 = {0x80, 0x41, 0xC1, 0x3F};
  const std::vector<unsigned> unsigned12 = {0, 2096, 2096, 2047}, signed12 = {32768, 30768, 30768, 34815};
  const layout layouts[] = {
      {"16-bit grey", 16, 12, 1, 0, false, false, unsigned12},
      {"16-bit grey, signed", 16, 12, 1, 0, true, false, signed12},
      {"16-bit grey, big endian", 16, 12, 1, 0, false, true, unsigned12},
      {"16-bit grey, signed, big endian", 16, 12, 1, 0, true, true, signed12},
      {"16-bit colour", 16, 12, 3, 0, false, false, unsigned12},
      {"16-bit colour, signed, by planes", 16, 12, 3, 1, true, false, signed12},
      {"16-bit grey, all bits stored", 16, 16, 1, 0, false, false, raw16},
      {"8-bit grey", 8, 7, 1, 0, false, false, {0, 65, 65, 63}},
      {"8-bit grey, signed", 8, 7, 1, 0, true, false, {128, 65, 65, 191}},
      {"8-bit colour, signed", 8, 7, 3, 0, true, false, {128, 65, 65, 191}},
  };
  for (const layout &l : layouts) {
    SCOPED_TRACE(l.what);
    const std::vector<unsigned> &raw = l.bits_allocated == 16 ? raw16 : raw8;
    std::vector<unsigned char> data;
    const int bytes = l.bits_allocated / 8;
    for (int plane = 0; plane < (l.planar ? l.samples : 1); ++plane)
      for (unsigned v : raw)
        for (int s = 0; s < (l.planar ? 1 : l.samples); ++s)
          for (int b = 0; b < bytes; ++b)
            data.push_back((unsigned char)(v >> (8 * (l.big_endian ? bytes - 1 - b : b))));
    dicom_header h;
    h.rows = 2;
    h.columns = 2;
    h.bits_allocated = l.bits_allocated;
    h.bits_stored = l.bits_stored;
    h.samples = l.samples;
    h.planar_configuration = l.planar;
    h.pixel_representation = l.is_signed ? 1 : 0;
    h.big_endian = l.big_endian;
    h.pixel_offset = 0;
    h.pixel_length = data.size();
    std::vector<uint16_t> px16(4, 0xABCD);
    std::vector<unsigned char> px8(4, 0xAB);
    bool eight = false;
    ASSERT_EQ(dicom_decode_frame(h, data.data(), data.size(), 0, px16.data(), px8.data(), &eight),
              dicom_pixel_status::ok);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(eight ? px8[i] : px16[i], l.want[i]) << i;
  }
}
