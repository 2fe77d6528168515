// Importing meshes and data files into objects: a PLY file with landmarks and
// a closed curve into object 3, cuts every n-th frame enclosing the sphere's
// areas, a mesh beside the data, a file that cannot be read, the question
// before a non-empty object is overwritten, and the loop over several files
// with its placement, restoring and overflow.

#include "analysis/surface_import.h"
#include "core/dynabuf.h"
#include "core/landmark.h"
#include "core/object_name.h"
#include "objects_fixture.h"
#include "resources/curve_names.h"
#include "resources/landmark_lines.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "volume/data_file.h"
#include "volume/document_files.h"
#include "volume/document_reset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

wxString fixture(const char *name) { return wxString(KEL_TEST_DATA "/import/") + name; }

class import_test : public objects_fixture {
protected:
  // Two frames more: ten frames of 32 x 32 pixels of 0.05 cm, 0.1 cm apart.
  void SetUp() override {
    objects_fixture::SetUp();
    load_posed_frames(32, 32, {{0, 0, 0.8f, 0, 0, 0}, {0, 0, 0.9f, 0, 0, 0}});
  }
  landmarks &marks() { return *res->RES_LANDMARKS->read(nullptr); }
  curve_set &curves() { return *res->RES_CURVE->read(nullptr); }
  std::vector<int> contour_frames(int i) {
    std::vector<int> out;
    for (const contour_set &s : object(i).sets)
      if (!s.contours.empty()) out.push_back(s.frame);
    return out;
  }
  // Object 3 with a landmark and a curve of its own, and object 4 with its own.
  void other_marks() {
    marks().add(vertex3d(1, 1, 1), vertex3d(0, 0, 1), 3, "Old");
    marks().add(vertex3d(2, 2, 2), vertex3d(0, 0, 1), 4, "Kept");
    curve c;
    c.name = "Old curve";
    c.object = 3;
    curve d = c;
    d.name = "Kept curve";
    d.object = 4;
    curves() = {c, d};
  }
  surface_import_end import_from(const char *name, bool script = true) { return import_path(fixture(name), script); }
  static surface_import_end import_path(const wxString &path, bool script = true) {
    surface_import_request r;
    r.script = script;
    r.path = path;
    return import_surface(r);
  }
};

TEST_F(import_test, a_ply_file_replaces_only_the_objects_own_landmarks_and_curves) {
  other_marks();
  res->CURRENT_OBJECT->write(3L);
  ASSERT_EQ(import_from("sphere.ply"), surface_import_end::imported);
  ASSERT_NE(surface(3), nullptr);
  EXPECT_EQ(surface(3)->surf.np, 2562);
  // The object is named after the file in a script run.
  EXPECT_EQ(object(3).name, "sphere");
  std::vector<wxString> names;
  for (const landmark_t &l : marks())
    names.push_back(l.name + wxString::Format("@%d", l.object));
  EXPECT_EQ(names, (std::vector<wxString>{"Kept@4", "Top@3", "Side@3"}));
  ASSERT_EQ(marks().size(), 3u);
  EXPECT_NEAR((marks()[1].position - vertex3d(0.8, 0.8, 1.05)).length(), 0, 1e-5);
  ASSERT_EQ(curves().size(), 2u);
  EXPECT_EQ(curves()[0].name, "Kept curve");
  EXPECT_EQ(curves()[1].name, "Equator");
  EXPECT_EQ(curves()[1].object, 3);
  EXPECT_TRUE(curves()[1].closed);
  ASSERT_EQ(curves()[1].points.size(), 3u);
  EXPECT_NEAR((curves()[1].points[0].pos - vertex3d(1.4, 0.8, 0.45)).length(), 0, 1e-5);
  EXPECT_NEAR((curves()[1].points[0].normal - vertex3d(1, 0, 0)).length(), 0, 1e-5);
}

