// Thickness result files: the names of both sets, the values, headers and
// surfaces written, the overwrite question, reading a set back, and the
// normal-blur file. Other tools (numpy, VTK, cmp, md5sum) read what is written.

#include "surface_files.h"

#include "analysis/thickness.h"
#include "core/atomic_file.h"
#include "core/version.h"
#include "support/command_output.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "support/unprivileged.h"

#include <wx/filename.h>

#include <cstring>
#include <functional>
#include <set>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Counts the raises of RES_REDISPLAY_THICKNESS and keeps the extents of the last.
struct redisplay_watch : base_functor {
  // The watch must be taken off the resource before it goes out of scope, as the tests do with
  // remove_worry, because add_proc is given its address.
  int calls = 0;
  long extents[4] = {0, 0, 0, 0};
  void call() override {
    ++calls;
    // Copied at the moment of the raise, so a test can still read the extents after the resource
    // has moved on.
    std::copy(res->RES_REDISPLAY_THICKNESS->extents, res->RES_REDISPLAY_THICKNESS->extents + 4, extents);
  }
};

using array_member = std::unique_ptr<double[]> surface_interp::*;
// Every measure array a set holds, and the displayed values.
const array_member all_arrays[] = {&surface_interp::vertex_thickness,
                                   &surface_interp::vertex_thickness_error,
                                   &surface_interp::vertex_density,
                                   &surface_interp::vertex_offset,
                                   &surface_interp::vertex_extra,
                                   &surface_interp::vertex_outer_gap,
                                   &surface_interp::vertex_outer_gap_error,
                                   &surface_interp::vertex_inner_gap,
                                   &surface_interp::vertex_inner_gap_error,
                                   &surface_interp::vertex_blur,
                                   &surface_interp::vertex_blur_error,
                                   &surface_interp::vertex_endocortical,
                                   &surface_interp::vertex_endocortical_error,
                                   &surface_interp::vertex_inner_density,
                                   &surface_interp::vertex_inner_density_error,
                                   &surface_interp::vertex_outer_density,
                                   &surface_interp::vertex_shown_value};

// Fixture that gives each test the thickness record and a scripted port in place of the user
// interface. The tests save a measured() surface into dir(), then look at the folder through
// files(), md5_of_all(), shell() and py(), or load the set into a second surface.
class thickness_files_test : public surface_files_fixture {
protected:
  void SetUp() override {
    // Taken before install_thickness_record(), so that TearDown puts back the procs that were
    // there before this test.
    saved_procs_ = document_objects;
    install_thickness_record();
    surface_files_fixture::SetUp();
    previous_port_ = set_ui_port(&port_);
  }
  void TearDown() override {
    // The fault hook is a global. Clearing it here as well keeps a test that ends early from
    // making the writes of later tests fail.
    atomic_file_fault = nullptr;
    // port_ is a member and dies with the fixture, so the earlier port has to be back in place
    // before that; otherwise the global would point at a dead object.
    set_ui_port(previous_port_);
    surface_files_fixture::TearDown();
    document_objects = saved_procs_;
  }

  // The four-vertex surface (vertex 3 a cap) with every measure: array j
  // holds 10 j + vertex + 0.25 (errors included), the displayed values 0.5.
  std::unique_ptr<surface_interp> measured() {
    auto s = four_vertex_surface();
    int j = 0;
    // The place in all_arrays fixes the numbers: thickness is array 0 and gets 0.25, 1.25, 2.25,
    // 3.25, its error is array 1 and starts at 10.25, the offset is array 3 and starts at 30.25.
    // Moving an entry changes values that the cortex test below has written out. All are multiples
    // of a quarter, so they are exact in binary and can be compared with ==.
    for (array_member a : all_arrays) {
      (s.get()->*a).reset(new double[4]);
      for (int i = 0; i < 4; ++i)
        (s.get()->*a)[i] = a == &surface_interp::vertex_shown_value ? 0.5 : 10 * j + i + 0.25;
      ++j;
    }
    return s;
  }

  // Bare names in a sorted set, so comparisons do not depend on the order in which the directory
  // is listed.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir()))
      names.insert(e.path().filename().string());
    return names;
  }
  // One line per file with its name and digest, in the sorted order of files(), so an added,
  // removed or changed file alters the string. A file rewritten with the same bytes does not,
  // which is why the tests change a thickness before a save that should leave the folder alone.
  std::string md5_of_all() const {
    std::string out;
    for (const std::string &f : files())
      out += f + " " + shell("md5sum " + (dir() / f).string()).substr(0, 32) + "\n";
    return out;
  }
  static std::string shell(const std::string &command) {
    // Starts at -1 so that a command whose status is never filled in fails the check instead of
    // passing as 0.
    int status = -1;
    const std::string out = command_output(command, &status);
    EXPECT_EQ(status, 0) << command;
    return out;
  }
  // Python's answer, run on file f of the folder.
  std::string py(const char *script, const std::string &file) {
    // The script sees the path as f. What it prints doubles as the failure message, so a Python
    // error shows up in the test log.
    std::string out;
    EXPECT_TRUE(python(script, dir() / file, &out)) << out;
    return out;
  }
  wxFileName named(const std::string &file) const { return wxFileName((dir() / file).string()); }

  // Records the questions, captions and kinds of dialog, and replies with its answer member, which
  // a test sets before the save that should ask.
  scripted_port port_;

