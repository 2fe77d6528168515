// Loading shape models: the mean mesh written by VTK with its parameter
// comments, the numpy mode file, the sub-structures it names, the model shown
// as object 200, and every refusal leaving an empty model.

#include "model_fixture.h"

#include "core/objects.h"
#include "support/case_names.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "surface/wrl_object.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Loads shape models from fixture files and compares the result with text files of expected
// numbers. Each test calls parse_ply_and_ssm_files on the fixture's model, then looks at the model
// itself, at the surface shown for it and at the log. Two watchers append the change batches to
// the running test's order list through flag_order, which is set only while a test runs. Files
// that need another name or partner are first copied into a test folder that is removed
// afterwards.
const fs::path model_files_data = model_fixture::fixtures();

struct mesh_expect {
  std::vector<vertex3d> points;
  std::vector<ssm_triangle_t> triangles;
};

// The file holds the two counts, then the points, then three indices per triangle. Coordinates are
// parsed as float and only then widened, so they carry single-precision rounding; the equality
// checks on the loaded points depend on that.
mesh_expect read_model_expect() {
  std::ifstream in(model_files_data / "model_expect.txt");
  mesh_expect e;
  long n = 0, t = 0;
  in >> n >> t;
  for (long i = 0; i < n; ++i) {
    float x, y, z;
    in >> x >> y >> z;
    e.points.emplace_back(x, y, z);
  }
  for (long i = 0; i < t; ++i) {
    long a, b, c;
    in >> a >> b >> c;
    e.triangles.push_back({a, b, c});
  }
  return e;
}

// V is the number of variables, M the number of modes. The basis has V rows of M values, one row
// per variable.
struct modes_expect {
  long V = 0, M = 0;
  std::vector<float> mean, eigen;
  std::vector<std::vector<float>> basis;
};

// The order in the file is V and M, the mean, the eigenvalues, then the basis row by row. The
// containers must have their sizes before the loops, which only fill the elements that exist.
modes_expect read_modes_expect() {
  std::ifstream in(model_files_data / "modes_expect.txt");
  modes_expect e;
  in >> e.V >> e.M;
  e.mean.resize(e.V);
  e.eigen.resize(e.M);
  e.basis.assign(e.V, std::vector<float>(e.M));
  for (float &v : e.mean)
    in >> v;
  for (float &v : e.eigen)
    in >> v;
  for (auto &row : e.basis)
    for (float &v : row)
      in >> v;
  return e;
}

// Counts the SURFACE and RES_NEW_SHAPE_MODEL batches in the order they come.
std::vector<std::string> *flag_order = nullptr;
// A plain function has no access to the fixture, so it reaches the test's list through flag_order
// and does nothing while that is null. The number in the entry is the first extent of the change,
// so a change to object 200 reads "SURFACE 200".
void on_surface() {
  if (flag_order && res->SURFACE->changed) flag_order->push_back("SURFACE " + std::to_string(res->SURFACE->extents[0]));
}
void on_new_model() {
  if (flag_order && res->RES_NEW_SHAPE_MODEL->changed) flag_order->push_back("NEW");
}

