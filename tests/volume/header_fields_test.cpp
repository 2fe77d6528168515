// MetaImage and NRRD header fields that move voxels or change their values
// (directions, byte order, header, byte and line skips, signed bytes, type
// names, the forms of naming a data file, units, spaces) are honoured, or the
// file is refused naming the field and its value: every value and voxel
// centre is the one the format's own tools read (VTK's MetaImage reader,
// teem's unu). An axis that does not lie in space (a colour, vector, time or
// complex axis) never becomes one. The files are made at test time by
// tests/data/make/make_header_fields.py.

#include "reader_fixture.h"
#include "support/made_files.h"
#include "volume_fixture_util.h"

#include "core/geometry.h"

#include <cmath>
#include <filesystem>

namespace {

class header_fields : public reader_fixture {
protected:
  static void SetUpTestSuite() { make_suite_files("make_header_fields.py", "header_fields", &made); }
  static void TearDownTestSuite() { std::filesystem::remove_all(made); }
  static inline std::filesystem::path made;

  static std::vector<double> doubles(const std::string &path) {
    const std::vector<unsigned char> bytes = vtest::slurp(path);
    std::vector<double> v(bytes.size() / sizeof(double));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(double));
    return v;
  }
  // The data value of every voxel loaded, slice by slice, row by row.
  static std::vector<double> values(const std::vector<loaded_frame> &frames) {
    const double slope = res->RES_DICOM_HUM->value, intercept = res->RES_DICOM_HUB->value;
    std::vector<double> v;
    for (const loaded_frame &f : frames)
      for (size_t i = 0; i < f.p16.size(); ++i)
        v.push_back(slope * (dicom_utility::dicom.eight_bit ? f.p8[i] : f.p16[i]) + intercept);
    return v;
  }
  // The centre of every voxel in mm, as its frame's pose and the pixel size place it.
  static std::vector<vertex3d> centres(const std::vector<loaded_frame> &frames) {
    std::vector<vertex3d> c;
    for (const loaded_frame &f : frames) {
      matrix16d m;
      m.forward(f.pose.data());
      for (long j = 0; j < height(); ++j)
        for (long i = 0; i < width(); ++i)
          c.push_back(
              (m.get_t() + m.get_x() * (i * res->RES_XSCALE->value) + m.get_y() * (j * res->RES_YSCALE->value)) * 10);
    }
    return c;
  }
};

// How many of two runs of values differ, and where the first difference is.
template <class T> std::string differences(const std::vector<T> &got, const std::vector<T> &want, double tolerance) {
  size_t wrong = 0, first = 0;
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    if (!(std::fabs(got[i] - want[i]) <= tolerance) && wrong++ == 0) first = i;
  if (wrong == 0 && got.size() == want.size()) return "";
  return std::to_string(wrong) + " of " + std::to_string(want.size()) + " differ (" + std::to_string(got.size()) +
         " read), the first at " + std::to_string(first);
}

double distance(const vertex3d &a, const vertex3d &b) { return (a - b).length(); }

