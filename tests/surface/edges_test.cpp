// Open edges and boundary loops against VTK's boundary edges, and moving a
// piece of a surface into the import object.

#include "cut_meshes.h"
#include "surface_fixture.h"
#include "vtk_check.h"

#include "surface/wrl_object.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// The mesh without the triangles round each vertex in `holes`.
test_mesh punched(test_mesh m, std::set<int64_t> holes) {
  std::vector<triangle_t> kept;
  // The points all stay in place so the indices of the kept triangles remain valid. A vertex named
  // in `holes` is left without any triangle, and the ring round it becomes an open edge.
  for (const triangle_t &t : m.triangles)
    if (!holes.count(t.v[0]) && !holes.count(t.v[1]) && !holes.count(t.v[2])) kept.push_back(t);
  m.triangles = kept;
  return m;
}

class edges : public surface_fixture {
protected:
  std::unique_ptr<surface_interp> make(const test_mesh &m) { return surface_of(m.points, m.triangles, from_contours); }
  // Returns copies of the loops and deletes the originals, because the vectors find_edges puts in
  // the list belong to the caller. The list starts with a stale loop, so every test also checks
  // that old entries do not survive the call.
  static std::vector<std::vector<int64_t>> loops_of(const surface_interp &s, bool half) {
    std::vector<std::vector<int64_t> *> loops{new std::vector<int64_t>{7}}; // released by find_edges
    s.find_edges(loops, half);
    std::vector<std::vector<int64_t>> out;
    for (auto *l : loops) {
      out.push_back(*l);
      delete l;
    }
    return out;
  }
};

struct edge_case {
  const char *name;
  test_mesh mesh;
  size_t holes;
};

TEST_F(edges, open_edge_points_and_loops_are_vtks_boundary) {
  // The last number is the count of closed boundary loops: none on a closed surface, one per hole,
  // one for the open rim, and one for a lone triangle, whose three edges are all open.
  const edge_case cases[] = {
      {"closed icosphere", icosphere(2, 1.0), 0},
      {"icosphere with two holes", punched(icosphere(2, 1.0), {0, 3}), 2},
      {"hemisphere", uv_mesh(16, 4, false, false, 1.0), 1},
      {"one triangle",
       [] {
         test_mesh m;
         m.add({0, 0, 0}), m.add({1, 0, 0}), m.add({0, 1, 0});
         m.tri(0, 1, 2);
         return m;
       }(),
       1},
  };
  for (const edge_case &c : cases) {
    SCOPED_TRACE(c.name);
    auto s = make(c.mesh);
    // The labels have to be in place before the points are read below, and loops_of works from the
    // same states later on.
    s->label_edges();
    const surf_t &m = *s->get_surf();
    std::set<int64_t> ours;
    for (int64_t i = 0; i < m.np; ++i)
      if (m.points[i].state == state_boundary) ours.insert(i);

    std::string out;
    // vtkFeatureEdges renumbers its output points, so vtkIdFilter first attaches the original
    // indices as an array that travels with them. The script prints the number of connected
    // boundary regions, then the sorted original indices.
    ASSERT_TRUE(vtk_run(m,
                        "from vtkmodules.vtkFiltersCore import vtkFeatureEdges, vtkIdFilter, "
                        "vtkPolyDataConnectivityFilter\n"
                        "ids = vtkIdFilter(); ids.SetInputConnection(src); ids.SetPointIdsArrayName('ids')\n"
                        "ids.PointIdsOn(); ids.CellIdsOff()\n"
                        "f = vtkFeatureEdges(); f.SetInputConnection(ids.GetOutputPort())\n"
                        "f.FeatureEdgesOff(); f.ManifoldEdgesOff(); f.NonManifoldEdgesOff(); f.BoundaryEdgesOn()\n"
                        "c = vtkPolyDataConnectivityFilter(); c.SetInputConnection(f.GetOutputPort())\n"
                        "c.SetExtractionModeToAllRegions(); c.Update()\n"
                        "o = f.GetOutput(); a = o.GetPointData().GetArray('ids')\n"
                        "print(c.GetNumberOfExtractedRegions(), *sorted(int(a.GetValue(i)) for i in "
                        "range(o.GetNumberOfPoints())))\n",
                        &out))
        << out;
    const std::vector<double> v = numbers(out);
    ASSERT_FALSE(v.empty()) << out;
    EXPECT_EQ(size_t(v[0]), c.holes);
    // The region count comes first, so the indices start at the second number. A closed surface
    // prints only the count, which leaves this set empty.
    const std::set<int64_t> theirs(v.begin() + 1, v.end());
    EXPECT_EQ(ours, theirs);

    const auto loops = loops_of(*s, false);
    ASSERT_EQ(loops.size(), c.holes);
    // Holds each triangle edge in its winding direction: triangle (0, 1, 2) gives 0 -> 1, 1 -> 2
    // and 2 -> 0. An open edge belongs to a single triangle, so a loop that ran against the
    // winding would not be found here.
    std::set<std::pair<int64_t, int64_t>> directed;
    for (int64_t t = 0; t < m.nt; ++t)
      for (int e = 0; e < 3; ++e)
        directed.insert({m.triangles[t].v[e], m.triangles[t].v[(e + 1) % 3]});
    std::set<int64_t> looped;
    // Each loop must begin at its smallest index, and the loops must come in rising order of that
    // index. Starting at -1 lets the first loop begin at vertex 0.
    int64_t previous_start = -1;
    for (const auto &l : loops) {
      EXPECT_EQ(l.front(), *std::min_element(l.begin(), l.end()));
      EXPECT_GT(l.front(), previous_start);
      previous_start = l.front();
      for (size_t k = 0; k < l.size(); ++k) {
        EXPECT_TRUE(directed.count({l[k], l[(k + 1) % l.size()]})) << l[k] << " -> " << l[(k + 1) % l.size()];
        looped.insert(l[k]);
      }
    }
    // Together the loops must pass through every open-edge point and no other.
    EXPECT_EQ(looped, ours);
  }
}