private:
  document_object_procs saved_procs_;
  ui_port *previous_port_ = nullptr;
};

// The complete _dat set of measured() under the stub knee: 18 value files and 3 surfaces. The
// tests compare it for equality or walk through it, so a new measure file has to be added here
// too.
const std::set<std::string> dat_set = {
    "knee.ply",           "knee_outer.ply",       "knee_inner.ply",    "knee_thick_dat.bin",   "knee_smthick_dat.bin",
    "knee_thick_err.bin", "knee_surface_dat.bin", "knee_seg_dat.bin",  "knee_density_dat.bin", "knee_density_err.bin",
    "knee_joint_dat.bin", "knee_joint_err.bin",   "knee_pore_dat.bin", "knee_pore_err.bin",    "knee_blur_dat.bin",
    "knee_blur_err.bin",  "knee_endo_dat.bin",    "knee_endo_err.bin", "knee_trab_dat.bin",    "knee_trab_err.bin",
    "knee_tissue_dat.bin"};

// Only certain endings are cut from the chosen name. With the old set, knee_trab_density.bin must
// give knee and not knee_trab, so the longer ending has to win over _density. Endings that are not
// recognised, such as _pore, stay in the stub and give knee_pore_thickness.bin.
TEST_F(thickness_files_test, the_chosen_name_gives_the_stub_of_either_set) {
  const struct {
    bool dat;
    const char *chosen, *thickness_file;
  } cases[] = {{true, "knee_thick_dat.bin", "knee_thick_dat.bin"},
               {true, "knee.wrl", "knee_thick_dat.bin"},
               {true, "knee_trab_err.txt", "knee_thick_dat.bin"},
               {false, "knee_trab_density.bin", "knee_thickness.bin"},
               {false, "knee_soft_density.bin", "knee_thickness.bin"},
               {false, "knee_density.bin", "knee_thickness.bin"},
               {false, "knee_smoothed_thickness.bin", "knee_smoothed_thickness_thickness.bin"},
               {false, "knee_pore.bin", "knee_pore_thickness.bin"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.chosen);
    // Several cases expect the same file name, so a file left by the case before would make the
    // check pass without a save. An empty folder also means there is nothing to ask about
    // overwriting.
    fs::remove_all(dir());
    fs::create_directories(dir());
    res->RES_DAT_THICKNESS_FILES->write(c.dat);
    measured()->save_thickness(named(c.chosen), true);
    EXPECT_TRUE(fs::exists(dir() / c.thickness_file)) << ::testing::PrintToString(files());
  }
  // The first case's whole set: every measure, the surface and both layers.
  fs::remove_all(dir());
  fs::create_directories(dir());
  res->RES_DAT_THICKNESS_FILES->write(true);
  // The .wrl ending of the chosen name does not select the surface format: the expected set holds
  // .ply surfaces.
  measured()->save_thickness(named("knee.wrl"), true);
  // Equality of the sets catches an extra file as well as one that was not written.
  EXPECT_EQ(files(), dat_set);
}

TEST_F(thickness_files_test, the_reader_finds_its_set_from_the_chosen_name) {
  // Both forms lie in one folder under different stubs, and the setting is left on _dat for the
  // reads. The knee cases load all the same, so the reader cannot be going by the setting alone.
  res->RES_DAT_THICKNESS_FILES->write(false);
  measured()->save_thickness(named("knee.bin"), true);
  res->RES_DAT_THICKNESS_FILES->write(true);
  measured()->save_thickness(named("X.bin"), true);
  // A name that loads leads back to its stub. X_thick_err.bin does not end in _dat, so the old set
  // is looked for, and X has none. X_smthick_dat.bin does mark the _dat form, but its ending is
  // not cut, so the whole name becomes the stub and the warning names X_smthick_dat_thick_dat.bin.
  const struct {
    const char *chosen;
    bool loads;
    const char *looked_for; // the thickness file named by the warning
  } cases[] = {{"knee.wrl", true, ""},
               {"knee_trab_density.bin", true, ""},
               {"X_thick_dat.bin", true, ""},
               {"X_pore_dat.bin", true, ""},
               {"X_thick_err.bin", false, "X_thickness.bin"},
               {"X_smthick_dat.bin", false, "X_smthick_dat_thick_dat.bin"},
               {"X.ply", false, "X_thickness.bin"},
               {"X_pore.bin", false, "X_pore_thickness.bin"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.chosen);
    // A new surface for each case starts without a thickness array, so having one afterwards shows
    // that the load succeeded.
    auto s = four_vertex_surface();
    log_capture log;
    s->load_thickness(named(c.chosen));
    EXPECT_EQ(bool(s->vertex_thickness), c.loads) << log.dump();
    if (!c.loads) {
      EXPECT_TRUE(log.contains((dir() / c.looked_for).string())) << log.dump();
      // A failed search gives one message in all, not one for each name tried.
      EXPECT_EQ(log.entries().size(), 1u) << log.dump();
    }
  }
}

