// Meshes read from PLY and VRML files written here and by other tools, with
// their landmarks and curves, and moved by their companion files.

#include "surface_files.h"

#include "support/log_capture.h"

#include <fstream>

namespace {

// Input for the readers comes from two places: text a test writes into the fixture's fresh
// directory, which TearDown removes, and ready files under files_dir(). A test parses one into a
// wrl_object and compares its counts, points and last face with values known beforehand.
class surface_read_test : public surface_files_fixture {
protected:
  // Binary mode keeps line ends and raw PLY bytes as given. The stream is a temporary that closes
  // at the end of its statement, so the file is complete when the path is returned, and a file of
  // the same name is replaced.
  std::filesystem::path write(const std::string &name, const std::string &text) {
    const auto p = dir() / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // VTK's sphere: its points and triangles as the fixture script wrote them.
  static void expected_sphere(std::vector<vertex3d> *points, std::vector<std::array<int64_t, 3>> *tris) {
    // The file starts with the two counts, which size the lists; then come three coordinates a
    // point and three indices a triangle.
    std::ifstream in(files_dir() / "vtk_sphere_expect.txt");
    size_t np = 0, nt = 0;
    in >> np >> nt;
    points->resize(np);
    for (auto &p : *points)
      in >> p.x >> p.y >> p.z;
    tris->resize(nt);
    for (auto &t : *tris)
      in >> t[0] >> t[1] >> t[2];
  }
};

// Covers the whole way out and back: the fixture's resources and the surface go through save_file,
// and the parser must recover them from the PLY header and data. What SetUp gave to object 1 must
// not come back.
TEST_F(surface_read_test, a_saved_ply_reads_back_with_landmarks_and_curves) {
  curve one;
  one.name = "One";
  one.points = {{vertex3d(1, 1, 1), vertex3d(0, 0, 1), 0}};
  // Taken by value, because the push_back calls below may move the list's elements. Two curves are
  // called "Rim"; the search stops at the first, which belongs to object 0.
  curve open = *std::find_if(res->RES_CURVE->read(nullptr)->begin(), res->RES_CURVE->read(nullptr)->end(),
                             [](const curve &c) { return c.name == "Rim"; });
  // The name carries the word CLOSED while the curve is open, to pin down how the reader decides
  // between the two kinds; see the last expectation.
  open.name = "Not CLOSED really";
  open.closed = false;
  res->RES_CURVE->read(nullptr)->push_back(one);
  res->RES_CURVE->read(nullptr)->push_back(open);
  lmarks().add(vertex3d(0, 0.5, 0), vertex3d(0, 1, 0), 0, wxString::FromUTF8("K\xc3\xbchne"));
  auto s = four_vertex_surface();
  const auto file = dir() / "round.ply";
  ASSERT_TRUE(save_file(*s, file, true, false, 0));
  wrl_object w;
  ASSERT_TRUE(w.parse_ply_file(file.string()));
  ASSERT_EQ(w.n_points, 4);
  ASSERT_EQ(w.n_normals, 4);
  ASSERT_EQ(w.n_triangles, 2);
  for (int i = 0; i < 4; ++i) {
    // The surface is in centimetres and the file in millimetres, hence the factor 10: vertex 2 at
    // y = 1.5 reads back as 15. The points pass through 32-bit floats, so the comparison allows
    // for rounding.
    EXPECT_NEAR((w.points[i] - s->surf.points[i].pos * 10).length(), 0, 1e-5);
    // The fixture's normals have lengths such as 2 and 3; the file holds them at unit length.
    EXPECT_NEAR((w.normals[i] - s->surf.points[i].normal.norm()).length(), 0, 1e-6);
  }
  EXPECT_EQ(w.triangles[1].v[2], 3);
  ASSERT_EQ(w.landmarks.size(), 2u);
  EXPECT_EQ(w.landmarks[0].name, "Tip");
  // Unlike the mesh points, landmarks and curve points come back in centimetres: the header says
  // 5.00000 for this x and the record holds 0.5.
  EXPECT_NEAR((w.landmarks[0].position - vertex3d(0.5, 0.25, 0.125)).length(), 0, 1e-9);
  EXPECT_EQ(w.landmarks[0].normal, vertex3d(0, 0, 1));
  EXPECT_EQ(w.landmarks[1].name, wxString::FromUTF8("K\xc3\xbchne"));
  // "Empty" (no points) and "One" (one point) start no curve.
  ASSERT_EQ(w.curves.size(), 2u);
  EXPECT_EQ(w.curves[0].name, "Rim");
  EXPECT_TRUE(w.curves[0].closed);
  ASSERT_EQ(w.curves[0].points.size(), 2u);
  EXPECT_NEAR((w.curves[0].points[1] - vertex3d(1, 0, 0)).length(), 0, 1e-9);
  EXPECT_EQ(w.curves[0].normals[1], vertex3d(0, 1, 0));
  EXPECT_EQ(w.curves[1].name, "Not CLOSED really");
  EXPECT_TRUE(w.curves[1].closed) << "CLOSED anywhere in the header closes the curve";
}

// Landmark and curve names are taken in the form a data file reads back: runs
// of blanks and tabs become one blank, and a name no line can hold (empty, or
// for a curve one that starts with six numbers, which read as a point) gets
// the first free default name, with a warning.
TEST_F(surface_read_test, ply_names_are_taken_as_a_data_file_reads_them_back) {
  const std::string file = KEL_TEST_DATA "/import/names.ply";
  // The capture has to exist before the parse, or the warnings checked below would be missed.
  log_capture log;
  wrl_object w;
  ASSERT_TRUE(w.parse_ply_file(file)) << log.dump();
  std::vector<wxString> marks, curves;
  for (const wrl_landmark_t &l : w.landmarks)
    marks.push_back(l.name);
  for (const wrl_curve_t &c : w.curves)
    curves.push_back(c.name);
  // Six numbers are a valid landmark name, since no point rows follow a landmark. For a curve the
  // same name is replaced, while "1 2 3" is too short to be taken for a point and stays.
  EXPECT_EQ(marks, (std::vector<wxString>{"Landmark 1", "Landmark 2", "1 2 3 4 5 6", "Left lobe", "Top"}));
  EXPECT_EQ(curves, (std::vector<wxString>{"Curve 1", "Curve 2", "Curve 3", "1 2 3", "Equator line"}));
  // A name a data file holds in another form is taken in that form; one it
  // cannot hold at all gets the first free default name.
  const struct {
    const char *kind, *name, *given, *reason;
  } renamed[] = {{"Landmark", "", "Landmark 1", "cannot hold its name"},
                 {"Landmark", "   ", "Landmark 2", "cannot hold its name"},
                 {"Landmark", "Left \t lobe", "Left lobe", "cannot hold its name as it is"},
                 {"Curve", "", "Curve 1", "cannot hold its name"},
                 {"Curve", "  ", "Curve 2", "cannot hold its name"},
                 {"Curve", "1 2 3 4 5 6", "Curve 3", "cannot hold its name"},
                 {"Curve", "Equator  line", "Equator line", "cannot hold its name as it is"}};
  // The message quotes the name as the PLY file has it, blanks and tabs included, so the user can
  // find it there.
  for (const auto &r : renamed)
    EXPECT_TRUE(log.has(wxLOG_Warning, std::string(r.kind) + " \"" + r.name + "\" in ply file " + file +
                                           " is read as \"" + r.given + "\": a data file " + r.reason + "."))
        << r.kind << " '" << r.name << "'\n"
        << log.dump();
  // Comparing the total with the table shows that names already in their final form, such as "Top"
  // or the curve "1 2 3", raise no warning.
  size_t warned = 0;
  for (const captured_log &e : log.entries())
    if (e.level == wxLOG_Warning) ++warned;
  EXPECT_EQ(warned, std::size(renamed)) << log.dump();
}

// Other tools' files: VTK's three storage forms, meshio's binary, a file of
// every scalar type in big-endian order, and faces named "vertex_index".
TEST_F(surface_read_test, other_tools_ply_files_read_with_their_counts_and_points) {
  std::vector<vertex3d> sphere;
  std::vector<std::array<int64_t, 3>> sphere_tris;
  // The three VTK files hold the same sphere as text, little-endian and big-endian, so one
  // expectation serves them.
  expected_sphere(&sphere, &sphere_tris);
  const std::vector<vertex3d> tet = {{0, 0, 0}, {10, 0, 0}, {0, 20, 0}, {0, 0, 30.5}};
  const std::vector<vertex3d> quad = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  const struct {
    const char *file;
    const std::vector<vertex3d> *points;
    int64_t triangles, normals;
    int64_t last_face[3];
  } cases[] = {
      {"vtk_ascii.ply",
       &sphere,
       int64_t(sphere_tris.size()),
       0,
       {sphere_tris.back()[0], sphere_tris.back()[1], sphere_tris.back()[2]}},
      {"vtk_le.ply",
       &sphere,
       int64_t(sphere_tris.size()),
       0,
       {sphere_tris.back()[0], sphere_tris.back()[1], sphere_tris.back()[2]}},
      {"vtk_be.ply",
       &sphere,
       int64_t(sphere_tris.size()),
       0,
       {sphere_tris.back()[0], sphere_tris.back()[1], sphere_tris.back()[2]}},
      {"meshio_tet.ply", &tet, 4, 0, {1, 2, 3}},
      {"all_types_be.ply", &quad, 2, 4, {0, 2, 3}},
      {"vertex_index_ascii.ply", &quad, 2, 0, {0, 2, 3}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    wrl_object w;
    ASSERT_TRUE(w.parse_ply_file((files_dir() / c.file).string()));
    ASSERT_EQ(w.n_points, int64_t(c.points->size()));
    ASSERT_EQ(w.points.size(), c.points->size());
    // The tolerance has a fixed and a relative part, as float rounding grows with the coordinate:
    // for the point (0, 0, 30.5) it is 1e-5 * 31.5.
    for (size_t i = 0; i < c.points->size(); ++i)
      EXPECT_NEAR((w.points[i] - (*c.points)[i]).length(), 0, 1e-5 * (1 + (*c.points)[i].length()));
    EXPECT_EQ(w.n_triangles, c.triangles);
    EXPECT_EQ(w.n_normals, c.normals);
    // The last face is the telling one: in a binary file a wrong size for any earlier value would
    // shift every byte after it.
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(w.triangles.back().v[k], c.last_face[k]);
  }
  // Parsed once more for the normals, which among these files just this one has.
  wrl_object w;
  ASSERT_TRUE(w.parse_ply_file((files_dir() / "all_types_be.ply").string()));
  EXPECT_EQ(w.normals[2], vertex3d(1, 0, -1));
}

// The message tells how far the reader came: the file did not open, its header was refused, or the
// header was read but the contents did not fit. A missing coordinate belongs to the last group,
// although the header alone shows it.
TEST_F(surface_read_test, bad_ply_files_fail_with_a_warning_and_an_empty_record) {
  // Cutting seven bytes off a good binary file leaves its header intact, so the counts there
  // promise more data than follows.
  const std::string le = slurp(files_dir() / "vtk_le.ply");
  const struct {
    std::filesystem::path file;
    const char *message;
  } cases[] = {
      {files_dir() / "quad.ply", "Could not parse ply file"},
      {files_dir() / "index_equal.ply", "Could not parse ply file"},
      {files_dir() / "too_many_faces.ply", "Could not parse ply file"},
      {write("truncated.ply", le.substr(0, le.size() - 7)), "Could not parse ply file"},
      {write("no_y.ply", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float z\n"
                         "element face 0\nproperty list uchar int vertex_indices\nend_header\n1 2\n"),
       "Could not parse ply file"},
      {write("no_nz.ply", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                          "property float z\nproperty float nx\nproperty float ny\nelement face 0\n"
                          "property list uchar int vertex_indices\nend_header\n1 2 3 0 1\n"),
       "Could not parse ply file"},
      {write("garbage.ply", "ply\nformat ascii 1.0\nelement vertex -3\nend_header\n"), "Could not parse ply header"},
      {write("long_line.ply", "ply\nformat ascii 1.0\ncomment " + std::string(20000, 'x') + "\nend_header\n"),
       "Could not parse ply header"},
      {write("not_ply.ply", "solid ascii\n"), "Could not parse ply header"},
      {dir() / "missing.ply", "Could not open ply file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file.string());
    log_capture log;
    wrl_object w;
    // A point from before shows that a failed parse empties the record instead of leaving old
    // contents in it.
    w.points.push_back(vertex3d(1, 2, 3));
    EXPECT_FALSE(w.parse_ply_file(c.file.string()));
    EXPECT_TRUE(log.has(wxLOG_Warning, c.message)) << log.dump();
    EXPECT_TRUE(w.points.empty() && w.triangles.empty() && w.landmarks.empty());
    EXPECT_EQ(w.n_points + w.n_triangles + w.n_normals, 0);
  }
}

TEST_F(surface_read_test, vrml_lists_follow_the_line_rules) {
  // The first case alone carries this line; the others read without it, so the line parser does
  // not ask for it.
  const std::string header = "#VRML V2.0 utf8\n";
  // Used twice in a row, its second face 0, 1, 2 must become 3, 4, 5, because the three points of
  // the first copy come before its own.
  const std::string shape = "  coord Coordinate { point [\n   0 0 0,\n   1 0 0,\n   0 1 0\n  ] }\n"
                            "  coordIndex [\n   0, 1, 2, -1\n  ]\n";
  const struct {
    const char *name;
    std::string text;
    bool ok;
    int64_t points, triangles;
    // The last triangle is compared just for texts that parse. The tab case ends its list at the
    // second row, so one point remains and the face 0, 0, 0 is still in range; a repeated index is
    // accepted here. With three points, index 3 is the first one out of range.
    int64_t last[3];
  } cases[] = {
      {"two shapes, second faces offset", header + shape + shape, true, 6, 2, {3, 4, 5}},
      {"pointSize opens no list", "pointSize 2\n   5 5 5\n" + shape, true, 3, 1, {0, 1, 2}},
      {"tabs end a list",
       "point [\n   0 0 0,\n   1\t0\t0,\n   2 0 0\n]\ncoordIndex [\n 0, 0, 0, -1\n]\n",
       true,
       1,
       1,
       {0, 0, 0}},
      {"a quad gives its first triangle",
       "point [\n0 0 0,\n1 0 0,\n1 1 0,\n0 1 0\n]\ncoordIndex [\n 3, 2, 1, 0, -1\n]\n",
       true,
       4,
       1,
       {3, 2, 1}},
      {"an index past the points",
       "point [\n0 0 0,\n1 0 0,\n1 1 0\n]\ncoordIndex [\n 0, 1, 3, -1\n]\n",
       false,
       0,
       0,
       {0, 0, 0}},
      {"a negative index",
       "point [\n0 0 0,\n1 0 0,\n1 1 0\n]\ncoordIndex [\n -1, 1, 2, -1\n]\n",
       false,
       0,
       0,
       {0, 0, 0}},
      {"an index that overflows", shape + "coordIndex [\n 9223372036854775807, 0, 1, -1\n]\n", false, 0, 0, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    wrl_object w;
    text_lines in(c.text.data(), c.text.size());
    EXPECT_EQ(parse_wrl_lines(w, in, "lines.wrl"), c.ok);
    // A refused text must leave both counts at zero, even in the overflow case, where a complete
    // shape was read before the bad index.
    EXPECT_EQ(w.n_points, c.points);
    EXPECT_EQ(w.n_triangles, c.triangles);
    if (c.ok && !w.triangles.empty()) {
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(w.triangles.back().v[k], c.last[k]);
    }
  }
}

TEST_F(surface_read_test, vrml_files_of_this_program_and_vtk_read) {
  // Ours: the golden file, its extension in capitals.
  const auto upper = write("knee.WRL", slurp(files_dir() / "golden_v2_solid.wrl"));
  wrl_object w;
  ASSERT_TRUE(w.parse_wrl_file(upper.string()));
  EXPECT_EQ(w.n_points, 4);
  EXPECT_EQ(w.n_normals, 4);
  EXPECT_EQ(w.n_triangles, 2);
  // Vertex 2 of the fixture surface lies at 1.5 cm, so its y is 15 in the file's millimetres.
  EXPECT_EQ(w.points[2], vertex3d(0, 15, 0));
  // The writer puts landmark names into VRML files too, but reading one back yields neither
  // landmarks nor curves.
  EXPECT_TRUE(w.landmarks.empty() && w.curves.empty());

  std::vector<vertex3d> sphere;
  std::vector<std::array<int64_t, 3>> tris;
  expected_sphere(&sphere, &tris);
  // Read into the record that still holds the golden mesh: the counts must be the sphere's own,
  // without the 4 points and 2 triangles from before.
  ASSERT_TRUE(w.parse_wrl_file((files_dir() / "vtk_sphere.wrl").string()));
  ASSERT_EQ(w.n_points, int64_t(sphere.size()));
  EXPECT_EQ(w.n_normals, w.n_points);
  ASSERT_EQ(w.n_triangles, int64_t(tris.size()));
  for (size_t i = 0; i < sphere.size(); ++i)
    EXPECT_NEAR((w.points[i] - sphere[i]).length(), 0, 1e-9);
  for (size_t t = 0; t < tris.size(); ++t)
    EXPECT_EQ(std::vector<int64_t>(w.triangles[t].v, w.triangles[t].v + 3),
              std::vector<int64_t>(tris[t].begin(), tris[t].end()));
  EXPECT_FALSE(w.parse_wrl_file((dir() / "none.wrl").string()));
}

// A single triangle at known places, with companions beside it.
class companion_test : public surface_read_test {
protected:
  // Writes the mesh with the given companions, found by its base name, and returns what the parser
  // made of them; an empty string means no such file. Coordinates are doubles, so callers can
  // compare to 1e-12.
  wrl_object moved(const std::string &mtx, const std::string &euler) {
    const auto ply = write("mesh.ply", "ply\nformat ascii 1.0\ncomment LANDMARK \"L\" 10 20 30 0 0 1\n"
                                       "element vertex 3\nproperty double x\nproperty double y\nproperty double z\n"
                                       "property double nx\nproperty double ny\nproperty double nz\n"
                                       "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                                       "2 0 0 1 0 0\n0 3 0 0 1 0\n1 2 3 0 0 1\n3 0 1 2\n");
    // One test calls this several times in the same directory, so a companion from the previous
    // call would otherwise move this mesh as well.
    std::filesystem::remove(dir() / "mesh.mtx");
    std::filesystem::remove(dir() / "mesh.euler");
    if (!mtx.empty()) write("mesh.mtx", mtx);
    if (!euler.empty()) write("mesh.euler", euler);
    wrl_object w;
    EXPECT_TRUE(w.parse_ply_file(ply.string()));
    return w;
  }
};

// The sheared matrix, made orthogonal by numpy's Gram-Schmidt in the same
// column order, each column kept at its length.
TEST_F(companion_test, a_sheared_matrix_loses_its_shear_and_keeps_its_scales) {
  // The comment, the blank line and the row of five numbers must be passed over; the matrix is the
  // four rows of four after them.
  const std::string mtx = "# a comment\n\n1 2 3 4 5\n2 1 0 5\n0 3 1 -1\n0 0 2 7\n0 0 0 1\n";
  wrl_object w = moved(mtx, "");
  std::string out;
  // The columns (2, 0, 0), (1, 3, 0) and (0, 1, 2) reduce to the axes with lengths 2, sqrt(10) and
  // sqrt(5), so (2, 0, 0) goes to (4 + 5, -1, 7) = (9, -1, 7). Normals use the inverse transpose,
  // which for orthogonal columns means dividing by the lengths instead of multiplying.
  ASSERT_TRUE(python(R"(
import numpy as np
M = np.array([[2., 1, 0, 5], [0, 3, 1, -1], [0, 0, 2, 7], [0, 0, 0, 1]])
c = [M[:3, k] for k in range(3)]
l = [np.linalg.norm(x) for x in c]
u0 = c[0] / l[0]
r1 = c[1] - u0 * u0.dot(c[1]); u1 = r1 / np.linalg.norm(r1)
r2 = c[2] - u0 * u0.dot(c[2]); r2 = r2 - u1 * u1.dot(r2); u2 = r2 / np.linalg.norm(r2)
A = np.column_stack([u0 * l[0], u1 * l[1], u2 * l[2]])
for p in ([2, 0, 0], [0, 3, 0], [1, 2, 3]):
    print(*(A @ np.array(p, float) + M[:3, 3]))
N = np.column_stack([u0 / l[0], u1 / l[1], u2 / l[2]])
n = N @ np.array([1., 0, 0]); print(*(n / np.linalg.norm(n)))
)",
                     dir() / "x", &out))
      << out;
  const auto v = numbers(out);
  // Three moved points and one normal, three numbers apiece; checked first because the lines below
  // index up to v[11].
  ASSERT_EQ(v.size(), 12u);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR((w.points[i] - vertex3d(v[3 * i], v[3 * i + 1], v[3 * i + 2])).length(), 0, 1e-12);
  EXPECT_NEAR((w.normals[0] - vertex3d(v[9], v[10], v[11])).length(), 0, 1e-12);
  // Landmarks stay where the file put them.
  EXPECT_NEAR((w.landmarks[0].position - vertex3d(1, 2, 3)).length(), 0, 1e-12);
}

TEST_F(companion_test, companions_that_count_and_those_that_do_not) {
  // A quarter turn about z around (1, 0, 0): (2, 0, 0) is (1, 0, 0) from the centre, turns to (0,
  // 1, 0) and lands on (1, 1, 0). Seventeen digits let the angle read back as the same double.
  const std::string euler =
      wxString::Format("(TransformParameters 0 0 %.17g 0 0 0)\n(CenterOfRotationPoint 1 0 0)\n", M_PI / 2)
          .ToStdString();
  const struct {
    const char *name;
    std::string mtx, euler;
    // With both files the shift gives (3, 0, 0), and the turn about (1, 0, 0) then gives (1, 2,
    // 0); the other order would give (2, 1, 0). A zero column or two parallel ones leave no
    // direction to build orthogonal axes from, so that matrix is passed over and the mesh stays
    // put.
    vertex3d first; // where (2, 0, 0) goes
  } cases[] = {
      {"bottom row ignored", "1 0 0 1\n0 1 0 2\n0 0 1 3\n0.5 0 0 2\n", "", {3, 2, 3}},
      {"three rows ignored, the Euler file applies", "1 0 0 1\n0 1 0 2\n0 0 1 3\n", euler, {1, 1, 0}},
      {"Euler about (1, 0, 0)", "", euler, {1, 1, 0}},
      {"matrix first, rotation second", "1 0 0 1\n0 1 0 0\n0 0 1 0\n0 0 0 1\n", euler, {1, 2, 0}},
      {"a zero column does not count", "0 0 0 1\n0 0 0 2\n0 0 1 3\n0 0 0 1\n", "", {2, 0, 0}},
      {"parallel columns do not count", "1 1 0 1\n0 0 0 2\n0 0 1 3\n0 0 0 1\n", "", {2, 0, 0}},
      {"five parameters do not count", "", "TransformParameters 0 0 1.5 0 0\nCenterOfRotationPoint 1 0 0\n", {2, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    wrl_object w = moved(c.mtx, c.euler);
    ASSERT_EQ(w.points.size(), 3u);
    EXPECT_NEAR((w.points[0] - c.first).length(), 0, 1e-6);
    // Holds for moved and unmoved meshes alike.
    EXPECT_NEAR(w.normals[0].length(), 1.0, 1e-12);
  }
  // One that counts but holds a value that is not finite refuses the mesh:
  // unmoved, it would lie where the file never meant it.
  for (const auto &[name, text] :
       {std::pair{"mesh.mtx", "1 0 0 nan\n0 1 0 2\n0 0 1 3\n0 0 0 1\n"},
        std::pair{"mesh.euler", "TransformParameters 0 0 inf 0 0 0\nCenterOfRotationPoint 1 0 0\n"}}) {
    SCOPED_TRACE(name);
    // mesh.ply is still there from the calls above. Both companions go, so that the one written
    // next is the single cause of the refusal.
    std::filesystem::remove(dir() / "mesh.mtx");
    std::filesystem::remove(dir() / "mesh.euler");
    write(name, text);
    wrl_object w;
    log_capture log;
    EXPECT_FALSE(w.parse_ply_file((dir() / "mesh.ply").string()));
    // The landmark goes too, although companions do not move landmarks: a refused mesh leaves
    // nothing behind.
    EXPECT_TRUE(w.points.empty() && w.landmarks.empty());
    EXPECT_TRUE(log.contains("Could not use transform file")) << log.dump();
  }
}

TEST_F(companion_test, meshes_without_triangles_or_points_are_refused) {
  const struct {
    int64_t points, triangles;
    const char *message;
  } cases[] = {{3, 0, "No triangles found in file"}, {0, 1, "Triangles but no points found in file"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    // A doubling matrix would send (1, 1, 1) to (2, 2, 2), so points found unchanged at the end
    // show that the mesh was refused before any move.
    write("m.mtx", "2 0 0 0\n0 2 0 0\n0 0 2 0\n0 0 0 1\n");
    wrl_object w;
    w.points.assign(size_t(c.points), vertex3d(1, 1, 1));
    // The check is called directly on a record filled by hand, and m.ply is not written. It goes
    // by the counts: in the second case n_triangles is 1 while the triangle list is empty.
    w.n_points = c.points;
    w.n_triangles = c.triangles;
    log_capture log;
    EXPECT_FALSE(w.check_file_and_mtx((dir() / "m.ply").string()));
    EXPECT_TRUE(log.has(wxLOG_Warning, c.message)) << log.dump();
    for (const vertex3d &p : w.points)
      EXPECT_EQ(p, vertex3d(1, 1, 1));
  }
}

} // namespace
