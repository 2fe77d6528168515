// The landmark list: finding a landmark by name and the automatic names of new
// landmarks.

#include "core/landmark.h"

#include <gtest/gtest.h>

namespace {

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

TEST(landmark_store, a_surface_landmark_is_found_by_its_name_or_object_and_name) {
  landmarks list;
  list.add(vertex3d(), "Tip", LMARK_DATA);
  landmark_t s;
  s.name = "Apex";
  s.kind = LMARK_SURFACE;
  s.object = 4;
  list.push_back(s);
  landmarks::iterator found;
  ASSERT_TRUE(list.find("Apex", &found));
  EXPECT_EQ(found - list.begin(), 1);
  ASSERT_TRUE(list.find("4:Apex", &found));
  EXPECT_EQ(found - list.begin(), 1);
  EXPECT_FALSE(list.find("3:Apex", &found));
  EXPECT_FALSE(list.find("0:Tip", &found));
  EXPECT_TRUE(list.find("Tip", &found));
  EXPECT_EQ(found, list.begin());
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

} // namespace