// Landmarks and curves imported with names a data file cannot hold as they are
// come in under names it can: the document saved afterwards opens again with
// the same landmarks, curves and contours, and saves the same text.
TEST_F(import_test, a_ply_files_odd_names_are_saved_and_reopened_as_imported) {
  res->CURRENT_OBJECT->write(3L);
  log_capture log;
  ASSERT_EQ(import_from("names.ply"), surface_import_end::imported) << log.dump();
  std::string before;
  append_landmark_lines(before, marks());
  append_curve_lines(before, curves());
  ASSERT_EQ(marks().size(), 5u);
  ASSERT_EQ(curves().size(), 5u);

  // The fixture's frames complete as a saved document's: their size and times.
  res->RES_FRAME_SIZE->write(32L * 32);
  res->RES_POS_REC->write(true);
  for (size_t k = 0; k < bufp->images.size(); ++k)
    bufp->timestamps.push_back(1000 * k);
  const std::filesystem::path dir = fresh_test_dir("kel_import_names");
  const std::filesystem::path data_file = dir / "names.dq";
  ASSERT_TRUE(save_document_as(plan_save_as(data_file.string(), false, 0))) << log.dump();
  const std::string saved = slurp(data_file);
  const size_t contours = object(3).sets.size();
  ASSERT_GT(contours, 0u);

  clear_static_resources();
  base_res_t::make_pending_writes_happen();
  ASSERT_TRUE(try_read_dorvanix_file(data_file.string())) << log.dump();
  std::string after;
  append_landmark_lines(after, marks());
  append_curve_lines(after, curves());
  EXPECT_EQ(after, before);
  EXPECT_EQ(object(3).sets.size(), contours);
  ASSERT_TRUE(try_write_dorvanix_file(data_file.string())) << log.dump();
  EXPECT_EQ(slurp(data_file), saved);
  std::filesystem::remove_all(dir);
}

// A PLY file, made by Python, with two landmarks named "plain" and two
// curves named "ridge": the second of each comes in under a free name with a
// warning naming the file, so the document saved, reopened and saved again
// keeps every landmark and curve, and the PLY file is left as it was.
TEST_F(import_test, two_landmarks_of_one_name_in_a_ply_file_are_all_kept_through_a_save_and_reopen) {
  const std::filesystem::path dir = fresh_test_dir("kel_import_twins");
  const std::string ply = (dir / "twins.ply").string();
  ASSERT_EQ(std::system(("/usr/bin/python3 " KEL_TEST_DATA "/make/make_twin_landmarks.py " + ply).c_str()), 0);
  const std::string ply_bytes = slurp(ply);
  res->CURRENT_OBJECT->write(3L);
  log_capture log;
  ASSERT_EQ(import_path(ply), surface_import_end::imported) << log.dump();
  std::vector<wxString> names;
  for (const landmark_t &l : marks())
    names.push_back(landmark_list_text(l));
  EXPECT_EQ(names, (std::vector<wxString>{"3:plain", "3:plain 2", "3:Top"}));
  EXPECT_TRUE(log.has(wxLOG_Warning, "Landmark \"plain\" in ply file " + ply +
                                         " is named \"plain 2\": another landmark bears its name."))
      << log.dump();
  // The curves of one name are kept apart the same way.
  const curve_set &curves = *res->RES_CURVE->read(nullptr);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curve_list_text(curves[0]), "3:ridge");
  EXPECT_EQ(curve_list_text(curves[1]), "3:ridge 2");
  EXPECT_TRUE(log.has(wxLOG_Warning, "Curve \"ridge\" in ply file " + ply +
                                         " is named \"ridge 2\": another curve of its object bears its name."))
      << log.dump();
  std::string imported;
  append_landmark_lines(imported, marks());
  append_curve_lines(imported, curves);

  res->RES_FRAME_SIZE->write(32L * 32);
  res->RES_POS_REC->write(true);
  for (size_t k = 0; k < bufp->images.size(); ++k)
    bufp->timestamps.push_back(1000 * k);
  const std::filesystem::path data_file = dir / "twins.dq";
  ASSERT_TRUE(save_document_as(plan_save_as(data_file.string(), false, 0))) << log.dump();
  const std::string saved = slurp(data_file);
  clear_static_resources();
  base_res_t::make_pending_writes_happen();
  log.clear();
  ASSERT_TRUE(try_read_dorvanix_file(data_file.string())) << log.dump();
  EXPECT_TRUE(log.entries().empty()) << log.dump();
  std::string reopened;
  append_landmark_lines(reopened, marks());
  append_curve_lines(reopened, *res->RES_CURVE->read(nullptr));
  EXPECT_EQ(reopened, imported);
  ASSERT_TRUE(try_write_dorvanix_file(data_file.string())) << log.dump();
  EXPECT_EQ(slurp(data_file), saved);
  EXPECT_EQ(slurp(ply), ply_bytes);
  std::filesystem::remove_all(dir);
}