class shape_model_files : public model_fixture {
protected:
  // The base fixture goes first. Recording is switched on last, so nothing raised during the setup
  // lands in the list.
  void SetUp() override {
    model_fixture::SetUp();
    dir = fresh_test_dir("kel_ssm");
    res->SURFACE->add_proc(&surface_watch);
    res->RES_NEW_SHAPE_MODEL->add_proc(&model_watch);
    flag_order = &order;
  }
  // Recording stops before the base fixture is torn down, so changes raised by the teardown are
  // not added and flag_order does not outlive the list it points to.
  void TearDown() override {
    flag_order = nullptr;
    model_fixture::TearDown();
    fs::remove_all(dir);
  }
  // Null when no model surface is displayed, which is how empty_model recognises that the object
  // is gone.
  surface_interp *shown() { return res->RES_SURFACE->read(nullptr)[user_objects]; }
  // The model (and its mode file, when given) copied into the test folder as `name`.
  fs::path place(const char *model_file, const char *modes_file, const std::string &name) {
    const fs::path to = dir / name;
    // The name may contain folders of its own, such as "a.ply/model.ply", and copy_file does not
    // create them.
    fs::create_directories(to.parent_path());
    fs::copy_file(model_files_data / model_file, to, fs::copy_options::overwrite_existing);
    if (modes_file) {
      std::string ssm = to.string();
      // The last ".ply" is replaced, so a folder called "a.ply" keeps its name. Without any ".ply"
      // in the path rfind finds nothing and replace throws, so a mode file may only be given with
      // a lower-case .ply name.
      ssm.replace(ssm.rfind(".ply"), 4, ".ssm");
      fs::copy_file(model_files_data / modes_file, ssm, fs::copy_options::overwrite_existing);
    }
    return to;
  }
  // Tests the mesh, modes, landmarks, sub-structures, implant flag and displayed surface together.
  // The target object is left out because its points survive a reset, and so are the electrode
  // values, which a reset keeps as well.
  bool empty_model() {
    const fit_model &f = model();
    return f.model_object.n_points == 0 && f.model_object.warped_points.empty() && f.model_object.triangles.empty() &&
           f.n_modes == 0 && f.ssm_mean.empty() && f.ssm_basis.empty() && f.landmarks.empty() &&
           f.substructures.empty() && !f.implant && shown() == nullptr;
  }
  fs::path dir;
  std::vector<std::string> order;
  plain_functor surface_watch{on_surface}, model_watch{on_new_model};
};

TEST_F(shape_model_files, a_vtk_model_with_numpy_modes_loads_in_every_storage_form) {
  const mesh_expect mesh = read_model_expect();
  const modes_expect modes = read_modes_expect();
  for (const char *form : {"model_ascii", "model_le", "model_be"}) {
    SCOPED_TRACE(form);
    // The three forms load one after another into the same model, so the entries of the previous
    // pass must go before this load is judged.
    order.clear();
    log_capture log;
    const std::string name = form;
    EXPECT_EQ(model().parse_ply_and_ssm_files(model_files_data.string() + "/" + name + ".ply"), 0) << log.dump();
    const fit_model &f = model();
    const ssm_object_t &m = f.model_object;
    ASSERT_EQ(m.n_points, long(mesh.points.size()));
    ASSERT_EQ(m.n_triangles, long(mesh.triangles.size()));
    EXPECT_EQ(m.n_normals, m.n_points);
    EXPECT_EQ(m.rigid_points, mesh.points);
    EXPECT_EQ(m.warped_points, mesh.points);
    EXPECT_EQ(m.triangles, mesh.triangles);
    // points must refer to the warped points' own buffer, not to a copy or to the rigid points.
    EXPECT_EQ(m.points, m.warped_points.data());
    EXPECT_EQ(m.has_landmark_target, std::vector<bool>(mesh.points.size(), false));
    EXPECT_EQ(m.closest_index.size(), mesh.points.size());
    EXPECT_EQ(m.closest_range_sq, -1);
    // Nothing has been fitted yet, so the rigid and the warped normals are still the same.
    EXPECT_EQ(m.rigid_normals, m.warped_normals);
    for (const vertex3d &n : m.warped_normals)
      EXPECT_NEAR(n.length(), 1.0, 1e-12);
    // A closed convex mesh: its normals point away from the centroid.
    for (long i = 0; i < m.n_points; ++i)
      EXPECT_GT(m.warped_normals[i].dot(m.warped_points[i] - m.centroid), 0) << i;

    EXPECT_EQ(f.n_modes, modes.M);
    EXPECT_EQ(f.ssm_mean, modes.mean);
    EXPECT_EQ(f.ssm_eigenvalues, modes.eigen);
    EXPECT_EQ(f.ssm_basis, modes.basis);

    ASSERT_EQ(f.landmarks.size(), 3u);
    // The name contains a space and must come through whole, not cut at the first word.
    EXPECT_EQ(f.landmarks[2].name, "side ridge");
    EXPECT_EQ(f.landmarks[2].index, 7);
    EXPECT_FALSE(f.landmarks[2].found);
    EXPECT_EQ(f.lad_radius_hint, 2.5);
    EXPECT_TRUE(f.reflected);
    EXPECT_TRUE(f.rigid_only);
    EXPECT_FALSE(f.implant);
    EXPECT_FALSE(f.mirrored);
    EXPECT_EQ(f.lad_neighbours.size(), mesh.points.size());
    EXPECT_EQ(f.lad_params.size(), mesh.points.size());
    // A 4 x 4 identity: i % 5 == 0 picks 0, 5, 10 and 15, the diagonal.
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(f.registration[i], i % 5 == 0 ? 1.0 : 0.0);

    // Object 200: red, opaque, its surface in cm.
    ASSERT_NE(shown(), nullptr);
    const surf_t &s = *shown()->get_surf();
    EXPECT_EQ(s.np, m.n_points);
    EXPECT_EQ(s.nt, m.n_triangles);
    // The model keeps the file's millimetres while the displayed surface is in cm, hence the
    // division by 10.
    EXPECT_NEAR(s.points[5].pos.x, mesh.points[5].x / 10, 1e-12);
    const contour_object &o = res->RES_OBJECT->read(nullptr)[user_objects];
    EXPECT_EQ(o.colour, colour_t(255, 0, 0, 255));
    EXPECT_EQ(o.opacity, 1.0);
    // A second load replaces the first: its surface went first.
    const std::vector<std::string> expected = name == "model_ascii"
                                                  ? std::vector<std::string>{"SURFACE 200", "NEW"}
                                                  : std::vector<std::string>{"SURFACE 200", "SURFACE 200", "NEW"};
    EXPECT_EQ(order, expected);
  }
}

