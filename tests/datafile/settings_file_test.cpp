// Settings files: writing the settings of chosen groups, reading them back as one
// batch that takes all or nothing, and the reset to defaults.

#include "core/atomic_file.h"
#include "resources/res_catalogue.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"
#include "volume/settings_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <wx/mstream.h>

namespace fs = std::filesystem;

namespace {

// Runs settings through a write and a read, in memory and in files, and compares the values held
// in the shared catalogue `res` before and after. The in-memory tests pass text between `written`
// and `read_text`; the file tests work in `dir`, a folder made afresh for each test. Values are
// set before each call under test, and a `log_capture` has to exist before a call whose messages
// are checked.
class settings_file : public catalogue_fixture {
protected:
  void SetUp() override {
    catalogue_fixture::SetUp();
    // The process id and test name keep test processes running at once out of each other's
    // folders. Anything left under the same name is removed first, since some tests count the
    // folder's entries.
    dir = fs::temp_directory_path() / ("kel_ini_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    catalogue_fixture::TearDown();
    fs::remove_all(dir);
  }
  static bool read_text(const std::string &text) {
    // The stream reads the caller's characters in place without copying them, so `text` must
    // outlive it; both last until this call returns.
    wxMemoryInputStream in(text.data(), text.size());
    return read_settings(in);
  }
  static std::string written(unsigned long groups) {
    wxMemoryOutputStream out;
    EXPECT_TRUE(write_settings(out, groups));
    // Sized from the stream before the copy, so a write that puts out nothing gives an empty
    // string, as the test of group mask 0 expects.
    std::string text(out.GetLength(), '\0');
    out.CopyTo(text.data(), text.size());
    return text;
  }
  fs::path dir;
};

TEST_F(settings_file, saved_settings_read_back_and_only_chosen_groups_are_saved) {
  res->RES_VOLUME_GRADIENT->write(31);
  res->RES_RESLICE->value[2].centre = vertex3d(1.5, 2, -3);
  res->RES_RESLICE->value[2].located = true;
  const std::string all = written(GROUP_ALL);
  // The line end is part of the search, so a longer number such as 310 would not match.
  EXPECT_NE(all.find("RES_VOLUME_GRADIENT 31\n"), std::string::npos);
  EXPECT_EQ(all.find("RES_BUF_FRAMES"), std::string::npos); // data only
  EXPECT_EQ(all.find("\r"), std::string::npos);

  // Group 9 alone (general display settings): the reslice planes but no volume rendering.
  const std::string general = written(1ul << 9);
  EXPECT_NE(general.find("RESLICE"), std::string::npos);
  EXPECT_EQ(general.find("RES_VOLUME_GRADIENT"), std::string::npos);
  EXPECT_EQ(written(0), "");

  // Both settings are changed away from the saved values, so the checks below pass only if the
  // read brings back 31 and the plane.
  res->RES_VOLUME_GRADIENT->write(5);
  res->RES_RESLICE->value[2] = reslice_info();
  log_capture log;
  ASSERT_TRUE(read_text(all)) << log.dump();
  EXPECT_EQ(res->RES_VOLUME_GRADIENT->value, 31);
  EXPECT_EQ(res->RES_RESLICE->value[2].centre.y, 2);
  EXPECT_TRUE(res->RES_RESLICE->value[2].located);
}

TEST_F(settings_file, a_file_takes_effect_whole_or_not_at_all) {
  struct row {
    const char *what;
    std::string text;
    bool ok;
    // The values expected after the read, each row starting from 15, 40 and 3. In the malformed
    // row the valid gradient 20 comes before the bad line, yet 15 must remain; frame 40 of 30 is
    // passed over while the rest of its file takes effect.
    long gradient, angle, current;
  } rows[] = {
      {"plain", "RES_VOLUME_GRADIENT 20\nRES_OUTLINE_VIEW_ANGLE 50\nRES_BUF_CURRENT_FRAME 12\n", true, 20, 50, 12},
      {"current frame past the frames", "RES_VOLUME_GRADIENT 20\nRES_BUF_CURRENT_FRAME 40\nRES_OUTLINE_VIEW_ANGLE 50\n",
       true, 20, 50, 3},
      {"malformed value in the middle",
       "RES_VOLUME_GRADIENT 20\nRES_OUTLINE_VIEW_ANGLE wide\nRES_BUF_CURRENT_FRAME 12\n", false, 15, 40, 3},
      {"data lines, blanks and unknown keywords skipped",
       "\nCONT 0 0 0 1 2 3\nRES_BUF_FRAMES 99\nRES_FROM_A_LATER_VERSION 1\n\tRES_VOLUME_GRADIENT 20\n", true, 20, 40,
       3},
      {"last line without a line end", "RES_OUTLINE_VIEW_ANGLE 50", true, 15, 50, 3},
      {"CR LF line ends", "RES_VOLUME_GRADIENT 20\r\nRES_OUTLINE_VIEW_ANGLE 50\r\n", true, 20, 50, 3},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    // Every row starts from the same values, so nothing taken from the row before can pass for a
    // value read in this one.
    base_res_t::set_loading_file(true);
    res->RES_BUF_FRAMES->write(30);
    res->RES_BUF_CURRENT_FRAME->write(3);
    res->RES_VOLUME_GRADIENT->write(15);
    res->RES_OUTLINE_VIEW_ANGLE->write(40);
    base_res_t::set_loading_file(false);
    log_capture log;
    EXPECT_EQ(read_text(r.text), r.ok) << log.dump();
    EXPECT_EQ(res->RES_VOLUME_GRADIENT->value, r.gradient);
    EXPECT_EQ(res->RES_OUTLINE_VIEW_ANGLE->value, r.angle);
    EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->value, r.current);
    EXPECT_EQ(res->RES_BUF_FRAMES->value, 30);
    // Checked both ways: the message must appear when the read fails and be absent when it
    // succeeds.
    EXPECT_EQ(log.has(wxLOG_Error, "Failed when reading 'RES_OUTLINE_VIEW_ANGLE wide' from settings file"), !r.ok)
        << log.dump();
    // Nothing read is left pending for the next batch.
    res->RES_ALERT_STRING->write(r.what);
    // In the malformed row, a gradient of 20 still queued would take effect with the write above
    // and show here in place of 15.
    EXPECT_EQ(res->RES_VOLUME_GRADIENT->value, r.gradient);
  }
}

TEST_F(settings_file, files_are_named_with_ini_and_saved_whole) {
  EXPECT_EQ(settings_file_name("/d/look"), "/d/look.ini");
  EXPECT_EQ(settings_file_name("/d/look.cfg"), "/d/look.cfg");
  // The dot in the folder's name does not count as an extension, so ".ini" is still added.
  EXPECT_EQ(settings_file_name("/d.x/look"), "/d.x/look.ini");

  // With no group chosen the file is written empty, so size 0 shows that the old text was
  // replaced.
  res->RES_SETTINGS_MASK->write(0);
  const fs::path empty = dir / "empty.ini";
  std::ofstream(empty) << "old settings\n";
  log_capture log;
  ASSERT_TRUE(save_settings_file(empty.string())) << log.dump();
  EXPECT_EQ(fs::file_size(empty), 0u);

  res->RES_SETTINGS_MASK->write(GROUP_ALL);
  res->RES_VOLUME_GRADIENT->write(44);
  ASSERT_TRUE(save_settings_file((dir / "all.ini").string())) << log.dump();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2); // no temporary left

