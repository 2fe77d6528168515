// Building a surface from an object's contours: which contour sets become
// slices (with the cover slices), an empty surface from too few, cancelling
// before anything is touched, and a sphere checked against VTK's own account
// of the same mesh.

#include "surface_fixture.h"

#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "tools/bench/run_python.h"
#include "tools/bench/vtk_legacy.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Drives surface construction through the shared fixture and checks the results at three depths. A
// parameterised table compares the slices from make_slices with the frames expected, then runs the
// full build on the same contours. Single tests cover a cancel that must leave stored data alone,
// the progress text, and the flags of a surface that has no mesh. The last test contours a sphere,
// builds it, rewinds its triangles and has VTK count open edges and compute the volume. Frames
// have to be added before contours are placed on them, and static settings changed by a test are
// put back in TearDown.
constexpr double spacing = 0.1; // cm between frames

class construction : public surface_fixture {
protected:
  void SetUp() override {
    surface_fixture::SetUp();
    scales(0.02, spacing);
  }
  void TearDown() override {
    // The interval is static, so the zero set by some tests would carry over into later ones
    // without this.
    surface_interp::progress_interval_us = 100999;
    surface_fixture::TearDown();
  }
  void frames(int count) {
    for (int f = 0; f < count; ++f)
      add_frame({0, 0, float(spacing * f), 0, 0, 0});
  }
  // The frame a slice stands for, from the height of its plane.
  static long frame_of(const image_slice_t &s) { return std::lround(s.frame_matrix.m[14] / spacing); }
};

struct slice_case {
  const char *name;
  int frames;               // in the frame buffer
  std::vector<int> closed;  // frames with a closed contour
  std::vector<int> open;    // frames with only an open contour
  std::vector<int> outside; // sets on frames the buffer does not have
  bool cover;
  std::vector<long> slices; // the frames of the slices made; empty: none
};

// Without this GoogleTest would print a failing parameter as raw bytes.
void PrintTo(const slice_case &c, std::ostream *os) { *os << c.name; }

class slice_choice : public construction, public ::testing::WithParamInterface<slice_case> {};

TEST_P(slice_choice, takes_the_usable_sets_and_the_cover) {
  const slice_case &k = GetParam();
  frames(k.frames);
  for (int f : k.closed)
    object().insert_at_frame(f, circle(60, 60, 20, 32));
  // Clearing closed on an otherwise identical circle makes openness the sole reason for such a set
  // to be passed over.
  for (int f : k.open) {
    contour c = circle(60, 60, 20, 32);
    c.closed = false;
    object().insert_at_frame(f, c);
  }
  for (int f : k.outside)
    object().insert_at_frame(f, circle(60, 60, 20, 32));

  auto s = std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  // Called directly so that the return value and the slice list can be examined before the full
  // build below repeats the choice.
  const bool made = s->make_slices(k.cover);
  EXPECT_EQ(made, !k.slices.empty());
  std::vector<long> got;
  if (made)
    for (const image_slice_t &sl : s->slices) {
      got.push_back(frame_of(sl));
      // A slice may carry no contours, as a cover slice has none of its own; its frame is still
      // compared through the list.
      if (sl.contours) {
        EXPECT_EQ(sl.contours->frame, got.back());
        EXPECT_TRUE(sl.map_pending);
      }
    }
  EXPECT_EQ(got, k.slices);

  // The whole construction: nothing at all from fewer than two usable sets.
  log_capture log;
  // The capture starts just before this build, so a contour set that is passed over must be
  // dropped without any message.
  auto built = build(1, 2, 0, k.cover);
  EXPECT_EQ(built->get_surf()->nt > 0, made);
  if (!made) {
    // Too few slices gives a volume of 0, which is distinct from the -1 left behind by a cancelled
    // build.
    EXPECT_EQ(built->volume, 0.0);
    EXPECT_EQ(built->get_surf()->np, 0);
  }
  EXPECT_TRUE(log.entries().empty()) << log.dump();
}

// Covers do not count towards the two usable sets, so one contoured frame yields nothing even with
// cover asked for. A cover is one frame beyond each end if the buffer has it: contours on 5 to 9
// add 4 and 10, while contours on 1 to 3 in a buffer of 4 add 0 but not 4.
const slice_case slice_cases[] = {
    {"one_contoured_frame", 20, {7}, {}, {}, true, {}},
    {"open_only_set_skipped", 20, {3, 5, 6}, {4}, {}, false, {3, 5, 6}},
    {"open_only_leaves_too_few", 20, {3}, {4}, {}, false, {}},
    {"sets_off_the_buffer_skipped", 10, {2, 3}, {}, {10, 14}, false, {2, 3}},
    {"off_the_buffer_leaves_too_few", 10, {2}, {}, {12}, true, {}},
    {"cover_on_both_sides", 20, {5, 6, 7, 8, 9}, {}, {}, true, {4, 5, 6, 7, 8, 9, 10}},
    {"no_cover_before_frame_0", 20, {0, 1, 2}, {}, {}, true, {0, 1, 2, 3}},
    {"no_cover_past_the_last", 4, {1, 2, 3}, {}, {}, true, {0, 1, 2, 3}},
    {"no_cover_asked", 20, {5, 6, 7, 8, 9}, {}, {}, false, {5, 6, 7, 8, 9}},
};

