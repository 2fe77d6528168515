// Thickness mapped over CT series of a bone shaft as scanners and converters
// write them (made by an independent script): padding outside the field of
// view, a metal plate beside the cortex, 8-bit values near the top of their
// store, caps of a surface where the shaft goes on, an image edge cutting the
// shaft, a surface ending on the stack's ends. A fit counts only where it
// measured a cortex in the scan's own data: the averages lie within the noise
// of the truth, no valid fit lies outside the data or lacks a cortex, and the
// good fits are kept. Settings the measurement cannot use are refused by name.

#include "core/no_value.h"
#include "mapping_fixture.h"
#include "support/cortex_case.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "support/thickness_technique.h"
#include "support/tilted_tube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using stored_values::none;
constexpr double tissue = 40, marrow = 100, wall_mm = 2.5;
// The scripts' noise is 15 HU a pixel: an average over a surface lies well
// within that of the truth, and an outer density 300 HU off is a wrong one.
constexpr double noise = 15, wrong = 300;

void map(surface_interp &s) {
  s.calc_thickness(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr);
}

// What a mapping left, over the vertices whose tag passes a test.
struct mapped {
  long measured = 0, valid = 0, wrong_outer = 0, beyond = 0;
  double thickness = 0; // mean over the valid ones, mm
};
mapped look(const cortex_case &c, const std::function<bool(double)> &tagged) {
  const surface_interp &s = *c.surface;
  mapped m;
  const double range = c.high - c.low;
  for (int64_t i = 0; i < s.surf.np; ++i) {
    if (!tagged(c.tag[(size_t)i])) continue;
    ++m.measured;
    if (s.vertex_thickness_error[i] == none) continue;
    ++m.valid;
    m.thickness += s.vertex_thickness[i];
    m.wrong_outer += std::fabs(s.vertex_outer_density[i] - tissue) > wrong;
    // A blur-corrected cortex lies somewhat above the scan's values, never
    // far beyond them.
    m.beyond += s.vertex_density[i] > c.high + range / 2;
  }
  if (m.valid) m.thickness /= (double)m.valid;
  return m;
}

const auto any_tag = [](double) { return true; };

class cortex_validity : public series_mapping_fixture {
protected:
  // The case's series loaded as File, Open loads it, and its surface.
  void load(const std::string &name) {
    std::string made;
    ASSERT_TRUE(write_cortex_case(dir / name, name, &c, &made)) << made;
    ASSERT_TRUE(read_cortex_surface(dir / name / "surface.txt", &c));
    ASSERT_GT(load_tube_series(dir / name / "ct_000.dcm"), 0);
    res->RES_OBJECT->read(nullptr)[0].name = "Shaft";
  }
  void map_with(
      long type, const std::function<void()> &settings = [] {}) {
    use_technique(type);
    res->RES_THICKNESS_A_AVERAGE->write(none);
    res->RES_THICKNESS_C_AVERAGE->write(none);
    settings();
    map(*c.surface);
    ASSERT_TRUE(c.surface->vertex_thickness_error);
  }
  void TearDown() override {
    c.surface.reset();
    series_mapping_fixture::TearDown();
  }
  double outer_average() const { return res->RES_THICKNESS_A_AVERAGE->read(nullptr); }
  double inner_average() const { return res->RES_THICKNESS_C_AVERAGE->read(nullptr); }
  scripted_port port;
  port_guard guard{&port};
  cortex_case c;
};

