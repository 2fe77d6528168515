/*
 * Checks the spine measurement, from marked landmarks to table text, against figures worked out by
 * a Python script, small columns of vertebrae built in place and literal table lines.
 * measure_spine takes landmarks, selected rows and a spine_state that it updates, and returns
 * texts and values per row. Rows run from 0 for C3 to 21 for L5, and row -1 holds the separate
 * references. Positions are in cm, while the table prints them in mm.
 */
#include "app/logic/spine_rules.h"

#include "support/command_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace {

// The landmarks and the numpy measurements of one case of spine_peers.py.
struct peer_case {
  landmarks marks;
  // Keyed by row, with the four numbers in the order of the table's columns: axial rotation,
  // coronal rotation, lateral offset, dorsal offset. A row that the script does not print has no
  // entry.
  std::map<int, std::array<double, 4>> values;
  // -1 stands for no end, the same value measure_spine leaves in the state when there is no angle.
  int auto_upper = -1, auto_lower = -1, manual_upper = -1, manual_lower = -1;
  double auto_angle = 0, manual_angle = 0;
};

// Reads the script's output word by word: the letter that opens a record decides which numbers are
// read after it. A failed run is reported without stopping the test, so a caller can still receive
// a case with no rows and ends of -1.
peer_case run_peer(const char *name) {
  int status = 0;
  const std::string out = command_output(
      std::string("/usr/bin/python3 " KEL_SOURCE_DIR "/tests/data/make/spine_peers.py ") + name, &status);
  EXPECT_EQ(status, 0) << out;
  peer_case c;
  std::istringstream in(out);
  std::string kind;
  while (in >> kind) {
    if (kind == "L") {
      int side = 0, vertebra = 0;
      vertex3d p;
      in >> side >> vertebra >> p.x >> p.y >> p.z;
      c.marks.add(p, side, vertebra);
    } else if (kind == "V") {
      int row = 0;
      std::array<double, 4> v{};
      in >> row >> v[0] >> v[1] >> v[2] >> v[3];
      c.values[row] = v;
    } else if (kind == "A") {
      in >> c.auto_upper >> c.auto_lower >> c.auto_angle;
    } else if (kind == "M") {
      in >> c.manual_upper >> c.manual_lower >> c.manual_angle;
    }
  }
  return c;
}

// Stays NaN when the text does not start with the expected words, and EXPECT_NEAR fails on NaN, so
// a "Not able to calculate" text cannot pass as an angle.
double angle_in(const wxString &text) {
  double a = NAN;
  std::sscanf(text.utf8_string().c_str(), "Cobb angle is %lf", &a);
  return a;
}

// Sides 0, 1 and 2 are left lamina, spinous process and right lamina. The laminae lie 1 cm either
// side of the centre, so their midpoint is the centre itself, and the spinous process lies 1.5 cm
// away along negative z.
void mark_vertebra(landmarks &m, int row, vertex3d centre) {
  m.add(centre - vertex3d(1, 0, 0), 0, row);
  m.add(centre + vertex3d(0, 0, -1.5), 1, row);
  m.add(centre + vertex3d(1, 0, 0), 2, row);
}

// Walks all rows, not just those the script printed, so that an unmarked row must be reported as
// unmarked with four zeros. The size check comes first and is fatal, since an empty case would
// compare nothing but zeros.
TEST(spine_rules, cells_match_numpy_on_vertebrae_of_known_turns_and_offsets) {
  const peer_case c = run_peer("turns");
  spine_state s;
  const spine_measures m = measure_spine(c.marks, {}, s);
  EXPECT_TRUE(s.frame_valid);
  EXPECT_EQ(m.lateral_text, "Using left/right references");
  EXPECT_EQ(m.axial_text, "Using centre reference");
  ASSERT_EQ(c.values.size(), 4u);
  for (int r = 0; r < spine_vertebra_count; ++r) {
    const auto it = c.values.find(r);
    EXPECT_EQ(m.marked[r], it != c.values.end()) << r;
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(m.values[r][k], it == c.values.end() ? 0.0 : it->second[k], 1e-6) << r << " " << k;
  }
  // Row 2 is turned 12.5 degrees about the axial axis alone.
  EXPECT_NEAR(m.values[2][0], -12.5, 1e-6);
  EXPECT_NEAR(m.values[2][1], 0, 1e-6);
  // Rows 2 to 4 make a run of three: too short without a selection.
  EXPECT_EQ(*m.cobb_text, "Not able to calculate Cobb angle");
}