TEST_F(header_fields, every_value_and_voxel_centre_is_the_one_the_formats_tools_read) {
  for (const char *file :
       {"mhd_turned.mhd", "mhd_tilted.mhd", "mhd_left_handed.mhd", "mhd_rotation_key.mhd", "mhd_orientation_key.mhd",
        "mhd_identity.mhd", "mhd_msb_short.mhd", "mhd_msb_ushort.mhd", "mhd_lsb_short.mhd", "mhd_header_100.mhd",
        "mhd_header_last.mhd", "mhd_char.mhd", "nrrd_byte_skip.nhdr", "nrrd_byte_skip_last.nhdr", "nrrd_line_skip.nhdr",
        "nrrd_both_skips.nhdr", "nrrd_gzip_byte_skip.nhdr", "nrrd_gzip_line_skip.nhdr",
        // Data files below the header's folder or with a blank in their
        // name, keys under their other names, and the format's other names
        // of the types read.
        "mhd_sub_folder.mhd", "mhd_blank_name.mhd", "mhd_position_key.mhd", "nrrd_sub_folder.nhdr",
        "nrrd_blank_name.nhdr", "nrrd_datafile_key.nhdr", "nrrd_byteskip_key.nhdr", "nrrd_signed_short_int.nhdr",
        "nrrd_short_int.nhdr", "nrrd_int16_t.nhdr", "nrrd_unsigned_short_int.nhdr", "nrrd_uint16_t.nhdr",
        "nrrd_uint8_t.nhdr", "nrrd_signed_char.nhdr", "nrrd_int8_t.nhdr",
        // The same reading spelt otherwise: NRRD's other named spaces (with
        // time as a fourth world axis too), big-endian bytes, MetaImage's
        // ElementSize as the spacing, no Offset, and Key=Value.
        "nrrd_space_ras.nhdr", "nrrd_space_right_anterior_superior.nhdr", "nrrd_space_las.nhdr",
        "nrrd_space_scanner.nhdr", "nrrd_space_right_handed.nhdr", "nrrd_space_rast.nhdr", "nrrd_big_endian_uchar.nhdr",
        "nrrd_big_endian_int8.nhdr", "mhd_element_size.mhd", "mhd_no_offset.mhd", "mhd_no_blanks.mhd",
        // Lengths in centimetres, and 16-bit samples in big-endian order.
        "nrrd_space_units.nhdr", "nrrd_big_endian.nhdr"}) {
    SCOPED_TRACE(file);
    const std::string path = (made / file).string();
    log_capture log;
    const auto frames = load(path);
    EXPECT_EQ(frames.size(), 5u) << log.dump();
    if (frames.size() != 5u) continue; // the other rows still say what they read
    for (const loaded_frame &f : frames)
      EXPECT_EQ(f.result, 16 * 12);
    EXPECT_EQ(differences(values(frames), doubles(path + ".truth"), 0), "");
    const std::string centres_file = path + ".centres";
    if (!std::filesystem::exists(centres_file)) continue;
    const std::vector<double> c = doubles(centres_file);
    std::vector<vertex3d> want;
    for (size_t i = 0; i + 2 < c.size(); i += 3)
      want.emplace_back(c[i], c[i + 1], c[i + 2]);
    const std::vector<vertex3d> got = centres(frames);
    ASSERT_EQ(got.size(), want.size());
    size_t misplaced = 0;
    double worst = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      worst = std::max(worst, distance(got[i], want[i]));
      misplaced += distance(got[i], want[i]) > 1e-3;
    }
    EXPECT_EQ(misplaced, 0u) << "up to " << worst << " mm apart";
  }
}

TEST_F(header_fields, a_field_no_reading_could_honour_refuses_the_file_by_name) {
  for (const char *file :
       {"mhd_channels.mhd", "mhd_header_short.mhd", "nrrd_gzip_last.nhdr", "nrrd_list.nhdr", "nrrd_pattern.nhdr",
        "nrrd_space_units_seconds.nhdr", "mhd_list.mhd", "mhd_pattern.mhd", "mhd_local.mhd", "mhd_missing.mhd",
        // Axes that do not lie in space (colour, vector,
        // time, complex, no centering, no direction),
        // other dimensions, types, encodings and spaces.
        "nrrd_rgb.nhdr", "nrrd_vector.nhdr", "nrrd_time.nhdr", "nrrd_complex.nhdr", "nrrd_centers_none.nhdr",
        "nrrd_directions_none.nhdr", "nrrd_space_time_axis.nhdr", "nrrd_dimension4.nhdr", "nrrd_dimension2.nhdr",
        "nrrd_float.nhdr", "nrrd_int.nhdr", "nrrd_ascii.nhdr", "nrrd_bzip2.nhdr", "nrrd_space_left_handed.nhdr",
        "mhd_ndims2.mhd", "mhd_float.mhd", "mhd_compressed.mhd", "mhd_text.mhd"}) {
    SCOPED_TRACE(file);
    const std::string path = (made / file).string();
    const std::vector<unsigned char> text = vtest::slurp(path + ".refused");
    log_capture log;
    EXPECT_EQ(read_header(path), 0);
    EXPECT_FALSE(dicom_utility::is_image);
    EXPECT_TRUE(log.has(wxLOG_Warning, std::string(text.begin(), text.end()))) << log.dump();
  }
}

} // namespace
