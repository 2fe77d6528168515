// Volume-rendering presets: the list from the two "volumes" folders, the default load,
// reading a preset (short lines, ignored lines, a refused line and what survives it),
// keeping its display window only for 16-bit data in HU, and saving byte for byte what
// an independent writer makes, never spoiling the old file.

#include "core/atomic_file.h"
#include "core/volume_object.h"
#include "resources/res_catalogue.h"
#include "support/call_proc.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"
#include "volume/dicom_utility.h"
#include "volume/volume_presets.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test lays out preset files in its own two folders, points the catalogue at them, loads an
// item by its place in the list and then checks the rows, the display window and the log. A load
// only queues its changes, so the tests run the pending writes before they look at values or count
// notices. Rows, the 8-bit flag, the write fault and the remembered preset outlive a single call,
// so the fixture puts back what a test leaves set.
const fs::path fixtures = fs::path(KEL_TEST_DATA) / "presets";

class volume_presets : public catalogue_fixture {
protected:
  void SetUp() override {
    catalogue_fixture::SetUp();
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() / ("kel_vol_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "exec" / "volumes");
    fs::create_directories(dir / "config" / "volumes");
    res->RES_EXEC_DIR->write(text(dir / "exec"));
    res->RES_CONFIG_DIR->write(text(dir / "config"));
    // Capturing starts only after the catalogue is set up, so the log tests see no messages from
    // that step.
    log = std::make_unique<log_capture>();
  }
  void TearDown() override {
    log.reset();
    // These are globals, cleared here and not in the tests, so that an ASSERT that leaves a test
    // early can't pass a write fault or the 8-bit flag on to the next one.
    atomic_file_fault = nullptr;
    dicom_utility::dicom.eight_bit = false;
    forget_loaded_preset();
    catalogue_fixture::TearDown();
    fs::remove_all(dir);
  }
  static wxString text(const fs::path &p) { return wxString::FromUTF8(p.string()); }
  static std::string contents(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A shipped preset of that name holding `body`.
  void shipped(const std::string &name, const std::string &body) const {
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before a load reads it.
    std::ofstream(dir / "exec" / "volumes" / (name + ".ini"), std::ios::binary) << body;
  }
  void shipped_fixture(const std::string &name, const char *fixture) const {
    fs::copy_file(fixtures / fixture, dir / "exec" / "volumes" / (name + ".ini"));
  }
  // The folders are listed afresh at each call, so files added in the middle of a test shift the
  // indices that later loads use.
  wxArrayString items() const { return volume_preset_items(res->RES_EXEC_DIR->value, res->RES_CONFIG_DIR->value); }
  // This points at the live rows: a test that assigns through it changes them without any notice
  // being raised.
  static volume_object *rows() { return res->RES_VOLUME->value; }
  // Loads item `index` and applies what it left pending; the VOLUME extents seen.
  std::vector<long> load(int index) {
    std::vector<long> raised;
    // Each notice adds the first extent of VOLUME: a row's number, or -1 for all rows. An empty
    // result means that the load announced nothing.
    call_proc note([&] { raised.push_back(res->VOLUME->extents[0]); });
    res->VOLUME->add_proc(&note);
    reset_volume_properties(rows(), index, items());
    base_res_t::make_pending_writes_happen();
    // The proc refers to locals of this function, so it must come off before they go out of scope.
    res->VOLUME->remove_worry(&note);
    return raised;
  }
  fs::path dir;
  std::unique_ptr<log_capture> log;
};

// The number filled in is the level of row 0, which lets a test tell from that one value which
// preset was loaded.
const char *const ramp_row = "RES_DICOM_WIN_CENTRE 1.000000\nVOLUME 0 %d 0 0 0 0 1 100 0 0\n";

std::string numbered_preset(int level) {
  // The text needs at most 70 bytes, with an 11-character number and the closing null, so it is
  // never cut short.
  char buf[128];
  std::snprintf(buf, sizeof buf, ramp_row, level);
  return buf;
}

} // namespace

TEST_F(volume_presets, the_list_has_shipped_presets_by_path_then_the_users_own) {
  for (const char *n : {"Bone", "Bone 2", "alpha", "Zinc"})
    shipped(n, "");
  std::ofstream(dir / "exec" / "volumes" / "notes.txt") << "not a preset\n";
  // A folder whose name ends in .ini is no preset, and neither is the text file above; both must
  // stay out of the list.
  fs::create_directories(dir / "exec" / "volumes" / "sub.ini");
  std::ofstream(dir / "config" / "volumes" / "mine.ini") << "";
  std::ofstream(dir / "config" / "volumes" / "Bone.ini") << "";
  const wxArrayString list = items();
  // One blank item, four shipped and two of the user's make 7. Both presets called Bone are
  // listed, as a name in one folder does not hide the same name in the other. The check must stop
  // the test here, since the lines below index up to 6.
  ASSERT_EQ(list.size(), 7u);
  // "Bone 2.ini" sorts before "Bone.ini" as paths do.
  const std::vector<wxString> shipped_order = {" ", "Bone 2", "Bone", "Zinc", "alpha"};
  // The order is by character code: a space comes before the dot of the extension, and capitals
  // before small letters, so Zinc precedes alpha.
  for (size_t i = 0; i < shipped_order.size(); ++i)
    EXPECT_EQ(list[i], shipped_order[i]) << i;
  // The user's own follow in the folder's listing order.
  EXPECT_TRUE((list[5] == "mine" && list[6] == "Bone") || (list[5] == "Bone" && list[6] == "mine"));
}

TEST_F(volume_presets, the_default_is_the_fourth_preset_or_the_built_in_ramp) {
  for (int i = 1; i <= 3; ++i)
    shipped("p" + std::to_string(i), numbered_preset(i));
  // A stale row beyond the two of the ramp, which the built-in default has to switch off.
  rows()[7].enabled = true;
  // Three presets: the built-in rows, announced as all rows.
  EXPECT_EQ(load(-1), (std::vector<long>{-1}));
  EXPECT_TRUE(log->has(wxLOG_Warning, "Default volume rendering setting files not found.\n")) << log->dump();
  EXPECT_TRUE(rows()[0].enabled && rows()[1].enabled);
  EXPECT_EQ(rows()[1].colour, colour_t(255, 255, 255, 255));
  EXPECT_EQ(rows()[1].opacity, 255);
  EXPECT_EQ(rows()[1].level, 255);
  EXPECT_EQ(rows()[0].opacity, 0);
  EXPECT_EQ(rows()[0].level, 0);
  for (int r = 2; r < 10; ++r)
    EXPECT_FALSE(rows()[r].enabled) << r;

  // Four or more: the fourth by sorted path, whatever the user's folder holds.
  shipped("p4", numbered_preset(4));
  shipped("p5", numbered_preset(5));
  // Level 9 would show up in row 0 if the user's file were counted when the fourth preset is
  // picked.
  std::ofstream(dir / "config" / "volumes" / "a.ini") << numbered_preset(9);
  log->clear();
  EXPECT_EQ(load(-1), (std::vector<long>{0}));
  EXPECT_EQ(rows()[0].level, 4);
  // The ramp loaded above had switched row 1 on, and p4 names only row 0.
  EXPECT_FALSE(rows()[1].enabled); // reset before reading
  EXPECT_FALSE(log->contains("not found"));
  // Item 0 and items past the list load nothing.
  rows()[0].level = 77;
  EXPECT_TRUE(load(0).empty());
  // The list now holds the blank, p1 to p5 and the user's a, indices 0 to 6, so 7 is the first one
  // past the end. The level of 77 survives both calls, which shows that the rows aren't even
  // reset.
  EXPECT_TRUE(load(7).empty());
  EXPECT_EQ(rows()[0].level, 77);
  EXPECT_EQ(load(6), (std::vector<long>{0})); // the user's own
  EXPECT_EQ(rows()[0].level, 9);
}

TEST_F(volume_presets, a_short_line_takes_the_defaults_and_other_lines_are_ignored) {
  shipped_fixture("short", "short_line.ini");
  res->RES_VOLUME_QUALITY->write(5);
  // The file sets only row 3, so this row must be switched off by the reset that comes before
  // reading.
  rows()[0].enabled = true;
  EXPECT_EQ(load(1), (std::vector<long>{3}));
  const volume_object &v = rows()[3];
  EXPECT_TRUE(v.enabled);
  EXPECT_EQ(v.colour, colour_t(255, 0, 0, 255));
  EXPECT_EQ(v.opacity, 200);
  EXPECT_EQ(v.level, 128);
  // Roughness, metallic and anisotropy are the values left off the line; 100, 0 and 0 are their
  // defaults.
  EXPECT_EQ(v.roughness, 100);
  EXPECT_EQ(v.metallic, 0);
  EXPECT_EQ(v.anisotropy, 0);
  EXPECT_FALSE(rows()[0].enabled);
  EXPECT_EQ(res->RES_VOLUME_QUALITY->value, 5); // a settings line in a preset
  EXPECT_FALSE(log->contains("Failed")) << log->dump();
}

TEST_F(volume_presets, a_refused_line_keeps_the_rows_read_and_what_others_queued) {
  shipped_fixture("bad", "bad_line.ini");
  // 99 is neither the 4 the file gives row 0 nor the 0 of a reset row, so an untouched row would
  // be noticed.
  rows()[0].opacity = rows()[1].opacity = 99;
  const double centre = res->RES_DICOM_WIN_CENTRE->value;
  // A close queued object changes before the default load.
  std::vector<long> objects;
  call_proc note([&] { objects.push_back(res->OBJECT->extents[0]); });
  res->OBJECT->add_proc(&note);
  // This leaves the change pending without calling the proc; the load must neither drop it nor
  // lose its extents when it fails.
  res->OBJECT->write_no_changeprocs(-1, -2, -2, -2);
  // Even a refused load announces all rows, because the reset has changed rows that the file never
  // reached.
  EXPECT_EQ(load(1), (std::vector<long>{-1}));
  res->OBJECT->remove_worry(&note);
  EXPECT_EQ(objects, (std::vector<long>{-1}));

  const std::vector<captured_log> &e = log->entries();
  const wxString path = text(dir / "exec" / "volumes" / "bad.ini");
  ASSERT_TRUE(log->has(wxLOG_Error, "Problem reading object number in VOLUME line")) << log->dump();
  ASSERT_TRUE(log->has(wxLOG_Error, ("Failed when reading 'VOLUME DAT 3' from file '" + path + "'").utf8_string()))
      << log->dump();
  // The end of the list stands for not found. The particular error must come before the general
  // one that names the line and the file.
  size_t first = e.size(), second = e.size();
  for (size_t i = 0; i < e.size(); ++i) {
    if (e[i].text == "Problem reading object number in VOLUME line") first = i;
    if (e[i].text.rfind("Failed when reading", 0) == 0) second = i;
  }
  EXPECT_LT(first, second);
  // Earlier rows new, later ones reset; the file's window is dropped.
  EXPECT_EQ(rows()[0].level, 10);
  EXPECT_EQ(rows()[0].opacity, 4);
  EXPECT_FALSE(rows()[1].enabled);
  EXPECT_EQ(rows()[1].opacity, 0);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, centre);
  // The flag is shared by the whole program: left on after a failed load, it would hold back every
  // later write.
  EXPECT_FALSE(base_res_t::postpone_writes);

