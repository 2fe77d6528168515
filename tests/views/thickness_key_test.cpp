// The Thickness page's surface key and profile plot: range, ticks and labels
// of the key for each measure, and the polylines of the sampled data and the
// fitted models.

#include "analysis/thickness.h"
#include "resources/res_catalogue.h"
#include "support/store_fixture.h"
#include "views/logic/thickness_key.h"
#include "views/logic/thickness_profile.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks the pure layout functions behind the key and the plot by comparing the coordinates,
// labels and table entries they return with numbers worked out by hand, so no drawing is needed.
// The key tests go from settings to a scale, and from the scale to a geometry of bar, boxes, ticks
// and labels. The plot tests alter one shared synthetic fit and lay it out again after each
// change. Expected pixels hang on the text size F and on the view sizes passed in, so changing F
// means reworking nearly every literal below.
constexpr int F = 16;

// Relies on the label order of the key: title, "N/A", low end and high end come first, so tick
// labels start at index 4. The layout may drop tick labels that lack room, so the result can be
// shorter than the list of ticks.
std::vector<wxString> tick_texts(const thickness_key &k) {
  std::vector<wxString> t;
  for (size_t i = 4; i < k.labels.size(); ++i)
    t.push_back(k.labels[i].text);
  return t;
}

// Fields other than the measure and its units keep their defaults, so the expected ranges below
// also pin those defaults.
thickness_display_settings measure(long map, const wxString &units = "HU") {
  thickness_display_settings s;
  s.map = map;
  s.units = units;
  return s;
}

} // namespace

TEST(thickness_key, range_step_and_label_width_by_measure) {
  struct scale_case {
    const char *what;
    thickness_display_settings s;
    double range, low, top, step;
    int decimals;
    const char *unit;
    // In sixteenths of the text size, which equals pixels at F = 16.
    int width;
  };
  thickness_display_settings no_range = measure(0), small = measure(0), gray = measure(2, "GY");
  no_range.scale_mm = 0;
  // scale_mm counts tenths of a millimetre: 5 gives a range of 0.5. The 0 above still gives 0.1,
  // so the range never collapses to nothing and the division by the step stays valid.
  small.scale_mm = 5;
  thickness_display_settings shifted = measure(5);
  // zero_hu counts hundreds and moves both ends together: 3 puts the low end at 300 and the top at
  // 2300, while the range stays 2000.
  shifted.zero_hu = 3;
  const scale_case cases[] = {
      {"default thickness", measure(0), 4, 0, 4, 1, 1, "mm", 42},
      {"density", measure(2), 2000, 0, 2000, 500, 0, "HU", 52},
      {"outer density", measure(7), 2000, 0, 2000, 500, 0, "HU", 52},
      {"density in GY", gray, 20, 0, 20, 5, 0, "GY", 40},
      {"inner density from 300", shifted, 2000, 300, 2300, 500, 0, "HU", 52},
      {"mass", measure(1), 8000, 0, 8000, 2000, 0, "HUmm", 67},
      {"offset", measure(9), 8, -4, 4, 2, 0, "mm", 38},
      {"blur", measure(3), 4, 0, 4, 1, 1, "mm", 42},
      {"beyond the measures", measure(12), 4, 0, 4, 1, 1, "mm", 42},
      {"below the measures", measure(-1), 4, 0, 4, 1, 1, "mm", 42},
      {"range 0", no_range, 0.1, 0, 0.1, 0.02, 2, "mm", 58},
      {"half a millimetre", small, 0.5, 0, 0.5, 0.12, 2, "mm", 58},
  };
  for (const scale_case &c : cases) {
    SCOPED_TRACE(c.what);
    const key_scale k = thickness_key_scale(c.s);
    EXPECT_DOUBLE_EQ(k.range, c.range);
    EXPECT_DOUBLE_EQ(k.low, c.low);
    EXPECT_DOUBLE_EQ(k.top, c.top);
    // The step is a computed fraction such as 0.12, so it is compared with a small tolerance
    // instead of exactly.
    EXPECT_NEAR(k.step, c.step, 1e-12);
    EXPECT_EQ(k.decimals, c.decimals);
    EXPECT_EQ(k.unit, c.unit);
    EXPECT_EQ(k.width, c.width);
    // At least four and fewer than six steps.
    EXPECT_GE(k.range / k.step, 4 - 1e-9);
    // The fractional steps are the ones to watch: 0.5 / 0.12 is about 4.17 and 0.1 / 0.02 is 5.
    EXPECT_LT(k.range / k.step, 6);
  }
}

