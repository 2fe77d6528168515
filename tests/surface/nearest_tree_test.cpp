// The bounding-box tree answers nearest-point queries as the triangle hash
// does: the same distance, point and normal, and no answer where the nearest
// point lies on an open edge, near the surface, far from it and inside it; and
// it tells whether its meshes close.

#include "cut_meshes.h"
#include "surface_fixture.h"

#include "tools/bench/vtk_legacy.h"

#include "surface/nearest_tree.h"
#include "surface/surface_hash.h"

#include <gtest/gtest.h>
#include <random>

namespace {

class nearest_tree_test : public surface_fixture {};

test_mesh bumpy(int rings, int around) {
  test_mesh m;
  vtk_legacy::bumpy_sphere({0.2, -0.1, 0.3}, 2.0, rings, around, &m.points, &m.triangles);
  return m;
}

TEST_F(nearest_tree_test, answers_as_the_hash_does_near_far_and_inside) {
  struct mesh_case {
    const char *name;
    test_mesh mesh;
    bool label_edges; // an open mesh: its rim counts as an open edge
    bool closes;
  };
  const mesh_case meshes[] = {
      {"closed icosphere", icosphere(3, 1.5), false, true},
      {"open dome", uv_mesh(40, 12, false, false, 1.5), true, false},
      {"bumpy sphere", bumpy(120, 120), false, true},
  };
  // Query shells as multiples of the size, with the search radius (cm).
  struct shell_case {
    double from, to, r;
  };
  const shell_case shells[] = {{0.9, 1.1, 5}, {0.0, 0.8, 5}, {0.95, 1.05, 0.05}, {3, 40, 1e10}, {1.5, 3, 0.5}};
  for (const mesh_case &c : meshes) {
    auto s = surface_of(c.mesh.points, c.mesh.triangles, from_contours);
    if (c.label_edges) s->label_edges();
    surface_hash h(s->get_surf(), false);
    nearest_tree tree(h);
    ASSERT_FALSE(tree.empty()) << c.name;
    EXPECT_EQ(tree.closed(), c.closes) << c.name;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(-1, 1);
    int found = 0, unseen = 0;
    for (const shell_case &sh : shells) {
      std::uniform_real_distribution<double> radius(sh.from * 1.5, sh.to * 1.5);
      for (int i = 0; i < 1500; ++i) {
        const vertex3d p = vertex3d(unit(rng), unit(rng), unit(rng)).norm() * radius(rng);
        double d1 = 0, d2 = 0;
        vertex3d at1, at2, n1, n2;
        h.surface_nearest(p, {}, 0, sh.r, d1, at1, n1, false);
        tree.nearest(p, sh.r, d2, at2, n2);
        ASSERT_NEAR(d2, d1, 1e-9) << c.name << " r " << sh.r << " query " << i;
        if (d1 >= 1e10) {
          ++unseen;
          continue;
        }
        ++found;
        ASSERT_NEAR((at2 - at1).length(), 0, 1e-9) << c.name << " query " << i;
        ASSERT_NEAR((n2 - n1).length(), 0, 1e-9) << c.name << " query " << i;
      }
    }
    // Both kinds of answer were asked for.
    EXPECT_GT(found, 1000) << c.name;
    if (c.label_edges) {
      EXPECT_GT(unseen, 100) << c.name;
    }
  }
}

TEST_F(nearest_tree_test, an_empty_hash_gives_no_answer) {
  surface_hash h;
  nearest_tree tree(h);
  EXPECT_TRUE(tree.empty());
  EXPECT_FALSE(tree.closed());
  double d = 0;
  vertex3d at, n;
  tree.nearest({1, 2, 3}, 1e10, d, at, n);
  EXPECT_EQ(d, 1e10);
}

} // namespace