  // A load inside a postponed batch leaves it postponed.
  base_res_t::set_postpone_writes(true);
  // Called directly, because load() would go on to run the pending writes, and here the batch is
  // still open.
  reset_volume_properties(rows(), 1, items());
  EXPECT_TRUE(base_res_t::postpone_writes);
  base_res_t::set_postpone_writes(false);
  base_res_t::make_pending_writes_happen();
}

TEST_F(volume_presets, the_file_window_is_kept_only_for_16_bit_data_in_hu) {
  shipped("w", "RES_DICOM_WIN_CENTRE 300.000000\nRES_DICOM_WIN_WIDTH 1500.000000\n");
  const struct {
    bool data, eight_bit;
    const char *units;
    bool kept;
  } cases[] = {
      {true, false, "HU", true}, {true, true, "HU", false}, {true, false, "MG/CC", false}, {false, false, "HU", false}};
  // Only the first case meets all three conditions; each of the others breaks just one: 8-bit
  // data, other units, or no data at all.
  for (const auto &c : cases) {
    res->RES_DICOM_WIN_CENTRE->write(40);
    res->RES_DICOM_WIN_WIDTH->write(400);
    res->RES_BUF_DICOM->write(c.data);
    res->RES_DICOM_UNITS->write(c.units);
    dicom_utility::dicom.eight_bit = c.eight_bit;
    int redraws = 0;
    call_proc note([&] { ++redraws; });
    res->RES_DICOM_REDRAW->add_proc(&note);
    load(1);
    res->RES_DICOM_REDRAW->remove_worry(&note);
    EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, c.kept ? 300 : 40) << c.units << c.eight_bit << c.data;
    EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, c.kept ? 1500 : 400) << c.units << c.eight_bit << c.data;
    // Centre and width both change, yet one redraw is expected. The proc was added after the
    // values were put back to 40 and 400, so those writes don't count.
    EXPECT_EQ(redraws, c.kept ? 1 : 0);
  }
}

