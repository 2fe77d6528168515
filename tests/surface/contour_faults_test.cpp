// Faulty contours met while a surface is built: repaired ones are reported
// and their change raised; those that stay faulty get a 2D landmark and a
// warning, once; a closing warning sums up. The repair's results are
// scripted here (each call's flags, and whether it mends the contours), so
// every outcome is reached from one real fault.

#include "surface_fixture.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

// Provokes one contour fault and checks everything the builder does about it. The fixture places
// two crossing squares on one frame between two sound ones, finds the fault's position on a copy,
// and swaps the static repair hook for a scripted function. Each table row then decides what the
// repair answers, and the test follows that answer to the warnings, landmark, raised changes and
// stored contours, before building again to see that nothing is reported twice. The script is
// global state shared by the hook and the tests, so it is reset before each round of building. A
// final test runs the real repair on similar contours.
constexpr double faults_px = 0.02, py = 0.03; // pixel width and height (cm)
// Frames 11 and 13 hold sound contours, so this frame's set is the object's second, sets[1].
constexpr int faulty_frame = 12;

const char *summary =
    "Some contours were overlapping or self-intersecting. To fix, either:\n - Locate each landmark and "
    "manually correct any overlap, or\n - Try re-creating the contours with a lower 'contour "
    "accuracy' value.";

// What the repair answers, call by call.
struct repair_script {
  std::vector<int> flags;
  int mends_at = -1; // the call that leaves the contours sound; -1 none
  // Filled in by the hook with the tolerance of each call, so its size is also the number of calls
  // so far.
  std::vector<double> tolerances;
};
repair_script script;

contour square(double x, double y, double size) {
  contour c;
  c.closed = true;
  c.vertices = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
  return c;
}

// Stands in for the repair. With flags {0, 4} and mends_at 1, the first call returns 0 and changes
// nothing; the second replaces the crossing squares with a single one and returns 4. Calls beyond
// the list return 0.
int scripted_repair(contour_set &set, double tol, vertex2d) {
  // Must be read before the tolerance is appended, or each call would take the next one's answer.
  const size_t call = script.tolerances.size();
  script.tolerances.push_back(tol);
  // Compared as int so that a mends_at of -1 matches no call.
  if (static_cast<int>(call) == script.mends_at) set.contours = {square(40, 40, 40)};
  return call < script.flags.size() ? script.flags[call] : 0;
}

struct fault_case {
  const char *name;
  std::vector<int> flags;
  int mends_at;
  // A null pointer means that no warning about the frame is expected, though a landmark may still
  // bring the summary.
  const char *warning; // about the frame; its %i and (%i,%i) are filled in here
  bool landmark;
  bool expert = false;
  int object = 3;
};

void PrintTo(const fault_case &c, std::ostream *os) { *os << c.name; }

class contour_faults : public surface_fixture, public ::testing::WithParamInterface<fault_case> {
protected:
  void SetUp() override {
    surface_fixture::SetUp();
    scales(faults_px, 0.05);
    // Height differs from width so that a landmark scaled with the wrong axis shows up.
    res->RES_YSCALE->write(py);
    for (int f = 0; f < 15; ++f)
      add_frame({0, 0, float(0.05 * f), 0, 0, 0});
    const int o = GetParam().object;
    object(o).insert_at_frame(11, square(40, 40, 40));
    // Two squares that cross: the region map comes out inconsistent.
    object(o).insert_at_frame(faulty_frame, square(40, 40, 40));
    // The squares span 40 to 80 and 60 to 100 on both axes, so they share the area from 60 to 80.
    object(o).insert_at_frame(faulty_frame, square(60, 60, 40));
    object(o).insert_at_frame(13, square(40, 40, 40));
    // The region map is made on a copy, which leaves the object's own set as it was for the build
    // under test.
    contour_set copy = object(o).sets[1];
    copy.region(3, false);
    fault = vertex2d(copy.fault_x, copy.fault_y);
    // A negative position would mean no fault was found, and the checks on the landmark would have
    // nothing to compare with.
    ASSERT_GE(fault.x, 0);
    // A fresh script also empties the tolerances left by the previous case, so call numbers start
    // at 0.
    script = repair_script{GetParam().flags, GetParam().mends_at, {}};
    surface_interp::repair_contours = scripted_repair;
    res->RES_EXPERT_MODE->write(GetParam().expert);
  }
  void TearDown() override {
    // The hook is static, so the real repair has to be put back or later tests would get scripted
    // answers.
    surface_interp::repair_contours = [](contour_set &set, double tol, vertex2d near) {
      return set.make_simple(tol, near);
    };
    surface_fixture::TearDown();
  }
  std::unique_ptr<surface_interp> build_object() {
    return std::make_unique<surface_interp>(1, 0, 0, false, GetParam().object, nullptr, from_contours, -1);
  }
  // Other log levels are dropped here; the order of the warnings is kept, as the caller compares
  // whole lists.
  static std::vector<std::string> warnings(const log_capture &log) {
    std::vector<std::string> w;
    for (const captured_log &e : log.entries())
      if (e.level == wxLOG_Warning) w.push_back(e.text);
    return w;
  }
  vertex2d fault;
};

