// Every header field that changes a voxel's value or place is honoured, or the
// file is refused or taken with a warning naming the field: float and wide
// integer NIfTI data, a negative scl_slope, an sform alone, lengths in other
// units, DICOM rescales that differ between files and frames, Bits Stored and
// a broken Image Orientation (Patient). Every voxel keeps the value nibabel,
// pydicom or GDCM gives it (exactly, or within the store's step where 16 bits
// cannot hold it whole) and its centre lies within 0.01 mm of where their
// affine puts it, on import and after a save and reopen. The files are written
// by tests/data/make/make_dicom_nifti_fields.py.

#include "support/imported_document.h"
#include "support/log_capture.h"
#include "support/made_files_fixture.h"
#include "support/voxel_truth.h"

#include "core/dynabuf.h"
#include "core/geometry.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class dicom_nifti_fields : public made_files_fixture<dicom_nifti_fields> {
public:
  static constexpr const char *script = "make_dicom_nifti_fields.py", *tag = "dicom_nifti";
};

struct field_case {
  const char *file;
  // What the load says, as many times, each the beginning of one warning (a
  // DICOM file named by its path at %s, others by name); empty for nothing.
  std::vector<const char *> warnings;
  bool exact; // every value kept exactly, not only within the store's step
};

#define STEPS(values)                                                                                                  \
  "The NIfTI or Analyze file '%s' holds values from " values ", which 16-bit storage cannot hold whole"
#define BITPIX(bitpix, datatype, bits)                                                                                 \
  "The NIfTI or Analyze file '%s' gives bitpix " #bitpix ", which does not fit its datatype " #datatype " of " #bits   \
  "-bit samples: they are read as its datatype gives them."
#define SCALES "The frames of %s have different rescale slopes or intercepts: they are held in steps of "
#define ORIENTATION(value)                                                                                             \
  "The DICOM file %s gives an Image Orientation (Patient) of '" value "', which is not two directions at an angle "    \
  "to each other: its rows are taken along x and its columns along y."