// Thousands of landmarks of one name, as a tool that names none of them apart
// may write: each comes in under the next free number, and the import takes
// seconds, as a free number is found in one look at the landmarks rather than
// one for each number tried.
TEST_F(import_test, thousands_of_landmarks_of_one_name_each_come_in_under_the_next_number) {
  const std::filesystem::path dir = fresh_test_dir("kel_import_many_twins");
  const std::string ply = (dir / "many.ply").string();
  const int count = 2500;
  ASSERT_EQ(std::system(
                ("/usr/bin/python3 " KEL_TEST_DATA "/make/make_twin_landmarks.py " + ply + " " + std::to_string(count))
                    .c_str()),
            0);
  res->CURRENT_OBJECT->write(3L);
  log_capture log;
  ASSERT_EQ(import_path(ply), surface_import_end::imported) << log.dump();
  std::filesystem::remove_all(dir);
  std::vector<wxString> names, want = {"3:plain"};
  for (const landmark_t &l : marks())
    names.push_back(landmark_list_text(l));
  for (int n = 2; n <= count; ++n)
    want.push_back(wxString::Format("3:plain %d", n));
  want.push_back("3:Top");
  EXPECT_EQ(names, want);
}

TEST_F(import_test, contours_come_every_nth_frame_and_enclose_the_cut_of_the_sphere) {
  struct gap_case {
    long setting;
    std::vector<int> frames;
  } cases[] = {{3, {0, 3, 6, 9}}, {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  for (const gap_case &c : cases) {
    res->RES_SEGMENT_FRAME->write(c.setting);
    res->CURRENT_OBJECT->write(2L);
    ASSERT_EQ(import_from("sphere.ply"), surface_import_end::imported);
    EXPECT_EQ(contour_frames(2), c.frames) << c.setting;
    for (contour_set &s : object(2).sets) {
      const double dz = 0.1 * s.frame - 0.45, want = M_PI * (0.36 - dz * dz) / (0.05 * 0.05);
      double area = 0;
      for (const contour &k : s.contours)
        area += std::fabs(k.area());
      EXPECT_NEAR(area, want, 0.02 * want) << s.frame;
    }
  }
}

TEST_F(import_test, a_vrml_file_gives_the_same_cuts_without_landmarks) {
  res->CURRENT_OBJECT->write(1L);
  ASSERT_EQ(import_from("sphere.wrl"), surface_import_end::imported);
  EXPECT_EQ(contour_frames(1).size(), 10u);
  EXPECT_TRUE(marks().empty());
}

TEST_F(import_test, a_mesh_beside_the_data_keeps_its_surface_without_contours) {
  res->CURRENT_OBJECT->write(0L);
  log_capture log;
  ASSERT_EQ(import_from("beside.ply"), surface_import_end::imported);
  EXPECT_NE(surface(0), nullptr);
  EXPECT_TRUE(contour_frames(0).empty());
  EXPECT_TRUE(log.has(wxLOG_Warning, "Surface does not intersect data - no contours generated")) << log.dump();
}

TEST_F(import_test, a_file_that_cannot_be_read_changes_nothing) {
  other_marks();
  res->CURRENT_OBJECT->write(3L);
  ASSERT_EQ(import_from("sphere.ply"), surface_import_end::imported);
  const surface_interp *before = surface(3);
  const size_t sets = object(3).sets.size(), landmarks_before = marks().size();
  for (const char *name : {"bad.ply", "missing.ply"}) {
    log_capture log;
    EXPECT_EQ(import_from(name), surface_import_end::ended);
    EXPECT_TRUE(log.has(wxLOG_Warning, "Could not parse the surface file")) << name << log.dump();
    EXPECT_EQ(surface(3), before);
    EXPECT_EQ(object(3).sets.size(), sets);
    EXPECT_EQ(marks().size(), landmarks_before);
  }
}

TEST_F(import_test, a_non_empty_object_is_overwritten_only_after_ok) {
  res->CURRENT_OBJECT->write(5L);
  ASSERT_EQ(import_from("sphere.ply"), surface_import_end::imported);
  object(5).name = "Femur";
  const surface_interp *before = surface(5);
  const vertex3d centroid = before->centroid;
  scripted_port port;
  port_guard guard(&port);
  port.answers = {wxCANCEL};
  port.files = {fixture("beside.ply")};
  EXPECT_EQ(import_from("", false), surface_import_end::backed_out);
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.captions[0], "Overwrite object");
  EXPECT_EQ(port.questions[0], "The current object is not empty.\nImporting a surface will overwrite the contours, "
                               "curves and landmarks in 'Femur'.\nSelect OK to proceed and overwrite.");
  EXPECT_TRUE(port.ok_cancel[0]);
  EXPECT_EQ(surface(5), before);
  EXPECT_EQ(surface(5)->centroid, centroid);
  // OK, then the file dialog (PLY filter): the user's import keeps the name.
  port.answers = {wxOK};
  port.filters = {1};
  EXPECT_EQ(import_from("", false), surface_import_end::imported);
  EXPECT_EQ(port.chooser_messages.back(), "Open surface file");
  ASSERT_NE(surface(5), nullptr);
  EXPECT_GT(surface(5)->surf.points[0].pos.x, 5); // the mesh 10 cm off
  EXPECT_EQ(object(5).name, "Femur");
  EXPECT_TRUE(contour_frames(5).empty());
}

TEST_F(import_test, files_fill_consecutive_objects_and_the_current_object_returns) {
  // Three surface files from object 5: each fills one object.
  res->CURRENT_OBJECT->write(5L);
  scripted_port port;
  port_guard guard(&port);
  wxArrayString paths;
  paths.push_back(fixture("sphere.ply"));
  paths.push_back(fixture("missing.ply")); // fills nothing: the next starts where it would have
  paths.push_back(fixture("sphere.wrl"));
  paths.push_back(fixture("beside.ply"));
  import_objects_from_files(paths, 3);
  EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), 5);
  EXPECT_NE(surface(5), nullptr);
  EXPECT_NE(surface(6), nullptr);
  EXPECT_NE(surface(7), nullptr);
  EXPECT_EQ(surface(8), nullptr);
  EXPECT_EQ(object(6).name, "sphere");
  EXPECT_EQ(object(7).name, "beside");
  ASSERT_EQ(port.progress_titles.size(), 1u);
  EXPECT_EQ(port.progress_titles[0], "Importing objects from files");
  EXPECT_EQ(port.progress_ended, 1);
}