// GoogleTest needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(cases, slice_choice, ::testing::ValuesIn(slice_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(construction, a_cancel_at_the_first_update_keeps_the_old_surface_and_the_contours) {
  frames(6);
  for (int f = 1; f < 6; ++f)
    object().insert_at_frame(f, circle(60, 60, 20, 32));
  // Built while the contours are still sound, so that there is a surface with triangles for the
  // cancelled build to leave alone.
  auto *old = new surface_interp(1, 0, 0, false, 0, nullptr, from_contours, -1);
  ASSERT_GT(old->get_surf()->nt, 0);
  // Now frame 1 crosses itself: the cancel comes before it is looked at.
  std::vector<vertex2d> &outline = object().sets[0].contours[0].vertices;
  // Swapping vertices 3 and 5 runs the stretch 3, 4, 5 backwards, so the edges into and out of it
  // cross.
  std::swap(outline[3], outline[5]);
  // A copy, not a reference, since it has to show later that the outline was not altered in place.
  const std::vector<vertex2d> drawn = outline;
  const int64_t old_triangles = old->get_surf()->nt;
  surface_interp **slots = res->RES_SURFACE->read(nullptr);
  // Surface 1 sits in slot 0. The catalogue owns the pointer from here on, so the test does not
  // delete it.
  slots[0] = old;

  // With no interval to wait out, the first update reaches the port at once and the cancel does
  // not depend on timing.
  surface_interp::progress_interval_us = 0;
  scripted_port port;
  port.cancel_after = 0;
  log_capture log;
  auto s = std::make_unique<surface_interp>(1, 0, 0, false, 0, &port, from_contours, -1);
  EXPECT_EQ(port.updates, 1);
  EXPECT_EQ(s->volume, -1.0);
  EXPECT_TRUE(s->slices.empty());
  EXPECT_FALSE(s->grid);
  EXPECT_EQ(slots[0], old);
  EXPECT_EQ(old->get_surf()->nt, old_triangles);
  EXPECT_EQ(object().sets[0].contours[0].vertices, drawn);
  // No landmark and no raised contour change show that the crossing on frame 1 was not reached
  // before the cancel.
  EXPECT_TRUE(res->RES_LANDMARKS->read(nullptr)->empty());
  EXPECT_FALSE(res->CONT->written);
  EXPECT_TRUE(log.entries().empty()) << log.dump();

  // Not cancelled, the same build finds the fault.
  auto whole = build(1);
  // This proves the fault was real, so the checks above did not pass merely because there was
  // nothing to find.
  EXPECT_GT(whole->volume, 0.0);
  EXPECT_EQ(res->RES_LANDMARKS->read(nullptr)->size(), 1u);
}

TEST_F(construction, progress_tells_the_slice_and_what_is_made) {
  frames(6);
  for (int f = 1; f < 6; ++f)
    object().insert_at_frame(f, circle(60, 60, 20, 32));
  // The percent signs would corrupt the message, or read absent arguments, if the name were ever
  // used as a format string.
  object().name = "100% bone %s";
  surface_interp::progress_interval_us = 0;
  scripted_port port;
  auto s = build(1, 0, 0, false, &port);
  ASSERT_EQ(port.progress_messages.size(), 5u);
  EXPECT_EQ(port.progress_messages[0], "Currently calculating surface of 100% bone %s\nOn contour 0 of 5 (0 points, 0 "
                                       "triangles so far)");
  // Counting starts at 0, so five contoured frames give messages 0 to 4. Past the first, the point
  // and triangle counts depend on the mesh, so just the text before them is compared. The doubled
  // percent signs here come out single.
  for (int i = 1; i < 5; ++i)
    EXPECT_TRUE(port.progress_messages[i].StartsWith(
        wxString::Format("Currently calculating surface of 100%% bone %%s\nOn contour %i of 5 (", i)))
        << port.progress_messages[i];
  EXPECT_GT(s->volume, 0.0);
}

TEST_F(construction, a_record_without_a_mesh_or_measures) {
  frames(3);
  object().insert_at_frame(1, circle(60, 60, 20, 32));
  // One contoured frame is too few for a mesh, yet the volume of 0 counts as a valid result.
  surface_interp *s = new surface_interp(1, 3, 0, true, 0, nullptr, from_contours, -1);
  EXPECT_EQ(s->volume, 0.0);
  EXPECT_TRUE(s->volume_valid);
  EXPECT_FALSE(s->vbo_valid);
  EXPECT_FALSE(s->have_thickness());
  EXPECT_FALSE(s->have_density());
  // One element is enough, because the queries are being tested for the presence of the arrays and
  // not for their contents.
  s->vertex_thickness_error = std::make_unique<double[]>(1);
  s->vertex_density = std::make_unique<double[]>(1);
  EXPECT_TRUE(s->have_thickness());
  EXPECT_TRUE(s->have_density());
  // A pending measurement hides both results even though their arrays exist.
  s->fwhm_pending = true;
  EXPECT_FALSE(s->have_thickness());
  EXPECT_FALSE(s->have_density());
  res->RES_SURFACE->read(nullptr)[0] = s; // the catalogue frees it
}