const field_case field_cases[] = {
    // Float and wide integer NIfTI data are held by a slope and intercept.
    {"float_diffusion.nii", {STEPS("0 to 0.00299008")}, false},
    {"float_quarters.nii", {STEPS("-375 to -60")}, false},
    {"float_nan.nii",
     {STEPS("-92080 to 62396"),
      "The NIfTI or Analyze file '%s' holds 3 voxels that are not numbers (NaN or infinite): they are read as 0."},
     false},
    {"int32_wide.nii", {STEPS("-92080 to 62396")}, false},
    {"float_whole.nii", {}, true},
    // A negative scl_slope scales as any other.
    {"slope_negative.nii", {}, true},
    {"slope_negative_half.nii", {}, true},
    {"slope_negative_uint16.nii", {}, true},
    // A bitpix that does not fit the datatype: read by the datatype, and named.
    {"bitpix_low.nii", {BITPIX(8, 4, 16)}, true},
    {"bitpix_float16.nii", {BITPIX(16, 16, 32)}, true},
    {"bitpix_high.nii", {BITPIX(32, 4, 16)}, true},
    // Signed bytes, and bytes under a negative slope (held turned round, so
    // that the store's step is positive).
    {"int8.nii", {}, true},
    {"uint8_slope_negative.nii", {}, true},
    {"int8_slope_negative.nii", {}, true},
    // The samples where vox_offset puts them, and a fourth (and fifth)
    // dimension of one.
    {"vox_offset_1024.nii", {}, true},
    {"dims_four_of_one.nii", {}, true},
    {"dims_five_of_one.nii", {}, true},
    // Names in capitals or mixed case: compressed, and a pair whose data file
    // takes the header's case (or not).
    {"UPPER.NII.GZ", {}, true},
    {"PAIR.HDR", {}, true},
    {"Mixed.Hdr", {}, true},
    {"lower_data.HDR", {}, true},
    // A compressed file of two gzip members, read whole as gzip and nibabel
    // read it, where it was said to end early after the first.
    {"two_members.nii.gz", {}, true},
    {"two_members_float.nii.gz", {STEPS("-375 to -60")}, false},
    // Voxel sizes from the sform that places the voxels, in the file's units.
    {"sform_only.nii", {}, true},
    {"units_micron.nii", {}, true},
    {"units_metre.nii", {}, true},
    // DICOM rescales that differ between the files of a series, or between the
    // frames of one file.
    {"pet/IM0001.dcm", {SCALES}, true},
    {"mr_intercepts/IM0001.dcm", {SCALES}, true},
    {"ct_one_half/IM0001.dcm", {SCALES}, true},
    {"pet_spread/IM0001.dcm", {SCALES}, false},
    {"per_frame_rescale.dcm", {SCALES}, true},
    // Bits Stored masks and sign-extends.
    {"bits12_unsigned/IM0001.dcm", {}, true},
    {"bits12_signed/IM0001.dcm", {}, true},
    {"bits12_signed_jpeg/IM0001.dcm", {}, true},
    // A broken orientation takes rows along x and columns along y, and the
    // positions as given.
    {"orientation_zero/IM0001.dcm", {ORIENTATION("0\\0\\0\\0\\0\\0")}, true},
    {"orientation_rows_are_columns/IM0001.dcm", {ORIENTATION("1\\0\\0\\1\\0\\0")}, true},
    {"orientation_nan/IM0001.dcm", {ORIENTATION("nan\\nan\\nan\\nan\\nan\\nan")}, true},
    // A Modality LUT Sequence maps stored values to data values, 16 and 8
    // bits stored, its first mapped value signed or not.
    {"lut16/IM0001.dcm", {}, true},
    {"lut16_signed/IM0001.dcm", {}, true},
    {"lut8/IM0001.dcm", {}, true},
    // 8-bit files and frames scaled apart, uncompressed and RLE.
    {"eight_bit_scales/IM0001.dcm", {SCALES}, true},
    {"eight_bit_scales_rle/IM0001.dcm", {SCALES}, true},
    {"eight_bit_per_frame.dcm", {SCALES}, true},
    // The per-frame positions place the frames, not the top-level one.
    {"positions_both.dcm", {}, true},
    // Colour pixels become the mean of their samples, stored pixel by pixel
    // or plane by plane; MONOCHROME1 keeps the values as stored.
    {"rgb_pixels/IM0001.dcm", {}, true},
    {"rgb_planes/IM0001.dcm", {}, true},
    {"monochrome1/IM0001.dcm", {}, true},
    // Every stored value from the Pixel Padding Value to the Pixel Padding
    // Range Limit is padding: in CT air (or the padding value's own reading
    // where that is below air), signed or not, the range either way round.
    {"padding_range_signed/IM0001.dcm", {}, true},
    {"padding_range_low/IM0001.dcm", {}, true},
    {"padding_range_high/IM0001.dcm", {}, true},
    {"padding_range_mr/IM0001.dcm", {}, true},
    // The same on 8-bit pixels, where the range was ignored.
    {"padding_range_8bit/IM0001.dcm", {}, true},
    {"padding_range_8bit_signed/IM0001.dcm", {}, true},
    {"padding_range_8bit_mr/IM0001.dcm", {}, true},
};

