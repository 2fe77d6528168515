// Saving objects: a PLY file per surfaced object that VTK reads back whole,
// names kept inside the chosen folder, one VRML file with one header line,
// the forms that need a surface refused without one while the NRRD mask and
// the table go ahead, a mask holding the object's voxels, and a script save
// that writes nothing for an object without a surface.

#include "analysis/surface_saving.h"
#include "core/object_name.h"
#include "objects_fixture.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "surface/surf_plane_cut.h"
#include "tests/surface/cut_meshes.h"
#include "tools/bench/run_python.h"
#include "volume/object_hooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class save_objects_test : public objects_fixture {
protected:
  void SetUp() override {
    objects_fixture::SetUp();
    // As start-up installs it: masks are filled from the surfaces' cuts.
    volume_object_hooks().surface_rows = &surface_rows;
    res->RES_POS_REC->write(true);
    dir = fresh_test_dir("kel_save_objects");
    fs::create_directories(dir / "out");
  }
  void TearDown() override {
    volume_object_hooks() = object_hooks();
    fs::remove_all(dir);
    objects_fixture::TearDown();
  }
  // A ball of radius r (cm) round the middle of the frames as object i's surface.
  surface_interp *ball(int i, const char *name, int levels, double r) {
    test_mesh m = icosphere(levels, r);
    for (point_t &p : m.points)
      p.pos = p.pos + vertex3d(0.8, 0.8, 0.35);
    delete surface(i);
    surface(i) = new surface_interp(1, 0, 0, false, i, nullptr, from_mesh, -1);
    surface(i)->fill_direct(m.points, m.triangles);
    object(i).name = name;
    return surface(i);
  }
  wxString out(const std::string &name) const { return wxString::FromUTF8((dir / "out" / name).string()); }
  size_t files() const { return entries_in(dir / "out"); }
  fs::path dir;
};

TEST_F(save_objects_test, ply_writes_a_file_per_surfaced_object_that_vtk_reads_whole) {
  const surface_interp *a = ball(0, "Tibia", 2, 0.3), *b = ball(2, "Femur", 3, 0.2), *c = ball(4, "../x", 1, 0.25);
  save_all_objects(out("bone.ply"), save_ply);
  // The object named "../x" stays in the chosen folder.
  EXPECT_EQ(files(), 3u);
  EXPECT_FALSE(fs::exists(dir / "x.ply"));
  const std::pair<std::string, const surface_interp *> expected[] = {
      {"bone_Tibia.ply", a}, {"bone_Femur.ply", b}, {"bone____x.ply", c}};
  for (const auto &[name, s] : expected) {
    ASSERT_TRUE(fs::exists(dir / "out" / name)) << name;
    std::string text;
    ASSERT_TRUE(run_python("from vtkmodules.vtkIOPLY import vtkPLYReader\n"
                           "r = vtkPLYReader()\n"
                           "r.SetFileName('" +
                               (dir / "out" / name).string() +
                               "')\n"
                               "r.Update()\n"
                               "print(r.GetOutput().GetNumberOfPoints(), r.GetOutput().GetNumberOfPolys())\n",
                           dir, &text))
        << name;
    std::istringstream in(text);
    int64_t points = -1, triangles = -1;
    in >> points >> triangles;
    EXPECT_EQ(points, s->surf.np) << name;
    EXPECT_EQ(triangles, s->surf.nt) << name;
  }
}

TEST_F(save_objects_test, objects_whose_names_meet_each_get_a_file_of_their_own) {
  ball(0, "Bone", 1, 0.3);
  ball(1, "Bone", 2, 0.2);
  ball(2, "a/b", 1, 0.25);
  ball(3, "a_b", 2, 0.15);
  save_all_objects(out("s.ply"), save_ply);
  EXPECT_EQ(files(), 4u);
  const std::pair<const char *, int> expected[] = {
      {"s_Bone.ply", 0}, {"s_Bone_2.ply", 1}, {"s_a_b.ply", 2}, {"s_a_b_2.ply", 3}};
  for (const auto &[name, object] : expected) {
    std::ifstream in(dir / "out" / name);
    std::string line;
    int64_t vertices = -1;
    while (std::getline(in, line) && line != "end_header")
      if (line.rfind("element vertex ", 0) == 0) vertices = std::stoll(line.substr(15));
    EXPECT_EQ(vertices, surface(object)->surf.np) << name;
  }
}

TEST_F(save_objects_test, vrml_writes_every_surface_to_one_file_with_one_header_line) {
  ball(1, "One", 1, 0.3);
  ball(3, "Two", 1, 0.2);
  save_all_objects(out("all.wrl"), save_vrml);
  ASSERT_EQ(files(), 1u);
  std::ifstream in(dir / "out" / "all.wrl");
  int headers = 0;
  for (std::string line; std::getline(in, line);)
    headers += line.rfind("#VRML", 0) == 0;
  EXPECT_EQ(headers, 1);
}

TEST_F(save_objects_test, without_surfaces_only_the_nrrd_mask_and_the_table_are_written) {
  give_contours(0, {1, 2});
  struct form_case {
    int filter;
    const char *name;
    bool written;
  } cases[] = {{save_vrml, "a.wrl", false}, {save_ply, "a.ply", false}, {save_nifti, "a.nii.gz", false},
               {save_nrrd, "a.nhdr", true}, {save_csv, "a.csv", true},  {save_text, "a.txt", true},
               {save_any, "a.dat", true}};
  for (const form_case &c : cases) {
    log_capture log;
    save_all_objects(out(c.name), c.filter);
    EXPECT_EQ(fs::exists(dir / "out" / c.name), c.written) << c.name;
    EXPECT_EQ(log.has(wxLOG_Warning, "You need to update the surface before saving"), !c.written)
        << c.name << log.dump();
  }
}

