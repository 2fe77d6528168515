/*
 * Checks how dicom_utility::name_for_index turns a path and an index into the name of one slice. A
 * table of cases covers file paths, where the index is added to the last run of digits in the
 * path. Separate tests cover a file path with numbering switched off, and a directory, where the
 * index picks from its sorted files. The directory test builds its files in a scratch directory
 * that is removed when the test ends.
 */
#include "volume/dicom_utility.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct numbered_case {
  const char *path;
  long index;
  const char *expected;
};

class numbered_names : public ::testing::TestWithParam<numbered_case> {};

TEST_P(numbered_names, advance_the_last_digit_run) {
  const numbered_case &c = GetParam();
  EXPECT_EQ(dicom_utility::name_for_index(c.path, c.index, true), wxString(c.expected));
}

// Leading zeros hold the width, so 0007 plus 5 gives 0012, while 9 plus 3 grows to 12. In
// x1299999999 only 99999999 is advanced, to 100000000, and the leading 12 stays in front of it.
// The LONG_MAX cases expect a 64-bit long: 5 + (LONG_MAX - 5) just fits, 6 + (LONG_MAX - 5) does
// not, and 7 - 8 would be negative.
INSTANTIATE_TEST_SUITE_P(
    rule, numbered_names,
    ::testing::Values(numbered_case{"/data/IM0007.dcm", 5, "/data/IM0012.dcm"},
                      numbered_case{"/data/slice9.tif", 3, "/data/slice12.tif"},
                      numbered_case{"/data/IM9", 1, "/data/IM10"}, numbered_case{"/data/IM0009", 1, "/data/IM0010"},
                      numbered_case{"/data/IM0099", 1, "/data/IM0100"}, numbered_case{"/data/IM99", 5, "/data/IM104"},
                      // a blank after the run widens the field; a longer number takes it up
                      numbered_case{"/data/scan1 .img", 10, "/data/scan11.img"},
                      numbered_case{"/data/scan1  .img", 2, "/data/scan3  .img"},
                      // only the last 8 digits of a longer run count
                      numbered_case{"/d/x1234567890.dcm", 1, "/d/x1234567891.dcm"},
                      numbered_case{"/d/x1299999999.dcm", 1, "/d/x12100000000.dcm"},
                      // the run may lie in a directory part
                      numbered_case{"/scan07/image.dcm", 2, "/scan09/image.dcm"},
                      numbered_case{"/data/name.dcm", 4, "/data/name.dcm"},
                      numbered_case{"/data/IM0007.dcm", 0, "/data/IM0007.dcm"},
                      // a number that cannot be formed names the path itself
                      numbered_case{"/data/IM5.dcm", LONG_MAX - 5, "/data/IM9223372036854775807.dcm"},
                      numbered_case{"/data/IM99999999.dcm", LONG_MAX, "/data/IM99999999.dcm"},
                      numbered_case{"/data/IM6.dcm", LONG_MAX - 5, "/data/IM6.dcm"},
                      numbered_case{"/data/IM0007.dcm", -8, "/data/IM0007.dcm"}));

TEST(name_for_index, without_numbering_the_path_names_itself) {
  EXPECT_EQ(dicom_utility::name_for_index("/data/IM0007.dcm", 5, false), wxString("/data/IM0007.dcm"));
}

struct temp_dir {
  fs::path path;
  temp_dir() {
    // mkdtemp overwrites the six X's in place, so it needs a writable string of its own.
    std::string tmpl = (fs::temp_directory_path() / "kel_nfi_XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~temp_dir() { fs::remove_all(path); }
  // A name may include a subdirectory, but that must exist already, as ofstream creates none.
  void file(const std::string &name) { std::ofstream(path / name) << "x"; }
};

TEST(name_for_index, directory_lists_plain_visible_files_sorted) {
  temp_dir dir;
  dir.file("c.dcm");
  dir.file("a.dcm");
  dir.file(".hidden");
  dir.file("b.dcm");
  // "0sub" sorts before "a.dcm", so listing it or its inner file would shift index 0.
  fs::create_directory(dir.path / "0sub");
  dir.file("0sub/inner.dcm");
  wxString d = wxString::FromUTF8(dir.path.string());

  EXPECT_EQ(dicom_utility::name_for_index(d, 0, true), wxString::FromUTF8((dir.path / "a.dcm").string()));
  EXPECT_EQ(dicom_utility::name_for_index(d, 2, true), wxString::FromUTF8((dir.path / "c.dcm").string()));
  // Switching numbering off does not affect a directory: index 1 still picks the second file.
  EXPECT_EQ(dicom_utility::name_for_index(d, 1, false), wxString::FromUTF8((dir.path / "b.dcm").string()));
  // past the end: the directory itself, which no reader can read
  EXPECT_EQ(dicom_utility::name_for_index(d, 3, true), d);
  EXPECT_EQ(dicom_utility::name_for_index(d, -1, true), d);

  // the listing follows changes of the directory
  dir.file("d.dcm");
  // Moves the directory's modification time on, so that the change shows even where time stamps
  // are coarse.
  fs::last_write_time(dir.path, fs::last_write_time(dir.path) + std::chrono::seconds(2));
  EXPECT_EQ(dicom_utility::name_for_index(d, 3, true), wxString::FromUTF8((dir.path / "d.dcm").string()));
}

} // namespace