TEST_F(dicom_nifti_fields, every_voxel_keeps_its_value_and_place_or_the_field_is_named) {
  for (const field_case &c : field_cases) {
    SCOPED_TRACE(c.file);
    const std::string path = copy_made(c.file);
    const bool dicom = fs::path(c.file).extension() == ".dcm";
    const std::vector<double> values = truth<double>(c.file), centres = truth<double>(std::string(c.file) + ".centres");
    log_capture log;
    const bool read = read_other_file(path);
    EXPECT_TRUE(read) << log.dump();
    if (!read) continue; // the other rows still say what they read
    for (const char *w : c.warnings) {
      const std::string text = wxString::Format(w, dicom ? path : fs::path(c.file).filename().string()).ToStdString();
      EXPECT_EQ(warnings_beginning(log, text), 1) << text << "\n" << log.dump();
    }
    long warnings = std::count_if(log.entries().begin(), log.entries().end(),
                                  [](const captured_log &e) { return e.level == wxLOG_Warning; });
    EXPECT_EQ(warnings, (long)c.warnings.size()) << log.dump();
    expect_voxel_values(values, c.exact);
    expect_voxel_centres(centres);
    ASSERT_TRUE(save_beside_and_reopen(path)) << log.dump();
    expect_voxel_values(values, c.exact);
    expect_voxel_centres(centres);
  }
}

// A data file saved when these files were read by the earlier scale (floats
// rounded to whole numbers, a negative scl_slope ignored) holds that scale for
// images now held by another: it reads the file's own values, and says so.
// Where the scale is the same as it always was, nothing changes.
TEST_F(dicom_nifti_fields, a_data_file_holding_the_scale_of_an_earlier_reading_reads_the_files_values) {
  struct earlier_case {
    const char *file;
    double hum, hub; // as earlier versions held the file
    bool changed, exact;
  };
  const earlier_case cases[] = {
      {"float_diffusion.nii", 1, -32768, true, false},
      {"float_quarters.nii", 1, -32768, true, false},
      {"int32_wide.nii", 1, -32768, true, false},
      {"slope_negative.nii", 1, -32768, true, true},
      {"slope_negative_half.nii", 1, -32768, true, true},
      {"slope_negative_uint16.nii", 1, 0, true, true},
      {"float_whole.nii", 1, -32768, false, true},
      // Bytes under a negative slope: held with it as given, and before that
      // with the slope ignored.
      {"uint8_slope_negative.nii", -1, 0, true, true},
      {"uint8_slope_negative.nii", 1, 0, true, true},
  };
  const std::string told = "The data file holds the slope and intercept with which earlier versions read ";
  for (const earlier_case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = copy_made(c.file);
    const std::vector<double> values = truth<double>(c.file);
    ASSERT_TRUE(read_other_file(path));
    const std::string data_file = data_file_beside(path);
    ASSERT_TRUE(save_document_as(plan_save_as(data_file, true, 0)));
    // The lines as an earlier version wrote them.
    std::ifstream in(data_file);
    std::string text, line;
    while (std::getline(in, line)) {
      if (line.rfind("RES_DICOM_HUM ", 0) == 0) line = wxString::Format("RES_DICOM_HUM %f", c.hum).ToStdString();
      if (line.rfind("RES_DICOM_HUB ", 0) == 0) line = wxString::Format("RES_DICOM_HUB %f", c.hub).ToStdString();
      text += line + "\n";
    }
    in.close();
    std::ofstream(data_file, std::ios::trunc) << text;
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    log_capture log;
    ASSERT_TRUE(try_read_dorvanix_file(data_file)) << log.dump();
    EXPECT_EQ(warnings_beginning(log, told + path), c.changed ? 1 : 0) << log.dump();
    expect_voxel_values(values, c.exact);
  }
}

// The files of a series scaled apart give one volume whichever of them is
// opened, where each gave the volume of its own scale.
TEST_F(dicom_nifti_fields, a_series_scaled_apart_gives_one_volume_from_each_of_its_files) {
  for (const char *series : {"pet", "mr_intercepts", "ct_one_half", "pet_spread", "eight_bit_scales"}) {
    const std::string first = std::string(series) + "/IM0001.dcm";
    const std::vector<double> values = truth<double>(first);
    for (int k = 1; k <= 4; ++k) {
      const std::string name = std::string(series) + wxString::Format("/IM%04d.dcm", k).ToStdString();
      SCOPED_TRACE(name);
      const std::string path = copy_made(name);
      log_capture log;
      ASSERT_TRUE(read_other_file(path)) << log.dump();
      expect_voxel_values(values, std::string(series) != "pet_spread");
    }
  }
}