// No separate references are given, so marked vertebrae stand in: C6 is row 3 and T6 is row 10,
// the two ends of eight consecutive rows. The angle is read back from the display text, hence the
// tolerance of 0.05 where the raw values allow 1e-6.
TEST(spine_rules, a_c_curve_of_eight_vertebrae_finds_its_ends_and_angle_as_numpy_does) {
  const peer_case c = run_peer("curve");
  spine_state s;
  const spine_measures m = measure_spine(c.marks, {}, s);
  EXPECT_EQ(m.lateral_text, "Using T6 as lateral and centre reference");
  EXPECT_EQ(m.axial_text, "Using C6 as axial reference");
  for (const auto &[row, v] : c.values)
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(m.values[row][k], v[k], 1e-6) << row << " " << k;
  ASSERT_TRUE(m.cobb_text);
  EXPECT_TRUE(m.cobb_text->EndsWith(" deg (auto)")) << *m.cobb_text;
  EXPECT_NEAR(angle_in(*m.cobb_text), c.auto_angle, 0.05) << *m.cobb_text;
  EXPECT_EQ(s.cobb_upper, c.auto_upper);
  EXPECT_EQ(s.cobb_lower, c.auto_lower);
}

TEST(spine_rules, two_selected_rows_give_one_angle_whichever_is_selected_first) {
  const peer_case c = run_peer("curve");
  wxString texts[2];
  int k = 0;
  for (const std::vector<int> &rows :
       {std::vector<int>{c.manual_upper, c.manual_lower}, std::vector<int>{c.manual_lower, c.manual_upper}}) {
    // A fresh state for each order, so the ends stored by the first pass cannot satisfy the checks
    // of the second.
    spine_state s;
    texts[k++] = *measure_spine(c.marks, rows, s).cobb_text;
    EXPECT_EQ(s.cobb_upper, c.manual_upper);
    EXPECT_EQ(s.cobb_lower, c.manual_lower);
  }
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_TRUE(texts[0].EndsWith(" deg (auto)")) << texts[0];
  EXPECT_NEAR(angle_in(texts[0]), c.manual_angle, 0.05) << texts[0];
}

// The state is seeded with values no empty input could produce. Only frame_valid may change; the
// centre and the Cobb end must survive, and an empty cobb_text tells the caller to leave the text
// it has.
TEST(spine_rules, without_landmarks_the_frame_is_invalid_and_the_cobb_text_kept) {
  spine_state s;
  s.centre = vertex3d(1, 2, 3);
  s.cobb_upper = 4;
  const spine_measures m = measure_spine(landmarks(), {}, s);
  EXPECT_FALSE(s.frame_valid);
  EXPECT_EQ(m.lateral_text, "No left/right reference");
  EXPECT_EQ(m.axial_text, "No centre reference");
  EXPECT_FALSE(m.cobb_text);
  EXPECT_EQ(s.centre, vertex3d(1, 2, 3));
  EXPECT_EQ(s.cobb_upper, 4);
  for (int r = 0; r < spine_vertebra_count; ++r) {
    EXPECT_FALSE(m.marked[r]);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(m.values[r][k], 0);
  }
}

// With one vertebra the upper and lower references coincide, so no axial direction exists and
// s.axial stays the zero vector. The frame still counts as valid and the row as marked, with all
// four values exactly zero.
TEST(spine_rules, c7_alone_serves_as_every_reference) {
  landmarks marks;
  mark_vertebra(marks, 4, vertex3d(0, 5, 0));
  spine_state s;
  const spine_measures m = measure_spine(marks, {}, s);
  EXPECT_TRUE(s.frame_valid);
  EXPECT_EQ(m.lateral_text, "Using C7 as lateral and centre reference");
  EXPECT_EQ(m.axial_text, "Using C7 as axial reference");
  EXPECT_EQ(*m.cobb_text, "Not able to calculate Cobb angle");
  EXPECT_TRUE(m.marked[4]);
  EXPECT_EQ(s.axial, vertex3d());
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(m.values[4][k], 0);
}