TEST(thickness_key, the_first_tick_is_lo_only_when_lo_is_not_negative) {
  // A non-negative low end rounds up to a multiple of the step and may be one itself: 250 by 500
  // gives 500, and 500 stays 500. A negative one moves to the next multiple strictly above it: -4
  // by 2 gives -2, and -5 by 2 gives -4.
  const struct {
    double low, step, first;
  } cases[] = {{0, 1, 0}, {500, 500, 500}, {250, 500, 500}, {-4, 2, -2}, {-3, 2, -2}, {-5, 2, -4}};
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(first_key_tick(c.low, c.step), c.first) << c.low << " by " << c.step;
}

TEST(thickness_key, default_key_geometry_and_labels) {
  // No text measure is passed, so the label column takes the formula width of 42. From the right
  // edge of 400, a margin of 10 and the bar of 16 give x0 = 374, and 374 - 42 gives x_lab = 332.
  const thickness_key k = thickness_key_layout(measure(0), 400, 300, F);
  // L = 300 - 16 - 20, from y0 = 26; the bar F wide at the right edge.
  EXPECT_EQ(k.L, 264);
  EXPECT_EQ(k.y0, 26);
  EXPECT_EQ(k.x0, 374);
  EXPECT_EQ(k.x1, 390);
  EXPECT_EQ(k.label_w, 42);
  EXPECT_EQ(k.x_lab, 332);
  // Heights are in units of L / 330, here 0.8 pixels. The ramp runs from unit 50 (26 + 40 = 66) to
  // unit 305 (26 + 244 = 270), leaving space for two boxes below and one above.
  ASSERT_EQ(k.ramp.size(), 255u);
  EXPECT_EQ(k.ramp.front().y, 66);
  // The ramp's ends use entries 2 and 254, because 0, 1 and 255 belong to the boxes.
  EXPECT_EQ(k.ramp.front().entry, 2);
  // Integer division truncates: 264 * 51 / 330 is 40, so the second vertex shares the height 66
  // with the first.
  EXPECT_EQ(k.ramp[1].y, 26 + 264 * 51 / 330);
  EXPECT_EQ(k.ramp[128].entry, 129);
  EXPECT_EQ(k.ramp[128].y, 26 + 264 * 178 / 330);
  EXPECT_EQ(k.ramp.back().y, 270);
  EXPECT_EQ(k.ramp.back().entry, 254);
  // In units of L / 330 the boxes span 0 to 15, 25 to 40 and 315 to 330, each 12 pixels high at
  // this size.
  const struct {
    double bottom, top;
    int entry;
  } boxes[] = {{26, 38, 0}, {46, 58, 1}, {278, 290, 255}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(k.boxes[i].at.bottom, boxes[i].bottom) << i;
    EXPECT_DOUBLE_EQ(k.boxes[i].at.top, boxes[i].top) << i;
    EXPECT_DOUBLE_EQ(k.boxes[i].at.left, 374);
    EXPECT_DOUBLE_EQ(k.boxes[i].at.right, 390);
    EXPECT_EQ(k.boxes[i].entry, boxes[i].entry);
  }
  ASSERT_EQ(k.outlines.size(), 4u);
  EXPECT_DOUBLE_EQ(k.outlines[0].bottom, 66);
  EXPECT_DOUBLE_EQ(k.outlines[0].top, 270);

  // At this size "N/A" (at 30) would cross the title and "<0 mm" (at 50)
  // "N/A": each rests one pixel above the label below it. The tick labels
  // "0.0 mm" and "4.0 mm" would cross the end labels and are left out.
  ASSERT_EQ(k.labels.size(), 7u);
  // c is the share of the text height lying above the anchor. The title reaches 10 + 16 = 26, so
  // "N/A" starts at 27 and its anchor is 27 + 0.4 * 16 = 33.4. It ends at 43, so "<0 mm" starts at
  // 44 with its anchor at 50.4.
  const struct {
    const char *text;
    double y, c;
  } fixed[] = {{"Surface Key", 10, 1}, {"N/A", 33.4, 0.6}, {"<0 mm", 50.4, 0.6}, {">4 mm", 282, 0.6}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(k.labels[i].text, fixed[i].text);
    EXPECT_DOUBLE_EQ(k.labels[i].at.x, 332);
    EXPECT_DOUBLE_EQ(k.labels[i].at.y, fixed[i].y) << fixed[i].text;
    EXPECT_DOUBLE_EQ(k.labels[i].offset.y, fixed[i].c);
  }
  EXPECT_EQ(tick_texts(k), (std::vector<wxString>{"1.0 mm", "2.0 mm", "3.0 mm"}));
  // A tick at (trunc(t · 255 / R) + 50) · L / 330 + y0, its label 2 below.
  const int heights[] = {66, 26 + (63 + 50) * 264 / 330, 26 + (127 + 50) * 264 / 330, 26 + (191 + 50) * 264 / 330, 270};
  // All five ticks are kept even though only three have labels; dropping a label leaves its line
  // in place.
  ASSERT_EQ(k.ticks.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(k.ticks[i].a.y, heights[i]);
    EXPECT_DOUBLE_EQ(k.ticks[i].b.y, heights[i]);
    EXPECT_DOUBLE_EQ(k.ticks[i].a.x, 374);
    EXPECT_DOUBLE_EQ(k.ticks[i].b.x, 390);
    // With the label of tick 0 left out, tick 1 owns label 4, hence the index 3 + i. Tick 1 is at
    // 26 + 90 = 116 and its label at 114.
    if (i >= 1 && i <= 3) {
      EXPECT_DOUBLE_EQ(k.labels[3 + i].at.y, heights[i] - 2);
    }
  }
  EXPECT_DOUBLE_EQ(k.separator.left, 322);
  EXPECT_DOUBLE_EQ(k.separator.right, 326);
  EXPECT_DOUBLE_EQ(k.separator.bottom, 0);
  EXPECT_DOUBLE_EQ(k.separator.top, 300);
}