// Pixel descriptions no reading here honours refuse the file, naming the
// field and its value: stored bits below a High Bit above them, colour
// indices, YBR colours stored as they are, a Modality LUT whose descriptor
// does not describe its data, deflated data elements, float pixels, 12-bit
// lossy JPEG, JPEG-LS, 16-bit RLE, four samples a pixel; and NIfTI files in
// big-endian byte order, a compressed pair, an Analyze header without its
// marks, types that are not read, axes beyond the third of more than one
// sample, two dimensions. Before, each opened with its values wrong or was
// said to hold no image data or a format not understood. Said once a load,
// and nothing else but that nothing was read.
TEST_F(dicom_nifti_fields, a_field_no_reading_honours_refuses_the_file_naming_it) {
  for (const char *file :
       {"high_bit/IM0001.dcm", "bits32/IM0001.dcm", "ybr_full/IM0001.dcm", "palette/IM0001.dcm", "lut_short/IM0001.dcm",
        "deflated/IM0001.dcm", "float_pixels/IM0001.dcm", "jpeg12_extended/IM0001.dcm", "jpeg12_progressive/IM0001.dcm",
        "jpeg_ls/IM0001.dcm", "rle16/IM0001.dcm", "four_samples/IM0001.dcm",
        // Transfer syntaxes outside those named, and pixel
        // data shorter than the frame: named by the UID or
        // the lengths, once, where every file gave a text
        // naming neither.
        "encapsulated_uncompressed/IM0001.dcm", "jpeg2000_part2_lossless/IM0001.dcm", "jpeg2000_part2/IM0001.dcm",
        "jpeg_process15/IM0001.dcm", "syntax_unknown/IM0001.dcm", "pixel_data_short/IM0001.dcm", "big_endian.nii",
        "big_endian.nii.gz", "pair_gz.hdr.gz", "analyze_zero.hdr", "float64.nii", "complex.nii", "rgb24.nii",
        "dims_four_of_two.nii", "vector.nii", "flat.nii"}) {
    SCOPED_TRACE(file);
    const std::string path = copy_made(file);
    const bool dicom = fs::path(file).extension() == ".dcm";
    std::ifstream in(made / (std::string(file) + ".refused"));
    const std::string form((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(form.empty());
    log_capture log;
    EXPECT_FALSE(read_other_file(path)) << log.dump();
    EXPECT_TRUE(bufp->images.empty());
    // Said once: the series' other files are not asked for after it.
    const std::string warning =
        wxString::Format(wxString::FromUTF8(form), dicom ? path : fs::path(file).filename().string()).ToStdString();
    EXPECT_EQ(std::count_if(log.entries().begin(), log.entries().end(),
                            [&](const captured_log &e) { return e.text == warning; }),
              1)
        << log.dump();
    EXPECT_EQ(warnings_beginning(log, ""), warnings_beginning(log, "Failed to read image data from file") + 1)
        << log.dump();
  }
}

// An sform sheared within its slices places pixels no frame can hold: the file
// is refused, naming the two axes.
TEST_F(dicom_nifti_fields, an_sform_sheared_within_the_slice_is_refused_naming_its_axes) {
  const std::string path = copy_made("sform_shear_in_slice.nii");
  log_capture log;
  EXPECT_FALSE(read_other_file(path));
  EXPECT_TRUE(log.has(wxLOG_Warning, "The NIfTI file 'sform_shear_in_slice.nii' has an sform whose rows and columns "
                                     "of voxels, (0.8, 0, 0) and (0.3, 0.9, 0), are not at right angles: its "
                                     "slices cannot be placed."))
      << log.dump();
}

} // namespace