// A default load with no data in HU keeps its window aside for the data opened
// next, as long as the rows still hold that preset; a preset chosen by hand, or a
// preset without a window, keeps none.
TEST_F(volume_presets, the_default_window_waits_for_data_in_hu_while_its_rows_stay) {
  for (int i = 1; i <= 3; ++i)
    shipped("p" + std::to_string(i), numbered_preset(i));
  // This is the fourth preset, hence the default, and the only one here with both a centre and a
  // width. p1 has a centre too, so loading it by hand shows that the choice by hand is what keeps
  // no window.
  shipped("p4", "RES_DICOM_WIN_CENTRE 400.000000\nRES_DICOM_WIN_WIDTH 2000.000000\nVOLUME 0 55 1 2 3 4 1\n");
  shipped("p5", "VOLUME 0 55 1 2 3 4 1\n");
  const struct {
    int index;
    bool eight_bit;
    const char *units;
    bool edit_rows;
    bool taken;
  } cases[] = {
      {-1, false, "HU", false, true}, {-1, true, "HU", false, false}, {-1, false, "MG/CC", false, false},
      {-1, false, "HU", true, false}, {1, false, "HU", false, false}, {5, false, "HU", false, false},
  };
  for (const auto &c : cases) {
    res->RES_BUF_DICOM->write(false);
    res->RES_DICOM_UNITS->write("??");
    res->RES_DICOM_WIN_CENTRE->write(40);
    res->RES_DICOM_WIN_WIDTH->write(400);
    dicom_utility::dicom.eight_bit = false;
    const int loaded = reset_volume_properties(rows(), c.index, items());
    base_res_t::make_pending_writes_happen();
    // The call returns the index it really loaded: a request for the default, -1, comes back as 4.
    EXPECT_EQ(loaded, c.index < 0 ? 4 : c.index) << c.index;
    EXPECT_TRUE(rows_hold_loaded_preset(rows())) << c.index;
    EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 40) << "no data: the window waits";
    // Flipping the lowest bit changes the opacity whatever the preset gave, the smallest edit that
    // must count as no longer holding it.
    if (c.edit_rows) rows()[0].opacity ^= 1;
    EXPECT_EQ(rows_hold_loaded_preset(rows()), !c.edit_rows);
    // The data arrive as a load leaves them: pending, their own window with them.
    dicom_utility::dicom.eight_bit = c.eight_bit;
    // The held window has to be decided from values that are written but not yet announced. When
    // taken, it replaces the pending centre of 50 with 400; otherwise 50 stands and the width
    // stays 400.
    res->RES_BUF_DICOM->write_no_changeprocs(true);
    res->RES_DICOM_UNITS->write_no_changeprocs(c.units);
    res->RES_DICOM_WIN_CENTRE->write_no_changeprocs(50);
    int redraws = 0;
    call_proc note([&] { ++redraws; });
    res->RES_DICOM_REDRAW->add_proc(&note);
    EXPECT_EQ(take_held_preset_window(rows()), c.taken) << c.index << c.units << c.eight_bit << c.edit_rows;
    base_res_t::make_pending_writes_happen();
    res->RES_DICOM_REDRAW->remove_worry(&note);
    EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, c.taken ? 400 : 50);
    EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, c.taken ? 2000 : 400);
    EXPECT_EQ(redraws, c.taken ? 1 : 0);
    // Once only.
    EXPECT_FALSE(take_held_preset_window(rows()));
    base_res_t::make_pending_writes_happen();
  }
  // The built-in rows hold no preset.
  fs::remove(dir / "exec" / "volumes" / "p4.ini");
  fs::remove(dir / "exec" / "volumes" / "p5.ini");
  EXPECT_EQ(reset_volume_properties(rows(), -1, items()), 0);
  EXPECT_FALSE(rows_hold_loaded_preset(rows()));
}

