/*
 * Checks the numbers measured from up to three landmarks in slots A, B and C. slotted builds a
 * store and a matching selection, measure_landmarks turns them into a grid of cells, three
 * distances and the locate flag, and shown renders absent values as dashes so that results compare
 * as text. Positions are given in cm and expected in mm, so 1 reads 10.00. Rows 0 to 2 of the grid
 * are x, y and z, row 3 is the angle at each landmark, and the distances run A-B, A-C, B-C.
 */
#include "app/logic/landmark_measurements.h"

#include "support/landmark_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A cell as the page shows it.
std::string shown(const std::optional<double> &v) { return v ? wxString::Format("%.2lf", *v).utf8_string() : "--.--"; }

landmark_t at(lmark_t kind, const char *name, vertex3d p) { return landmark_record(kind, name, p); }

// The store's landmarks into slots A, B and C (nullptr: a free slot).
struct slotted {
  landmarks store;
  landmark_selection selection;
  // A null mark still advances s, so its slot stays free and later marks keep their letters. Pass
  // at most three marks.
  slotted(std::initializer_list<const landmark_t *> marks) {
    int s = 0;
    for (const landmark_t *l : marks) {
      if (l) {
        store.push_back(*l);
        selection.slots[s] = {true, landmark_list_text(*l), l->name};
      }
      ++s;
    }
  }
};

struct expected {
  std::string coords[4][3];
  std::string distances[3];
  bool locate;
};

void expect_shows(const landmark_measures &m, const expected &e) {
  // A failure here leaves only this helper; the calling test goes on.
  ASSERT_TRUE(m.complete());
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(shown(m.cells[r][c]), e.coords[r][c]) << "row " << r << " column " << c;
  for (int d = 0; d < 3; ++d)
    EXPECT_EQ(shown(m.distances[d]), e.distances[d]) << "distance " << d;
  EXPECT_EQ(m.locate, e.locate);
}

TEST(landmark_measurements, a_right_angle_in_space) {
  const landmark_t a = at(LMARK_DATA, "A", {0, 0, 0}), b = at(LMARK_DATA, "B", {1, 0, 0}),
                   c = at(LMARK_DATA, "C", {0, 1, 0});
  slotted s{&a, &b, &c};
  expect_shows(
      measure_landmarks(s.store, s.selection),
      {{{"0.00", "10.00", "0.00"}, {"0.00", "0.00", "10.00"}, {"0.00", "0.00", "0.00"}, {"90.00", "45.00", "45.00"}},
       {"10.00", "10.00", "14.14"},
       true});
}

// B lies between A and C, so its angle is 180 and the others are 0. With fractions such as 0.1 a
// computed cosine can land just beyond 1 or -1, where an arc cosine has no value, and the angles
// must still come out.
TEST(landmark_measurements, three_on_a_line_still_get_angles) {
  const landmark_t a = at(LMARK_DATA, "A", {0, 0, 0}), b = at(LMARK_SURFACE, "B", {0.1, 0.2, 0.3}),
                   c = at(LMARK_SPINE, "C", {0.3, 0.6, 0.9});
  slotted s{&a, &b, &c};
  const landmark_measures m = measure_landmarks(s.store, s.selection);
  EXPECT_EQ(shown(m.cells[3][0]), "0.00");
  EXPECT_EQ(shown(m.cells[3][1]), "180.00");
  EXPECT_EQ(shown(m.cells[3][2]), "0.00");
  EXPECT_TRUE(m.locate);
}

TEST(landmark_measurements, landmarks_of_a_frame_measure_within_it_only) {
  // c4 has z 3.6, which rounds to frame 4 and so joins a and b, while c5 lies in frame 5. d has
  // the very position of a but is a data landmark.
  const landmark_t a = at(LMARK_2D, "A", {1, 1, 4}), b = at(LMARK_2D, "B", {1, 2, 4}),
                   c5 = at(LMARK_2D, "C", {2, 2, 5}), c4 = at(LMARK_2D, "C", {2, 1, 3.6}),
                   d = at(LMARK_DATA, "C", {1, 1, 4});
  {
    slotted s{&a, &b, &c5};
    expect_shows(measure_landmarks(s.store, s.selection), {{{"10.00", "10.00", "20.00"},
                                                            {"10.00", "20.00", "20.00"},
                                                            {"--.--", "--.--", "--.--"},
                                                            {"--.--", "--.--", "--.--"}},
                                                           {"10.00", "--.--", "--.--"},
                                                           false});
  }
  {
    // Three of one frame get angles, but give the reslice plane nothing.
    slotted s{&a, &b, &c4};
    const landmark_measures m = measure_landmarks(s.store, s.selection);
    EXPECT_EQ(shown(m.cells[3][0]), "90.00");
    EXPECT_FALSE(m.locate);
  }
  {
    // A data landmark never measures against a 2D one, wherever it lies.
    slotted s{&a, &b, &d};
    const landmark_measures m = measure_landmarks(s.store, s.selection);
    EXPECT_EQ(shown(m.distances[1]), "--.--");
    EXPECT_EQ(shown(m.distances[2]), "--.--");
    EXPECT_EQ(shown(m.cells[3][0]), "--.--");
    EXPECT_EQ(shown(m.cells[2][2]), "40.00");
  }
}

TEST(landmark_measurements, free_slots_and_coinciding_landmarks_give_no_angles) {
  const landmark_t a = at(LMARK_DATA, "A", {0, 0, 0}), c = at(LMARK_DATA, "C", {0, 0, 0.5});
  {
    slotted s{&a, nullptr, &c};
    expect_shows(
        measure_landmarks(s.store, s.selection),
        {{{"0.00", "--.--", "0.00"}, {"0.00", "--.--", "0.00"}, {"0.00", "--.--", "5.00"}, {"--.--", "--.--", "--.--"}},
         {"--.--", "5.00", "--.--"},
         false});
  }
  {
    const landmark_t b = at(LMARK_DATA, "B", {0, 0, 0});
    slotted s{&a, &b, &c};
    const landmark_measures m = measure_landmarks(s.store, s.selection);
    // A and B coincide, so their distance is a real 0.00, but a side of no length has no direction
    // and gives no angle.
    EXPECT_EQ(shown(m.distances[0]), "0.00");
    EXPECT_EQ(shown(m.cells[3][1]), "--.--");
    EXPECT_FALSE(m.locate);
  }
}

TEST(landmark_measurements, a_slot_the_store_does_not_know_stops_the_run_there) {
  const landmark_t a = at(LMARK_DATA, "A", {0, 0, 0}), b = at(LMARK_DATA, "B", {1, 0, 0}),
                   c = at(LMARK_DATA, "C", {0, 1, 0});
  slotted s{&a, &b, &c};
  // The selection still names B after it has left the store. Unlike a free slot, which leaves the
  // run complete, this ends it at B: columns is 1, and C is not reached although it exists.
  s.store.erase(s.store.begin() + 1);
  const landmark_measures m = measure_landmarks(s.store, s.selection);
  EXPECT_EQ(m.columns, 1);
  EXPECT_FALSE(m.complete());
  EXPECT_FALSE(m.locate);
}

} // namespace