TEST_F(edges, a_chain_of_two_edges_and_the_second_half_give_no_loop) {
  test_mesh m = uv_mesh(8, 2, false, false, 1.0);
  auto s = make(m);
  surf_t &mesh = *s->get_surf();
  // Only three neighbouring points of the open ring are edge points.
  for (int64_t i : {0, 1, 2})
    mesh.points[i].state = state_boundary;
  // The states are set by hand in place of label_edges. Edges 0-1 and 1-2 form a chain, but
  // nothing leads from 2 back to 0, so no loop may be reported.
  EXPECT_TRUE(loops_of(*s, false).empty());

  // Two copies of the hemisphere, the second after the first: one layer's
  // loop, and no edge into the second half even where a triangle of the
  // first half reaches it.
  test_mesh two = m;
  // The shift from a point to its copy. Triangles of the second layer add it to each index, so the
  // layers share no vertex.
  const int64_t h = static_cast<int64_t>(m.points.size());
  for (const point_t &p : m.points)
    two.points.push_back(p);
  for (const triangle_t &t : m.triangles)
    two.tri(t.v[0] + h, t.v[1] + h, t.v[2] + h);
  auto layered = make(two);
  // Labelling comes before the triangle is changed, so both rims carry the states of intact
  // hemispheres. The second rim would give a loop of its own if the half flag did not leave it
  // out.
  layered->label_edges();
  // A first-half triangle reaching an edge point of the second half.
  layered->get_surf()->triangles[0].v[2] = h + 1;
  const auto loops = loops_of(*layered, true);
  ASSERT_EQ(loops.size(), 1u);
  for (int64_t v : loops[0])
    EXPECT_LT(v, h);
}

// Two boxes side by side, the second's points and triangles after the first's.
test_mesh two_boxes() {
  // The boxes share no vertex, so they are two separate pieces. The first has points 0 to 7 and
  // triangles 0 to 11, the second points 8 to 15 and triangles 12 to 23.
  test_mesh m = box(0, 1, 0, 1, 0.5);
  const test_mesh b = box(2, 3, 0, 1, 0.5);
  const int64_t h = static_cast<int64_t>(m.points.size());
  for (const point_t &p : b.points)
    m.points.push_back(p);
  for (const triangle_t &t : b.triangles)
    m.tri(t.v[0] + h, t.v[1] + h, t.v[2] + h);
  return m;
}

