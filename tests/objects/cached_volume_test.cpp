// The volume the Draw page caches for each object follows the object's
// contours, whether or not a surface stands beside them: an undo that gives a
// surface back gives back the contours it was built from too, and their
// volume must not be that of the contours the undo took away.

#include "undo_document.h"

#include "resources/planimetry_volume.h"

#include <gtest/gtest.h>

namespace {

class cached_volume : public undo_document {};

// Squares of side 12 pixels of 0.05 cm on frames 0.1 cm apart: 0.36 cm^2 a
// frame, so n contoured frames in a row hold 0.036 (n - 1) cm^3.
TEST_F(cached_volume, every_object_below_the_count_caches_its_contours_volume) {
  struct cache_case {
    const char *name;
    int slot;
    long count;
    double volume;
  };
  const cache_case cases[] = {
      {"contours only", 3, 12, 0.036},
      {"contours and a surface", 7, 12, 0.036},
      {"a surface without contours", 9, 12, 0.0},
      {"contours beyond the count", 3, 2, 0.0},
  };
  for (const cache_case &c : cases) {
    SCOPED_TRACE(c.name);
    object(c.slot).volume = 127.175; // left by an earlier state of the object
    cache_planimetric_volumes(c.count);
    EXPECT_NEAR(object(c.slot).volume, c.volume, 1e-6);
  }
}

// Contours drawn into Femur drop its surface; their undo gives both back, and
// the cache then holds the volume of the contours given back; redo again that
// of the drawn ones.
TEST_F(cached_volume, undo_of_a_drawing_into_an_object_with_a_surface_restores_its_volume) {
  ASSERT_NE(surface(7), nullptr);
  const double before = planimetry_volume(&object(7));
  ASSERT_GT(before, 0.0);
  base_res_t::enable_undo();
  give_contours(7, {1, 2, 3});
  ASSERT_EQ(surface(7), nullptr);
  cache_planimetric_volumes(12);
  const double drawn = object(7).volume;
  ASSERT_GT(drawn, before);
  ASSERT_TRUE(base_res_t::undo());
  ASSERT_NE(surface(7), nullptr);
  cache_planimetric_volumes(12);
  EXPECT_NEAR(object(7).volume, before, 1e-12);
  // Redo takes the surface again and gives the drawn contours' volume back.
  ASSERT_TRUE(base_res_t::redo());
  EXPECT_EQ(surface(7), nullptr);
  cache_planimetric_volumes(12);
  EXPECT_NEAR(object(7).volume, drawn, 1e-12);
}

} // namespace
