// Surfaces saved as VRML 2.0, VRML 1.0 and binary PLY: golden text, header
// rows and sizes, caps, colours, cortical layers, and other tools reading the
// files.

#include "support/write_passes.h"
#include "surface_files.h"

#include "core/thick_cmap.h"
#include "support/log_capture.h"
#include "surface/surf_vertex_arrays.h"

#include <cstring>

namespace {

class surface_save_test : public surface_files_fixture {};

// The layout of each VRML version, for a solid object and one that is not.
TEST_F(surface_save_test, vrml_matches_the_golden_files_byte_for_byte) {
  const struct {
    bool vrml2, solid;
    const char *golden;
  } cases[] = {{true, true, "golden_v2_solid.wrl"},
               {true, false, "golden_v2_open.wrl"},
               {false, true, "golden_v1_solid.wrl"},
               {false, false, "golden_v1_open.wrl"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.golden);
    res->RES_VRML2_SURFACES->write(c.vrml2);
    object().solid = c.solid;
    auto s = four_vertex_surface();
    std::string text;
    ASSERT_TRUE(save(*s, false, false, 0, &text));
    EXPECT_EQ(text, slurp(files_dir() / c.golden));
  }
}

TEST_F(surface_save_test, an_empty_list_leaves_one_empty_line) {
  auto s = surface_of({}, {});
  std::string text;
  ASSERT_TRUE(save(*s, false, false, 0, &text));
  EXPECT_NE(text.find("  coord Coordinate { point [\n\n  ] }\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  coordIndex [\n\n  ]\n"), std::string::npos) << text;
}

// Three surfaces in one file: one header, and VTK finds each shape with its
// counts, millimetres, colour and opacity; the compounded one per vertex.
TEST_F(surface_save_test, three_surfaces_in_one_vrml_file_read_in_vtk) {
  std::vector<std::unique_ptr<surface_interp>> surfaces;
  for (int k = 0; k < 3; ++k) {
    std::vector<point_t> p;
    std::vector<triangle_t> t;
    fan_mesh(k + 1, &p, &t);
    surfaces.push_back(surface_of(p, t, from_mesh, k));
    object(k).colour = colour_t(50 * (k + 1), 100, 255);
    object(k).opacity = 0.25 * (k + 1);
  }
  surfaces[2]->compound_depth = 0.5;
  for (int64_t i = 0; i < surfaces[2]->surf.np; ++i)
    surfaces[2]->surf.points[i].grey = 255;
  const auto file = dir() / "three.wrl";
  {
    atomic_file f(chosen_pass(file.string(), file_writer::surface), file.string());
    for (int k = 0; k < 3; ++k)
      ASSERT_TRUE(surfaces[k]->save_surface(&f.stream(), k == 0, false, false, 0));
    ASSERT_TRUE(f.finish() && f.commit());
  }
  const std::string text = slurp(file);
  EXPECT_EQ(text.find("#VRML V2.0 utf8\n"), 0u);
  EXPECT_EQ(text.find("#VRML", 1), std::string::npos);
  std::string out;
  ASSERT_TRUE(python(vrml_actors_py, file, &out)) << out;
  const auto v = numbers(out);
  // Per actor: points, polygons, point 0 (x y z), diffuse rgb, opacity,
  // colour count and first colour.
  ASSERT_EQ(v.size(), 3u * 13) << out;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const double *a = &v[13 * k];
    EXPECT_EQ(a[0], 9);
    EXPECT_EQ(a[1], 8);
    // Point 0 is (1, 1, k + 1) cm.
    EXPECT_NEAR(a[2], 10.0, 1e-6);
    EXPECT_NEAR(a[4], 10.0 * (k + 1), 1e-6);
    if (k < 2) {
      EXPECT_NEAR(a[5], 50 * (k + 1) / 255.0, 1e-3);
    }
    EXPECT_NEAR(a[8], 0.25 * (k + 1), 1e-6);
    EXPECT_EQ(a[9], k < 2 ? 0 : 9) << "per-vertex colours only when compounded";
  }
  // The compounded greys of 255 give the object's own colour.
  EXPECT_NEAR(v[2 * 13 + 10], 150 / 255.0, 1e-3);
  EXPECT_NEAR(v[2 * 13 + 12], 1.0, 1e-3);
}