TEST_P(contour_faults, are_repaired_or_marked_once) {
  const fault_case &k = GetParam();
  // Checked up front so that the flags seen after the build can be put down to the build and not
  // to the setup.
  ASSERT_FALSE(res->CONT->written);
  ASSERT_FALSE(res->LANDMARK->written);
  log_capture log;
  auto s = build_object();
  EXPECT_GT(s->get_surf()->nt, 0); // built either way

  // Near the fault first, then everywhere.
  std::vector<double> tolerances = {12.0, 0.0};
  // A row lists one flag value per expected call, so its length tells how many attempts are made.
  // {2 | 1} stops after the attempt with 12, while {0, 8} goes on to the one with 0.
  tolerances.resize(std::min<size_t>(2, k.flags.size()));
  EXPECT_EQ(script.tolerances, tolerances);

  std::vector<std::string> expected;
  // Truncated to whole pixels, since both the warning text and the landmark's position are checked
  // against these integers.
  const int x = static_cast<int>(fault.x), y = static_cast<int>(fault.y);
  if (k.warning) {
    expected.push_back(k.landmark ? wxString::Format(k.warning, faulty_frame, x, y).ToStdString()
                                  : wxString::Format(k.warning, faulty_frame).ToStdString());
  }
  // The summary asks for manual correction, so it follows a landmark and is not expected when the
  // frame was mended.
  if (k.landmark) expected.push_back(summary);
  EXPECT_EQ(warnings(log), expected) << log.dump();

  const landmarks &marks = *res->RES_LANDMARKS->read(nullptr);
  const bool mended = k.mends_at >= 0;
  ASSERT_EQ(marks.size(), k.landmark ? 1u : 0u);
  EXPECT_EQ(res->LANDMARK->written, k.landmark); // raised, not applied
  if (k.landmark) {
    EXPECT_EQ(marks[0].name, wxString::Format("Obj %i frm %i intercept", k.object, faulty_frame));
    EXPECT_EQ(marks[0].kind, LMARK_2D);
    // The first two coordinates are in cm and the third is the frame number. A fault at pixel (60,
    // 60) would be placed at (1.2, 1.8, 12).
    EXPECT_EQ(marks[0].position, vertex3d(x * faults_px, y * py, faulty_frame));
    EXPECT_EQ(res->LANDMARK->extents[0], 0);
    EXPECT_EQ(res->LANDMARK->extents[1], 1);
  }
  // The change of mended contours is raised, but never for the shape model's.
  const bool raised = mended && k.object != 200;
  EXPECT_EQ(res->CONT->written, raised);
  EXPECT_EQ(res->SURFACE->written, raised);
  if (raised) {
    EXPECT_EQ(res->CONT->extents[0], k.object);
    EXPECT_EQ(res->CONT->extents[1], faulty_frame);
  }
  // The scripted mend leaves one square in place of two; an unmended frame keeps both as they were
  // drawn.
  EXPECT_EQ(object(k.object).sets[1].contours.size(), mended ? 1u : 2u);

  // Built again: a mended frame is sound, a marked one is marked already.
  script = repair_script{k.flags, k.mends_at, {}};
  log.clear();
  auto again = build_object();
  EXPECT_TRUE(warnings(log).empty()) << log.dump();
  EXPECT_EQ(res->RES_LANDMARKS->read(nullptr)->size(), k.landmark ? 1u : 0u);
  // A mended frame is sound and does not reach the repair. A marked one is still faulty, so the
  // repair is tried again, but without a new warning or landmark.
  EXPECT_EQ(script.tolerances.empty(), mended);
}