TEST_F(volume_presets, a_missing_file_leaves_the_rows) {
  shipped("gone", "");
  // The list is taken while the file still exists, so item 1 names a preset that is gone by the
  // time it is loaded.
  const wxArrayString list = items();
  fs::remove(dir / "exec" / "volumes" / "gone.ini");
  rows()[2].level = 33;
  reset_volume_properties(rows(), 1, list);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(rows()[2].level, 33);
  // The warning gives the path in the user's folder, although the preset had been a shipped one.
  EXPECT_TRUE(log->has(wxLOG_Warning, ("Volume rendering settings file '" +
                                       text(dir / "config" / "volumes" / "gone.ini") + "' not found.\n")
                                          .utf8_string()))
      << log->dump();
}

TEST_F(volume_presets, a_save_is_the_window_and_ten_rows_byte_for_byte) {
  // The values the fixture's writer used.
  res->RES_DICOM_WIN_CENTRE->write(40.5);
  res->RES_DICOM_WIN_WIDTH->write(350.25);
  struct values {
    bool enabled;
    int level, r, g, b, opacity, rough, metal, aniso;
  };
  const values set[] = {{true, 0, 0, 0, 0, 0, 100, 0, 0},     {true, 60, 200, 40, 10, 30, 120, 5, 0},
                        {false, 90, 1, 2, 3, 4, 100, 0, 255}, {true, 128, 255, 255, 255, 200, 0, 255, 128},
                        {false, 0, 0, 0, 0, 0, 100, 0, 0},    {true, 255, 17, 34, 51, 255, 254, 1, 2}};
  // Only six rows get values below; the other four are saved with the defaults of a new object, so
  // nothing left in them by the catalogue may reach the file.
  std::fill(rows(), rows() + 10, volume_object());
  for (size_t i = 0; i < std::size(set); ++i) {
    const values &v = set[i];
    volume_object &o = rows()[i];
    o.enabled = v.enabled;
    o.level = v.level;
    o.colour = colour_t(v.r, v.g, v.b, 255);
    o.opacity = v.opacity;
    o.roughness = v.rough;
    o.metallic = v.metal;
    o.anisotropy = v.aniso;
  }
  const fs::path out = dir / "config" / "volumes" / "saved.ini";
  ASSERT_TRUE(save_volume_preset(text(out)));
  EXPECT_EQ(contents(out), contents(fixtures / "reference.ini"));

  // A failed write leaves the old file as it was.
  rows()[0].level = 12;
  // Only the write step fails, and row 0 was changed just before, so a save that got through would
  // no longer match the reference.
  atomic_file_fault = [](atomic_step step, const wxString &) { return step == atomic_step::write; };
  EXPECT_FALSE(save_volume_preset(text(out)));
  EXPECT_TRUE(
      log->has(wxLOG_Error, "Error writing volume rendering config file " + out.string() + ": Input/output error.\n"))
      << log->dump();
  EXPECT_EQ(contents(out), contents(fixtures / "reference.ini"));
}