// Outside a field of view of 15 mm radius the slices hold the padding value.
// A sample whose interpolation reaches a padding pixel lies outside the data,
// as one beyond the stack does: before, such samples blended tissue with
// -2000 HU into values that counted; 56 fits kept outer densities more than
// 300 HU off (down to -1971 HU), the outer average was -118 HU and the walls
// where the circle's edge lies 2 to 4 mm past the surface 1.4 to 2.3 mm.
TEST_F(cortex_validity, padding_outside_the_field_of_view_is_no_data) {
  ASSERT_NO_FATAL_FAILURE(load("fov"));
  for (long type : {0L, 3L}) {
    SCOPED_TRACE("technique " + std::to_string(type));
    map_with(type, [&] {
      if (type == 3) res->RES_THICKNESS_B->write(1800.0);
    });
    const mapped all = look(c, any_tag);
    EXPECT_EQ(all.wrong_outer, 0);
    EXPECT_EQ(all.beyond, 0);
    EXPECT_NEAR(outer_average(), tissue, noise);
    EXPECT_NEAR(inner_average(), marrow, noise);
    // Where the circle's edge lies 2 to 4 mm past the surface.
    const mapped near = look(c, [](double gap) { return gap >= 2 && gap <= 4; });
    EXPECT_GT(near.valid, 0);
    EXPECT_NEAR(near.thickness, wall_mm, 0.05);
    const mapped far = look(c, [](double gap) { return gap > 4; });
    EXPECT_EQ(far.valid, far.measured);
    EXPECT_NEAR(far.thickness, wall_mm, 0.02);
  }
}

// A metal plate of 3500 HU 1 mm off the cortex, metal mode on, with the outer
// level fitted and with it given: a fit whose outer layer the data never show
// (the 1 mm of tissue lies under the blur of the plate and of the cortex) is
// no measurement. Before, every fit counted: outer densities from -344 to 411
// HU, cortices up to 12,965 HU, walls down to 0.4 mm.
TEST_F(cortex_validity, a_layer_under_the_blur_of_a_metal_plate_is_no_data) {
  ASSERT_NO_FATAL_FAILURE(load("metal"));
  for (double given : {none, tissue}) {
    SCOPED_TRACE(given == none ? "outer level fitted" : "outer level given");
    map_with(0, [&] {
      res->RES_THICKNESS_METAL->write(true);
      res->RES_THICKNESS_A_AVERAGE->write(given);
    });
    const mapped all = look(c, any_tag);
    EXPECT_EQ(all.wrong_outer, 0);
    EXPECT_EQ(all.beyond, 0);
    EXPECT_NEAR(outer_average(), tissue, noise);
    EXPECT_NEAR(inner_average(), marrow, noise);
    const mapped facing = look(c, [](double tag) { return tag == 1; });
    EXPECT_GT(facing.valid, 0);
    EXPECT_NEAR(facing.thickness, wall_mm, 0.05);
  }
}

// 8-bit values with a slope of 10 (the top code 1550 HU) and a cortex of 1530
// HU: a blur-corrected cortex above the top code is a measurement. Before,
// every fit whose cortex lay above 1550 HU was refused (68 of 384 here), the
// bound being the largest value the store can hold rather than the scan's.
TEST_F(cortex_validity, a_cortex_near_the_top_of_a_narrow_store_is_kept) {
  ASSERT_NO_FATAL_FAILURE(load("eight_bit"));
  ASSERT_TRUE(dicom_utility::dicom.eight_bit);
  ASSERT_EQ(res->RES_DICOM_HUM->read(nullptr), 10);
  log_capture log;
  map_with(0);
  const mapped all = look(c, any_tag);
  EXPECT_EQ(all.valid, all.measured);
  EXPECT_NEAR(all.thickness, wall_mm, 0.02);
  long above_top = 0;
  for (int64_t i = 0; i < c.surface->surf.np; ++i)
    above_top += c.surface->vertex_thickness_error[i] != none && c.surface->vertex_density[i] > 1550;
  EXPECT_GT(above_top, 0);
  EXPECT_NEAR(outer_average(), tissue, noise);
  EXPECT_FALSE(log.contains("Not measured")) << log.dump();
}