TEST_F(import_test, more_files_than_objects_are_discarded) {
  // The Draw page shows every row once an object near the end has a surface.
  give_surface(197);
  res->CURRENT_OBJECT->write(198L);
  wxArrayString paths;
  for (int k = 0; k < 3; ++k)
    paths.push_back(fixture("beside.ply"));
  log_capture log;
  import_objects_from_files(paths, 2);
  EXPECT_NE(surface(198), nullptr);
  EXPECT_NE(surface(199), nullptr);
  EXPECT_TRUE(log.has(wxLOG_Warning, "More files than available objects - discarding remaining files.")) << log.dump();
  EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), 198);
}

// A file's name may be longer than an object name: the object takes its
// first characters, as any other name is cut, with the same warning.
TEST_F(import_test, a_long_file_name_gives_an_object_name_cut_to_its_limit) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kel_import_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const wxString base('a', 200); // a name the file system takes
  const wxString path = wxString::FromUTF8(dir.string()) + "/" + base + ".ply";
  std::filesystem::copy_file(fixture("sphere.ply").utf8_string(), path.utf8_string());
  res->CURRENT_OBJECT->write(3L);
  log_capture log;
  EXPECT_EQ(import_path(path), surface_import_end::imported);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(object(3).name, base.Left(object_name_limit));
  EXPECT_TRUE(log.has(wxLOG_Warning, object_name_cut_warning(object_name_limit).utf8_string())) << log.dump();
}

// A file name with runs of blanks names the object as a data file reads the
// name back, and the user is told.
TEST_F(import_test, a_file_name_with_runs_of_blanks_gives_the_name_a_data_file_reads_back) {
  const std::filesystem::path dir = fresh_test_dir("kel_import_blanks");
  const std::string path = (dir / " left  tibia .ply").string();
  std::filesystem::copy_file(fixture("sphere.ply").utf8_string(), path);
  res->CURRENT_OBJECT->write(3L);
  log_capture log;
  EXPECT_EQ(import_path(path), surface_import_end::imported);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(object(3).name, "left tibia");
  EXPECT_TRUE(log.has(wxLOG_Warning,
                      "The object name \" left  tibia \" is kept as \"left tibia\", the form a data file reads back."))
      << log.dump();
}

TEST_F(import_test, the_filter_and_the_extension_choose_the_reader) {
  struct kind_case {
    const char *path;
    int filter;
    data_file_kind kind;
  } cases[] = {
      {"a.nii", 0, data_file_kind::label_volume},   {"a.ply", 0, data_file_kind::label_volume},
      {"a.dcm", 1, data_file_kind::label_volume},   {"a.nii.gz", 2, data_file_kind::label_volume},
      {"a.HDR", 2, data_file_kind::label_volume},   {"a.PLY", 2, data_file_kind::surface},
      {"a.dcm", 2, data_file_kind::surface},        {"a.gz", 3, data_file_kind::label_volume},
      {"a.wrl", 3, data_file_kind::surface},        {"a.dcm", 3, data_file_kind::dicom_objects},
      {"IM0001", 3, data_file_kind::dicom_objects},
  };
  for (const kind_case &c : cases)
    EXPECT_EQ(data_file_kind_of(c.path, c.filter), c.kind) << c.path << " " << c.filter;
}

} // namespace
