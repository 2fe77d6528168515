#include "dicom_files.h"
#include "volume/dicom_parse.h"
#include "volume/dicom_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct parsed {
  std::vector<unsigned char> data;
  dicom_header h;
  dicom_parse_result result;
};

parsed parse(const std::string &name) {
  parsed p;
  p.data = file_bytes(dicom_fixture(name));
  EXPECT_FALSE(p.data.empty()) << name;
  p.result = dicom_parse(p.data.data(), p.data.size(), p.h);
  return p;
}

std::vector<uint16_t> frame16(const parsed &p, long index, dicom_pixel_status *status) {
  std::vector<uint16_t> px((size_t)p.h.rows * p.h.columns);
  std::vector<unsigned char> px8(px.size());
  bool eight = true;
  *status = dicom_decode_frame(p.h, p.data.data(), p.data.size(), index, px.data(), px8.data(), &eight);
  EXPECT_FALSE(eight);
  return px;
}

} // namespace

// The same CT series written by pydicom (explicit little endian) and converted
// by dcmconv to implicit little endian, explicit big endian and a data set
// without file meta gives the same values and pixels.
TEST(dicom_parse, transfer_syntaxes_give_identical_series) {
  for (const char *dir : {"ct", "ct_implicit", "ct_big", "ct_nometa"}) {
    for (int k = 1; k <= 3; k++) {
      std::string name = std::string(dir) + "/IM000" + std::to_string(k) + ".dcm";
      parsed p = parse(name);
      ASSERT_EQ(p.result, dicom_parse_result::pixel_data) << name;
      const dicom_header &h = p.h;
      EXPECT_EQ(h.rows, 32) << name;
      EXPECT_EQ(h.columns, 32) << name;
      EXPECT_EQ(h.bits_allocated, 16) << name;
      EXPECT_EQ(h.pixel_representation, 1) << name;
      EXPECT_EQ(h.series_uid, "1.2.826.0.1.3680043.9.7777.1") << name;
      EXPECT_EQ(h.modality, "CT") << name;
      EXPECT_EQ(h.description, "test series") << name;
      EXPECT_TRUE(h.rescale_known) << name;
      EXPECT_EQ(h.intercept, -1024) << name;
      EXPECT_EQ(h.slope, 1) << name;
      EXPECT_TRUE(h.spacing_known) << name;
      EXPECT_EQ(h.spacing[0], 0.8) << name;
      EXPECT_EQ(h.spacing[1], 0.7) << name;
      EXPECT_EQ(h.slice_thickness, 2.5) << name;
      EXPECT_EQ(h.window_centre, 40) << name;
      EXPECT_EQ(h.window_width, 400) << name;
      EXPECT_EQ(h.content_time, 101530) << name;
      ASSERT_EQ(h.positions.size(), 1u) << name;
      EXPECT_EQ(h.positions[0].x, -12.5) << name;
      EXPECT_EQ(h.positions[0].y, -11) << name;
      EXPECT_EQ(h.positions[0].z, 30 + 2.5 * (k - 1)) << name;
      EXPECT_TRUE(h.orientation_known) << name;
      EXPECT_EQ(h.col_dir.y, 1) << name;
      EXPECT_TRUE(h.slice_location_known) << name;
      EXPECT_EQ(h.big_endian, std::string(dir) == "ct_big") << name;
      dicom_pixel_status st;
      auto px = frame16(p, 0, &st);
      EXPECT_EQ(st, dicom_pixel_status::ok) << name;
      EXPECT_EQ(px, ref16_offset("ct_IM000" + std::to_string(k))) << name;
    }
  }
  EXPECT_TRUE(parse("ct_implicit/IM0001.dcm").h.implicit_vr);
  EXPECT_FALSE(parse("ct_nometa/IM0001.dcm").h.have_transfer_syntax);
}