TEST_F(thickness_files_test, value_files_hold_the_non_cap_values_after_a_header) {
  res->RES_DAT_THICKNESS_FILES->write(true);
  auto s = measured();
  s->save_thickness(named("knee"), true);
  const int64_t n = 3; // four vertices, one cap
  for (const std::string &f : dat_set) {
    if (f.find(".bin") == std::string::npos) continue;
    SCOPED_TRACE(f);
    // Only the _dat files carry the 256-byte header; the _err files are bare values even in this
    // set. With three values of 8 bytes the sizes are 280 and 24.
    const bool header = f.find("_dat.bin") != std::string::npos;
    EXPECT_EQ(fs::file_size(dir() / f), (header ? 256u : 0u) + 8u * n);
  }
  // numpy reads the values in vertex order, the cap vertex left out.
  const struct {
    const char *file;
    array_member values;
  } cases[] = {{"knee_thick_dat.bin", &surface_interp::vertex_thickness},
               {"knee_thick_err.bin", &surface_interp::vertex_thickness_error},
               {"knee_seg_dat.bin", &surface_interp::vertex_extra},
               {"knee_trab_err.bin", &surface_interp::vertex_inner_density_error},
               {"knee_smthick_dat.bin", &surface_interp::vertex_shown_value}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const bool header = std::string(c.file).find("_dat") != std::string::npos;
    // Read as little-endian doubles from a fixed offset, which pins the layout that outside tools
    // depend on. For knee_thick_dat.bin this prints 0.25 1.25 2.25, and 3.25 of the cap vertex
    // must not appear.
    const std::string out = py(header ? "import numpy\nprint(*numpy.fromfile(f, '<f8', offset=256))"
                                      : "import numpy\nprint(*numpy.fromfile(f, '<f8'))",
                               c.file);
    const double *v = (s.get()->*c.values).get();
    EXPECT_EQ(numbers(out), std::vector<double>({v[0], v[1], v[2]}));
  }
  // The density error file is a byte copy of the thickness error file, since measured() has one
  // error array for the two. cmp prints nothing when the files agree, so the output is just the
  // echoed word.
  EXPECT_EQ(shell("cmp " + (dir() / "knee_thick_err.bin").string() + " " + (dir() / "knee_density_err.bin").string() +
                  " && echo same"),
            "same\n");
  // The surface written beside them has the same vertices.
  const std::string ply = py("import vtk\nr = vtk.vtkPLYReader(); r.SetFileName(f); r.Update()\n"
                             "print(r.GetOutput().GetNumberOfPoints())",
                             "knee.ply");
  // The cap vertex is left out of the surface too, so value i in a file belongs to point i of the
  // .ply.
  EXPECT_EQ(numbers(ply), std::vector<double>({3}));
}