TEST_F(save_objects_test, a_current_object_without_a_surface_is_saved_as_a_table_only) {
  give_contours(2, {1});
  res->CURRENT_OBJECT->write(2L);
  for (int filter : {save_vrml, save_ply, save_nifti, save_nrrd}) {
    log_capture log;
    save_current_object(out("c" + std::to_string(filter)), filter);
    EXPECT_TRUE(log.has(wxLOG_Warning, "You need to update the surface before saving")) << filter;
  }
  EXPECT_EQ(files(), 0u);
  save_current_object(out("c.csv"), save_csv);
  EXPECT_EQ(files(), 1u);
  // A script save writes nothing either, whatever the form.
  for (const char *name : {"s.ply", "s.wrl", "s.nii.gz", "s.nhdr"}) {
    log_capture log;
    save_current_object_in_script(out(name));
    EXPECT_TRUE(log.has(wxLOG_Warning, "You need to update the surface before saving")) << name;
  }
  EXPECT_EQ(files(), 1u);
}

TEST_F(save_objects_test, a_mask_holds_the_voxels_of_the_object) {
  ball(1, "Ball", 4, 0.3);
  res->CURRENT_OBJECT->write(1L);
  save_current_object(out("ball.nii.gz"), save_nifti);
  ASSERT_TRUE(fs::exists(dir / "out" / "ball.nii.gz"));
  std::string text;
  // Voxels of 0.05 x 0.05 x 0.1 cm inside: about the cut areas times 0.1 cm.
  ASSERT_TRUE(run_python("import nibabel as nib, numpy as np\n"
                         "d = np.asanyarray(nib.load('" +
                             (dir / "out" / "ball.nii.gz").string() +
                             "').dataobj)\n"
                             "print(int(np.count_nonzero(d)), d.shape[0], d.shape[1], d.shape[2])\n",
                         dir, &text));
  std::istringstream in(text);
  long inside = 0, nx = 0, ny = 0, nz = 0;
  in >> inside >> nx >> ny >> nz;
  EXPECT_EQ(nx, 32);
  EXPECT_EQ(ny, 32);
  EXPECT_EQ(nz, 8);
  double expected = 0; // pixels: the cut areas of frames 1 to 6
  for (int f = 1; f <= 6; ++f) {
    const double dz = 0.1 * f - 0.35;
    expected += M_PI * (0.09 - dz * dz) / (0.05 * 0.05);
  }
  EXPECT_NEAR(inside, expected, 0.1 * expected);
}

// A name of any script, cut to its limit, is a file name with the extension a
// save gives it, and the file of Save all beside a chosen name of nearly the
// longest a file name may have fits too, one file per object.
TEST_F(save_objects_test, a_name_at_its_limit_saves_in_any_script) {
  const wxUniChar letters[] = {'a', 0x416, 0x9AA8, 0x1F9B4}; // 1 to 4 bytes in UTF-8
  const wxString folder = wxString::FromUTF8((dir / "out").string()) + "/";
  for (const wxUniChar c : letters) {
    wxString name(c, 200);
    SCOPED_TRACE(name.utf8_string());
    bound_object_name(&name);
    ball(0, "", 1, 0.3);
    ball(1, "", 1, 0.2);
    object(0).name = object(1).name = name;
    res->CURRENT_OBJECT->write(0L);
    log_capture log;
    EXPECT_TRUE(save_current_object(folder + name + ".ply", save_ply)) << log.dump();
    EXPECT_TRUE(save_current_object(folder + name + ".nii.gz", save_nifti)) << log.dump();
    const wxString chosen = folder + wxString('b', 240) + ".ply";
    save_all_objects(chosen, save_ply);
    EXPECT_FALSE(log.contains("Error")) << log.dump();
    EXPECT_EQ(files(), 4u);
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
  }
}

// The name of an object's file in Save all fits in a file name whatever the
// names: the object's part is cut, the number that tells two objects of one
// name apart kept.
TEST_F(save_objects_test, object_file_names_fit_and_keep_their_number) {
  const struct {
    wxString chosen, object;
    int copy;
    const char *ending;
  } rows[] = {
      {"/d/" + wxString('b', 250) + ".ply", "Femur", 1, "_.ply"},
      {"/d/" + wxString('b', 250) + ".ply", "Femur", 2, "_2.ply"},
      {"/d/bone.ply", wxString(wxUniChar(0x1F9B4), 128), 1, ".ply"},
      {"/d/bone.ply", wxString(wxUniChar(0x9AA8), 128), 12, "_12.ply"},
      {"/d/" + wxString('b', 254) + ".ply", "Femur", 3, "_3.ply"},
  };
  for (const auto &r : rows) {
    const wxString path = object_file_path(r.chosen, r.object, r.copy);
    SCOPED_TRACE(path.utf8_string());
    const wxString file = path.AfterLast('/');
    EXPECT_LE(file.utf8_string().size(), 255u);
    EXPECT_TRUE(path.StartsWith("/d/")) << path;
    EXPECT_TRUE(file.EndsWith(r.ending)) << file;
    EXPECT_NE(object_file_path(r.chosen, r.object, r.copy + 1), path);
  }
}

TEST_F(save_objects_test, object_files_stay_in_the_chosen_folder) {
  const std::pair<const char *, const char *> cases[] = {
      {"Femur", "/d/bone_Femur.ply"},        {"../x", "/d/bone____x.ply"}, {"a/b\\c", "/d/bone_a_b_c.ply"},
      {"tab\there", "/d/bone_tab_here.ply"}, {"..", "/d/bone___.ply"},
  };
  for (const auto &[name, path] : cases)
    EXPECT_EQ(object_file_path("/d/bone.ply", name), path) << name;
}

} // namespace