// However small the view and large the text, no two labels of the key cross;
// where there is room, every label is where the layout puts it.
TEST(thickness_key, no_label_crosses_another) {
  const struct {
    int H, F;
    bool all; // every label in its place
  } sizes[] = {{300, 16, false}, {200, 12, false}, {400, 14, false},
               {700, 16, true},  {1000, 24, true}, {120, 10, false}};
  for (const auto &z : sizes)
    for (long map : {0L, 1L, 2L, 9L}) {
      SCOPED_TRACE(::testing::Message() << "H " << z.H << ", F " << z.F << ", measure " << map);
      const thickness_key k = thickness_key_layout(measure(map), 400, z.H, z.F);
      // The text box runs from (1 - c) of the text size below the anchor to c above it, so c = 1
      // puts the whole text above.
      const auto bottom = [&](const overlay_label &l) { return l.at.y - (1 - l.offset.y) * z.F; };
      const auto top = [&](const overlay_label &l) { return l.at.y + l.offset.y * z.F; };
      // Each pair is tested once. The strict comparisons let two labels touch without counting as
      // crossing.
      for (size_t i = 0; i < k.labels.size(); ++i)
        for (size_t j = i + 1; j < k.labels.size(); ++j)
          if (bottom(k.labels[i]) < top(k.labels[j]) && bottom(k.labels[j]) < top(k.labels[i])) {
            ADD_FAILURE() << k.labels[i].text << " crosses " << k.labels[j].text;
          }
      if (z.all) {
        // The same integer arithmetic as the layout: for H 700 and F 16, L is 664 and "N/A"
        // belongs at 26 + 10 = 36. The count then shows that no tick lost its label.
        const int L = z.H - z.F - 20, y0 = z.F + 10;
        EXPECT_DOUBLE_EQ(k.labels[1].at.y, y0 + L / 66);
        EXPECT_DOUBLE_EQ(k.labels[2].at.y, y0 + L / 11);
        EXPECT_EQ(k.labels.size(), 4 + k.tick_values.size());
      }
    }
}