TEST_F(edges, a_picked_piece_moves_to_the_import_object_in_millimetres) {
  const test_mesh m = two_boxes();
  auto s = make(m);
  // One entry for each of the 16 points. These arrays and the two flags are set only so that the
  // test can see the move drop them.
  s->vertex_thickness.reset(new double[16]());
  s->vertex_shown_value.reset(new double[16]());
  s->mapping_direction.reset(new vertex3d[16]);
  s->shell = true;
  s->vbo_valid = true;
  surf_intersection_t hit;
  hit.vertex = 9; // on the second box
  ASSERT_TRUE(s->patch_to_wrl_object(hit));
  const wrl_object &w = *res->RES_WRL_OBJECT->read(nullptr);
  ASSERT_EQ(w.n_points, 8);
  EXPECT_EQ(w.n_normals, 8);
  ASSERT_EQ(w.n_triangles, 12);
  ASSERT_EQ(w.points.size(), 8u);
  // Point i of the import object was point 8 + i of the surface. Positions go from centimetres to
  // millimetres, while normals keep their length.
  for (int64_t i = 0; i < 8; ++i) {
    EXPECT_EQ(w.points[i], m.points[8 + i].pos * 10.0);
    EXPECT_EQ(w.normals[i], m.points[8 + i].normal);
  }
  // Indices are renumbered to start at 0 in the moved piece, so vertex 8 becomes 0 and vertex 15
  // becomes 7.
  for (int64_t t = 0; t < 12; ++t)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(w.triangles[t].v[k], m.triangles[12 + t].v[k] - 8);
  const surf_t &rest = *s->get_surf();
  ASSERT_EQ(rest.np, 8);
  ASSERT_EQ(rest.nt, 12);
  for (int64_t i = 0; i < 8; ++i)
    EXPECT_EQ(rest.points[i].pos, m.points[i].pos);
  for (int64_t t = 0; t < 12; ++t)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(rest.triangles[t].v[k], m.triangles[t].v[k]);
  // Arrays laid out for 16 vertices no longer match the 8 that remain, so they must be gone, and
  // the buffers must be marked for refilling.
  EXPECT_FALSE(s->vertex_thickness);
  EXPECT_FALSE(s->vertex_shown_value);
  EXPECT_FALSE(s->mapping_direction);
  EXPECT_FALSE(s->shell);
  EXPECT_FALSE(s->vbo_valid);

  // The only piece left: the surface is emptied.
  hit.vertex = 0;
  ASSERT_TRUE(s->patch_to_wrl_object(hit));
  // Still 8 and not 16: a second move replaces what the import object held and does not add to it.
  EXPECT_EQ(w.n_points, 8);
  EXPECT_EQ(s->get_surf()->np, 0);
  EXPECT_EQ(s->get_surf()->nt, 0);
}

TEST_F(edges, a_piece_is_refused_without_a_valid_vertex_or_cap_twins) {
  struct refusal {
    const char *name;
    int64_t vertex;
    std::vector<std::pair<int64_t, int32_t>> states; // vertex, state
    bool moves;
  };
  // Vertex 4 marked as rim lacks a cap at 5, and marked as cap lacks a rim at 3. The one case that
  // moves stands last, because the import object is shared by all cases and the refusals expect it
  // to be empty.
  const refusal cases[] = {
      {"negative vertex", -3, {}, false},
      {"vertex past the points", 16, {}, false},
      {"contour vertex without cap twin", 0, {{4, state_rim}}, false},
      {"cap vertex without contour twin", 0, {{4, state_cap}}, false},
      {"cap vertex on the other box does not matter", 0, {{12, state_cap}}, true},
  };
  for (const refusal &c : cases) {
    SCOPED_TRACE(c.name);
    auto s = make(two_boxes());
    for (auto [v, st] : c.states)
      s->get_surf()->points[v].state = st;
    surf_intersection_t hit;
    hit.vertex = c.vertex;
    EXPECT_EQ(s->patch_to_wrl_object(hit), c.moves);
    EXPECT_EQ(s->get_surf()->np, c.moves ? 8 : 16);
    EXPECT_EQ(res->RES_WRL_OBJECT->read(nullptr)->n_points, c.moves ? 8 : 0);
  }
}