// Vertebrae at rows `first` on, each 3 cm below the last, displaced laterally by
// `lateral(i)` cm.
landmarks column(int first, int count, double (*lateral)(int)) {
  landmarks marks;
  for (int i = 0; i < count; ++i)
    mark_vertebra(marks, first + i, vertex3d(lateral(i), -3.0 * i, 0));
  return marks;
}

TEST(spine_rules, runs_too_short_or_straight_give_no_angle) {
  // Half a sine wave over eight vertebrae: 0 at i = 0, about 1.95 cm at i = 3 and nearly 0 again
  // at i = 7. The lambda captures nothing, which lets it convert to the plain function pointer
  // column takes.
  auto curve = [](int i) { return std::sin(i * 0.45) * 2.0; };
  auto line = [](int) { return 0.0; };
  const struct {
    const char *what;
    landmarks marks;
  } cases[] = {
      {"five in a curve", column(2, 5, curve)},
      {"six in a line", column(2, 6, line)},
  };
  for (const auto &c : cases) {
    spine_state s;
    const spine_measures m = measure_spine(c.marks, {}, s);
    EXPECT_TRUE(s.frame_valid) << c.what;
    EXPECT_EQ(*m.cobb_text, "Not able to calculate Cobb angle") << c.what;
    EXPECT_EQ(s.cobb_upper, -1) << c.what;
  }
  // Ends chosen on a straight run: both slopes are zero, so the tangents never meet.
  spine_state flat;
  EXPECT_EQ(*measure_spine(column(2, 6, line), {3, 6}, flat).cobb_text, "Not able to calculate Cobb angle");
  EXPECT_EQ(flat.cobb_upper, -1);
  EXPECT_EQ(flat.cobb_lower, -1);
  // Eight in a curve, but the fourth lacks its spinous process: the first run is
  // three long.
  landmarks broken = column(2, 8, curve);
  // The rows are 2 to 9. Without row 5's spinous process they split into rows 2 to 4 and rows 6 to
  // 9, and neither run is long enough.
  landmarks::iterator gone;
  ASSERT_TRUE(broken.find(1, 5, &gone));
  broken.erase(gone);
  spine_state s;
  const spine_measures m = measure_spine(broken, {}, s);
  EXPECT_FALSE(m.marked[5]);
  // Two of the three landmarks remain, about 1.95 cm off to the side, yet an incomplete vertebra
  // must keep a lateral offset of zero.
  EXPECT_EQ(m.values[5][2], 0);
  EXPECT_EQ(*m.cobb_text, "Not able to calculate Cobb angle");
}

TEST(spine_rules, manual_ends_take_the_run_holding_both_or_none) {
  auto curve = [](int i) { return std::sin(i * 0.45) * 2.0; };
  // Two runs: rows 0 to 2 and rows 4 to 11.
  landmarks marks = column(4, 8, curve);
  for (int r = 0; r < 3; ++r)
    mark_vertebra(marks, r, vertex3d(0, 9.0 - 3.0 * r, 0));
  // Shared by both calls on purpose: the first stores its ends, so the -1 checks at the end prove
  // that a failed selection clears them.
  spine_state s;
  const wxString inside = *measure_spine(marks, {6, 9}, s).cobb_text;
  EXPECT_TRUE(inside.StartsWith("Cobb angle is ")) << inside;
  EXPECT_TRUE(inside.EndsWith(" deg (manual)")) << inside;
  EXPECT_EQ(s.cobb_upper, 6);
  // Rows 1 and 6 lie in different runs.
  EXPECT_EQ(*measure_spine(marks, {1, 6}, s).cobb_text, "Not able to calculate Cobb angle");
  EXPECT_EQ(s.cobb_upper, -1);
  EXPECT_EQ(s.cobb_lower, -1);
}