// Caps closing a surface at slices 10 and 29 of a shaft that goes on: along
// their normals the lines run through marrow or through the wall and cross no
// cortex. Before, 1,114 of the 1,154 cap fits counted (697 with the
// cortical density given, walls of 0.01 mm), and the averages were 237 and
// 271 HU.
TEST_F(cortex_validity, a_line_that_crosses_no_cortex_measures_none) {
  ASSERT_NO_FATAL_FAILURE(load("caps"));
  for (long type : {0L, 3L}) {
    SCOPED_TRACE("technique " + std::to_string(type));
    log_capture log;
    map_with(type, [&] {
      if (type == 3) res->RES_THICKNESS_B->write(1800.0);
    });
    // The caps inside the rim.
    const mapped caps = look(c, [](double radius) { return radius >= 0 && radius < wall_mm * 4; });
    EXPECT_GT(caps.measured, 1000);
    EXPECT_EQ(caps.valid, 0);
    const mapped side = look(c, [](double tag) { return tag < 0; });
    EXPECT_EQ(side.valid, side.measured);
    EXPECT_NEAR(side.thickness, wall_mm, 0.02);
    EXPECT_NEAR(outer_average(), tissue, noise);
    EXPECT_NEAR(inner_average(), marrow, noise);
    EXPECT_TRUE(log.contains("where no cortex stands out from the noise")) << log.dump();
  }
}

// The image's right edge cuts the shaft: points beyond the image are outside
// the data. Before, 6 of them counted.
TEST_F(cortex_validity, a_point_outside_the_image_measures_none) {
  ASSERT_NO_FATAL_FAILURE(load("edge"));
  map_with(0);
  const mapped outside = look(c, [](double tag) { return tag == 1; });
  EXPECT_GT(outside.measured, 0);
  EXPECT_EQ(outside.valid, 0);
  const mapped inside = look(c, [](double tag) { return tag == 0; });
  EXPECT_GT(inside.valid, inside.measured / 2);
  EXPECT_NEAR(inside.thickness, wall_mm, 0.02);
  EXPECT_NEAR(outer_average(), tissue, noise);
}

// An unblurred shaft whose surface ends on the first and the last slice, as
// one grown through every slice does: every technique's fits pass the same
// test. Before, the auto threshold kept 56 end-slice fits, 18 of them with a
// cortex's density outside the cortex, and an outer average of 51 HU; FWHM and
// CBM v2 kept such fits too.
TEST_F(cortex_validity, every_technique_measures_only_inside_the_stack) {
  ASSERT_NO_FATAL_FAILURE(load("ends"));
  for (long type : {1L, 2L, 4L}) {
    SCOPED_TRACE("technique " + std::to_string(type));
    map_with(type);
    const mapped ends = look(c, [](double tag) { return tag == 1; });
    EXPECT_EQ(ends.wrong_outer, 0);
    EXPECT_EQ(look(c, any_tag).wrong_outer, 0);
    const mapped side = look(c, [](double tag) { return tag < 0; });
    EXPECT_GT(side.valid, side.measured * 9 / 10);
    EXPECT_NEAR(side.thickness, wall_mm, 0.03);
    // The threshold takes its levels from the data beside the edges.
    if (type == 1) EXPECT_NEAR(outer_average(), tissue, noise);
  }
}