  EXPECT_FALSE(save_settings_file((dir / "none" / "x.ini").string()));
  EXPECT_TRUE(log.has(wxLOG_Error, "Error opening settings config file for writing " +
                                       (dir / "none" / "x.ini").string() + ": No such file or directory.\n"))
      << log.dump();

  // A save that fails before its rename keeps the old settings whole.
  for (atomic_step step : {atomic_step::write, atomic_step::fsync, atomic_step::close, atomic_step::rename}) {
    // Static, so that the lambda below can read it without a capture.
    static atomic_step failing;
    failing = step;
    atomic_file_fault = [](atomic_step s, const wxString &) { return s == failing; };
    EXPECT_FALSE(save_settings_file(empty.string())) << static_cast<int>(step);
    atomic_file_fault = nullptr;
    // All groups are chosen by now, so a save that had gone through would have left the file
    // longer than 0.
    EXPECT_EQ(fs::file_size(empty), 0u) << static_cast<int>(step);
    EXPECT_TRUE(
        log.has(wxLOG_Error, "Error writing settings config file " + empty.string() + ": Input/output error.\n"))
        << log.dump();
  }
  // Still only empty.ini and all.ini: the failed saves left no temporary behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(settings_file, opening_tests_the_name_as_chosen) {
  std::ofstream(dir / "look.ini") << "RES_VOLUME_GRADIENT 21\n";
  log_capture log;
  // Only the name with ".ini" exists: the chosen name does not, so nothing is read.
  EXPECT_FALSE(open_settings_file((dir / "look").string()));
  EXPECT_EQ(res->RES_VOLUME_GRADIENT->value, 15);
  // With both, the one with ".ini" is read.
  std::ofstream(dir / "look") << "RES_VOLUME_GRADIENT 22\n";
  EXPECT_TRUE(open_settings_file((dir / "look").string())) << log.dump();
  EXPECT_EQ(res->RES_VOLUME_GRADIENT->value, 21);
  EXPECT_TRUE(open_settings_file((dir / "look.ini").string())) << log.dump();
  // This covers the first open too: a name that does not exist is refused without an error
  // message.
  EXPECT_FALSE(log.contains("Error")) << log.dump();
  // A link to nothing is there as chosen, but cannot be read.
  fs::create_symlink(dir / "nowhere.ini", dir / "dangling.ini");
  EXPECT_FALSE(open_settings_file((dir / "dangling.ini").string()));
  EXPECT_TRUE(log.has(wxLOG_Error, "Error opening settings file for reading in.\n")) << log.dump();
}

TEST_F(settings_file, reset_returns_settings_rows_and_planes_to_their_defaults) {
  res->RES_VOLUME_GRADIENT->write(44);
  // The plane and the row are read through these references after the reset, which therefore has
  // to change the elements in place.
  reslice_info &plane = res->RES_RESLICE->value[1];
  plane.normal = vertex3d(1, 0, 0);
  plane.centre = vertex3d(4, 5, 6);
  plane.up = vertex3d(0, 0, 1);
  plane.offset = -4;
  plane.located = true;
  plane.width = 300;
  volume_object &row = res->RES_VOLUME->value[4];
  row.enabled = true;
  row.level = 99;
  // Counted after the direct changes above, so a difference at the end could come only from the
  // reset.
  const long reslice_writes = res->RESLICE->write_count;

  reset_settings();
  EXPECT_EQ(res->RES_VOLUME_GRADIENT->value, 15);
  // The default normal is along z and the default up along y; both components were 0 before the
  // reset.
  EXPECT_EQ(plane.normal.z, 1);
  EXPECT_EQ(plane.centre.x, 0);
  EXPECT_EQ(plane.up.y, 1);
  EXPECT_EQ(plane.offset, 0);
  EXPECT_FALSE(plane.located);
  EXPECT_EQ(plane.width, 300); // sizes stay
  EXPECT_FALSE(row.enabled);
  EXPECT_EQ(row.level, 0);
  EXPECT_EQ(res->RESLICE->write_count, reslice_writes);
}

} // namespace