TEST_F(thickness_files_test, headers_give_range_unit_and_origin) {
  // Takes the header apart by position: two doubles in bytes 0 to 15 for the range, three unit
  // bytes from 16, then text from byte 19, padded with zeros up to 256. The first printed line
  // holds the range and the unit in hex, and the lines after it the text.
  const char *header_py =
      "import numpy, struct\nb = open(f, 'rb').read()\n"
      "print(*numpy.frombuffer(b[:16], '<f8'), b[16:19].hex())\nprint(b[19:256].rstrip(b'\\0').decode())";
  // The upper limit of a density file follows the units setting, 2000 with HU and 20 with GY,
  // while the unit bytes expected are the same for both. The files in mm keep 0 to 4.
  const struct {
    const char *units;
    bool reversed;
    const char *file;
    double low, high;
    const char *unit_hex;
  } cases[] = {{"HU", false, "knee_thick_dat.bin", 0, 4, "6d6d00"},
               {"HU", true, "knee_surface_dat.bin", 0, 4, "6d6d00"},
               {"HU", false, "knee_density_dat.bin", 0, 2000, "485500"},
               {"GY", true, "knee_trab_dat.bin", 0, 20, "485500"},
               {"GY", false, "knee_tissue_dat.bin", 0, 20, "485500"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    res->RES_DICOM_UNITS->write(c.units);
    auto s = measured();
    s->reversed = c.reversed;
    // From the second case on, the files of the case before are in the folder, so this relies on
    // the port's initial answer letting the overwrite go ahead.
    s->save_thickness(named("knee"), true);
    const std::string out = py(header_py, c.file);
    const size_t line = out.find('\n');
    std::istringstream first(out.substr(0, line));
    // If the first number cannot be read, the stream fails and high keeps its -1, which no case
    // expects.
    double low = -1, high = -1;
    std::string hex;
    first >> low >> high >> hex;
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
    EXPECT_EQ(hex, c.unit_hex);
    const std::string text = out.substr(line + 1);
    const std::string created = std::string("Created by Kelmorant v") + SVERSION + " on ";
    const std::string expected_start = (c.reversed ? "Reversed\n" : "") + created;
    // Fatal on a mismatch, because the length check below only makes sense once the start of the
    // text is right.
    ASSERT_EQ(text.substr(0, expected_start.size()), expected_start);
    EXPECT_EQ(text.size(), expected_start.size() + 24 + 1) << text; // the date, then print's line end
    // Byte 19 is the first letter of the text, and it differs between the two forms. The load test
    // with the hand-made A and B headers further down checks that the reader gets the reversed
    // flag back from this text.
    EXPECT_EQ(slurp(dir() / c.file)[19], c.reversed ? 'R' : 'C');
  }
}

TEST_F(thickness_files_test, layers_need_an_offset_array_and_a_buildable_layer) {
  // outer goes into RES_THICKNESS_CREATE_OUTER, and offset says whether the surface keeps its
  // offset array. Without offsets there is neither a surface value file nor a layer, in either
  // set, but the main surface is still written.
  const struct {
    bool dat;
    long outer;
    bool offset;
    std::vector<const char *> present, absent;
  } cases[] = {
      {true, 2, false, {"knee.ply"}, {"knee_surface_dat.bin", "knee_outer.ply", "knee_inner.ply"}},
      {false, 2, false, {"knee.wrl"}, {"knee_surface.bin", "knee_cortex.wrl"}},
      // Layer 1 needs the outer gap, which this surface lacks: no file at all.
      {true, 1, true, {"knee_surface_dat.bin", "knee_inner.ply"}, {"knee_outer.ply"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.present[0]);
    fs::remove_all(dir());
    fs::create_directories(dir());
    res->RES_DAT_THICKNESS_FILES->write(c.dat);
    res->RES_THICKNESS_CREATE_OUTER->write(c.outer);
    auto s = measured();
    if (!c.offset) s->vertex_offset.reset();
    // Dropped in all cases, though only the last one asks for a layer that needs it. There the
    // inner layer must still be written, so one layer that cannot be built does not stop the
    // other.
    s->vertex_outer_gap.reset();
    s->save_thickness(named("knee"), true);
    for (const char *f : c.present)
      EXPECT_TRUE(fs::exists(dir() / f)) << f;
    for (const char *f : c.absent)
      EXPECT_FALSE(fs::exists(dir() / f)) << f;
  }
}

TEST_F(thickness_files_test, the_old_set_has_no_headers_and_one_file_for_both_layers) {
  res->RES_DAT_THICKNESS_FILES->write(false);
  res->RES_VRML2_SURFACES->write(true);
  measured()->save_thickness(named("knee"), true);
  // 24 bytes are three doubles and nothing else: the cap vertex is left out here too, and there is
  // no room for a header.
  for (const char *f : {"knee_thickness.bin", "knee_smoothed_thickness.bin", "knee_surface.bin", "knee_gauss.bin",
                        "knee_soft_density.bin", "knee_trab_density_err.bin", "knee_pore.bin"})
    EXPECT_EQ(fs::file_size(dir() / f), 24u) << f;
  EXPECT_TRUE(fs::exists(dir() / "knee.wrl"));
  const std::string cortex = slurp(dir() / "knee_cortex.wrl");
  // One VRML mark at the very start and no second one shows that both layers share a single scene,
  // and that the file is not two VRML files joined end to end.
  EXPECT_EQ(cortex.rfind("#VRML", 0), 0u);
  EXPECT_EQ(cortex.find("#VRML", 1), std::string::npos);
  // Vertex 0 at z 3 mm with normal +z, offset 30.25 mm and thickness 0.25 mm:
  // the outer edge at 33.25 mm comes first, the inner edge at 33 mm second.
  const std::vector<double> actors = numbers(py(vrml_actors_py, "knee_cortex.wrl"));
  // The script prints 13 numbers for each actor, so the second layer starts at index 13. The size
  // has to be checked before the indexing, or a file with one layer would be read past its end.
  ASSERT_EQ(actors.size(), 2 * 13u);
  EXPECT_DOUBLE_EQ(actors[4], 33.25);
  EXPECT_DOUBLE_EQ(actors[13 + 4], 33.0);
}

TEST_F(thickness_files_test, one_question_covers_the_set_and_cancel_keeps_it) {
  res->RES_DAT_THICKNESS_FILES->write(true);
  // Nothing exists under this stub yet, so the first save must not ask.
  measured()->save_thickness(named("knee"), false);
  ASSERT_TRUE(port_.questions.empty());
  const std::string before = md5_of_all();
  auto s = measured();
  // The new values differ from those on disk, so any file that gets replaced in spite of the
  // cancel changes the digests.
  for (int i = 0; i < 4; ++i)
    s->vertex_thickness[i] = 99;
  port_.answer = wxCANCEL;
  s->save_thickness(named("knee_thick_dat.bin"), true);
  // Fatal if no question was asked, because the entries at index 0 are read next.
  ASSERT_EQ(port_.questions.size(), 1u);
  EXPECT_TRUE(port_.ok_cancel[0]);
  EXPECT_EQ(port_.captions[0], "Overwrite files");
  wxString listed;
  // The message is compared as a whole, so the order of the names counts. It names 18 files; the
  // surface value file and the two layers from dat_set are not among them.
  for (const char *f :
       {"knee_thick_dat.bin", "knee_smthick_dat.bin", "knee_thick_err.bin", "knee.ply", "knee_seg_dat.bin",
        "knee_density_dat.bin", "knee_density_err.bin", "knee_joint_dat.bin", "knee_joint_err.bin", "knee_pore_dat.bin",
        "knee_pore_err.bin", "knee_blur_dat.bin", "knee_blur_err.bin", "knee_endo_dat.bin", "knee_endo_err.bin",
        "knee_trab_dat.bin", "knee_trab_err.bin", "knee_tissue_dat.bin"})
    listed += wxString((dir() / f).string()) + "\n";
  EXPECT_EQ(port_.questions[0], "One of the files\n\n" + listed + "\nalready exists. Overwrite?");
  EXPECT_EQ(md5_of_all(), before);

  // A script asks nobody and replaces none of them: an error names each.
  {
    log_capture log;
    // Switched on for this one save and off again before the checks, so that the save after this
    // block asks again. The question count must stay at 1, though the port would have answered.
    res->RES_IN_SCRIPT->write(true);
    s->save_thickness(named("knee_thick_dat.bin"), true);
    res->RES_IN_SCRIPT->write(false);
    EXPECT_EQ(port_.questions.size(), 1u);
    EXPECT_EQ(md5_of_all(), before);
    EXPECT_TRUE(log.has(wxLOG_Error, (dir() / "knee_thick_dat.bin").string() +
                                         " already exists, and a script does not replace a file whose name the "
                                         "program made up.\nNothing was saved."))
        << log.dump();
  }
  // OK replaces the set.
  port_.answer = wxOK;
  s->save_thickness(named("knee_thick_dat.bin"), true);
  EXPECT_EQ(port_.questions.size(), 2u);
  EXPECT_NE(md5_of_all(), before);
  // Three values of 99 for the three non-cap vertices: the changed array reached the file, and the
  // fourth was left out.
  EXPECT_EQ(numbers(py("import numpy\nprint(*numpy.fromfile(f, '<f8', offset=256))", "knee_thick_dat.bin")),
            std::vector<double>({99, 99, 99}));
}

TEST_F(thickness_files_test, a_file_that_cannot_be_written_keeps_the_whole_old_set) {
  res->RES_DAT_THICKNESS_FILES->write(true);
  measured()->save_thickness(named("knee"), true);
  // The save runs in an unprivileged child, which must be able to create files in the folder and
  // write to the others. That leaves knee_blur_err.bin as the only obstacle.
  fs::permissions(dir(), fs::perms::all);
  for (const std::string &f : files())
    fs::permissions(dir() / f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  // Replacing a file by a rename needs write permission on the folder only, so a read-only target
  // would not stop it by itself. The test wants the save to refuse all the same, and to name this
  // file.
  fs::permissions(dir() / "knee_blur_err.bin", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = md5_of_all();
  const std::set<std::string> names = files();
  auto s = measured();
  s->vertex_thickness[0] = 99;
  // Root may write to a read-only file, so as root the save would not meet EACCES. The log is
  // captured and searched inside the child, and only the verdict comes back as the returned bool.
  EXPECT_TRUE(in_unprivileged_child([&] {
    log_capture log;
    s->save_thickness(named("knee"), true);
    // The file that could not be written, and why.
    return log.has(wxLOG_Error, "Error opening binary thickness files for writing " +
                                    (dir() / "knee_blur_err.bin").string() + ": " +
                                    wxSysErrorMsgStr(EACCES).utf8_string() + ".\n");
  }));
  EXPECT_EQ(md5_of_all(), before);
  // The same names as before, so a save that gives up leaves no partly written files behind
  // either.
  EXPECT_EQ(files(), names);
}

// A set whose files all opened but could not be written (a full disk) says
// so, rather than that they did not open.
TEST_F(thickness_files_test, a_write_that_fails_is_reported_as_one_and_keeps_the_whole_old_set) {
  res->RES_DAT_THICKNESS_FILES->write(true);
  measured()->save_thickness(named("knee"), true);
  const std::string before = md5_of_all();
  auto s = measured();
  s->vertex_thickness[0] = 99;
  log_capture log;
  // Makes just the write step fail and lets the other steps go on, so the files open normally and
  // the error comes later, as on a full disk.
  atomic_file_fault = [](atomic_step step, const wxString &) { return step == atomic_step::write; };
  port_.answer = wxOK; // the overwrite question goes on
  s->save_thickness(named("knee"), true);
  atomic_file_fault = nullptr;
  // The message is matched only up to the stub, so the test does not depend on which file of the
  // set is written first.
  EXPECT_TRUE(log.contains("Error writing binary thickness files " + dir().string() + "/knee_")) << log.dump();
  EXPECT_TRUE(log.contains(": Input/output error.\n")) << log.dump();
  EXPECT_FALSE(log.contains("Error opening binary thickness files for writing"));
  EXPECT_EQ(md5_of_all(), before);
}

TEST_F(thickness_files_test, a_round_trip_gives_back_every_value_bit_for_bit) {
  for (bool dat : {true, false}) {
    SCOPED_TRACE(dat);
    fs::remove_all(dir());
    fs::create_directories(dir());
    res->RES_DAT_THICKNESS_FILES->write(dat);
    auto saved = measured();
    // The flag travels in the header text, and the old set has no headers. It is therefore set
    // only in the _dat round, and false is expected back from the old set.
    saved->reversed = dat;
    saved->save_thickness(named("knee"), true);
    auto s = four_vertex_surface();
    // Set beforehand so that the load has to clear it; a set of finished thicknesses is not
    // waiting for a correction.
    s->fwhm_pending = true;
    s->load_thickness(named(dat ? "knee_thick_dat.bin" : "knee_thickness.bin"));
    EXPECT_EQ(s->reversed, dat);
    EXPECT_FALSE(s->fwhm_pending);
    EXPECT_TRUE(s->have_thickness());
    for (array_member a : all_arrays) {
      // The displayed values are written as the smoothed file but are not one of the measures read
      // back, so they are left out of the comparison.
      if (a == &surface_interp::vertex_shown_value) continue;
      ASSERT_TRUE(s.get()->*a);
      // memcmp compares the bits, so any rounding on the way shows. It covers three doubles
      // because the cap vertex has no value in the file.
      EXPECT_EQ(std::memcmp((s.get()->*a).get(), (saved.get()->*a).get(), 3 * sizeof(double)), 0);
      const bool error = a == &surface_interp::vertex_thickness_error || a == &surface_interp::vertex_blur_error ||
                         a == &surface_interp::vertex_outer_gap_error || a == &surface_interp::vertex_inner_gap_error ||
                         a == &surface_interp::vertex_endocortical_error ||
                         a == &surface_interp::vertex_inner_density_error;
      // The cap vertex has to be filled in by the load: 0 for a measure and 1e10 for an error. A
      // new error array has to be added to the list above, or 0 would be expected for it.
      EXPECT_EQ((s.get()->*a)[3], error ? 1e10 : 0.0);
    }
  }
}

// What the density estimate leaves is saved and read back as it was: masses
// awaiting their blur correction, in a file of their own, and densities alone.
// Neither set has a thickness file, so that no reader takes it for
// thicknesses. A set saved over another, in any order, leaves none of the old
// set's measure files beside it to be read with it.
TEST_F(thickness_files_test, every_form_of_results_is_saved_and_read_back_alone) {
  // The same arrays as a full set; only the pending flag tells masses from thicknesses, so the
  // flag alone has to change which file is written.
  const auto masses = [this] {
    auto s = measured();
    s->fwhm_pending = true;
    return s;
  };
  // Keeps the density and the shared error array, besides the displayed values, and drops the
  // other measures.
  const auto densities = [this] {
    auto s = measured();
    for (array_member a : all_arrays)
      if (a != &surface_interp::vertex_density && a != &surface_interp::vertex_thickness_error &&
          a != &surface_interp::vertex_shown_value)
        (s.get()->*a).reset();
    return s;
  };
  const struct {
    const char *what;
    std::function<std::unique_ptr<surface_interp>()> make;
    const char *dat_file, *old_file; // the file the user picks to load
  } forms[] = {{"thicknesses", [this] { return measured(); }, "knee_thick_dat.bin", "knee_thickness.bin"},
               {"masses", masses, "knee_mass_dat.bin", "knee_mass.bin"},
               {"densities", densities, "knee_density_dat.bin", "knee_density.bin"}};
  // Runs 2 settings by 3 earlier forms by 3 new forms, 18 saves over an existing set, among them
  // each form over itself.
  for (const bool dat : {true, false}) {
    res->RES_DAT_THICKNESS_FILES->write(dat);
    for (const auto &before : forms)
      for (const auto &f : forms) {
        SCOPED_TRACE(std::string(f.what) + " over " + before.what + (dat ? " (_dat)" : " (old)"));
        fs::remove_all(dir());
        fs::create_directories(dir());
        // Leaves the files of the earlier form in place. Saving densities over thicknesses, for
        // instance, must remove knee_thick_dat.bin, or a later load would take the old thicknesses
        // with the new densities.
        before.make()->save_thickness(named("knee"), true);
        const auto saved = f.make();
        saved->save_thickness(named("knee"), true);
        ASSERT_FALSE(saved->results_unsaved());
        // Masses do have a vertex_thickness array, so the pending flag has to be checked as well:
        // for them, as for densities, no thickness file may exist.
        EXPECT_EQ(fs::exists(dir() / (dat ? "knee_thick_dat.bin" : "knee_thickness.bin")),
                  saved->vertex_thickness && !saved->fwhm_pending);
        // The target starts with all its arrays filled, so the load must also drop those the saved
        // form lacks. After loading densities, vertex_blur has to be empty, for example.
        auto s = measured();
        s->load_thickness(named(dat ? f.dat_file : f.old_file));
        EXPECT_EQ(s->fwhm_pending, saved->fwhm_pending);
        for (array_member a : all_arrays) {
          if (a == &surface_interp::vertex_shown_value) continue;
          // Fatal on a mismatch, since the comparison below reads through both pointers.
          ASSERT_EQ(bool(s.get()->*a), bool(saved.get()->*a));
          if (saved.get()->*a)
            EXPECT_EQ(std::memcmp((s.get()->*a).get(), (saved.get()->*a).get(), 3 * sizeof(double)), 0);
        }
        EXPECT_FALSE(s->results_unsaved());
      }
  }
}

TEST_F(thickness_files_test, a_load_resets_the_fitter_and_raises_the_redisplay_once) {
  res->RES_DAT_THICKNESS_FILES->write(true);
  measured()->save_thickness(named("knee"), true);
  thickness *fitter = res->RES_THICKNESS->read(nullptr);
  ASSERT_TRUE(fitter);
  // Puts the fitter in the state after a fit, so that the checks at the end show the load clearing
  // it: results read from files no longer belong to the sampled profile.
  fitter->sampled = fitter->fitted = true;
  fitter->profile.assign(10, 1.0);
  redisplay_watch watch;
  res->RES_REDISPLAY_THICKNESS->add_proc(&watch);
  auto s = four_vertex_surface();
  s->load_thickness(named("knee_thick_dat.bin"));
  // Removed before the checks, because watch is a local object and the resource outlives it.
  res->RES_REDISPLAY_THICKNESS->remove_worry(&watch);
  EXPECT_EQ(watch.calls, 1);
  EXPECT_EQ(std::vector<long>(watch.extents, watch.extents + 4), std::vector<long>({-1, -2, -2, -2}));
  EXPECT_FALSE(fitter->sampled);
  EXPECT_FALSE(fitter->fitted);
  EXPECT_TRUE(fitter->profile.empty());
}

// Files written by numpy for a surface of 1000 non-cap vertices and 3 caps.
TEST_F(thickness_files_test, a_failed_load_changes_nothing) {
  const char *write_py = R"(
import numpy, os, sys
d = os.path.dirname(f)
def put(name, count, header):
    with open(os.path.join(d, name), 'wb') as o:
        o.write(b'\0' * header); numpy.arange(count, dtype='<f8').tofile(o)
for case, spec in enumerate([
        [('X_thick_dat.bin', 1001, 256), ('X_thick_err.bin', 1000, 0)],
        [('X_thick_dat.bin', 1000, 256), ('X_thick_err.bin', 1000, 0), ('X_density_dat.bin', 1001, 256)],
        [('X_thick_dat.bin', 1000, 256)],
        [('X_thick_dat.bin', 1000, 256), ('X_thick_err.bin', 1000, 0), ('X_joint_dat.bin', 0, 100),
         ('X_joint_err.bin', 1000, 0)]]):
    sub = os.path.join(d, str(case)); os.makedirs(sub)
    for name, count, header in spec: put(os.path.join(sub, name), count, header)
)";
  std::string out;
  // The file unused is never written; the script only takes the folder from its path, and puts
  // each case in a subfolder of its own.
  ASSERT_TRUE(python(write_py, dir() / "unused", &out)) << out;
  std::vector<point_t> p(1003);
  for (size_t i = 0; i < p.size(); ++i)
    p[i].pos = vertex3d(double(i), 0, 0);
  const std::string d = dir().string();
  // Case 0 has one thickness too many. In case 1 the thicknesses fit and the density file does
  // not, so the load fails after good data has been found. Case 2 lacks the error file, which is
  // required. In case 3 a file of 100 bytes is shorter than the header and counts as 0 values.
  const struct {
    const char *sub;
    std::string message;
  } cases[] = {
      {"0", "Binary thickness files contain 1001 values, whereas surface contains 1000 values.\n"},
      {"1", "Binary thickness files contain 1001 values, whereas surface contains 1000 values.\n"},
      {"2", "Could not find binary thickness or error files\n\n" + d + "/2/X_thick_dat.bin\n" + d +
                "/2/X_thick_err.bin\n\nfor reading."},
      {"3", "Binary thickness files contain 0 values, whereas surface contains 1000 values.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sub);
    auto s = surface_of(p, {{{0, 1, 2}, 0}});
    // Turns the last three of the 1003 points into caps, which leaves the 1000 values named in the
    // messages.
    for (int i = 1000; i < 1003; ++i)
      s->surf.points[i].state = state_cap;
    s->vertex_thickness.reset(new double[1003]());
    s->vertex_thickness_error.reset(new double[1003]());
    s->vertex_outer_gap.reset(new double[1003]());
    s->reversed = true;
    // The address is compared afterwards, not the contents: the arrays in place must be the very
    // same ones, not replaced by copies.
    const double *kept = s->vertex_thickness.get();
    redisplay_watch watch;
    res->RES_REDISPLAY_THICKNESS->add_proc(&watch);
    log_capture log;
    s->load_thickness(wxFileName(d + "/" + c.sub + "/X_thick_dat.bin"));
    res->RES_REDISPLAY_THICKNESS->remove_worry(&watch);
    EXPECT_TRUE(log.contains(c.message)) << log.dump();
    EXPECT_EQ(s->vertex_thickness.get(), kept);
    EXPECT_TRUE(s->vertex_outer_gap);
    // The surface had no density before, so this would catch a load that stores arrays one by one
    // before it has checked them all.
    EXPECT_FALSE(s->vertex_density);
    // The headers written above are all zeros, without the word Reversed, so a load that took over
    // the flag too early would have cleared it.
    EXPECT_TRUE(s->reversed);
    EXPECT_EQ(watch.calls, 0);
  }
}

TEST_F(thickness_files_test, marks_lone_files_short_errors_and_all_cap_surfaces) {
  // Thickness file bytes, with the header text's first letter; outer gap
  // without its error file; a short error file.
  const char *write_py = R"(
import numpy, os
d = os.path.dirname(f)
def put(name, values, header=None):
    with open(os.path.join(d, name), 'wb') as o:
        if header is not None: o.write(header.ljust(256, b'\0'))
        numpy.asarray(values, dtype='<f8').tofile(o)
put('A_thick_dat.bin', [1, 2, 3], b'\0' * 19 + b'Reversed\nCreated')
put('A_thick_err.bin', [0.5, 0.25])
put('A_joint_dat.bin', [7, 7, 7], b'')
put('B_thick_dat.bin', [1, 2, 3], b'\0' * 19 + b'Created')
put('B_thick_err.bin', [0.5, 0.25, 0.125])
put('C_thick_dat.bin', [], b'')
put('C_thick_err.bin', [])
put('D_thickness.bin', [])
put('D_thick_err.bin', [])
)";
  std::string out;
  ASSERT_TRUE(python(write_py, dir() / "unused", &out)) << out;
  {
    auto s = four_vertex_surface();
    // Given an outer gap beforehand, because set A has the gap values but not their errors. The
    // load must ignore the lone file and also drop these arrays, so that no old gap stays beside
    // new thicknesses.
    s->vertex_outer_gap.reset(new double[4]());
    s->vertex_outer_gap_error.reset(new double[4]());
    s->load_thickness(named("A_thick_dat.bin"));
    EXPECT_TRUE(s->reversed);
    EXPECT_FALSE(s->vertex_outer_gap);
    EXPECT_FALSE(s->vertex_outer_gap_error);
    // The error file holds two values for three vertices. Unlike a value file of the wrong length
    // this does not fail the load; vertex 2 gets 1e10, as the cap does.
    EXPECT_EQ(std::vector<double>(s->vertex_thickness_error.get(), s->vertex_thickness_error.get() + 4),
              std::vector<double>({0.5, 0.25, 1e10, 1e10}));
  }
  {
    auto s = four_vertex_surface();
    // Set beforehand, so that a header text starting with Created has to clear it.
    s->reversed = true;
    s->load_thickness(named("B_thick_dat.bin"));
    EXPECT_FALSE(s->reversed);
    EXPECT_EQ(s->vertex_thickness[2], 3);
  }
  // With caps only, zero values are the right count, so C, which is just a header, and D, which is
  // empty, both load. D also shows that the old set reads its errors from the _thick_err.bin name.
  for (const char *chosen : {"C_thick_dat.bin", "D_thickness.bin"}) {
    SCOPED_TRACE(chosen);
    auto s = four_vertex_surface();
    for (int i = 0; i < 4; ++i)
      s->surf.points[i].state = state_cap;
    s->load_thickness(named(chosen));
    ASSERT_TRUE(s->vertex_thickness);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(s->vertex_thickness[i] + s->vertex_thickness_error[i], 1e10);
  }
}

TEST_F(thickness_files_test, the_normal_blur_file_holds_the_blur_along_each_normal) {
  std::vector<point_t> p(4);
  // The length of 3 is there to show that a normal need not have unit length: the blur must still
  // come out as 0.2, not scaled by it.
  p[0].normal = vertex3d(0, 0, 3);
  p[1].normal = vertex3d(1, 1, 0);
  p[2].normal = vertex3d(0, 0, 0);
  p[3].normal = vertex3d(0, 0, 1);
  auto s = surface_of(p, {{{0, 1, 2}, 0}});
  s->surf.points[3].state = state_cap;
  res->RES_THICKNESS_GAUSS->write(0.1);
  res->RES_THICKNESS_RECT->write(0.2);
  s->save_normal_blur(named("knee_normal_blur.wrl"));
  // The ending _normal_blur is not added twice, and the chosen .wrl becomes .bin. Below, knee.bin
  // leads to the same file.
  EXPECT_EQ(files(), std::set<std::string>({"knee_normal_blur.bin"}));
  const std::vector<double> v = numbers(py("import numpy\nprint(*numpy.fromfile(f, '<f8'))", "knee_normal_blur.bin"));
  ASSERT_EQ(v.size(), 3u);
  // Along z the result is the RECT value, 0.2, and for a normal lying in the xy plane the GAUSS
  // value, 0.1. The zero normal gives 0.1 as well, so it must not lead to a division by zero. The
  // cap, point 3, is left out.
  EXPECT_DOUBLE_EQ(v[0], 0.2);
  EXPECT_DOUBLE_EQ(v[1], 0.1);
  EXPECT_DOUBLE_EQ(v[2], 0.1);

  // The old file stays when the user cancels, or when the blur is fitted.
  const std::string before = slurp(dir() / "knee_normal_blur.bin");
  // Vertex 0 would now get 0.3, so a file written in spite of the cancel would differ from before.
  res->RES_THICKNESS_RECT->write(0.3);
  port_.answer = wxCANCEL;
  s->save_normal_blur(named("knee.bin"));
  ASSERT_EQ(port_.questions.size(), 1u);
  EXPECT_EQ(port_.questions[0], wxString((dir() / "knee_normal_blur.bin").string()) + " already exists. Overwrite?");
  EXPECT_EQ(port_.captions[0], "Overwrite files");
  // 1e10 marks a blur that is fitted and so has no fixed value to write. The answer is OK by now,
  // so the unchanged question count shows that the save stops before asking.
  res->RES_THICKNESS_GAUSS->write(1e10);
  port_.answer = wxOK;
  s->save_normal_blur(named("knee.bin"));
  EXPECT_EQ(port_.questions.size(), 1u);
  EXPECT_EQ(slurp(dir() / "knee_normal_blur.bin"), before);
  // With a fixed value back and the answer still OK, the same call replaces the file, which shows
  // that the two refusals above came from the cancel and the 1e10.
  res->RES_THICKNESS_GAUSS->write(0.1);
  s->save_normal_blur(named("knee.bin"));
  EXPECT_NE(slurp(dir() / "knee_normal_blur.bin"), before);
}

} // namespace