TEST_F(edges, a_contour_vertex_with_its_cap_twin_belongs_to_the_piece) {
  // A fan whose ring carries contour vertices each followed by its cap copy,
  // the caps a separate fan: one piece through the twins.
  test_mesh m;
  // Point 0 is the tip, 1 + 2k a contour vertex, 2 + 2k its cap copy at the same place, and 13 the
  // centre of the caps, which makes 14 points.
  m.add({0, 0, 1});
  for (int k = 0; k < 6; ++k) {
    const double t = 2 * M_PI * k / 6;
    m.add({std::cos(t), std::sin(t), 0});
    m.add({std::cos(t), std::sin(t), 0});
  }
  m.add({0, 0, 0});
  // The modulo closes both fans: for k = 5 the triangles are (0, 11, 1) and (13, 2, 12). The cap
  // triangles run the other way round so that they face down. No triangle joins the two fans.
  for (int k = 0; k < 6; ++k) {
    m.tri(0, 1 + 2 * k, 1 + 2 * ((k + 1) % 6));
    m.tri(13, 2 + 2 * ((k + 1) % 6), 2 + 2 * k);
  }
  auto s = make(m);
  for (int k = 0; k < 6; ++k) {
    s->get_surf()->points[1 + 2 * k].state = state_rim;
    s->get_surf()->points[2 + 2 * k].state = state_cap;
  }
  surf_intersection_t hit;
  hit.vertex = 0;
  ASSERT_TRUE(s->patch_to_wrl_object(hit));
  EXPECT_EQ(res->RES_WRL_OBJECT->read(nullptr)->n_points, 14);
  EXPECT_EQ(res->RES_WRL_OBJECT->read(nullptr)->n_triangles, 12);
}

// A closed surface from contours: each contour vertex is followed by its cap
// copy, so the piece crosses into the caps and moves whole; with one copy
// moved off its contour vertex the piece is refused and nothing changes.
TEST_F(edges, a_surface_from_contours_moves_only_with_its_cap_twins) {
  scales(0.02, 0.05);
  for (double z : {0.0, 0.05, 0.1, 0.15})
    object().insert_at_frame(add_frame({0, 0, float(z), 0, 0, 0}), circle(64, 64, 20, 64));
  auto s = build(2);
  surf_t &m = *s->get_surf();
  ASSERT_GT(m.nt, 0);
  // The first contour vertex; the search stops as soon as one is found.
  int64_t rim = -1;
  for (int64_t i = 0; i < m.np && rim < 0; ++i)
    if (m.points[i].state == state_rim) rim = i;
  ASSERT_GE(rim, 0);
  ASSERT_EQ(m.points[rim + 1].state, state_cap);
  ASSERT_EQ(m.points[rim + 1].pos, m.points[rim].pos);
  // Copied now because m refers to the live surface, whose counts fall to 0 after the move.
  const int64_t np = m.np, nt = m.nt;
  // Even a billionth of a centimetre parts the twins, as their positions have to agree exactly.
  m.points[rim + 1].pos.z += 1e-9;
  // A byte copy of all points, taken after the shift, so that any change made by a refused move
  // shows up.
  const std::string before(reinterpret_cast<const char *>(m.points.get()), sizeof(point_t) * m.np);
  surf_intersection_t hit;
  hit.vertex = m.np / 2;
  EXPECT_FALSE(s->patch_to_wrl_object(hit));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(m.points.get()), sizeof(point_t) * m.np), before);
  EXPECT_EQ(res->RES_WRL_OBJECT->read(nullptr)->n_points, 0);

  m.points[rim + 1].pos = m.points[rim].pos;
  EXPECT_TRUE(s->patch_to_wrl_object(hit));
  EXPECT_EQ(res->RES_WRL_OBJECT->read(nullptr)->n_points, np);
  EXPECT_EQ(res->RES_WRL_OBJECT->read(nullptr)->n_triangles, nt);
  EXPECT_EQ(m.np, 0);
}

} // namespace