// An implicit VR data set under an explicit VR transfer syntax (written so by
// pydicom) is read as implicit VR: its first element carries no VR letters.
TEST(dicom_parse, implicit_data_set_under_explicit_transfer_syntax) {
  parsed p = parse("implicit_under_explicit.dcm");
  ASSERT_EQ(p.result, dicom_parse_result::pixel_data);
  EXPECT_TRUE(p.h.have_transfer_syntax);
  EXPECT_TRUE(p.h.implicit_vr);
  EXPECT_EQ(p.h.rows, 32);
  EXPECT_EQ(p.h.series_uid, "1.2.826.0.1.3680043.9.7777.1");
  EXPECT_EQ(p.h.spacing[0], 0.8);
  dicom_pixel_status st;
  EXPECT_EQ(frame16(p, 0, &st), ref16_offset("ct_IM0001"));
  EXPECT_EQ(st, dicom_pixel_status::ok);
  // A proper explicit VR data set stays explicit.
  EXPECT_FALSE(parse("ct/IM0001.dcm").h.implicit_vr);
}

TEST(dicom_parse, enhanced_file_reads_its_functional_groups) {
  parsed p = parse("enhanced_ct.dcm");
  ASSERT_EQ(p.result, dicom_parse_result::pixel_data);
  const dicom_header &h = p.h;
  EXPECT_TRUE(h.multi_frame);
  EXPECT_EQ(h.number_of_frames, 3);
  ASSERT_EQ(h.positions.size(), 3u);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(h.positions[k].y, -20 + k);
    EXPECT_EQ(h.positions[k].z, 100 - 2 * k);
  }
  ASSERT_EQ(h.row_dirs.size(), 1u);
  EXPECT_EQ(h.row_dirs[0].y, 1);
  EXPECT_EQ(h.col_dirs[0].z, -1);
  EXPECT_EQ(h.spacing[0], 0.6);
  EXPECT_EQ(h.spacing[1], 0.5);
  EXPECT_EQ(h.slice_thickness, 2);
  EXPECT_TRUE(h.rescale_known);
  EXPECT_EQ(h.intercept, -1024);
  EXPECT_EQ(h.window_centre, 50);
  EXPECT_EQ(h.window_width, 350);
  // Frames of the uncompressed file, the compressed one and the one whose
  // frames are split over several fragments all equal the source.
  auto ref = ref16_offset("enhanced_ct");
  for (const char *name : {"enhanced_ct.dcm", "jpeg/enhanced_ct_sv1.dcm", "jpeg/enhanced_ct_frag.dcm"}) {
    parsed q = parse(name);
    ASSERT_EQ(q.result, dicom_parse_result::pixel_data) << name;
    for (long k = 0; k < 3; k++) {
      dicom_pixel_status st;
      auto px = frame16(q, k, &st);
      EXPECT_EQ(st, dicom_pixel_status::ok) << name << k;
      EXPECT_TRUE(std::equal(px.begin(), px.end(), ref.begin() + k * 1024)) << name << " frame " << k;
    }
  }
  EXPECT_GT(parse("jpeg/enhanced_ct_frag.dcm").h.fragments.size(), 3u);
}

TEST(dicom_parse, rt_dose_values) {
  parsed p = parse("rtdose.dcm");
  ASSERT_EQ(p.result, dicom_parse_result::pixel_data);
  EXPECT_EQ(p.h.frame_offset_spacing, 2.5);
  EXPECT_TRUE(p.h.dose_scaling_known);
  EXPECT_EQ(p.h.dose_scaling, 0.001);
  EXPECT_EQ(p.h.dose_units, "GY");
  EXPECT_EQ(p.h.window_centre, 37.5);
  EXPECT_EQ(p.h.window_width, 75);
  dicom_pixel_status st;
  auto ref = ref16("rtdose");
  auto px = frame16(p, 2, &st);
  EXPECT_EQ(st, dicom_pixel_status::ok);
  EXPECT_TRUE(std::equal(px.begin(), px.end(), ref.begin() + 2 * 64));
}

