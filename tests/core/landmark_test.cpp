// Finding landmarks by name (surface landmarks also by object number and
// name) and adding named ones.

#include "core/landmark.h"

#include <gtest/gtest.h>

namespace {

// Two entries share the name Apex, at indexes 0 and 3, so a search that gives 0 shows that the
// first match wins. Ridge is built by hand because it needs an object number, which the add calls
// here do not pass.
landmarks sample() {
  landmarks l;
  l.add(vertex3d(1, 2, 3), "Apex", LMARK_DATA);
  l.add(vertex3d(0.5, 0.25, 12), "Obj 3 frm 12 intercept", LMARK_2D);
  landmark_t on_surface;
  on_surface.name = "Ridge";
  on_surface.kind = LMARK_SURFACE;
  on_surface.object = 7;
  l.push_back(on_surface);
  l.add(vertex3d(), "Apex", LMARK_FIDUCIAL); // a second of the same name
  return l;
}

struct find_case {
  const char *name;
  long index; // -1: not found
};

class landmark_find : public ::testing::TestWithParam<find_case> {};

// Runs each name through both the mutable and the const find. Only the mutable one has its
// position compared, as an offset from begin().
TEST_P(landmark_find, by_name_or_object_and_name) {
  landmarks l = sample();
  landmarks::iterator at = l.end();
  EXPECT_EQ(l.find(GetParam().name, &at), GetParam().index >= 0);
  if (GetParam().index >= 0) {
    EXPECT_EQ(at - l.begin(), GetParam().index);
  }
  const landmarks &c = l;
  landmarks::const_iterator cat;
  EXPECT_EQ(c.find(GetParam().name, &cat), GetParam().index >= 0);
}

// The number before the colon must be the landmark's own object: 7:Ridge matches and 6:Ridge does
// not. 3:Apex fails because Apex is not a surface landmark, and apex because case counts.
INSTANTIATE_TEST_SUITE_P(names, landmark_find,
                         ::testing::Values(find_case{"Apex", 0}, find_case{"Obj 3 frm 12 intercept", 1},
                                           find_case{"Ridge", 2}, find_case{"7:Ridge", 2}, find_case{"6:Ridge", -1},
                                           find_case{"3:Apex", -1}, find_case{"apex", -1}, find_case{"", -1}));

TEST(landmark_add, appends_a_named_landmark_of_the_kind) {
  landmarks l = sample();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1].kind, LMARK_2D);
  EXPECT_EQ(l[1].position, vertex3d(0.5, 0.25, 12)); // the frame in z
  EXPECT_EQ(l[3].kind, LMARK_FIDUCIAL);
  EXPECT_EQ(l[3].name, "Apex");
  EXPECT_EQ(l[3].object, 0);
}

} // namespace
