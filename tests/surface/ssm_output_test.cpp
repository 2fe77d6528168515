// The fitted shape model written into objects: sub-structures warped beside
// scipy's RBFInterpolator, the refusals of the warp, contours cut frame by
// frame, and the model surface copied with its landmarks.

#include "fit_fixture.h"

#include "core/landmark.h"
#include "resources/object_bookkeeping.h"
#include "support/log_capture.h"
#include "support/undo_walk.h"
#include "surface/fit_transforms.h"

namespace {

// Writes a fitted model into numbered objects and checks what arrives there and what is left
// alone. scene must run first, because it makes the frames and the model mesh from which
// add_substructures derives its nodes. A warp is then defined by the nodes, whose targets are the
// registered model vertices, and it carries surfaces, curves and landmarks into consecutive
// objects. Model points are in millimetres while sub-structures and stored results are in
// centimetres, so conversions by ten appear throughout.
class output_test : public fit_fixture {
protected:
  std::vector<vertex3d> points;
  std::vector<ssm_triangle_t> triangles;

  // Frames 0 to 14 one millimetre apart (pixels of 1 mm) and a model
  // ellipsoid about (30, 30, 7) mm that every frame cuts.
  fit_model &scene() {
    scales(0.1, 0);
    for (int i = 0; i < 15; ++i)
      add_frame({0, 0, float(i) * 0.1f, 0, 0, 0});
    // The half-axis of 9.5 mm about z = 7 spans -2.5 to 16.5 mm, beyond the frames at 0 to 14 mm
    // on both sides. In x the model runs from 20 to 40 mm, which the width test relies on.
    ellipsoid(10, 8, 9.5, 12, 20, &points, &triangles, vertex3d(30, 30, 7));
    return install_mesh(points, triangles, {3, 50});
  }
  // The model mesh in centimetres with every third vertex a node, and a small
  // tetrahedron with a curve and a landmark.
  void add_substructures(bool flat_nodes = false, size_t every = 3) {
    // With flat_nodes set, just the vertices at z = 7 mm remain nodes. They lie in one plane and
    // cannot determine a warp in space, which gives the refusal test its insufficient set.
    fit_model &f = model();
    ssm_substructure_t nodes;
    nodes.name = "nodes";
    for (size_t i = 0; i < points.size(); ++i) {
      // Vertices keep the model's order, since a node is paired with the model vertex of the same
      // index to find where it must go.
      nodes.points.push_back(points[i] / 10.0);
      nodes.is_rbf_node.push_back(i % every == 0 && (!flat_nodes || std::fabs(points[i].z - 7) < 1e-9));
    }
    nodes.triangles = triangles;
    ssm_substructure_t tet;
    tet.name = "tet";
    tet.points = {{3, 3, 0.5}, {3.4, 3, 0.6}, {3, 3.4, 0.7}, {3.1, 3.1, 1.0}};
    // The tetrahedron has no nodes of its own, so its points, curve and landmark move purely by
    // the warp that the other sub-structure defines.
    tet.is_rbf_node.assign(4, false);
    tet.triangles = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    ssm_substructure_curve_t c;
    c.points = {{3.05, 3.05, 0.6}, {3.2, 3.1, 0.7}};
    c.normals = {{0, 0, 1}, {1, 0, 0}};
    c.closed = 1;
    c.name = "rim";
    tet.curves.push_back(c);
    tet.landmarks.push_back({{3.1, 3.0, 0.8}, {0, 1, 0}, "tip"});
    // The order fixes the destination: with first object 10, the tetrahedron goes into object 10
    // and the node mesh into 11.
    f.substructures = {tet, nodes};
  }
  size_t object_landmarks(int o) const {
    const landmarks &l = *res->RES_LANDMARKS->read(nullptr);
    return size_t(std::count_if(l.begin(), l.end(), [o](const landmark_t &m) { return m.object == o; }));
  }
  size_t object_curves(int o) const {
    const curve_set &c = *res->RES_CURVE->read(nullptr);
    return size_t(std::count_if(c.begin(), c.end(), [o](const curve &k) { return k.object == o; }));
  }
  const surface_interp *surface(int o) const { return res->RES_SURFACE->read(nullptr)[o]; }
};

// The registration is the identity and the mesh is undeformed, so each node maps to itself. The
// warp must then reproduce the tetrahedron too, though none of its points is a node.
TEST_F(output_test, an_identity_fit_keeps_every_sub_structure_where_it_was) {
  scene();
  add_substructures();
  log_capture log;
  EXPECT_EQ(model().interpolate_substructure(10), 1) << log.dump();
  for (int j : {0, 1}) {
    const ssm_substructure_t &s = model().substructures[size_t(j)];
    ASSERT_TRUE(surface(10 + j));
    const surf_t &m = surface(10 + j)->surf;
    ASSERT_EQ(m.np, int64_t(s.points.size()));
    for (int64_t i = 0; i < m.np; ++i)
      EXPECT_LT((m.points[i].pos - s.points[size_t(i)]).length(), 1e-9) << j << " " << i;
  }
}

TEST_F(output_test, the_warp_equals_scipy_and_fills_named_objects) {
  fit_model &f = scene();
  add_substructures();
  f.registration.forward(3, -2, 1, 12, -7, 5);
  scale_block(&f.registration, 0.95);
  // The shift in x grows with y: a vertex at y = 40 moves 0.2 mm and one at y = 30 does not.
  // Together with the lift of 0.3 mm this is no similarity, so a warp that followed the
  // registration alone would fail.
  for (size_t i = 0; i < points.size(); ++i) // a local deformation too
    f.model_object.warped_points[i] = points[i] + vertex3d(0.02 * (points[i].y - 30), 0, 0.3);
  // Leftovers in the target objects: this curve in 11 and the landmark below in 10 must both be
  // gone after the warp, though the new contents of 11 include no curve.
  res->RES_CURVE->read(nullptr)->push_back(curve{{}, false, false, "old", 11});
  res->RES_LANDMARKS->read(nullptr)->add(vertex3d(1, 1, 1), vertex3d(0, 0, 1), 10, "old");
  log_capture log;
  ASSERT_EQ(f.interpolate_substructure(10), 1) << log.dump();

  std::vector<double> x, y, p, n;
  // The step of 3 has to match the default of add_substructures; otherwise the peer would
  // interpolate from other nodes than the program does.
  for (size_t b = 0; b < points.size(); b += 3) {
    // The registration works in millimetres, so it is applied to the warped vertex first and the
    // result is divided by ten afterwards.
    const vertex3d a = points[b] / 10.0, c = f.registration * f.model_object.warped_points[b] / 10.0;
    x.insert(x.end(), {a.x, a.y, a.z});
    y.insert(y.end(), {c.x, c.y, c.z});
  }
  const ssm_substructure_t &tet = f.substructures[0];
  // The four tetrahedron points get zero directions so that positions and directions stay in step.
  // The order is tetrahedron 0 to 3, curve points 4 and 5, landmark 6, and the checks below index
  // the peer's answers by it.
  std::vector<vertex3d> at = tet.points, dir(4);
  at.insert(at.end(), tet.curves[0].points.begin(), tet.curves[0].points.end());
  dir.insert(dir.end(), tet.curves[0].normals.begin(), tet.curves[0].normals.end());
  at.push_back(tet.landmarks[0].position);
  dir.push_back(tet.landmarks[0].normal);
  for (size_t i = 0; i < at.size(); ++i) {
    p.insert(p.end(), {at[i].x, at[i].y, at[i].z});
    n.insert(n.end(), {dir[i].x, dir[i].y, dir[i].z});
  }
  for (auto [name, values] : {std::pair{"x", &x}, {"y", &y}, {"p", &p}, {"n", &n}})
    write_doubles(temp(std::string(name) + ".bin"), *values);
  // The edge from point 0 to point 2, the first of the first triangle: (0, 0.4, 0.2) cm apart, so
  // about 0.447 cm.
  const double e = (tet.points[0] - tet.points[2]).length();
  std::istringstream in =
      peer("rbf " + temp("x.bin") + " " + temp("y.bin") + " " + temp("p.bin") + " " + temp("n.bin") + " " + num(e));
  std::vector<vertex3d> pos(at.size()), carried(at.size());
  for (size_t i = 0; i < at.size(); ++i)
    in >> pos[i].x >> pos[i].y >> pos[i].z >> carried[i].x >> carried[i].y >> carried[i].z;
  ASSERT_TRUE(in);

  const surf_t &m = surface(10)->surf;
  ASSERT_EQ(m.np, 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_LT((m.points[i].pos - pos[size_t(i)]).length(), 1e-8) << i;
  const curve_set &curves = *res->RES_CURVE->read(nullptr);
  EXPECT_EQ(object_curves(11), 0u);
  ASSERT_EQ(object_curves(10), 1u);
  const curve &rim = *std::find_if(curves.begin(), curves.end(), [](const curve &c) { return c.object == 10; });
  EXPECT_EQ(rim.name, "rim");
  EXPECT_TRUE(rim.closed);
  ASSERT_EQ(rim.points.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_LT((rim.points[k].pos - pos[4 + k]).length(), 1e-8) << k;
    EXPECT_LT((rim.points[k].normal - carried[4 + k]).length(), 1e-8) << k;
  }
  landmarks &list = *res->RES_LANDMARKS->read(nullptr);
  landmarks::iterator tip;
  ASSERT_TRUE(list.find("tip", 10, &tip));
  EXPECT_EQ(tip->kind, LMARK_SURFACE);
  EXPECT_LT((tip->position - pos[6]).length(), 1e-8);
  EXPECT_LT((tip->normal - carried[6]).length(), 1e-8);
  EXPECT_EQ(object_landmarks(10), 1u); // the old one is gone
  EXPECT_EQ(object(10).name, "interpolated tet");
  EXPECT_EQ(object(11).name, "interpolated nodes");
  for (int o : {10, 11})
    EXPECT_EQ(object(o).opacity, 0.5);
  EXPECT_FALSE(object(11).sets.empty()); // the frames cut the warped model mesh
}

// Each case plants contents in the target objects, asks for a warp that must fail, and checks that
// names, contours, curves, landmarks and surfaces are as before. A refusal therefore has to be
// settled before the first write, including the one for nodes that give no solvable system.
TEST_F(output_test, the_warp_refuses_before_it_changes_anything) {
  const struct {
    const char *message;
    int first;
    bool flat, many, twin;
  } cases[] = {{"Insufficient RBF nodes\n", 10, true, false, false},
               {"Not enough objects for the sub-structures\n", 199, false, false, false},
               {"Too many RBF nodes\n", 10, false, true, false},
               // Two nodes at one place going to different places: no warp does it.
               {"Insufficient RBF nodes\n", 10, false, false, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    scene();
    if (c.many) {
      // 10001 nodes on the model's own mesh of one triangle.
      std::vector<vertex3d> cloud;
      // A grid of 17 by 19 points per layer, 323 in all, keeps the points distinct: point 323 is
      // the first of layer 1. With a step of 1 every one becomes a node, so the count is the
      // reason for refusal.
      for (int i = 0; i < 10001; ++i)
        cloud.push_back(vertex3d(i % 17, (i / 17) % 19, i / 323));
      points = cloud;
      triangles = {{0, 1, 2}};
      install_mesh(points, triangles);
    }
    add_substructures(c.flat, c.many ? 1 : 3);
    if (c.twin) {
      ssm_substructure_t &nodes = model().substructures[1];
      // Vertices 0 and 3 are both nodes only while the step is 3; without that, moving one onto
      // the other would not create the contradiction.
      ASSERT_TRUE(nodes.is_rbf_node[0] && nodes.is_rbf_node[3]);
      nodes.points[3] = nodes.points[0];
    }
    object(10).name = "kept";
    object(10).insert_at_frame(0, circle(5, 5, 3, 8));
    object(199).name = "kept";
    // Sizes are taken after the set-up of this pass, so the comparison covers just what the
    // refused warp does.
    const size_t curves = res->RES_CURVE->read(nullptr)->size(), marks = res->RES_LANDMARKS->read(nullptr)->size();
    log_capture log;
    EXPECT_EQ(model().interpolate_substructure(c.first), -1);
    EXPECT_TRUE(log.has(wxLOG_Warning, c.message)) << log.dump();
    for (int o : {10, 11, 199, 200 - 1})
      EXPECT_FALSE(object(o).name.StartsWith("interpolated"));
    EXPECT_EQ(object(10).sets.size(), 1u);
    EXPECT_EQ(res->RES_CURVE->read(nullptr)->size(), curves);
    EXPECT_EQ(res->RES_LANDMARKS->read(nullptr)->size(), marks);
    EXPECT_FALSE(surface(10));
  }
}

// Starting at frame 7 with a step of 5, frames 2, 7 and 12 are filled, which is i % 5 == 2. With
// frames set to 0 the rest of the object is emptied, so the old contours on frames such as 0 and 8
// vanish.
TEST_F(output_test, contours_go_to_every_fifth_frame_from_the_current_one) {
  scene();
  // Centred ten pixels from the model in x and y, so its first vertex differs from that of a new
  // contour and tells old from new.
  const contour old = circle(40, 40, 3, 8);
  for (int i = 0; i < 15; ++i)
    object(4).insert_at_frame(i, old);
  res->RES_BUF_CURRENT_FRAME->write(7);
  page.step = 5;
  page.frames = 0;
  model().contours_to_object(4);
  for (int i = 0; i < 15; ++i) {
    const auto &sets = object(4).sets;
    const auto set = std::find_if(sets.begin(), sets.end(), [i](const contour_set &s) { return s.frame == i; });
    const bool filled = set != sets.end() && !set->contours.empty();
    EXPECT_EQ(filled, i % 5 == 2) << i;
    if (filled) {
      EXPECT_NE(set->contours[0].vertices[0], old.vertices[0]);
    }
  }
  // Low: frames after the current one keep what they had.
  for (int i = 0; i < 15; ++i)
    object(5).insert_at_frame(i, old);
  page.frames = 1;
  page.step = 0; // counts as 1
  model().contours_to_object(5);
  for (const contour_set &s : object(5).sets) {
    ASSERT_FALSE(s.contours.empty());
    // Equality must hold in both directions: frames 0 to 7 have new contours, and frames 8 to 14
    // still have the old one.
    EXPECT_EQ(s.contours[0].vertices[0] == old.vertices[0], s.frame > 7) << s.frame;
  }
}

TEST_F(output_test, the_mapped_surface_carries_the_fitting_landmarks_and_drops_far_contours) {
  fit_model &f = scene();
  res->RES_CURVE->read(nullptr)->push_back(curve{{}, false, false, "old", 6});
  // A frame 21 pixels wide: the model reaches beyond x = 2W + 1.
  res->RES_BUF_WIDTH->write(10);
  page.frames = 0;
  page.step = 1;
  model().contours_to_object(7);
  bool far = false;
  // Cutting contours directly keeps those beyond the frame, which proves that the far ones exist.
  // map_surface must then drop them, so the empty object 6 below is not just a model that missed
  // the frames.
  for (const contour_set &s : object(7).sets)
    for (const contour &c : s.contours)
      for (const vertex2d &v : c.vertices)
        far = far || v.x >= 2 * 10 + 1;
  EXPECT_TRUE(far);
  model().map_surface(6);
  EXPECT_EQ(object(6).name, "fitted shape model");
  EXPECT_EQ(object(6).opacity, 0.5);
  EXPECT_TRUE(object(6).sets.empty());
  EXPECT_EQ(object_curves(6), 0u);
  ASSERT_TRUE(surface(6));
  EXPECT_EQ(surface(6)->surf.np, int64_t(points.size()));
  landmarks &list = *res->RES_LANDMARKS->read(nullptr);
  EXPECT_EQ(object_landmarks(6), 2u);
  for (size_t k = 0; k < 2; ++k) {
    landmarks::iterator l;
    ASSERT_TRUE(list.find("fitted " + f.landmarks[k].name, 6, &l));
    EXPECT_LT((l->position - points[size_t(f.landmarks[k].index)] / 10.0).length(), 1e-12);
    // The stored normal and the model's normal have a dot product of 1 only if they point the same
    // way at unit length; the registration here is the identity, so no rotation comes between
    // them.
    EXPECT_NEAR(l->normal.dot(f.model_object.warped_normals[size_t(f.landmarks[k].index)]), 1, 1e-9);
  }
  // Inside the frame's reach the contours are kept.
  res->RES_BUF_WIDTH->write(512);
  model().map_surface(6);
  EXPECT_FALSE(object(6).sets.empty());
}

// The fitted model and the interpolated sub-structures go into objects with
// their landmarks and curves: Undo, Redo and Undo give back each point of the
// history whatever groups are unticked after them.
TEST_F(output_test, fitted_objects_are_undone_and_redone_whole_whatever_groups_are_unticked) {
  scene();
  add_substructures();
  constexpr long landmarks_and_contours = 2 | 4;
  const long all = res->RES_UNDO_GROUPS->read(nullptr);
  // Every slot named as a new document names it.
  clear_object(true, false, false, -1, -1, -1);
  // Pending writes are made to happen before undo is enabled, so the set-up does not become part
  // of the history that is walked.
  base_res_t::make_pending_writes_happen();
  base_res_t::enable_undo();
  log_capture log;
  walk_unticked_groups([this] { model().map_surface(6); }, landmarks_and_contours, all);
  // A failed ASSERT returns from the lambda alone, not from the test, so the walk goes on after
  // it.
  walk_unticked_groups([this] { ASSERT_EQ(model().interpolate_substructure(10), 1); }, landmarks_and_contours, all);
  base_res_t::disable_undo();
}

TEST_F(output_test, map_surface_without_a_model_warns) {
  log_capture log;
  model().map_surface(3);
  EXPECT_TRUE(log.has(wxLOG_Warning, "First load a shape model\n")) << log.dump();
  EXPECT_NE(object(3).name, "fitted shape model");
}

} // namespace