TEST(thickness_key, ticks_and_end_labels_of_other_measures) {
  struct key_case {
    const char *what;
    thickness_display_settings s;
    const char *low, *high;
    std::vector<wxString> ticks;
    int label_w;
  };
  thickness_display_settings no_range = measure(0);
  no_range.scale_mm = 0;
  const key_case cases[] = {
      {"density", measure(2), "<0 HU", ">2000 HU", {"0 HU", "500 HU", "1000 HU", "1500 HU", "2000 HU"}, 52},
      {"offset: lo gets no tick", measure(9), "<-4 mm", ">4 mm", {"-2 mm", "0 mm", "2 mm", "4 mm"}, 38},
      {"range 0", no_range, "<0 mm", ">0.1 mm", {"0.00 mm", "0.02 mm", "0.04 mm", "0.06 mm", "0.08 mm", "0.10 mm"}, 58},
  };
  for (const key_case &c : cases) {
    SCOPED_TRACE(c.what);
    // Tall enough that the tick labels at both ends survive, unlike at height 300. The range 0
    // case therefore also shows the last tick, 0.10, being reached although 0.02 has no exact
    // binary form.
    const thickness_key k = thickness_key_layout(c.s, 400, 600, F); // room for every label
    EXPECT_EQ(k.labels[2].text, c.low);
    EXPECT_EQ(k.labels[3].text, c.high);
    EXPECT_EQ(tick_texts(k), c.ticks);
    EXPECT_EQ(k.label_w, c.label_w);
  }
  // Labels widths are sixteenths of the text size, truncated.
  EXPECT_EQ(thickness_key_layout(measure(2), 400, 300, 13).label_w, 13 * 52 / 16);
}

TEST(thickness_key, a_font_wider_than_the_formula_widens_the_label_column) {
  // A measure of 9 pixels a character: "Surface Key" (99) is the widest label.
  const auto nine_each = [](const wxString &t) { return 9 * int(t.length()); };
  const auto narrow = [](const wxString &) { return 5; };
  const struct {
    const char *what;
    // An empty function stands for "no measure given"; calling one would throw, hence the test
    // before its use in the loop below.
    std::function<int(const wxString &)> text_width;
    int label_w;
  } cases[] = {
      {"no measure: the formula", {}, 42}, {"labels fit: the formula", narrow, 42}, {"wide font", nine_each, 99}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The formula width acts as a minimum: labels of 5 pixels leave it at 42, while 99 replaces
    // it. The column grows to the left and the bar stays put, so x_lab becomes 400 - 16 - 99 - 10
    // = 275 and the title ends exactly at x0 = 374.
    const thickness_key k = thickness_key_layout(measure(0), 400, 300, F, c.text_width);
    EXPECT_EQ(k.label_w, c.label_w);
    EXPECT_EQ(k.x_lab, 400 - F - c.label_w - 10);
    EXPECT_DOUBLE_EQ(k.separator.left, 400 - F - c.label_w - 20);
    EXPECT_DOUBLE_EQ(k.separator.right, 400 - F - c.label_w - 16);
    for (const overlay_label &l : k.labels) {
      EXPECT_DOUBLE_EQ(l.at.x, k.x_lab) << l.text;
      if (c.text_width) EXPECT_LE(l.at.x + c.text_width(l.text), k.x0) << l.text;
    }
  }
}

