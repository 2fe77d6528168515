// Material files: the four material lines written by the store's writer, read back by
// its line parser as one batch that takes all or nothing, and the names offered from
// the two materials folders.

#include "core/atomic_file.h"
#include "resources/material_file.h"
#include "resources/res_catalogue.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the material file reader and writer against the real resource catalogue, with each test
// working in a temporary directory of its own. A test puts the four material resources into a
// known state with material(), writes an input file or saves one, then loads it and compares the
// resources or the captured log. Resource writes are queued, so both material() and load() flush
// them before anything is read back. The log capture and the fault hook for atomic writes last for
// one test and are undone in TearDown.
class material_file : public catalogue_fixture {
protected:
  void SetUp() override {
    catalogue_fixture::SetUp();
    // The process id and the test name together keep test processes running side by side out of
    // each other's files.
    dir = fs::temp_directory_path() / ("kel_mat_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    log = std::make_unique<log_capture>(); // after the toolkit has started
  }
  void TearDown() override {
    log.reset();
    // The hook is a global, so one left set would make saves in later tests fail too; clearing it
    // here also covers a test that stopped early at an ASSERT.
    atomic_file_fault = nullptr;
    catalogue_fixture::TearDown();
    fs::remove_all(dir);
  }
  wxString file(const std::string &name, const std::string &text) const {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to a reader.
    std::ofstream(dir / name, std::ios::binary) << text;
    return wxString::FromUTF8((dir / name).string());
  }
  // A file that cannot be opened gives an empty string, not an error.
  static std::string contents(const wxString &path) {
    std::ifstream in(path.utf8_string(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void material(const char *colour, double roughness, double metallic, double anisotropy) {
    res->RES_MATERIAL_COLOUR->write_no_changeprocs(colour);
    res->RES_MATERIAL_ROUGHNESS->write_no_changeprocs(roughness);
    res->RES_MATERIAL_METALLIC->write_no_changeprocs(metallic);
    res->RES_MATERIAL_ANISOTROPY->write_no_changeprocs(anisotropy);
    base_res_t::make_pending_writes_happen();
  }
  static void expect_material(const char *colour, double roughness, double metallic, double anisotropy) {
    EXPECT_EQ(res->RES_MATERIAL_COLOUR->read(nullptr), colour);
    EXPECT_DOUBLE_EQ(res->RES_MATERIAL_ROUGHNESS->read(nullptr), roughness);
    EXPECT_DOUBLE_EQ(res->RES_MATERIAL_METALLIC->read(nullptr), metallic);
    EXPECT_DOUBLE_EQ(res->RES_MATERIAL_ANISOTROPY->read(nullptr), anisotropy);
  }
  static bool load(const wxString &path) {
    const bool ok = read_material_file(path);
    // Flushed even when the read failed, so that values queued by a rejected file would show up in
    // the comparison that follows.
    base_res_t::make_pending_writes_happen();
    return ok;
  }
  fs::path dir;
  std::unique_ptr<log_capture> log;
};

} // namespace

TEST_F(material_file, the_default_material_is_four_lines) {
  const wxString path = wxString::FromUTF8((dir / "plain.ini").string());
  ASSERT_TRUE(save_material_file(path));
  EXPECT_EQ(contents(path), "RES_MATERIAL_ROUGHNESS 0.400000\n"
                            "RES_MATERIAL_METALLIC 0.000000\n"
                            "RES_MATERIAL_ANISOTROPY 0.000000\n"
                            "RES_MATERIAL_COLOUR #808080\n");
}

TEST_F(material_file, a_saved_material_reads_back) {
  // These fractions are exact in binary and fit in the six decimals the writer prints, so the
  // values read back can be compared without loss.
  material("#1A2B3C", 0.125, 0.875, 0.5);
  const wxString path = wxString::FromUTF8((dir / "mine.ini").string());
  ASSERT_TRUE(save_material_file(path));
  // All four values are moved away from the saved ones, so the check passes only if the load
  // itself restores each of them.
  material("#808080", 0.4, 0, 0);
  ASSERT_TRUE(load(path));
  expect_material("#1A2B3C", 0.125, 0.875, 0.5);
}

TEST_F(material_file, a_colour_alone_sets_anisotropy_to_zero_and_keeps_the_rest) {
  material("#808080", 0.25, 0.75, 0.6);
  // The blanks around the value are dropped on reading. Anisotropy goes from 0.6 to 0 because the
  // file has no line for it, while roughness 0.25 and metallic 0.75 stay.
  ASSERT_TRUE(load(file("red.ini", "RES_MATERIAL_COLOUR   #ff0000  \n")));
  expect_material("#ff0000", 0.25, 0.75, 0);
}

TEST_F(material_file, unknown_and_settings_lines_are_skipped) {
  const long layers = res->RES_TRANSLUCENT_LAYERS->read(nullptr);
  // Covers an unknown name, an empty line, a resource that is not part of a material, a CRLF line
  // end and a tab as separator; the two material lines after the skipped ones must still apply.
  ASSERT_TRUE(load(file("mixed.ini", "RES_NO_SUCH_THING 4\n"
                                     "\n"
                                     "RES_TRANSLUCENT_LAYERS 17\n"
                                     "RES_MATERIAL_METALLIC 0.5\r\n"
                                     "RES_MATERIAL_ROUGHNESS\t0.9\n")));
  expect_material("#808080", 0.9, 0.5, 0);
  EXPECT_EQ(res->RES_TRANSLUCENT_LAYERS->read(nullptr), layers);
}

TEST_F(material_file, a_word_for_a_number_fails_and_applies_nothing) {
  material("#00ff00", 0.3, 0.2, 0.7);
  // The bad line stands between two good ones, so neither the colour before it nor the metallic
  // value after it may be applied. Anisotropy must stay 0.7 as well: a refused file does not
  // trigger the reset to zero.
  const wxString path = file("bad.ini", "RES_MATERIAL_COLOUR #123456\n"
                                        "RES_MATERIAL_ROUGHNESS rough\n"
                                        "RES_MATERIAL_METALLIC 1.0\n");
  EXPECT_FALSE(load(path));
  expect_material("#00ff00", 0.3, 0.2, 0.7);
  EXPECT_TRUE(log->has(wxLOG_Error,
                       ("Failed when reading 'RES_MATERIAL_ROUGHNESS rough' from file '" + path + "'").utf8_string()))
      << log->dump();
}

TEST_F(material_file, a_missing_file_is_an_error_and_a_failed_save_keeps_the_old_file) {
  const wxString missing = wxString::FromUTF8((dir / "none.ini").string());
  EXPECT_FALSE(load(missing));
  EXPECT_TRUE(
      log->has(wxLOG_Error, ("Error opening material settings file '" + missing + "' for reading in.\n").utf8_string()))
      << log->dump();

  const wxString old = file("old.ini", "RES_MATERIAL_COLOUR #010203\n");
  // Fails only the fsync step, which the save reports as an input/output error; the old file must
  // still hold its line afterwards.
  atomic_file_fault = [](atomic_step step, const wxString &) { return step == atomic_step::fsync; };
  EXPECT_FALSE(save_material_file(old));
  EXPECT_TRUE(
      log->has(wxLOG_Error, ("Error writing material settings file " + old + ": Input/output error.\n").utf8_string()))
      << log->dump();
  EXPECT_EQ(contents(old), "RES_MATERIAL_COLOUR #010203\n");
}

TEST_F(material_file, names_come_from_both_folders_each_sorted_and_shipped_ones_win) {
  fs::create_directories(dir / "exec" / "materials");
  fs::create_directories(dir / "config" / "materials");
  for (const char *n : {"Zinc", "Bone", "Gold"})
    std::ofstream(dir / "exec" / "materials" / (std::string(n) + ".ini")) << "RES_MATERIAL_COLOUR #ffffff\n";
  // Bone exists in both folders, to show how a shared name is listed and which file it leads to.
  for (const char *n : {"mine", "Bone", "alpha"})
    std::ofstream(dir / "config" / "materials" / (std::string(n) + ".ini")) << "RES_MATERIAL_COLOUR #000000\n";
  std::ofstream(dir / "config" / "materials" / "notes.txt") << "not a material\n";
  const wxString exec = wxString::FromUTF8((dir / "exec").string());
  const wxString config = wxString::FromUTF8((dir / "config").string());

  const wxArrayString names = material_names(exec, config);
  // Each folder is sorted by itself, the exec names first, and capitals come before small letters,
  // so Bone precedes alpha. The shared name is listed twice, and notes.txt is left out for its
  // extension.
  const std::vector<wxString> expected = {"Bone", "Gold", "Zinc", "Bone", "alpha", "mine"};
  ASSERT_EQ(names.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(names[i], expected[i]) << i;

  bool found = false;
  EXPECT_EQ(material_path("Bone", exec, config, &found), exec + "/materials/Bone.ini");
  EXPECT_TRUE(found);
  EXPECT_EQ(material_path("mine", exec, config, &found), config + "/materials/mine.ini");
  EXPECT_TRUE(found);
  // A name found in neither folder still yields a path, the one in the config folder, and only the
  // flag tells that no file is there.
  EXPECT_EQ(material_path("gone", exec, config, &found), config + "/materials/gone.ini");
  EXPECT_FALSE(found);
  EXPECT_TRUE(material_names(exec + "/nowhere", config + "/nowhere").empty());
}