// Settings outside what the measurement can use are refused by name and the
// mapping changes nothing; a mapping without a valid fit says so and sets no
// average. Before, a blur of 1e9 cm (post-correction off) mapped no valid
// vertex, said nothing and took an inner average from vertices the thickness
// files mark invalid; a width of 1000000 was taken as 50; a line of 100 m
// took seconds a vertex; a negative blur was taken as positive; technique 99
// ran the technique before it.
TEST_F(cortex_validity, settings_the_measurement_cannot_use_are_refused_by_name) {
  ASSERT_NO_FATAL_FAILURE(load("fov"));
  struct refused_case {
    const char *setting;
    std::function<void()> set;
  };
  const refused_case cases[] = {
      {"RES_THICKNESS_GAUSS", [] { res->RES_THICKNESS_GAUSS->write(1e9), res->RES_THICKNESS_POST_BLUR->write(false); }},
      {"RES_THICKNESS_GAUSS", [] { res->RES_THICKNESS_GAUSS->write(-0.03); }},
      {"RES_THICKNESS_RECT", [] { res->RES_THICKNESS_RECT->write(-0.03); }},
      {"RES_THICKNESS_WIDTH", [] { res->RES_THICKNESS_WIDTH->write(1000000L); }},
      {"RES_THICKNESS_WIDTH", [] { res->RES_THICKNESS_WIDTH->write(-1L); }},
      {"RES_THICKNESS_LINE", [] { res->RES_THICKNESS_LINE->write(1e4); }},
      {"RES_THICKNESS_LINE", [] { res->RES_THICKNESS_LINE->write(0.0); }},
      {"RES_THICKNESS_TYPE", [] { res->RES_THICKNESS_TYPE->write(99L); }},
  };
  map_with(0);
  const std::vector<double> before(c.surface->vertex_thickness.get(),
                                   c.surface->vertex_thickness.get() + c.surface->surf.np);
  for (const refused_case &k : cases) {
    SCOPED_TRACE(k.setting);
    use_technique(0);
    res->RES_THICKNESS_GAUSS->write(none);
    res->RES_THICKNESS_RECT->write(0.0);
    res->RES_THICKNESS_POST_BLUR->write(true);
    res->RES_THICKNESS_WIDTH->write(0L);
    res->RES_THICKNESS_LINE->write(1.8);
    res->RES_THICKNESS_A_AVERAGE->write(none);
    res->RES_THICKNESS_C_AVERAGE->write(none);
    k.set();
    log_capture log;
    map(*c.surface);
    EXPECT_TRUE(log.contains(std::string("Thickness was not mapped: ") + k.setting)) << log.dump();
    EXPECT_EQ(outer_average(), none);
    EXPECT_EQ(inner_average(), none);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), c.surface->vertex_thickness.get()));
    // A measurement at one point takes none either.
    thickness t;
    t.fit_at_point(4, {20, 30, 0}, {-1, 0, 0}, false, 0, {}, none);
    EXPECT_FALSE(t.sampled);
  }
  // Usable settings that find no cortex anywhere: a line of 1 mm holds no
  // wall of 2.5 mm with the layers beside it.
  use_technique(0);
  res->RES_THICKNESS_LINE->write(0.1);
  res->RES_THICKNESS_A_AVERAGE->write(none);
  res->RES_THICKNESS_C_AVERAGE->write(none);
  log_capture log;
  map(*c.surface);
  EXPECT_EQ(look(c, any_tag).valid, 0);
  EXPECT_TRUE(log.has(wxLOG_Warning, "No valid thickness fit over Shaft - no averages were taken.")) << log.dump();
  EXPECT_EQ(outer_average(), none);
  EXPECT_EQ(inner_average(), none);
}