TEST_F(shape_model_files, without_a_mode_file_the_model_loads_with_no_modes) {
  log_capture log;
  // Only the .ply is copied, so the loader finds neither a .ssm beside it nor the sub-structure
  // files its comments name.
  const fs::path p = place("model_le.ply", nullptr, "plain.ply");
  EXPECT_EQ(model().parse_ply_and_ssm_files(p.string()), 0) << log.dump();
  EXPECT_EQ(model().n_modes, 0);
  EXPECT_TRUE(model().ssm_basis.empty());
  EXPECT_EQ(model().model_object.n_points, 20);
  EXPECT_NE(shown(), nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"SURFACE 200", "NEW"}));
  // Copied alone, its sub-structures are missing: dropped, the model loads.
  EXPECT_TRUE(model().substructures.empty());
}

TEST_F(shape_model_files, the_target_points_outlive_a_load) {
  // The target is filled in directly, standing for points set before a model is loaded. Neither
  // the load nor the reset may touch them.
  model().target_object.rigid_points = {{1, 2, 3}};
  model().target_object.n_points = 1;
  EXPECT_EQ(model().parse_ply_and_ssm_files((model_files_data / "model_le.ply").string()), 0);
  EXPECT_EQ(model().target_object.n_points, 1);
  model().reset_model();
  EXPECT_EQ(model().target_object.rigid_points.size(), 1u);
  EXPECT_TRUE(empty_model());
  // A reset of an empty model raises nothing.
  order.clear();
  model().reset_model();
  EXPECT_TRUE(order.empty());
}

// A null model_file means that nothing is copied and the path does not exist; a null modes_file
// means no .ssm beside the model. code is the expected return value, and warning must equal the
// whole text of one logged warning.
struct failure_case {
  const char *what;
  const char *model_file, *modes_file, *name;
  int code;
  const char *warning;
};