// PLY: the header rows exactly, 27 bytes a vertex and 13 a face, caps dropped
// and renumbered for an object that is not solid.
TEST_F(surface_save_test, ply_header_size_and_caps) {
  for (bool solid : {true, false}) {
    SCOPED_TRACE(solid);
    object().solid = solid;
    auto s = four_vertex_surface();
    std::string bytes;
    ASSERT_TRUE(save(*s, true, false, 0, &bytes));
    const size_t nv = solid ? 4 : 3, nf = solid ? 2 : 1;
    const std::string header =
        std::string("ply\nformat binary_little_endian 1.0\n") +
        "comment LANDMARK \"Tip\" 5.00000 2.50000 1.25000 0.00000 0.00000 1.00000\n" +
        "comment CLOSED_LANDCURVE \"Rim\" 2\n" + "comment 1.00000 2.00000 3.00000 0.00000 0.00000 1.00000\n" +
        "comment 10.00000 0.00000 0.00000 0.00000 1.00000 0.00000\n" + "comment OPEN_LANDCURVE \"Empty\" 0\n" +
        "element vertex " + std::to_string(nv) + "\n" + "property float x\nproperty float y\nproperty float z\n" +
        "property float nx\nproperty float ny\nproperty float nz\n" +
        "property uchar red\nproperty uchar green\nproperty uchar blue\n" + "element face " + std::to_string(nf) +
        "\n" + "property list uchar uint vertex_indices\nend_header\n";
    ASSERT_EQ(bytes.substr(0, header.size()), header);
    ASSERT_EQ(bytes.size(), header.size() + 27 * nv + 13 * nf);
    // The last face: count 3, then the indices as stored (cap 0 2 3, or side 0 1 2).
    const unsigned char *face = reinterpret_cast<const unsigned char *>(bytes.data()) + bytes.size() - 13;
    uint32_t idx[3];
    std::memcpy(idx, face + 1, 12);
    EXPECT_EQ(face[0], 3);
    EXPECT_EQ(idx[2], solid ? 3u : 2u);
    // Object colour bytes for every vertex without per-vertex colours.
    const unsigned char *v0 = reinterpret_cast<const unsigned char *>(bytes.data()) + header.size();
    EXPECT_EQ(v0[24], 200);
    EXPECT_EQ(v0[26], 50);
  }
}

// A cap vertex in the middle: the kept vertices after it move down by one.
TEST_F(surface_save_test, dropped_caps_renumber_the_vertices_after_them) {
  object().solid = false;
  std::vector<point_t> p(5);
  for (int i = 0; i < 5; ++i)
    p[i].pos = vertex3d(i, i * i, 1), p[i].normal = vertex3d(0, 0, 1);
  auto s = surface_of(p, {{{0, 2, 4}, 0}, {{0, 1, 2}, 0}});
  s->surf.points[1].state = state_cap;
  s->surf.triangles[1].type = 2;
  const auto file = dir() / "renumbered.ply";
  ASSERT_TRUE(save_file(*s, file, true, false, 0));
  wrl_object w;
  ASSERT_TRUE(w.parse_ply_file(file.string()));
  ASSERT_EQ(w.n_points, 4);
  ASSERT_EQ(w.n_triangles, 1);
  EXPECT_EQ(std::vector<int64_t>(w.triangles[0].v, w.triangles[0].v + 3), (std::vector<int64_t>{0, 1, 3}));
  EXPECT_EQ(w.points[3], vertex3d(40, 160, 10));
}

