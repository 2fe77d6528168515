// The Draw page and File menu functions of a script: saving under a new name, choices found whatever their case,
// surfaces imported into the objects that follow, a surface saved beside the data and an object's opacity.

#include "analysis/surface_saving.h"
#include "app/control_ids.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "shell_fixture.h"
#include "support/command_output.h"
#include "support/contour_shapes.h"
#include "support/file_text.h"
#include "support/posed_frames.h"

#include <wx/choice.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

class script_functions : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    res->RES_ASCII_FILENAME->write(wxFileName(path("knee.dq")));
  }
  static wxString run(const wxString &text) { return run_script(text); }
  static wxChoice *choice(int id) { return dynamic_cast<wxChoice *>(main_win->FindWindow(id)); }
  static wxString object_entry(int n) { return choice(ID_CURRENT_OBJECT)->GetString(n); }
  std::string at(const char *name) const { return path(name).utf8_string(); }
};

TEST_F(script_functions, saveas_renames_the_data_file_and_save_rewrites_it) {
  fs::copy_file(KEL_TEST_DATA "/dq/posed.dq", at("knee.dq"));
  fs::copy_file(KEL_TEST_DATA "/dq/posed.dxi", at("posed.dxi"));
  ASSERT_TRUE(main_win->try_read_dorvanix_file(path("knee.dq"))) << log.dump();
  fs::remove(at("knee.dq"));
  const wxString out = run("func FILE_SAVEAS second\n");
  ASSERT_TRUE(out.Contains("Successfully completed script.")) << out;
  EXPECT_TRUE(fs::exists(at("knee_second.dq")));
  EXPECT_FALSE(fs::exists(at("knee.dq")));
  EXPECT_EQ(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), path("knee_second.dq"));
  fs::remove(at("knee_second.dq"));
  ASSERT_TRUE(run("func FILE_SAVE\n").Contains("Successfully completed script."));
  EXPECT_TRUE(fs::exists(at("knee_second.dq")));
}

TEST_F(script_functions, choices_are_found_whatever_their_case) {
  const wxString out = run("func SURFACE_RESOLUTION medium\n");
  ASSERT_TRUE(out.Contains(">>  run SURFACE_RESOLUTION")) << out;
  EXPECT_EQ(choice(ID_SURFACE_RESOLUTION)->GetStringSelection(), "Medium");
}

TEST_F(script_functions, import_fills_the_objects_after_the_current_one_up_to_199) {
  for (const char *name : {"part1.ply", "part2.ply", "part3.ply"})
    fs::copy_file(KEL_TEST_DATA "/import/beside.ply", at(name));
  // Surfaces are imported into a data set with frames.
  load_posed_frames(32, 32, {{0, 0, 0, 0, 0, 0}, {0, 0, 0.1f, 0, 0, 0}});
  settle();
  res->CURRENT_OBJECT->write(198L);
  const wxString out = run("func IMPORT_SURFACE part\n");
  EXPECT_TRUE(out.Contains(">> ERROR: too many surfaces to import in IMPORT_SURFACE.")) << out;
  EXPECT_NE(res->RES_SURFACE->read(nullptr)[198], nullptr) << out;
  EXPECT_NE(res->RES_SURFACE->read(nullptr)[199], nullptr) << out;
  EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), 198);
  // A full path imports that one file.
  res->CURRENT_OBJECT->write(5L);
  ASSERT_TRUE(run("func IMPORT_SURFACE " + path("part1.ply") + "\n").Contains("Successfully completed script."));
  EXPECT_NE(res->RES_SURFACE->read(nullptr)[5], nullptr);
}