// Code 2 stands for a refused mode file, 1 for the other refusals. The suffix check distinguishes
// case and also refuses a path whose folder contains ".ply", although the file itself ends in it.
// Some of the texts end in a newline, which is part of the comparison.
const failure_case failures[] = {
    {"capital suffix", "model_le.ply", nullptr, "upper/model.PLY", 1, "Surface file suffix is not .ply"},
    {"ply in a folder name", "model_le.ply", nullptr, "a.ply/model.ply", 1, "Surface file suffix is not .ply"},
    {"variables not three per vertex", "model_le.ply", "bad_variables.ssm", "m.ply", 2,
     "Number of SSM variables does not match surface"},
    {"one mode", "model_le.ply", "one_mode.ssm", "m.ply", 2, "Need at least two SSM modes"},
    {"a cut basis", "model_le.ply", "cut_basis.ssm", "m.ply", 2,
     "Could not read SSM mean, eigenvalues and basis vectors"},
    {"2^31 modes", "model_le.ply", "huge_modes.ssm", "m.ply", 2,
     "Could not read SSM mean, eigenvalues and basis vectors"},
    {"a four-index face", "quad_face.ply", nullptr, "m.ply", 1, "Could not parse body of ply file"},
    {"an index equal to the count", "index_at_count.ply", nullptr, "m.ply", 1, "Could not parse body of ply file"},
    {"a CRLF header", "crlf.ply", nullptr, "m.ply", 1, "Insufficient model fitting landmarks\n"},
    {"an index that is no number", "one_landmark.ply", nullptr, "m.ply", 1, "Insufficient model fitting landmarks\n"},
    {"cochlear implant after its parameters", "implant_cleared.ply", nullptr, "m.ply", 1,
     "Insufficient electrode parameters\n"},
    {"an electrode of 0.02 mm", "implant_short_electrode.ply", nullptr, "m.ply", 1,
     "Insufficient electrode parameters\n"},
    {"not a PLY file", "modes_expect.txt", nullptr, "m.ply", 1, "Could not parse ply header"},
    {"no file", nullptr, nullptr, "missing.ply", 1, "Could not open ply file"},
};

class shape_model_failures : public shape_model_files, public ::testing::WithParamInterface<failure_case> {};

TEST_P(shape_model_failures, warn_and_leave_an_empty_model) {
  const failure_case &c = GetParam();
  // A model is loaded first: a failed load leaves nothing of it either.
  ASSERT_EQ(model().parse_ply_and_ssm_files((model_files_data / "model_le.ply").string()), 0);
  // For the case without a file this path stays as it is, and nothing exists there.
  fs::path p = dir / c.name;
  if (c.model_file) p = place(c.model_file, c.modes_file, c.name);
  // Capturing starts after the first load, which logs a warning of its own for a dropped
  // sub-structure; only the failing load is examined.
  log_capture log;
  EXPECT_EQ(model().parse_ply_and_ssm_files(p.string()), c.code);
  // One matching warning is enough: the loader may log others beside it.
  bool warned = false;
  for (const captured_log &e : log.entries())
    warned |= e.level == wxLOG_Warning && e.text == c.warning;
  EXPECT_TRUE(warned) << log.dump();
  EXPECT_TRUE(empty_model());
}

INSTANTIATE_TEST_SUITE_P(table, shape_model_failures, ::testing::ValuesIn(failures), case_name_from_what());

TEST_F(shape_model_files, landmarks_off_the_mesh_are_dropped_before_the_count) {
  log_capture log;
  EXPECT_EQ(model().parse_ply_and_ssm_files((model_files_data / "landmark_outside.ply").string()), 0) << log.dump();
  ASSERT_EQ(model().landmarks.size(), 2u);
  EXPECT_EQ(model().landmarks[0].name, "a");
  EXPECT_EQ(model().landmarks[1].name, "c");
  // Every warning counts here, whatever its text, so one more or one fewer from this load fails
  // the test. The count is finished before the second load can add to the log.
  int warnings = 0;
  for (const captured_log &e : log.entries())
    warnings += e.level == wxLOG_Warning;
  EXPECT_EQ(warnings, 2) << log.dump();
  // Without faces the mesh loads without triangles.
  EXPECT_EQ(model().parse_ply_and_ssm_files((model_files_data / "no_faces.ply").string()), 0);
  // Missing faces are no error: the five points load and the triangle count is 0.
  EXPECT_EQ(model().model_object.n_points, 5);
  EXPECT_EQ(model().model_object.n_triangles, 0);
}

