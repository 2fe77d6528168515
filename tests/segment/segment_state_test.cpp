// The neighbour tables against the geometry they describe, the polarity test
// and the working box.

#include "analysis/grassfire.h"
#include "segment_support.h"
#include "support/store_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace {

using segment_state = catalogue_fixture;

// Counts the coordinates that differ, 0 to 3. For two offsets that are one_apart, 1 means they
// share a face, 2 an edge and 3 just a corner.
int differing(const vertex3s &a, const vertex3s &b) { return (a.x != b.x) + (a.y != b.y) + (a.z != b.z); }
bool one_apart(const vertex3s &a, const vertex3s &b) {
  return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.z - b.z) <= 1;
}

TEST_F(segment_state, neighbour_tables_match_their_geometry) {
  for (int i = 0; i < 8; ++i) {
    // Opposite directions sit half a table apart, so entry i pairs with i + 4 modulo 8; the 3-D
    // table below does the same with 13 of 26.
    const vertex2s a = grassfire::vinc2[i], b = grassfire::vinc2[(i + 4) % 8];
    EXPECT_EQ(a.x, -b.x);
    EXPECT_EQ(a.y, -b.y);
    EXPECT_DOUBLE_EQ(grassfire::vl2[i], std::hypot(a.x, a.y));
    // Even entries are the axis steps and odd ones the diagonals, so parity alone tells the two
    // apart.
    EXPECT_EQ(i % 2 == 0, a.x == 0 || a.y == 0) << i;
  }
  std::set<std::tuple<int, int, int>> seen;
  for (int i = 0; i < 26; ++i) {
    const vertex3s a = grassfire::vinc3[i], b = grassfire::vinc3[(i + 13) % 26];
    seen.insert({a.x, a.y, a.z});
    EXPECT_TRUE(a.x == -b.x && a.y == -b.y && a.z == -b.z) << i;
    EXPECT_NEAR(grassfire::vl3[i], std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), 1e-12) << i;
  }
  // A set drops repeats, so a size of 26 proves that no offset occurs twice.
  EXPECT_EQ(seen.size(), 26u);
  EXPECT_EQ(seen.count({0, 0, 0}), 0u);

  // Each connection row lists exactly the offsets (and the centre, -2) that
  // differ from its offset by one in one, two or three coordinates.
  const vertex3s centre{0, 0, 0};
  // kind is the number of differing coordinates and also picks the array; connect26 therefore
  // holds corner neighbours alone, not all 26.
  struct table {
    int kind, width;
    const int *row(int i) const {
      return kind == 1 ? grassfire::connect4[i] : kind == 2 ? grassfire::connect8[i] : grassfire::connect26[i];
    }
  };
  // The widths are the fullest possible rows. Offset (1,0,0) has 5 face neighbours counting the
  // centre, 8 across an edge and 4 across a corner.
  for (const table t : {table{1, 5}, table{2, 8}, table{3, 4}})
    for (int i = 0; i < 26; ++i) {
      SCOPED_TRACE(testing::Message() << "kind " << t.kind << " row " << i);
      const vertex3s a = grassfire::vinc3[i];
      std::multiset<int> listed, want;
      // A row ends at -1 or at its full width. A full row has no room for -1, so the width is
      // tested before the entry is read.
      for (int k = 0; k < t.width && t.row(i)[k] != -1; ++k)
        listed.insert(t.row(i)[k]);
      for (int j = 0; j < 26; ++j)
        if (one_apart(a, grassfire::vinc3[j]) && differing(a, grassfire::vinc3[j]) == t.kind) want.insert(j);
      // The centre is not in vinc3 and has no index, hence the separate -2. Multisets make an
      // entry listed twice fail the comparison.
      if (differing(a, centre) == t.kind) want.insert(-2);
      EXPECT_EQ(listed, want);
    }
}

TEST_F(segment_state, polarity_of_failing_values) {
  struct polarity_case {
    long lo, hi;
    int value;
    bool greater;
  };
  const polarity_case cases[] = {{100, 0, 100, true}, {100, 0, 101, false},  {0, 60, 60, true},   {0, 60, 59, false},
                                 {50, 150, 40, true}, {50, 150, 200, false}, {50, 150, 100, true}};
  for (const polarity_case &c : cases) {
    // greater() takes just the value, so the limits must be in place before the call. With 100 and
    // 0, 100 gives true and 101 false; with 0 and 60, 60 gives true and 59 false.
    set_frame_and_threshold(8, 8, c.lo, c.hi);
    EXPECT_EQ(grassfire::greater(c.value), c.greater) << c.lo << " " << c.hi << " " << c.value;
  }
}

TEST_F(segment_state, extents_widen_the_burnt_box_and_clear_other_codes) {
  // get_extents() receives a bare pixel pointer, so the frame size has to be set here first and
  // must match the 10 x 8 image below.
  grassfire::w = 10, grassfire::h = 8;
  struct extents_case {
    const char *name;
    std::vector<std::pair<int, int>> burnt;
    long xmin, xmax, ymin, ymax;
  };
  // The box reaches two pixels beyond the burnt ones and is cut at the frame: x of 4 and 5 gives 2
  // to 7, while x = 9 gives 7 to 9. With nothing burnt, xmin 8 exceeds xmax 1, which marks the box
  // as empty.
  const extents_case cases[] = {
      {"inside", {{4, 3}, {5, 4}}, 2, 7, 1, 6},
      {"at the left and top edges", {{0, 0}, {1, 1}}, 0, 3, 0, 3},
      {"at the right and bottom edges", {{9, 7}}, 7, 9, 5, 7},
      {"nothing burnt: inverted", {}, 8, 1, 6, 1},
  };
  for (const extents_case &c : cases) {
    SCOPED_TRACE(c.name);
    frame_image state(10, 8);
    // Codes 1 and 4 must neither stretch the box nor survive. Counting (7,6) would push xmax to 9
    // in the top left case, which expects 3.
    state.at(2, 2) = 1;
    state.at(7, 6) = 4;
    for (auto [x, y] : c.burnt)
      state.at(x, y) = 2;
    grassfire::get_extents(state.px.data());
    EXPECT_EQ(grassfire::xmin, c.xmin);
    EXPECT_EQ(grassfire::xmax, c.xmax);
    EXPECT_EQ(grassfire::ymin, c.ymin);
    EXPECT_EQ(grassfire::ymax, c.ymax);
    EXPECT_EQ(state.count(2), (long)c.burnt.size());
    // Of the 80 pixels, those not burnt must all be 0 afterwards, as the image is cleaned in
    // place.
    EXPECT_EQ(state.count(0), 80 - (long)c.burnt.size());
  }
}

} // namespace