// A 1 cm sphere contoured every 0.1 cm, closed by the cover slices at the
// poles and smoothed, measured here and by VTK on the same triangles.
TEST_F(construction, a_sphere_is_closed_and_measured_as_vtk_measures_it) {
  constexpr double px = 0.01, centre = 150.0;
  scales(px, spacing);
  for (int f = 0; f <= 20; ++f) {
    // Frames 0 to 20 run from z = -1 to 1. The poles get no contour and are left to the cover
    // slices. Frame 10 has z = 0 and a radius of 1 / 0.01 = 100 pixels; frame 1 has z = -0.9 and
    // about 43.6 pixels.
    const double z = -1.0 + spacing * f;
    add_frame({0, 0, float(z), 0, 0, 0});
    if (f > 0 && f < 20) object().insert_at_frame(f, circle(centre, centre, std::sqrt(1.0 - z * z) / px, 128));
  }
  log_capture log;
  auto s = build(2, 2, 0, true);
  EXPECT_TRUE(log.entries().empty()) << log.dump();
  EXPECT_TRUE(s->volume_valid);
  const double truth = 4.0 / 3.0 * M_PI;
  // The 5% allowance, about 0.21 on 4.19 cubic cm, is for slicing and smoothing; the comparison
  // with VTK further down is far tighter because both sides use the same triangles.
  EXPECT_NEAR(s->volume, truth, 0.05 * truth);
  EXPECT_NEAR(s->centroid.x, centre * px, px / 2);
  EXPECT_NEAR(s->centroid.y, centre * px, px / 2);
  EXPECT_NEAR(s->centroid.z, 0.0, px / 2);

  // The triangles as the volume orients them.
  const surf_t &m = *s->get_surf();
  surf_t oriented;
  oriented.np = m.np;
  oriented.nt = m.nt;
  oriented.points = std::make_unique<point_t[]>(m.np);
  oriented.triangles = std::make_unique<triangle_t[]>(m.nt);
  std::copy(m.points.get(), m.points.get() + m.np, oriented.points.get());
  for (int64_t t = 0; t < m.nt; ++t) {
    triangle_t tri = m.triangles[t];
    // Swapping two corners reverses a triangle's winding. Type 2 is flipped regardless, and the
    // sign of orientation_sum picks one of the other two: type 1 if positive, type 0 if zero or
    // negative. VTK's volume relies on a consistent winding, so the mesh cannot be written as
    // stored.
    if (tri.type == 2 || (tri.type == 1 && s->orientation_sum > 0) || (tri.type == 0 && s->orientation_sum <= 0))
      std::swap(tri.v[1], tri.v[2]);
    oriented.triangles[t] = tri;
  }
  const std::filesystem::path dir = fresh_test_dir("kel_sphere_vtk");
  ASSERT_TRUE(vtk_legacy::write_polydata((dir / "sphere.vtk").string(), oriented));
  // A boundary edge belongs to one triangle and a non-manifold edge to more than two, so zero of
  // both means a closed mesh. The volume is printed with repr to keep the digits that the 1e-6
  // comparison needs.
  const std::string script =
      "from vtkmodules.vtkIOLegacy import vtkPolyDataReader\n"
      "from vtkmodules.vtkFiltersCore import vtkFeatureEdges, vtkMassProperties\n"
      "r = vtkPolyDataReader()\n"
      "r.SetFileName('" +
      (dir / "sphere.vtk").string() +
      "')\n"
      "r.Update()\n"
      "def edges(boundary):\n"
      "    f = vtkFeatureEdges()\n"
      "    f.SetInputConnection(r.GetOutputPort())\n"
      "    f.FeatureEdgesOff(); f.ManifoldEdgesOff()\n"
      "    f.SetBoundaryEdges(boundary); f.SetNonManifoldEdges(not boundary)\n"
      "    f.Update()\n"
      "    return f.GetOutput().GetNumberOfCells()\n"
      "m = vtkMassProperties()\n"
      "m.SetInputConnection(r.GetOutputPort())\n"
      "m.Update()\n"
      "print(r.GetOutput().GetNumberOfPolys(), edges(True), edges(False), repr(m.GetVolume()))\n";
  std::string out;
  ASSERT_TRUE(run_python(script, dir, &out)) << out;
  // The edge counts start at -1 so that an unread value cannot pass for the expected 0.
  long polys = 0, boundary = -1, non_manifold = -1;
  double volume = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "%ld %ld %ld %lf", &polys, &boundary, &non_manifold, &volume), 4) << out;
  EXPECT_EQ(polys, m.nt);
  EXPECT_EQ(boundary, 0);
  EXPECT_EQ(non_manifold, 0);
  EXPECT_NEAR(s->volume, volume, 1e-6);
  std::filesystem::remove_all(dir);
}

} // namespace