TEST(dicom_parse, hostile_files_end_cleanly) {
  // A text value over 32 KB is skipped by its length: no spacing, the rest read.
  parsed p = parse("long_text.dcm");
  EXPECT_EQ(p.result, dicom_parse_result::pixel_data);
  EXPECT_FALSE(p.h.spacing_known);
  EXPECT_EQ(p.h.rows, 32);
  // A cut file: pixel data shorter than its frame, or no pixel data at all.
  p = parse("truncated.dcm");
  ASSERT_EQ(p.result, dicom_parse_result::pixel_data);
  EXPECT_LT(p.h.pixel_length, 2048u);
  dicom_pixel_status st;
  frame16(p, 0, &st);
  EXPECT_EQ(st, dicom_pixel_status::cut_short);
  EXPECT_EQ(parse("truncated_header.dcm").result, dicom_parse_result::no_pixel_data);
  // Values that are not finite positive numbers count as absent: a spacing of
  // "nan" would fail every comparison with the series' reference, and one of 0
  // would make every size zero.
  for (const char *bad : {"nan\\0.7 ", "0.8\\inf ", "-INF\\1 ", "0\\0     ", "-0.8\\0.7", "0.8\\0   "}) {
    parsed q = parse("ct/IM0001.dcm");
    auto at = std::search(q.data.begin(), q.data.end(), std::begin("0.8\\0.7 "), std::end("0.8\\0.7 ") - 1);
    ASSERT_NE(at, q.data.end());
    std::copy(bad, bad + 8, at);
    ASSERT_EQ(dicom_parse(q.data.data(), q.data.size(), q.h), dicom_parse_result::pixel_data) << bad;
    EXPECT_FALSE(q.h.spacing_known) << bad;
  }
  EXPECT_EQ(parse("fragment_past_end.dcm").result, dicom_parse_result::bad_pixel_data);
  EXPECT_EQ(parse("rtstruct.dcm").result, dicom_parse_result::no_pixel_data);
  // Every prefix of a compressed and of an enhanced file parses without
  // reading past its end (checked under the sanitizers).
  for (const char *name : {"jpeg/enhanced_ct_frag.dcm", "ct_big/IM0001.dcm", "ct_private_un.dcm"}) {
    auto data = file_bytes(dicom_fixture(name));
    for (size_t cut = 0; cut < data.size(); cut += 3) {
      std::vector<unsigned char> part(data.begin(), data.begin() + cut);
      dicom_header h;
      if (dicom_parse(part.data(), part.size(), h) != dicom_parse_result::pixel_data) continue;
      // Only uncompressed pixel data can be found cut short, and it says so.
      EXPECT_FALSE(h.encapsulated) << name << cut;
      EXPECT_LE(h.pixel_offset + h.pixel_length, cut) << name << cut;
      EXPECT_LT(h.pixel_length, 2048u) << name << cut;
    }
  }
}

// A private sequence stored as UN with an undefined length holds implicit VR
// little endian elements whatever the file's own encoding: it is skipped as
// such, nested sequence and all, and the elements after it are found.
TEST(dicom_parse, unknown_sequence_with_implicit_content_is_skipped) {
  parsed p = parse("ct_private_un.dcm");
  ASSERT_EQ(p.result, dicom_parse_result::pixel_data);
  EXPECT_EQ(p.h.rows, 32);
  EXPECT_EQ(p.h.columns, 32);
  EXPECT_EQ(p.h.intercept, -1024);
  EXPECT_EQ(p.h.spacing[1], 0.7);
  ASSERT_EQ(p.h.positions.size(), 1u);
  EXPECT_EQ(p.h.positions[0].z, 32.5);
  dicom_pixel_status st;
  EXPECT_EQ(frame16(p, 0, &st), ref16_offset("ct_IM0002"));
  EXPECT_EQ(st, dicom_pixel_status::ok);
}