// A fit is judged by its own line: its model explains the line's samples
// within the noise they show, and the thickness is determined (the noise
// allows little spread along the trade between thickness and density). On
// shafts whose layers are known, among the side's fits that count at most 1
// in 20 lies more than 0.3 mm from the truth, whatever the rest of the scan
// holds. Before, a thin low-contrast cortex in a scan without air kept about
// half its fits at +0.9 mm (the level bound refused the right ones), air
// beyond 1 or 2 mm of skin or a scalp was taken as the outer layer at about
// +0.5 mm, every level fitted on a thin cortex or shell counted at +1 mm and
// more, quiet 8-bit data read a noise of 0 and kept the caps' fits of noise,
// and a thin cortex at clinical noise kept 40 % of its right fits. Later, a
// short line was refused as outside the data on a scan with data everywhere,
// every level fitted on a 1.2 mm cortex counted at +0.8 mm, tissue then air
// beyond a thin cortex counted at +0.6 mm (air taken for the layer beside
// it), as did skin hidden under the blur at +0.45 mm, a thin cortex at
// low-dose noise kept 6 % of its valid fits more than 0.3 mm off (two
// standard deviations could reach the whole thickness), and a neighbouring
// bone or air 6 mm off refused right fits. After that, a skull's outer table
// over diploe denser than the brain, mapped with the density given by the
// techniques that correct it for the blur, kept two thirds of its fits, most
// of them more than 0.3 mm too thick. Then a plain thick cortex mapped with
// an endocortical ramp failed on half its lines or more (a ramp too short to
// place left the edge no variance), and a thin, faint cortex kept a tenth of
// its fits, nearly all of them half as thick as it is.
TEST_F(cortex_validity, a_fit_counts_by_its_own_lines_evidence) {
  struct row {
    const char *name;
    double density; // the cortex's, given; none: every level fitted
    double line_cm;
    double least_valid;                 // share of the side's vertices measured, at least
    double inner_hu = marrow;           // the layer inside the cortex (the outer one is tissue)
    const char *none_refused = nullptr; // a count of 0 refused for the reason the fits go
    bool none_outside = false;          // the log names no fit whose line leaves the data
    // Where some fits still pass the test wrongly: the share of the side's
    // vertices counted off, at most, in place of the share of the valid off.
    double most_off = 1;
    long technique = 3;       // with the density given
    double blur_mm = 0;       // given to a technique that takes it: the case's
    double outer_hu = tissue; // the layer outside the cortex
  };
  // Rows of one case follow one another, so that each series is made once.
  // The log says why the fits of a row whose fits go were not measured.
  const char *const misfit = "data, 0 where the model does not explain";
  const char *const undetermined = "noise, 0 where the noise leaves the thickness undetermined";
  const row rows[] = {
      {"thin_crop", none, 1.8, 0, marrow, undetermined},
      {"thin_crop", 800, 1.8, 0.8},
      // A short line on a scan with data everywhere: its fits are not
      // outside the data, and where its layers determine the thickness they
      // count.
      {"thin_crop", 800, 0.6, 0.8, marrow, nullptr, true},
      {"thin_air", none, 1.8, 0, marrow, undetermined},
      {"thin_air", 800, 1.8, 0.8},
      {"skin1", 1800, 1.8, 0, marrow, misfit},
      {"skin2", 1800, 1.8, 0, marrow, misfit},
      {"skull", 1800, 1.8, 0, 300, misfit},
      {"skull", 1800, 0.7, 0, 300, misfit},
      {"shell40", none, 1.8, 0, marrow, undetermined},
      {"shell40", 1800, 1.8, 0},
      {"quiet8", none, 1.8, 0.8},
      // A thin, faint cortex: its line determines the thickness to about
      // the precision (two standard deviations of 0.28 mm over the side), so
      // each fit's own estimate of it falls either side and two thirds to
      // three quarters count; the others are no better (5 % of them beyond
      // 0.3 mm). The blur the line allows takes the thickness past the
      // precision on more lines than the fit's covariance at its own blur
      // shows.
      {"thin500", 500, 1.8, 0.25},
      // Every level fitted on a thin cortex: counted fits are right.
      {"thin1200", none, 1.8, 0, marrow, undetermined},
      // Tissue then air beyond a thin cortex, the density given: air taken
      // for the layer beside the cortex misfits the tissue between. (A few
      // fits in a hundred whose blur hides the tissue still pass.)
      {"tissue_air", 1200, 1.8, 0, marrow, misfit, false, 0.01},
      // Skin under the edge's blur and the noise, air beyond it: the line
      // does not tell the thickness from a wider edge against air. (A few
      // fits in a hundred still pass.)
      {"hidden_skin", 1500, 1.8, 0, marrow, undetermined, false, 0.03},
      // A thin cortex at low-dose noise, the density given: two standard
      // deviations of the thickness within the precision. Each fit is judged
      // in the noise pooled over the vertices around it; judged in its own
      // line's estimate of it, from a few dozen samples, a third of the side
      // was refused (257 of 384 valid).
      {"lowdose", 800, 1.8, 0.75, marrow, undetermined},
      // Structures beyond the cortex's layers that do not move its
      // thickness: a neighbouring bone 5 mm off, air 6 mm off.
      {"neighbour", 1800, 1.8, 0.98},
      {"tissue6_air", 1200, 1.8, 0.9},
      // A skull-like plate with no air, the blur given to the techniques
      // that correct the density for it (with and without a ramp): the
      // model's one level for the diploe and for the brain beyond the other
      // table takes the brain's, and the table thickened to hold the
      // diploe's mass explains the line within its noise. The line does not
      // tell that thickness from the true one. A level between the tables
      // fitted on its own slides back to the brain's; held where the samples
      // between show it, the plates thin and explain the line about as well.
      // (Before, 5 and 12 fits still counted, 3 and 8 of them off.)
      {"diploe", 1100, 1.8, 0, tissue, nullptr, false, 1, 4, 0.62},
      {"diploe", 1100, 1.8, 0, tissue, nullptr, false, 1, 5, 0.62},
      // A skull's outer table over a diploe narrower than the reach of both
      // tables' blur, the density given: where the edge search does not
      // take the inner table, the model's one level inside reads the diploe
      // with the table's blurred flank, and the cortex thins to hold it; the
      // part of the line judged ends before that flank. Fitted with the
      // table, or with the level between held where the darkest samples
      // show it, the thickness moves. Before, 18 fits counted, every one of
      // them off, 0.28 mm too thin on average; with the blur given too (the
      // density corrected for it), 2, both off. Every level fitted, none
      // counted before either.
      {"wide_diploe", 1762, 1.8, 0, 209},
      {"wide_diploe", 1762, 1.8, 0, 209, nullptr, false, 1, 4, 1.1},
      {"wide_diploe", none, 1.8, 0, 209},
      // A thinner, fainter cortex under a wider blur and more noise: now and
      // then the noise draws a sharper, thinner plate (half the thickness at
      // half the blur) that explains the line, and the fit's covariance at
      // that blur finds it precise. Where the user gave the blur, held there
      // the thickness moves past the precision; where the blur is fitted,
      // the blurs the line allows do. (A few fits in a hundred still pass,
      // most of them thin.)
      {"faint", 620, 1.8, 0, marrow, nullptr, false, 0.04, 4, 1.0},
      {"faint", 620, 1.8, 0, marrow, nullptr, false, 0.04, 5, 1.0},
      {"faint", 620, 1.8, 0, marrow, nullptr, false, 0.08},
      // ...and where a ramp frees the blur the user gave.
      {"faint", 620, 1.8, 0, marrow, nullptr, false, 0.02, 6, 1.0},
      // A plain thick cortex mapped with an endocortical ramp: the ramp
      // comes out a few hundredths of a step long, and the fit counts
      // without it.
      {"thick", 1380, 1.8, 0.95, marrow, nullptr, false, 1, 5, 0.8},
      {"thick", 1380, 1.8, 0.95, marrow, nullptr, false, 1, 6},
      // Muscle and then air beyond a thick cortex, every technique: a thin
      // dense layer outside the cortex, taken with the muscle's shoulder
      // into it, explains the line as well as the muscle would. Before, every
      // fit that counted was about 0.4 mm too thick (9, 1 and 4 of them).
      // Now they are refused, and none counts off.
      {"muscle_air", none, 1.8, 0, 154, nullptr, false, 1, 3, 0, 64},
      {"muscle_air", 1283, 1.8, 0, 154, nullptr, false, 1, 3, 0, 64},
      {"muscle_air", 1283, 1.8, 0, 154, nullptr, false, 1, 4, 0.53, 64},
      // ...and fat then air beyond a thin one (before, 113 counted, every
      // one +0.38 mm).
      {"fat_air", 1637, 1.8, 0, marrow, nullptr, false, 1, 3, 0, -100},
      // ...and fat then air where the line starts, 5 mm out: the fit takes
      // the fat into the cortex and puts its level beside it between the
      // fat's and the air's, and a layer of tissue started from that level
      // explains the line worse. Started where the samples put the layer, it
      // explains it clearly better. Before, CBM v1 counted 114, 11 of them
      // 0.3-0.5 mm too thick.
      {"fat5_air", none, 1.8, 0, 48, nullptr, false, 1, 3, 0, -100},
      {"fat5_air", 959, 1.8, 0, 48, nullptr, false, 1, 3, 0, -100},
      {"fat5_air", 959, 1.8, 0, 48, nullptr, false, 1, 4, 0.8, -100},
      // A thin cortex at low-dose noise under a wide blur: the edge search
      // took the blurred cortex's flank for a second layer, and the fit split
      // the cortex into two thin plates; before, 24 of the 50 fits that
      // counted were off (6 % of the side). A few fits still count too thin
      // (the levels beside the cortex taking some of its blurred mass), about
      // 5 to 7 % of those counted: held to a share of the side.
      {"faint_thin", 1046, 1.8, 0.25, 98, nullptr, false, 0.035, 3, 0, -110},
      // A plain cortex at clinical noise: right fits count. Before, 26 of the
      // side's 384 were refused (93 % valid), the noise taken as shared by no
      // two samples and the window's weights as the noise's.
      {"clinical", 1462, 1.8, 0.95, -15, nullptr, false, 1, 3, 0, 63},
      // Every level fitted on a plain quiet cortex, as a new user maps.
      {"plain_quiet", none, 1.8, 0.9, 80},
      // A skull's two tables round a diploe under a blur as wide as the
      // diploe, every level fitted: one plate of about the mean density
      // through both tables explains the line within its noise, or within
      // the wider band of it, 5 mm too thick. Before, a quarter of the side
      // counted, every fit off.
      {"blurred_skull", none, 1.8, 0, 312},
      // A thin cortex in pixels coarser than its edges' blur, every level
      // fitted: falling across two pixels, it shows as a plate two pixels
      // wide at half its density with edges as sharp as the interpolation
      // makes them, and that plate explains the samples far better than the
      // cortex itself. Before, 46 fits counted, every one of them about 1.1
      // mm too thick; a few whose edges came out a little wider still pass.
      // The density given, its mass places it, and the fits count.
      {"coarse_thin", none, 1.8, 0, 30, nullptr, false, 0.01},
      {"coarse_thin", 1000, 1.8, 0.95, 30},
  };
  std::string loaded;
  for (const row &r : rows) {
    const std::string what = std::string(r.name) + (r.density == none ? ", every level fitted" : ", density given") +
                             ", line " + std::to_string(r.line_cm) + " cm";
    SCOPED_TRACE(what);
    if (loaded != r.name) {
      c.surface.reset();
      dicom_utility::clear_dicom();
      ASSERT_NO_FATAL_FAILURE(load(r.name));
      loaded = r.name;
    }
    log_capture log;
    map_with(r.density == none ? 0 : r.technique, [&] {
      res->RES_THICKNESS_B->write(r.density);
      res->RES_THICKNESS_LINE->write(r.line_cm);
      if (r.blur_mm > 0) res->RES_THICKNESS_GAUSS->write(r.blur_mm / 10);
    });
    if (r.none_refused) {
      EXPECT_TRUE(log.contains("Not measured")) << log.dump();
      EXPECT_FALSE(log.contains(r.none_refused)) << log.dump();
    }
    if (r.none_outside && log.contains("Not measured"))
      EXPECT_TRUE(log.contains("Not measured: 0 where the line, the cortex or a layer beside it lies outside"))
          << log.dump();
    // The side, and the caps inside their rims (no wall along their normals:
    // every fit that counts there is wrong). A fit is off where its thickness
    // lies more than 0.3 mm from the truth or a level beside the cortex more
    // than 150 HU from the layer's.
    long counted = 0, valid = 0, off = 0, side = 0, side_valid = 0;
    double error = 0;
    const surface_interp &s = *c.surface;
    for (int64_t i = 0; i < s.surf.np; ++i) {
      const double tag = c.tag[(size_t)i], truth = c.truth_mm[(size_t)i];
      if (!(tag < 0 || (tag >= 0 && tag < 10 && truth == 0))) continue;
      ++counted;
      side += tag < 0;
      if (s.vertex_thickness_error[i] == none) continue;
      ++valid;
      side_valid += tag < 0;
      const double e = s.vertex_thickness[i] - truth;
      error += e;
      off += truth == 0 || std::fabs(e) > 0.3 || std::fabs(s.vertex_outer_density[i] - r.outer_hu) > 150 ||
             std::fabs(s.vertex_inner_density[i] - r.inner_hu) > 150;
    }
    std::printf("%-45s %4ld of %4ld valid (side %ld of %ld), %3ld off, mean error %+.3f mm\n", what.c_str(), valid,
                counted, side_valid, side, off, valid ? error / valid : 0.0);
    ASSERT_GE(side, 384);
    if (r.most_off < 1)
      EXPECT_LE(off, r.most_off * side);
    else
      EXPECT_LE(off, valid / 20) << valid << " valid";
    EXPECT_GE(side_valid, r.least_valid * side);
  }
}

} // namespace