TEST(thickness_key, colour_map_outside_the_seven_is_the_nearest) {
  const struct {
    long asked;
    int used;
  } cases[] = {{-3, 0}, {0, 0}, {4, 4}, {6, 6}, {7, 6}, {100, 6}};
  // Requests outside 0 to 6 are clamped, not wrapped: 7 gives 6, not 0.
  for (const auto &c : cases) {
    thickness_display_settings s;
    s.colour_map = c.asked;
    EXPECT_EQ(thickness_key_layout(s, 400, 300, F).colour_map, c.used) << c.asked;
  }
}

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class thickness_display_read : public catalogue_fixture {};

TEST_F(thickness_display_read, ink_follows_the_background_and_the_padding_is_in_units) {
  // Has to come before the first write below, since it checks the stored default.
  EXPECT_FALSE(read_thickness_display_settings().dark_ink); // "#808080": white
  const struct {
    const char *background;
    bool dark;
  } cases[] = {{"#DDDDDD", true}, {"#DCDDDD", false}, {"#FFFFFF", true}, {"#FFFFDC", false}, {"#808080", false}};
  // Dark ink needs each channel at 0xDD or more. One channel at 0xDC is enough for white ink, even
  // with the other two at 0xFF, so brightness is not averaged.
  for (const auto &c : cases) {
    res->RES_BACKGROUND->write(c.background);
    EXPECT_EQ(read_thickness_display_settings().dark_ink, c.dark) << c.background;
  }
  // 9 lies beyond the last colour map and comes out of the layout as 6. With density in "GY" the
  // top is 20, where "HU" would give 2000.
  res->RES_THICKNESS_DISP_COL->write(9);
  res->RES_THICKNESS_DISP_MAP->write(2);
  res->RES_DICOM_UNITS->write("GY");
  const thickness_display_settings s = read_thickness_display_settings();
  EXPECT_EQ(thickness_key_layout(s, 400, 300, F).colour_map, 6);
  EXPECT_DOUBLE_EQ(thickness_key_scale(s).top, 20);
}

namespace {

// A profile of 11 samples along a 1 cm line in a window whose plot is 500
// pixels wide from x = 50 (F 16, key label column 42): samples 50 apart, and
// position p cm at 500 p + 50. The display window 128 ± 128 puts value v at
// 264 (v - 1) / 256 + 26.
class thickness_profile_test : public ::testing::Test {
protected:
  thickness fit;
  thickness_display_settings s;
  // The plot ends at x = 550, short of the key, whose separator would start at 643 - 16 - 42 - 20
  // = 565.
  static constexpr int W = 643, H = 300;

  void SetUp() override {
    s.win_centre = 128;
    s.win_width = 256;
    // Makes 0 the mark of a missing sample, so the profile below has valid runs at samples 0 to 1,
    // 3, 5 to 7 and 10.
    s.invalid = 0;
    fit.sampled = true;
    fit.num_samples = 11;
    fit.line_length = 1;
    fit.profile = {5, 5, 0, 7, 0, 9, 9, 9, 0, 0, 4};
    // Has values at the missing samples too, so a break in the drawn model can only come from the
    // data.
    fit.model = {6, 6, 6, 8, 8, 10, 10, 10, 10, 10, 3};
    fit.point_fraction = 0.3;
    fit.outer_edge = 0.3;
    fit.inner_edge = 0.5;
    fit.density_a = 17;
    fit.density_b = 65;
    fit.density_c = 33;
  }
  // Lays out the current fit and settings afresh on each call, so tests can change a field and
  // call again. ASSERT macros cannot be used in a function that returns a value, so an absent plot
  // is recorded as a failure and an empty one is returned instead of dereferencing nothing.
  profile_plot plot() {
    const std::optional<profile_plot> p = thickness_profile_layout(fit, s, W, H, F, 42);
    EXPECT_TRUE(p.has_value());
    return p.value_or(profile_plot{});
  }
  // The factor 264 is H - F - 20 and the 26 is F + 10; both must follow any change of H or F.
  static double y(double v) { return 264 * (v - 1) / 256 + 26; }
};

void expect_line(const std::vector<vertex2d> &got, const std::vector<vertex2d> &want) {
  // A size mismatch leaves only this helper, before any index runs past the end; the calling test
  // continues.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << "vertex " << i;
    EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << "vertex " << i;
  }
}

} // namespace