// VTK and meshio read what the PLY writer wrote, with the comments; a name
// holding a line feed is blanked so the header stays readable.
TEST_F(surface_save_test, ply_reads_in_vtk_and_meshio) {
  auto s = four_vertex_surface();
  s->vertex_thickness.reset(new double[4]{1, 2, 3, 4});
  for (int i = 0; i < 4; ++i)
    s->surf.points[i].grey = uint8_t(51 * i);
  lmarks().add(vertex3d(0.1, 0.1, 0.1), vertex3d(1, 0, 0), 0, "Line\nbreak");
  const auto file = dir() / "mesh.ply";
  ASSERT_TRUE(save_file(*s, file, true, false, 0));
  std::string out;
  ASSERT_TRUE(python(vtk_ply_py, file, &out)) << out;
  EXPECT_NE(out.find("comment LANDMARK \"Tip\" 5.00000"), std::string::npos) << out;
  EXPECT_NE(out.find("comment CLOSED_LANDCURVE \"Rim\" 2"), std::string::npos) << out;
  EXPECT_NE(out.find("comment LANDMARK \"Line break\""), std::string::npos) << out;
  const auto v = numbers(out.substr(out.find("DATA") + 4));
  // points, polys, point 3 (x y z), normal 2 (x y z), colour of vertex 3 (rgb), meshio points, cells, point 3 x
  ASSERT_EQ(v.size(), 14u) << out;
  EXPECT_EQ(v[0], 4);
  EXPECT_EQ(v[1], 2);
  EXPECT_NEAR(v[2], 2.5, 1e-6);
  EXPECT_NEAR(v[4], -5.0, 1e-6);
  EXPECT_NEAR(v[5], std::sqrt(0.5), 1e-6);
  // Thickness without shown values: the object colour scaled by the grey 153, truncated.
  EXPECT_EQ(v[8], 200 * 153 / 255);
  EXPECT_EQ(v[10], 50 * 153 / 255);
  EXPECT_EQ(v[11], 4);
  EXPECT_EQ(v[12], 2);
  EXPECT_NEAR(v[13], 2.5, 1e-6);
}

// With displayed values the vertex colour is the colour map's entry at the
// vertex's colour byte, unchanged, in PLY and VRML alike.
TEST_F(surface_save_test, shown_values_colour_vertices_from_the_colour_map) {
  res->RES_THICKNESS_DISP_COL->write(2L);
  auto s = four_vertex_surface();
  s->vertex_thickness.reset(new double[4]{1, 2, 3, 4});
  s->vertex_shown_value.reset(new double[4]{1, 2, 3, 4});
  for (int i = 0; i < 4; ++i)
    s->surf.points[i].grey = uint8_t(40 + 50 * i);
  const auto &map = thick_cmap[thick_map_index(2)];
  std::string ply, wrl;
  ASSERT_TRUE(save(*s, true, false, 0, &ply));
  ASSERT_TRUE(save(*s, false, false, 0, &wrl));
  const size_t data = ply.find("end_header\n") + 11;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto &rgb = map[40 + 50 * i];
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(uint8_t(ply[data + 27 * i + 24 + k]), rgb[k]);
  }
  char line[64];
  snprintf(line, sizeof line, "   %.3f %.3f %.3f", map[90][0] / 255.0, map[90][1] / 255.0, map[90][2] / 255.0);
  EXPECT_NE(wrl.find(std::string("  color Color { color [\n") + "   "), std::string::npos) << wrl;
  EXPECT_NE(wrl.find(line), std::string::npos) << wrl;
  EXPECT_EQ(wrl.find("diffuseColor"), std::string::npos) << wrl;
}