TEST_F(shape_model_files, vertices_missing_a_coordinate_fail_the_body) {
  // Each case leaves out one coordinate but keeps three vertex lines in step with its header, so
  // the body parses as PLY and only the check for whole vertices can refuse it.
  const struct {
    const char *what, *properties, *faces, *body;
  } cases[] = {
      {"no y", "property float x\nproperty float z\n", "element face 1\nproperty list uchar int vertex_indices\n",
       "0 0\n1 0\n0 1\n3 0 1 2\n"},
      // Without faces no index is checked: only the count of whole vertices tells.
      {"no x and no faces", "property float y\nproperty float z\n", "", "0 0\n1 0\n0 1\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path p = dir / "missing_coordinate.ply";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the loader opens it. It carries two landmarks, as many as the model in the test above
    // loads with, so the refusal cannot be put down to their number.
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        << "ply\nformat ascii 1.0\ncomment FIT_MODEL_LM \"a\" 0\ncomment FIT_MODEL_LM \"b\" 1\nelement vertex 3\n"
        << c.properties << c.faces << "end_header\n"
        << c.body;
    log_capture log;
    EXPECT_EQ(model().parse_ply_and_ssm_files(p.string()), 1);
    // An assertion, because back() on an empty list is undefined.
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries().back().text, "Could not parse body of ply file");
    EXPECT_TRUE(empty_model());
  }
}

TEST_F(shape_model_files, electrode_pairs_with_a_number_at_or_below_zero_are_skipped) {
  log_capture log;
  ASSERT_EQ(model().parse_ply_and_ssm_files((model_files_data / "implant_two.ply").string()), 0) << log.dump();
  const fit_model &f = model();
  EXPECT_TRUE(f.implant);
  EXPECT_EQ(f.n_electrodes, 2);
  // Lengths and separations are kept in step: a skipped pair adds to neither and is not counted in
  // n_electrodes.
  EXPECT_EQ(f.electrode_lengths, (std::vector<double>{1.5, 1.5}));
  EXPECT_EQ(f.electrode_separations, (std::vector<double>{0.5, 0.7}));
  EXPECT_EQ(f.electrode_radius, 0.3);
  EXPECT_EQ(f.lead_radius, 0.2);
  EXPECT_EQ(f.insertion_length, 12);
  // The tube replaces the file's mesh: 32 rings.
  EXPECT_EQ(f.model_object.n_points, 12 * 32);
  EXPECT_EQ(f.model_object.n_triangles, 24 * 31);
  ASSERT_EQ(f.landmarks.size(), 4u);
  EXPECT_EQ(f.landmarks[2].name, "electrode 2");
  // Index 338 is point 2 of ring 28, counting both from 0, so it lies on the tube's 384 points.
  // The landmarks belong to the generated tube, not to the mesh in the file.
  EXPECT_EQ(f.landmarks[2].index, 12 * 28 + 2);
  // A reset keeps the implant values, not the implant.
  model().reset_model();
  EXPECT_FALSE(f.implant);
  EXPECT_EQ(f.n_electrodes, 2);
  EXPECT_EQ(f.insertion_length, 12);
}