TEST_F(thickness_profile_test, layout_axes_and_labels) {
  s.units = "HU";
  const profile_plot p = plot();
  EXPECT_EQ(p.axes.plot_left, 50);
  EXPECT_EQ(p.axes.plot_w, 500);
  EXPECT_EQ(p.right, 525);
  // One polyline from the top of the vertical axis through the origin to the right end, with the
  // top at 26 + 264 = 290.
  expect_line(p.axis_lines, {{50, 290}, {50, 26}, {550, 26}});
  EXPECT_DOUBLE_EQ(p.axes.y_of(1), 26);
  EXPECT_DOUBLE_EQ(p.axes.y_of(129), 158);
  EXPECT_DOUBLE_EQ(p.axes.x_of(0.5), 300);
  EXPECT_EQ(p.axes.sample_x(3), 200);
  const struct {
    const char *text;
    double x, y, c;
  } labels[] = {{"1", 10, 26, 0.6}, {"HU", 10, 158, 0.6}, {"256", 10, 290, 0.3},
                {"0", 50, 10, 1},   {"mm", 300, 10, 1},   {"10.00", 520, 10, 1}};
  ASSERT_EQ(p.labels.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(p.labels[i].text, labels[i].text);
    EXPECT_DOUBLE_EQ(p.labels[i].at.x, labels[i].x) << labels[i].text;
    EXPECT_DOUBLE_EQ(p.labels[i].at.y, labels[i].y) << labels[i].text;
    EXPECT_DOUBLE_EQ(p.labels[i].offset.y, labels[i].c) << labels[i].text;
  }
  EXPECT_EQ(p.scissor[0], 50);
  EXPECT_EQ(p.scissor[1], 26);
  // One pixel more than the plot's 500 by 264, so that lines lying exactly on x = 550 or y = 290
  // are not cut off.
  EXPECT_EQ(p.scissor[2], 501);
  EXPECT_EQ(p.scissor[3], 265);
  EXPECT_DOUBLE_EQ(p.line_width, 1.0);
}

TEST_F(thickness_profile_test, gaps_break_the_data_and_a_lone_sample_gets_half_a_sample) {
  fit.fitted = true;
  const profile_plot p = plot();
  ASSERT_EQ(p.data.size(), 4u);
  expect_line(p.data[0], {{50, y(5)}, {100, y(5)}});
  // Sample 3 alone, ended by sample 4: half a spacing (25) to its right.
  expect_line(p.data[1], {{200, y(7)}, {225, y(7)}});
  expect_line(p.data[2], {{300, y(9)}, {350, y(9)}, {400, y(9)}});
  // The last sample alone reaches the plot's right end.
  expect_line(p.data[3], {{550, y(4)}, {550, y(4)}});
  // The model breaks where the data do, whatever its own values.
  ASSERT_EQ(p.model.size(), 4u);
  expect_line(p.model[1], {{200, y(8)}, {225, y(8)}});
  expect_line(p.model[2], {{300, y(10)}, {350, y(10)}, {400, y(10)}});
}

TEST_F(thickness_profile_test, a_failed_fit_shows_the_data_only) {
  fit.fitted = false;
  // Layers and an offset are set on purpose: they would produce output if the failed fit did not
  // suppress it.
  fit.outer_layer = fit.inner_layer = true;
  fit.offset = 0.1;
  const profile_plot p = plot();
  EXPECT_EQ(p.data.size(), 4u);
  EXPECT_TRUE(p.model.empty());
  EXPECT_TRUE(p.layers.empty());
  EXPECT_TRUE(p.markers.empty());
}