// Layers: the reversed outer edge lies on the other side with the surface's
// normals; a tilted direction keeps the distance along the normal.
TEST_F(surface_save_test, layers_move_along_normals_or_directions) {
  const struct {
    int layer;
    bool reversed, tilted;
    double dz, dx; // expected move of vertex 0 (normal +z) in mm
  } cases[] = {
      {2, false, false, 1.5, 0},       // offset
      {2, true, false, -1.5, 0},       // reversed
      {3, false, false, 1.5 - 4, 0},   // offset - thickness
      {1, false, false, 1.5 + 0.5, 0}, // offset + outer gap
      {4, false, false, 1.5 - 4 - 0.25, 0},
      {2, false, true, 1.5, 1.5}, // along (1, 0, 1): normal distance still 1.5
      {7, false, false, 0, 0},    // any other number: the surface itself
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.layer);
    auto s = four_vertex_surface();
    give_measures(*s);
    s->reversed = c.reversed;
    if (c.tilted) {
      s->mapping_direction.reset(new vertex3d[4]);
      for (int i = 0; i < 4; ++i)
        s->mapping_direction[i] = vertex3d(1, 0, 1);
    }
    const auto base = read_back(*s, 0), layer = read_back(*s, c.layer);
    ASSERT_EQ(base.points.size(), layer.points.size());
    EXPECT_NEAR(layer.points[0].z - base.points[0].z, c.dz, 2e-5);
    EXPECT_NEAR(layer.points[0].x - base.points[0].x, c.dx, 2e-5);
    for (size_t i = 0; i < base.normals.size(); ++i)
      EXPECT_EQ(layer.normals[i], base.normals[i]);
  }
}

TEST_F(surface_save_test, a_layer_without_its_measures_writes_nothing_and_says_nothing) {
  auto s = four_vertex_surface();
  s->vertex_offset.reset(new double[4]());
  s->vertex_thickness.reset(new double[4]());
  s->vertex_thickness_error.reset(new double[4]());
  log_capture log;
  std::string bytes = "old";
  for (int layer : {1, 4}) {
    EXPECT_FALSE(save(*s, false, false, layer, &bytes));
    EXPECT_TRUE(bytes.empty());
  }
  auto bare = four_vertex_surface();
  EXPECT_FALSE(save(*bare, true, false, 2, &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(log.entries().empty()) << log.dump();
}

TEST_F(surface_save_test, smoothed_layers_leave_the_display_kind_shown) {
  res->RES_THICKNESS_SMOOTH->write(1L);
  res->RES_THICKNESS_DISP_MAP->write(6L);
  auto s = four_vertex_surface();
  give_measures(*s);
  s->shown_kind = 6;
  std::string bytes;
  ASSERT_TRUE(save(*s, false, false, 2, &bytes));
  EXPECT_EQ(s->shown_kind, 6);
  EXPECT_FALSE(bytes.empty());
}

// A save that does not reach the disk says so, so the caller keeps the old file.
TEST_F(surface_save_test, a_failed_write_is_reported) {
  // Takes the first `room` bytes, then refuses.
  class short_stream : public wxOutputStream {
  public:
    explicit short_stream(size_t room) : room_(room) {}

  protected:
    size_t OnSysWrite(const void *, size_t n) override {
      const size_t k = std::min(n, room_);
      room_ -= k;
      if (k < n) m_lasterror = wxSTREAM_WRITE_ERROR;
      return k;
    }

  private:
    size_t room_;
  };
  auto s = four_vertex_surface();
  for (bool ply : {false, true})
    for (size_t room : {size_t(0), size_t(100)}) {
      short_stream out(room);
      EXPECT_FALSE(s->save_surface(&out, true, ply, false, 0)) << ply << " " << room;
    }
  short_stream roomy(1 << 20);
  EXPECT_TRUE(s->save_surface(&roomy, true, true, false, 0));
}

// Names keep their letters: UTF-8 in both layouts.
TEST_F(surface_save_test, names_are_written_as_utf8) {
  auto s = four_vertex_surface();
  lmarks().add(vertex3d(0, 0, 0), vertex3d(0, 0, 1), 0, wxString::FromUTF8("K\xc3\xbchne"));
  for (bool ply : {false, true}) {
    std::string bytes;
    ASSERT_TRUE(save(*s, ply, false, 0, &bytes));
    EXPECT_NE(bytes.find("LANDMARK \"K\xc3\xbchne\""), std::string::npos) << ply;
  }
}

} // namespace