TEST_F(script_functions, current_surface_saved_as_nifti_beside_the_data_and_opacity_set) {
  // Frames with a regular spacing, which NIfTI needs, and an object drawn on three.
  int made = 0;
  command_output("/usr/bin/python3 " KEL_TEST_DATA "/make/make_script_run.py '" + at("ct") + "'", &made);
  ASSERT_EQ(made, 0);
  ASSERT_TRUE(main_win->try_read_other_file(path("ct/ct_000.dcm"))) << log.dump();
  ASSERT_GT(res->RES_ZSCALE->read(nullptr), 0);
  for (int f : {8, 9, 10})
    res->RES_OBJECT->read(nullptr)[1].insert_at_frame(f, square(30, 30, 12));
  updated_object(false, true, false, 1, -1, -1, true);
  base_res_t::make_pending_writes_happen();
  settle();
  const wxString name = object_entry(1);
  const wxString out =
      run("func CURRENT_OBJECT \"" + name + "\"\nfunc SURFACE_CURRENT\nfunc SAVE_CURRENT_SURFACE _x nii\n" +
          "func OBJECT_OPACITY \"" + name + "\" 0.5\n");
  ASSERT_TRUE(out.Contains("Successfully completed script.")) << out;
  const wxString saved = wxFileName(res->RES_ASCII_FILENAME->read(nullptr).GetPath(), name + "_x.nii.gz").GetFullPath();
  ASSERT_TRUE(wxFileExists(saved)) << out;
  int status = 0;
  const std::string shape =
      command_output("/usr/bin/python3 -c \"import nibabel,numpy,sys; i=nibabel.load(sys.argv[1]); "
                     "print(len(i.shape), int(numpy.count_nonzero(i.get_fdata())>0))\" '" +
                         saved.utf8_string() + "'",
                     &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(shape, "3 1\n");
  EXPECT_DOUBLE_EQ(res->RES_OBJECT->read(nullptr)[1].opacity, 127 / 255.0);
  ASSERT_TRUE(run("func OBJECT_OPACITY \"" + name + "\" 1\n").Contains("Successfully completed script."));
  EXPECT_DOUBLE_EQ(res->RES_OBJECT->read(nullptr)[1].opacity, 1.0);
  EXPECT_TRUE(
      run("func OBJECT_OPACITY \"" + name + "\" one\n").Contains(">> ERROR: OBJECT_OPACITY alpha 'one' not a float."));
}

} // namespace

namespace {

// Two objects of one name saved one at a time by a loop: each surface has a file
// of its own, the later one numbered as Save all numbers it, and a surface file
// of the folder that no object's name gives stays as it was.
TEST_F(script_functions, a_loop_saves_every_surface_when_two_objects_share_a_name) {
  fs::copy_file(KEL_TEST_DATA "/dq/posed.dq", at("knee.dq"));
  fs::copy_file(KEL_TEST_DATA "/dq/posed.dxi", at("posed.dxi"));
  ASSERT_TRUE(main_win->try_read_dorvanix_file(path("knee.dq"))) << log.dump();
  std::ofstream(at("Liver.ply")) << "an older surface";
  const wxString out = run("func CURRENT_OBJECT Liver\nfunc RENAME_CURRENT \"Left kidney\"\nfunc SURFACE_ALL\n"
                           "loop\nfunc SAVE_CURRENT_SURFACE ply\nend\n");
  ASSERT_TRUE(out.Contains("Successfully completed script.")) << out;
  EXPECT_EQ(slurp(at("Liver.ply")), "an older surface");
  // Each object's file holds that object's surface as its own Save writes it.
  const char *files[] = {"Left kidney.ply", "Left kidney_2.ply", "Right kidney.ply", "Spleen.ply"};
  std::set<std::string> contents;
  for (long object = 0; object < 4; ++object) {
    SCOPED_TRACE(files[object]);
    ASSERT_NE(res->RES_SURFACE->read(nullptr)[object], nullptr);
    res->CURRENT_OBJECT->write(object);
    ASSERT_TRUE(save_current_object(path("expected.ply"), save_ply));
    EXPECT_TRUE(slurp(at(files[object])) == slurp(at("expected.ply")));
    contents.insert(slurp(at(files[object])));
  }
  EXPECT_EQ(contents.size(), 4u);
}

// Frames changed before a script ran are not saved by it over a frames file
// that another data file shows: the save fails with the reason and no file
// changes.
TEST_F(script_functions, a_script_save_leaves_frames_another_data_file_shows_as_they_are) {
  fs::copy_file(KEL_TEST_DATA "/dq/posed.dq", at("knee.dq"));
  fs::copy_file(KEL_TEST_DATA "/dq/posed.dq", at("posed.dq"));
  fs::copy_file(KEL_TEST_DATA "/dq/posed.dxi", at("posed.dxi"));
  ASSERT_TRUE(main_win->try_read_dorvanix_file(path("knee.dq"))) << log.dump();
  // The pixels changed, as masking changes them.
  bufp->images[0].ptr->pixels[0] ^= 0xFF;
  res->RES_BIN_IM_FILENAME->write(res->RES_BIN_IM_FILENAME->read(nullptr));
  base_res_t::make_pending_writes_happen();
  const std::string frames = slurp(at("posed.dxi")), knee = slurp(at("knee.dq"));
  const wxString out = run("func FILE_SAVEAS second\n");
  EXPECT_FALSE(out.Contains("Successfully completed script.")) << out;
  EXPECT_TRUE(out.Contains(">> ERROR: The frames file " + path("posed.dxi") + " holds the images of " +
                           path("knee.dq") + ", " + path("posed.dq") + ", which a script does not replace."))
      << out;
  EXPECT_TRUE(slurp(at("posed.dxi")) == frames);
  EXPECT_EQ(slurp(at("knee.dq")), knee);
  EXPECT_FALSE(fs::exists(at("knee_second.dq")));
}

} // namespace