// The rows show how flags turn into words: 1 gives self-intersection, 4 copies and 8 overlap, with
// 1 named ahead of 8. A 2 or 16 makes the fault too significant and ends the attempts. Without
// those, a fault that outlasts both attempts is reported as not able to correct, or as not
// consistent if no flag was set. Expert mode silences the message about mended contours.
const fault_case fault_cases[] = {
    {"mended_crossings", {1}, 0, "Contour on frame %i changed to remove self-intersections", false},
    {"mended_copies", {4}, 0, "Contours on frame %i changed to remove multiple copies", false},
    {"mended_overlap", {8}, 0, "Contours on frame %i changed to remove overlap", false},
    {"crossings_named_before_overlap", {1 | 8}, 0, "Contour on frame %i changed to remove self-intersections", false},
    {"mended_without_a_word", {0}, 0, nullptr, false},
    {"mended_everywhere", {0, 4}, 1, "Contours on frame %i changed to remove multiple copies", false},
    {"mended_in_expert_mode", {1}, 0, nullptr, false, true},
    {"mended_on_the_model", {1}, 0, "Contour on frame %i changed to remove self-intersections", false, false, 200},
    {"too_significant_crossings",
     {2 | 1},
     -1,
     "Contours self-intersecting, landmark created for frame %i at (%i,%i), too significant to correct.\nThis will "
     "result in a slightly lower quality surface",
     true},
    {"too_significant_copies",
     {16 | 4},
     -1,
     "Contours identical, landmark created for frame %i at (%i,%i), too significant to correct.\nThis will result in "
     "a slightly lower quality surface",
     true},
    {"too_significant_overlap",
     {16 | 8},
     -1,
     "Contours overlapping, landmark created for frame %i at (%i,%i), too significant to correct.\nThis will result "
     "in a slightly lower quality surface",
     true},
    {"too_significant_unnamed", {2}, -1, nullptr, true},
    {"too_significant_everywhere",
     {0, 16 | 8},
     -1,
     "Contours overlapping, landmark created for frame %i at (%i,%i), too significant to correct.\nThis will result "
     "in a slightly lower quality surface",
     true},
    {"not_able_crossings",
     {0, 1},
     -1,
     "Contours self-intersecting, landmark created for frame %i at (%i,%i), not able to correct.\nThis will result "
     "in a slightly lower quality surface",
     true},
    {"not_able_copies",
     {0, 4},
     -1,
     "Contours overlapping, landmark created for frame %i at (%i,%i), not able to correct.\nThis will result in a "
     "slightly lower quality surface",
     true},
    {"not_able_overlap",
     {0, 8},
     -1,
     "Contours overlapping, landmark created for frame %i at (%i,%i), not able to correct.\nThis will result in a "
     "slightly lower quality surface",
     true},
    {"not_consistent",
     {0, 0},
     -1,
     "Contours not consistent, landmark created for frame %i at (%i,%i).\nThis will result in a slightly lower "
     "quality surface",
     true},
    // Expert mode keeps the landmark's warning and the summary.
    {"marked_in_expert_mode",
     {0, 0},
     -1,
     "Contours not consistent, landmark created for frame %i at (%i,%i).\nThis will result in a slightly lower "
     "quality surface",
     true,
     true},
};

INSTANTIATE_TEST_SUITE_P(cases, contour_faults, ::testing::ValuesIn(fault_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The real repair: crossing squares are mended, a polygon whose outline
// doubles back on itself is marked; neither is reported twice.
class real_repair : public surface_fixture {};

TEST_F(real_repair, mends_or_marks_once) {
  scales(faults_px, 0.05);
  for (int f = 0; f < 15; ++f)
    add_frame({0, 0, float(0.05 * f), 0, 0, 0});
  object(3).insert_at_frame(11, square(40, 40, 40));
  object(3).insert_at_frame(faulty_frame, square(40, 40, 40));
  object(3).insert_at_frame(faulty_frame, square(60, 60, 40));
  contour folded = circle(60, 60, 20, 32);
  // The same swap of two vertices that makes an outline cross itself, here on a single contour and
  // not between two.
  std::swap(folded.vertices[3], folded.vertices[5]);
  object(4).insert_at_frame(11, circle(60, 60, 20, 32));
  object(4).insert_at_frame(faulty_frame, folded);
  std::vector<std::vector<std::string>> said;
  // Each object is built twice, with the second round after both first builds. The capture is
  // created inside the loop, so each entry of said holds the messages of one build.
  for (int o : {3, 4, 3, 4}) {
    log_capture log;
    surface_interp built(1, 0, 0, false, o, nullptr, from_contours, -1);
    EXPECT_GT(built.get_surf()->nt, 0);
    said.push_back({});
    // Every level is collected here, so the empty lists expected of the second round rule out
    // messages of any kind.
    for (const captured_log &e : log.entries())
      said.back().push_back(e.text);
  }
  EXPECT_EQ(said[0], std::vector<std::string>{"Contours on frame 12 changed to remove overlap"});
  // A hard stop, because front and back may not be called on an empty list.
  ASSERT_FALSE(said[1].empty());
  // The text is compared up to the bracket, as the pixel position that follows is found by the
  // real code and is not fixed here.
  EXPECT_TRUE(said[1].front().starts_with("Contours self-intersecting, landmark created for frame 12 at ("))
      << said[1].front();
  EXPECT_EQ(said[1].back(), summary);
  EXPECT_TRUE(said[2].empty());
  EXPECT_TRUE(said[3].empty());
  const landmarks &marks = *res->RES_LANDMARKS->read(nullptr);
  // Object 3 was mended and adds no landmark; object 4 was built twice yet is marked once.
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].name, "Obj 4 frm 12 intercept");
}

} // namespace