TEST_F(shape_model_files, sub_structures_load_in_cm_with_their_masks_curves_and_landmarks) {
  log_capture log;
  ASSERT_EQ(model().parse_ply_and_ssm_files((model_files_data / "model_le.ply").string()), 0);
  // The third, of two vertices, is dropped with its warning; the model loads.
  bool warned = false;
  for (const captured_log &e : log.entries())
    warned |= e.level == wxLOG_Warning && e.text == "Insufficient points or triangles in ply file";
  EXPECT_TRUE(warned) << log.dump();
  const std::vector<ssm_substructure_t> &subs = model().substructures;
  // An assertion, as both entries are indexed below. The two that load keep their places 0 and 1,
  // although the third was dropped.
  ASSERT_EQ(subs.size(), 2u);

  std::ifstream in(model_files_data / "box_expect.txt");
  long n = 0, t = 0;
  std::string mask;
  in >> n >> t >> mask;
  // Holds the expected points as the file gives them, in millimetres; the loaded ones are compared
  // after a division by 10. Keep it a division: multiplying by 0.1 can round differently, as with
  // 3 / 10.0 and 3 * 0.1.
  std::vector<vertex3d> mm;
  for (long i = 0; i < n; ++i) {
    float x, y, z;
    in >> x >> y >> z;
    mm.emplace_back(x, y, z);
  }
  const ssm_substructure_t &inner = subs[0], &outer = subs[1];
  EXPECT_EQ(inner.name, "inner part");
  // Looked up beside the model, whatever folder the comment names.
  EXPECT_EQ(inner.file_name, (model_files_data / "inner.ply").string());
  ASSERT_EQ(inner.points.size(), size_t(n));
  for (long i = 0; i < n; ++i)
    EXPECT_EQ(inner.points[i], mm[i] / 10.0);
  EXPECT_EQ(long(inner.triangles.size()), t);
  // The mask has one character per vertex, in vertex order: '0' leaves the vertex out of the
  // nodes, any other character makes it one.
  for (long i = 0; i < n; ++i)
    EXPECT_EQ(inner.is_rbf_node[i], mask[i] != '0') << i;
  ASSERT_EQ(inner.landmarks.size(), 1u);
  EXPECT_EQ(inner.landmarks[0].name, "corner");
  EXPECT_EQ(inner.landmarks[0].position, vertex3d(1, 2, 3));
  EXPECT_EQ(inner.landmarks[0].normal, vertex3d(0, 0, 1));

  // A mask one short: every vertex a node. The curve of 4 given 3 points is
  // dropped by the next one; a curve of 1 point opens nothing.
  EXPECT_EQ(outer.is_rbf_node, std::vector<bool>(size_t(n), true));
  ASSERT_EQ(outer.curves.size(), 1u);
  EXPECT_EQ(outer.curves[0].name, "ridge");
  EXPECT_EQ(outer.curves[0].closed, 0);
  EXPECT_EQ(outer.curves[0].points, (std::vector<vertex3d>{{1, 0, 0}, {2, 0, 0}}));
  EXPECT_EQ(outer.curves[0].normals, (std::vector<vertex3d>{{1, 0, 0}, {1, 0, 0}}));
  EXPECT_TRUE(outer.landmarks.empty());
}

TEST_F(shape_model_files, a_carriage_return_stays_on_model_comments_but_not_on_imported_ones) {
  // The import mesh reads the same CRLF file's header as if it had plain ends.
  wrl_object w;
  // The same file is refused as a model in the failure table for want of landmarks. It is copied
  // first because the test rewrites it.
  const fs::path p = place("crlf.ply", nullptr, "crlf.ply");
  std::string text = slurp(p);
  const std::string lm = "comment LANDMARK \"tip\" 10 20 30 0 0 1\r\n";
  // Inserted before the first "element", so the line belongs to the header's comments. The
  // carriage return directly follows the last number, which must still read as 1 for the normal
  // checked below.
  text.insert(text.find("element"), lm);
  // Binary mode keeps the "\r\n" as it is on every platform; a text stream could translate line
  // ends.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  ASSERT_TRUE(w.parse_ply_file(p.string()));
  ASSERT_EQ(w.landmarks.size(), 1u);
  EXPECT_EQ(w.landmarks[0].normal, vertex3d(0, 0, 1));
}

} // namespace
