// Each text header is read by its format's own rule of spelling: NRRD field
// names and words in any case and without their blanks, with every field the
// format defines known (those that change nothing here passed over); lengths
// in other units and samples placed by axis mins; 16-bit big-endian NRRD
// samples; MetaImage flags by their first letter, keys as MetaIO spells them
// and its spacing of 1 mm where none is given; OME-XML as XML and ImageJ
// descriptions as lines of any ending. Every value and voxel centre loaded is
// the one the format's definition and a peer reader give (teem's unu, VTK's
// MetaImage reader, tifffile), and what the load says is said once; a field
// no reading honours refuses the file, naming the file, the field and its
// value, once. Before, the other spellings fell back on defaults without a
// word (a short read as unsigned, big-endian bytes taken as little-endian,
// voxels ten times too small or 37 mm off, channels taken for slices) or were
// refused for their case, and pixel sizes a description gives were taken
// as 0.1 mm. The files are written by
// tests/data/make/make_header_spellings.py.

#include "support/file_text.h"
#include "support/imported_document.h"
#include "support/log_capture.h"
#include "support/made_files_fixture.h"
#include "support/voxel_truth.h"

namespace fs = std::filesystem;

namespace {

class header_spellings : public made_files_fixture<header_spellings> {
public:
  static constexpr const char *script = "make_header_spellings.py", *tag = "header_spellings";
};

TEST_F(header_spellings, every_value_and_centre_is_the_formats_and_each_warning_is_said_once) {
  for (const char *file :
       {// NRRD fields and words in other cases and spellings.
        "type_field_case.nhdr", "endian_field_case.nhdr", "byte_skip_field_case.nhdr", "space_field_case.nhdr",
        "encoding_field_case.nhdr", "fields_in_capitals.nhdr", "words_in_other_cases.nhdr", "words_big_gzip.nhdr",
        "fields_without_blanks.nhdr", "fields_changing_nothing.nhdr", "gzip_two_members.nhdr",
        // Lengths in other units, and samples placed by axis mins.
        "units_cm.nhdr", "units_um.nhdr", "units_mixed.nhdr", "space_units_micro.nhdr", "axis_mins_cell.nhdr",
        "axis_mins_node.nhdr", "axis_mins_maxs_cell.nhdr", "axis_mins_maxs_node.nhdr", "axis_mins_cm.nhdr",
        // MetaImage flags, keys and the spacing by default.
        "flags_lower_case.mhd", "flags_numbers.mhd", "no_spacing.mhd", "key_in_other_case.mhd"}) {
    SCOPED_TRACE(file);
    const std::string path = copy_made(file);
    const std::vector<double> values = truth<double>(file), centres = truth<double>(std::string(file) + ".centres");
    std::vector<std::string> said;
    std::istringstream lines(slurp(made / (std::string(file) + ".said")));
    for (std::string line; std::getline(lines, line);)
      said.push_back(line);
    log_capture log;
    const bool read = read_other_file(path);
    EXPECT_TRUE(read) << log.dump();
    if (!read) continue; // the other rows still say what they read
    for (const std::string &w : said)
      EXPECT_EQ(warnings_beginning(log, w), 1) << w << "\n" << log.dump();
    EXPECT_EQ(warnings_beginning(log, ""), (long)said.size()) << log.dump();
    expect_voxel_values(values, true);
    expect_voxel_centres(centres);
    ASSERT_TRUE(save_beside_and_reopen(path)) << log.dump();
    expect_voxel_values(values, true);
    expect_voxel_centres(centres);
  }
}

TEST_F(header_spellings, a_field_no_reading_honours_is_named_with_the_file_and_its_value_once) {
  for (const char *file :
       {"units_seconds.nhdr", "space_units_inches.nhdr", "axis_mins_with_directions.nhdr", "centers_corner.nhdr",
        "field_unknown.nhdr", "type_float_capitals.nhdr", "spacings_too_few.nhdr", "no_dimsize.mhd",
        "no_dimsize_lower_case.mhd", "no_type.mhd", "binary_false.mhd", "distance_um.mhd", "intensity_slope.mhd",
        // Pages along two axes, whatever the spelling of their description.
        "ome_single_quotes.tif", "ome_tabs.tif", "ome_line_ends.tif", "ome_prefix.tif", "imagej_crlf.tif",
        "imagej_cr.tif"}) {
    SCOPED_TRACE(file);
    const std::string path = copy_made(file);
    const std::string warning = slurp(made / (std::string(file) + ".refused"));
    ASSERT_FALSE(warning.empty());
    log_capture log;
    EXPECT_FALSE(read_other_file(path)) << log.dump();
    EXPECT_TRUE(bufp->images.empty());
    EXPECT_EQ(std::count_if(log.entries().begin(), log.entries().end(),
                            [&](const captured_log &e) { return e.text == warning; }),
              1)
        << warning << "\n"
        << log.dump();
    // Nothing else but that nothing was read.
    EXPECT_EQ(warnings_beginning(log, ""), warnings_beginning(log, "Failed to read image data from file") + 1)
        << log.dump();
  }
}

// Pages along one axis, described in single quotes, are the frames.
TEST_F(header_spellings, pages_along_one_axis_read_as_slices_whatever_the_quotes) {
  const std::string path = copy_made("ome_one_axis.tif");
  log_capture log;
  ASSERT_TRUE(read_other_file(path)) << log.dump();
  EXPECT_EQ(bufp->images.size(), 10u);
  expect_voxel_values(truth<double>("ome_one_axis.tif"), true);
}

// A stack whose description gives its pixel size in a length (ImageJ's unit
// of resolutions that have none, OME's physical sizes) has pixels of that
// size, as tifffile reads the fields; before, they were taken as 0.1 mm.
TEST_F(header_spellings, the_pixel_size_a_description_gives_is_the_pixel_size) {
  for (const char *file : {"imagej_unit.tif", "imagej_unit_mm.tif", "ome_physical_size.tif"}) {
    SCOPED_TRACE(file);
    const std::string path = copy_made(file);
    std::istringstream pixel(slurp(made / (std::string(file) + ".pixel")));
    double x_mm = 0, y_mm = 0;
    pixel >> x_mm >> y_mm;
    for (const bool reopened : {false, true}) {
      log_capture log;
      ASSERT_TRUE(reopened ? save_beside_and_reopen(path) : read_other_file(path)) << log.dump();
      EXPECT_EQ(bufp->images.size(), 3u);
      EXPECT_NEAR(res->RES_XSCALE->value * 10, x_mm, 1e-9);
      EXPECT_NEAR(res->RES_YSCALE->value * 10, y_mm, 1e-9);
      expect_voxel_values(truth<double>(file), true);
    }
  }
}

} // namespace