TEST(spine_rules, a_run_whose_ends_share_their_axial_position_gives_no_angle) {
  // Six vertebrae all at the height of the lower references: every axial
  // position is zero.
  landmarks marks;
  // These references put the centre at the origin and the axial direction along y. The vertebrae
  // differ only in x and z, so the run has no length along the axis to measure a slope over,
  // whether its ends are found or selected.
  marks.add(vertex3d(-1, 0, 0), 0, -1);
  marks.add(vertex3d(0, 10, 0), 1, -1);
  marks.add(vertex3d(1, 0, 0), 2, -1);
  for (int i = 0; i < 6; ++i)
    mark_vertebra(marks, 3 + i, vertex3d(0.5 * i, 0, 0.2 * i * i));
  spine_state s;
  EXPECT_EQ(*measure_spine(marks, {}, s).cobb_text, "Not able to calculate Cobb angle");
  EXPECT_EQ(*measure_spine(marks, {4, 7}, s).cobb_text, "Not able to calculate Cobb angle");
  EXPECT_EQ(s.cobb_upper, -1);
}

// getline drops the line breaks and gives no extra empty line after a final one, so a table with
// 24 breaks yields exactly 24 lines.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    out.push_back(l);
  return out;
}

TEST(spine_rules, the_table_has_its_header_a_reference_row_and_a_row_per_vertebra) {
  const double zero[spine_vertebra_count][4] = {};
  const std::string empty = spine_table_text(landmarks(), zero);
  // One header, one reference row and 22 vertebrae make 24 lines. This is fatal because the checks
  // below index up to l[23]; vertebra row r is at index r + 2.
  ASSERT_EQ(std::count(empty.begin(), empty.end(), '\n'), 24);
  ASSERT_EQ(empty.back(), '\n');
  const std::vector<std::string> l = lines_of(empty);
  EXPECT_EQ(l[0], "Vertebra, Left Lamina x (mm), Left Lamina y (mm), Left Lamina z (mm), Spinous Process x (mm), "
                  "Spinous Process y (mm), Spinous Process z (mm), Right Lamina x (mm), Right Lamina y (mm), Right "
                  "Lamina z (mm), Axial rotation (deg), Coronal rotation (deg), Lateral offset (mm), dorsal offset "
                  "(mm), Valid?");
  EXPECT_EQ(l[1], "Reference, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0");
  EXPECT_EQ(l[2], "C3, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0");
  EXPECT_EQ(l[23], "L5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0");

  landmarks marks;
  marks.add(vertex3d(0.1, 0.2, 0.3), 1, 6); // T2's spinous process alone
  mark_vertebra(marks, 21, vertex3d(0.5, -1.25, 2));
  marks.add(vertex3d(-1, 0, 0), 0, -1);
  marks.add(vertex3d(0, 3, 0), 1, -1);
  marks.add(vertex3d(1, 0, 0), 2, -1);
  double values[spine_vertebra_count][4] = {};
  // Unlike the positions, these are printed unscaled: 3.125 stays 3.125, while the left lamina's x
  // of 0.5 - 1 = -0.5 cm becomes -5 mm. T2, with a single landmark, prints plain 0.0 for whatever
  // is missing and ends in 0 for not valid.
  values[21][0] = 1.5, values[21][1] = -2.25, values[21][2] = 3.125, values[21][3] = 0.0625;
  const std::vector<std::string> m = lines_of(spine_table_text(marks, values));
  EXPECT_EQ(m[1], "Reference, -10.00000000, 0.00000000, 0.00000000, 0.00000000, 30.00000000, 0.00000000, "
                  "10.00000000, 0.00000000, 0.00000000, 0.0, 0.0, 0.0, 0.0, 1");
  EXPECT_EQ(m[8], "T2, 0.0, 0.0, 0.0, 1.00000000, 2.00000000, 3.00000000, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0");
  EXPECT_EQ(m[23], "L5, -5.00000000, -12.50000000, 20.00000000, 5.00000000, -12.50000000, 5.00000000, "
                   "15.00000000, -12.50000000, 20.00000000, 1.50000000, -2.25000000, 3.12500000, 0.06250000, 1");
}

} // namespace