TEST_F(thickness_profile_test, display_switches_and_no_profile) {
  fit.fitted = true;
  s.show_data = false;
  // This switch governs both the layer outline and the markers.
  s.show_step = false;
  profile_plot p = plot();
  EXPECT_TRUE(p.data.empty());
  // Hiding the data does not join the model up: it still has the four pieces set by the gaps in
  // the samples.
  EXPECT_EQ(p.model.size(), 4u);
  EXPECT_TRUE(p.layers.empty());
  EXPECT_TRUE(p.markers.empty());
  s.show_func = false;
  s.show_step = true;
  p = plot();
  EXPECT_TRUE(p.model.empty());
  EXPECT_FALSE(p.layers.empty());
  fit.sampled = false;
  // Calls the layout directly, because plot() would report the absent result as a failure.
  EXPECT_FALSE(thickness_profile_layout(fit, s, W, H, F, 42).has_value());
}

TEST_F(thickness_profile_test, model_dashed_only_when_blur_and_inner_density_were_not_estimated) {
  fit.fitted = true;
  // Both conditions must hold together: a huge blur_error with a tiny density_c_error. Either one
  // alone gives a solid line, and so does the pair swapped round.
  const struct {
    double blur_error, inner_error;
    bool dashed;
  } cases[] = {{1e10, 1e-4, true}, {1e10, 0.5, false}, {0.01, 1e-4, false}, {1e-4, 1e10, false}};
  for (const auto &c : cases) {
    fit.blur_error = c.blur_error;
    fit.density_c_error = c.inner_error;
    EXPECT_EQ(plot().model_dashed, c.dashed) << c.blur_error << " " << c.inner_error;
  }
}

TEST_F(thickness_profile_test, deconvolved_model_with_and_without_layers) {
  fit.fitted = true;
  fit.density_outer_far = 3;
  // The layer and far densities are set before the layers are switched on, so the first outline
  // also shows that they are ignored until then.
  fit.density_outer_layer = 41;
  fit.density_inner_layer = 49;
  fit.density_inner_far = 9;
  fit.outer_layer_start = 0.1;
  fit.outer_layer_end = 0.2;
  fit.inner_layer_start = 0.7;
  fit.inner_layer_end = 0.8;
  // No layers, no endocortical zone: a vertical step down to the inner density.
  expect_line(plot().layers, {{-200, y(17)}, {200, y(17)}, {200, y(65)}, {300, y(65)}, {300, y(33)}, {800, y(33)}});
  fit.outer_layer = fit.inner_layer = true;
  // The inner edge at 0.5 is x = 300 and this is x = 350, so the drop from 65 to 33 becomes a
  // slope between the two. The outline runs half a line length past each end, from -0.5 (x = -200)
  // to 1.5 (x = 800).
  fit.endo_edge = 0.6;
  expect_line(plot().layers, {{-200, y(3)},
                              {100, y(3)},
                              {100, y(41)},
                              {150, y(41)},
                              {150, y(17)},
                              {200, y(17)},
                              {200, y(65)},
                              {300, y(65)},
                              {350, y(33)}, // the endocortical ramp
                              {400, y(33)},
                              {400, y(49)},
                              {450, y(49)},
                              {450, y(9)},
                              {800, y(9)}});
}

TEST_F(thickness_profile_test, surface_marker_and_offset_marker) {
  fit.fitted = true;
  std::vector<line_segment> m = plot().markers;
  ASSERT_EQ(m.size(), 1u);
  // Position 0.3 falls at 500 * 0.3 + 50 = 200, and the marker spans the full height of the plot.
  expect_line({m[0].a, m[0].b}, {{200, 26}, {200, 290}});
  // A non-zero offset adds a second marker and leaves the first in place: 0.3 + 0.1 falls at x =
  // 250.
  fit.offset = 0.1;
  m = plot().markers;
  ASSERT_EQ(m.size(), 2u);
  expect_line({m[1].a, m[1].b}, {{250, 26}, {250, 290}});
}
