// The landmark list: finding a landmark by name (a surface landmark also by
// its object number and name), named landmarks and the automatic names of new
// ones, and spine landmarks placed only through the spine rules.

#include "core/landmark.h"

#include <gtest/gtest.h>

namespace {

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

TEST_P(landmark_find, by_name_or_object_and_name) {
  landmarks l = sample();
  landmarks::iterator at = l.end();
  EXPECT_EQ(l.find(GetParam().name, &at), GetParam().index >= 0);
  const landmarks &c = l;
  landmarks::const_iterator cat = c.end();
  EXPECT_EQ(c.find(GetParam().name, &cat), GetParam().index >= 0);
  if (GetParam().index >= 0) {
    EXPECT_EQ(at - l.begin(), GetParam().index);
    EXPECT_EQ(cat - c.begin(), GetParam().index);
  } else {
    EXPECT_EQ(at, l.end()); // left as it was
    EXPECT_EQ(cat, c.end());
  }
}

INSTANTIATE_TEST_SUITE_P(names, landmark_find,
                         ::testing::Values(find_case{"Apex", 0}, find_case{"Obj 3 frm 12 intercept", 1},
                                           find_case{"Ridge", 2}, find_case{"7:Ridge", 2}, find_case{"6:Ridge", -1},
                                           find_case{"3:Apex", -1}, find_case{"apex", -1}, find_case{"", -1}));

TEST(landmark_store, a_named_landmark_is_appended_with_its_kind) {
  landmarks l = sample();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1].kind, LMARK_2D);
  EXPECT_EQ(l[1].position, vertex3d(0.5, 0.25, 12)); // the frame in z
  EXPECT_EQ(l[3].kind, LMARK_FIDUCIAL);
  EXPECT_EQ(l[3].name, "Apex");
  EXPECT_EQ(l[3].object, 0);
  EXPECT_EQ(l.add(vertex3d(), "Tip", LMARK_DATA), 4);
}

TEST(landmark_store, a_new_landmark_takes_the_first_free_number_of_its_kind) {
  landmarks list;
  EXPECT_EQ(list.add(vertex3d(1, 2, 3), LMARK_DATA), 0);
  EXPECT_EQ(list[0].name, "Landmark 1");
  EXPECT_EQ(list[0].position, vertex3d(1, 2, 3));
  list.add(vertex3d(), "Landmark 3", LMARK_DATA);
  list.add(vertex3d(), LMARK_DATA);
  EXPECT_EQ(list.back().name, "Landmark 2");
  list.add(vertex3d(), LMARK_DATA);
  EXPECT_EQ(list.back().name, "Landmark 4");
  EXPECT_EQ(list.add(vertex3d(), LMARK_FIDUCIAL), 4);
  EXPECT_EQ(list.back().name, "Fiducial 1");
  EXPECT_EQ(list.back().kind, LMARK_FIDUCIAL);
  list.add(vertex3d(), LMARK_2D);
  EXPECT_EQ(list.back().name, "Landmark 5");
  EXPECT_EQ(list.back().kind, LMARK_2D);
}

TEST(landmark_store, a_spine_landmark_is_placed_only_by_the_spine_rules) {
  landmarks list;
  EXPECT_EQ(list.add(vertex3d(1, 1, 1), 0, 3), -1);
  EXPECT_TRUE(list.empty());
  landmarks::spine_proc = [](landmarks &l, vertex3d at, int side, int vertebra) {
    landmark_t m;
    m.position = at;
    m.kind = LMARK_SPINE;
    m.side = side;
    m.vertebra = vertebra;
    l.push_back(m);
    return (long)l.size() - 1;
  };
  EXPECT_EQ(list.add(vertex3d(1, 1, 1), 2, 3), 0);
  landmarks::spine_proc = nullptr;
  EXPECT_EQ(list[0].side, 2);
  EXPECT_EQ(list[0].vertebra, 3);
}

TEST(landmark_store, a_spine_landmark_is_found_by_side_and_vertebra) {
  landmarks l;
  auto spine = [&l](const char *name, lmark_t kind, int side, int vertebra) {
    landmark_t m;
    m.name = name;
    m.kind = kind;
    m.side = side;
    m.vertebra = vertebra;
    l.push_back(m);
  };
  spine("T1 Spinous Process", LMARK_DATA, 1, 5); // not a spine landmark: never found
  spine("T1 Spinous Process", LMARK_SPINE, 1, 5);
  spine("Spine Left Lower", LMARK_SPINE, 0, -1);
  spine("T1 Spinous Process", LMARK_SPINE, 1, 5); // a second: the first is found
  struct {
    int side, vertebra;
    long index; // -1: none
  } cases[] = {{1, 5, 1}, {0, -1, 2}, {0, 5, -1}, {1, 6, -1}, {2, -1, -1}};
  for (const auto &c : cases) {
    landmarks::iterator at = l.begin();
    EXPECT_EQ(l.find(c.side, c.vertebra, &at), c.index >= 0);
    const landmarks &cl = l;
    landmarks::const_iterator cat = cl.begin();
    EXPECT_EQ(cl.find(c.side, c.vertebra, &cat), c.index >= 0);
    // A miss leaves the iterator at the end.
    EXPECT_EQ(at - l.begin(), c.index >= 0 ? c.index : long(l.size()));
    EXPECT_EQ(cat - cl.begin(), c.index >= 0 ? c.index : long(l.size()));
  }
  EXPECT_STREQ(spine_vertebrae[0], "C3");
  EXPECT_STREQ(spine_vertebrae[16], "T12");
  EXPECT_STREQ(spine_vertebrae[spine_vertebra_count - 1], "L5");
}

} // namespace
