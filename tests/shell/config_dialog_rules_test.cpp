// The image display and image location dialogs' rules: window slider ranges and
// positions, enabling, typed numbers, status lines and texts.

#include "app/logic/config_dialog_rules.h"

#include <gtest/gtest.h>

namespace {

// Facts for volume data with hum as multiplier and hub as offset from raw values to units. The
// depth is not set here: 16-bit is what display_facts gives by default, and callers switch on
// eight_bit where they need it. Both unit names get the same text.
display_facts sixteen_bit(const char *units, double hum = 1, double hub = 0) {
  display_facts f;
  f.from_volume = true;
  f.units = units;
  f.data_units = units;
  f.hum = hum;
  f.hub = hub;
  return f;
}

TEST(display_rules, window_ranges_follow_the_kind_of_data_and_its_units) {
  display_facts none;
  // The 8-bit facts carry the name HU on purpose: the depth must win over the unit, giving 0 to
  // 255 rather than the HU range.
  display_facts eight = sixteen_bit("HU");
  eight.eight_bit = true;
  // HU and GY have fixed ranges that ignore the rescale. Other units map the raw range 0 to 65535
  // through it: with 0.5 and -1000 the top is 32767.5 - 1000, cut to 31767, and the width limit is
  // 32767, which leaves the offset out. Widths start at 1, never 0.
  struct row {
    const char *name;
    display_facts facts;
    slider_range centre, width;
  } rows[] = {
      {"no data", none, {0, 255}, {1, 255}},
      {"8-bit", eight, {0, 255}, {1, 255}},
      {"HU", sixteen_bit("HU"), {-1000, 3000}, {1, 4000}},
      {"GY", sixteen_bit("GY"), {0, 100}, {1, 100}},
      {"other x1 +0", sixteen_bit("??"), {0, 65535}, {1, 65535}},
      {"other x0.5 -1000", sixteen_bit("mg", 0.5, -1000), {-1000, 31767}, {1, 32767}},
      {"HU whatever the rescale", sixteen_bit("HU", 0.5, -1000), {-1000, 3000}, {1, 4000}},
  };
  for (const row &r : rows) {
    const window_ranges w = display_window_ranges(r.facts);
    EXPECT_EQ(w.centre, r.centre) << r.name << " centre " << w.centre.lo << ".." << w.centre.hi;
    EXPECT_EQ(w.width, r.width) << r.name << " width " << w.width.lo << ".." << w.width.hi;
  }
}

TEST(display_rules, window_ranges_stay_usable_for_extreme_rescales) {
  // A multiplier from a file that maps the raw range to less than one unit, or past
  // what a slider holds, still leaves a range whose maximum lies above its minimum.
  for (double hum : {1e-6, 1e9, -2.0}) {
    // With an offset of 5, the multiplier 1e-6 maps 65535 to about 5.07, so both ends would be cut
    // to 5; 1e9 exceeds an int; and -2 would put the top below the bottom.
    const window_ranges w = display_window_ranges(sixteen_bit("x", hum, 5));
    EXPECT_LT(w.centre.lo, w.centre.hi) << hum;
    EXPECT_LT(w.width.lo, w.width.hi) << hum;
  }
}

TEST(display_rules, a_value_outside_the_range_puts_the_slider_at_its_end) {
  const slider_range hu{-1000, 3000};
  struct row {
    double value;
    int position;
  } rows[] = {{5000, 3000}, {-1200, -1000}, {40.9, 40}, {-40.9, -40}, {3000, 3000}, {-1000, -1000}};
  // The value is limited to the range and its fraction is dropped towards zero: -40.9 gives -40,
  // where rounding down would give -41. Both end values are themselves valid positions.
  for (const row &r : rows)
    EXPECT_EQ(window_slider_position(r.value, hu), r.position) << r.value;
}

TEST(display_rules, enabling_follows_sixteen_bit_data_names_and_labels) {
  struct row {
    const char *name;
    bool from_volume, eight_bit, labels;
    const char *data_units, *units;
    display_enabling expected; // units, conversion, window, smoothing, calibrate
  } rows[] = {
      {"nothing loaded", false, false, false, "??", "??", {true, false, false, false, false}},
      {"8-bit unnamed", true, true, false, "??", "??", {true, false, false, false, false}},
      {"8-bit named", true, true, false, "HU", "HU", {false, false, false, false, false}},
      {"labels unnamed", true, false, true, "??", "??", {false, false, false, false, false}},
      {"16-bit HU", true, false, false, "HU", "HU", {false, false, true, true, true}},
      {"16-bit unnamed", true, false, false, "??", "??", {true, true, true, true, false}},
      {"16-bit unnamed called HU", true, false, false, "??", "HU", {true, true, true, true, true}},
      {"16-bit GY", true, false, false, "GY", "GY", {false, false, true, true, false}},
  };
  for (const row &r : rows) {
    display_facts f;
    f.from_volume = r.from_volume;
    f.eight_bit = r.eight_bit;
    f.labels = r.labels;
    f.data_units = r.data_units;
    f.units = r.units;
    const display_enabling e = display_enabling_for(f);
    EXPECT_EQ(e.units, r.expected.units) << r.name;
    EXPECT_EQ(e.conversion, r.expected.conversion) << r.name;
    EXPECT_EQ(e.window, r.expected.window) << r.name;
    EXPECT_EQ(e.smoothing, r.expected.smoothing) << r.name;
    EXPECT_EQ(e.calibrate, r.expected.calibrate) << r.name;
  }
}

TEST(display_rules, typed_multiplier_is_checked_before_it_is_taken) {
  struct row {
    const char *text;
    multiplier_entry entry;
    double value;
  } rows[] = {{"0", multiplier_entry::not_positive, 0},    {"-2.5", multiplier_entry::not_positive, 0},
              {"word", multiplier_entry::not_a_number, 0}, {"", multiplier_entry::not_a_number, 0},
              {"1.5x", multiplier_entry::not_a_number, 0}, {"nan", multiplier_entry::not_a_number, 0},
              {"inf", multiplier_entry::not_a_number, 0},  {" 2.25 ", multiplier_entry::accepted, 2.25},
              {"1e-3", multiplier_entry::accepted, 0.001}};
  for (const row &r : rows) {
    // The marker -99 shows whether the output was written: a refused entry must leave the caller's
    // value as it was.
    double v = -99;
    EXPECT_EQ(check_multiplier(r.text, &v), r.entry) << r.text;
    // Surrounding blanks are accepted, but trailing text as in "1.5x" is not. "nan" and "inf"
    // count as not a number although they can be parsed as doubles, and zero is refused along with
    // negatives.
    EXPECT_EQ(v, r.entry == multiplier_entry::accepted ? r.value : -99) << r.text;
  }
  EXPECT_EQ(multiplier_warning(multiplier_entry::not_positive, "HU"),
            "Raw data multiplier in conversion to HU must be greater than zero");
  EXPECT_EQ(multiplier_warning(multiplier_entry::not_a_number, "GY"),
            "Raw data multiplier in conversion to GY not a number");
  // An accepted entry yields an empty text, so there is nothing to show.
  EXPECT_EQ(multiplier_warning(multiplier_entry::accepted, "HU"), "");
  EXPECT_EQ(offset_not_a_number_warning("HU"), "Raw data offset in conversion to HU not a number");
  // -32768 is the lowest signed 16-bit value. It triggers the warning, while -32767, one step
  // above, does not.
  EXPECT_TRUE(offset_entry_warns(-32768.0));
  EXPECT_FALSE(offset_entry_warns(-32767.0));
  EXPECT_TRUE(offset_storage_warning("HU").StartsWith("Raw data offset in conversion to HU is currently -32768.0.\n"));
}

TEST(display_rules, texts_of_the_fields_and_labels) {
  EXPECT_EQ(multiplier_text(1), "1.000");
  // Multipliers show three decimals and offsets none, so 0.12345 reads 0.123 and -1024.4 reads
  // -1024.
  EXPECT_EQ(multiplier_text(0.12345), "0.123");
  EXPECT_EQ(offset_text(-1024.4), "-1024");
  EXPECT_EQ(offset_text(0), "0");
  EXPECT_EQ(brightness_heading_text("GY"), "from GY to display brightness : ");
  // The formula subtracts its first argument, so the printed sign is the reverse of the value's:
  // -12.5 appears as +12.500, and zero takes the minus sign.
  EXPECT_EQ(bmd_formula_text(0.0, 1.0), " = ( HU -0.000 ) / 1.000");
  EXPECT_EQ(bmd_formula_text(-12.5, 0.8), " = ( HU +12.500 ) / 0.800");
  EXPECT_EQ(phantom_text("No"), "No phantom.");
}

// "Whole" refers to the text: all of it must form a number, so "2.5mm" fails, while fractions and
// a leading blank are fine.
TEST(location_rules, pixel_sizes_and_spacings_are_read_as_whole_numbers) {
  struct row {
    const char *text;
    bool field_ok, pixel_ok;
    double value;
  } rows[] = {
      {"0.3", true, true, 0.3}, {"-0.3", true, true, -0.3}, {"0", true, false, 0},     {"", false, false, 0},
      {"abc", false, false, 0}, {"2.5mm", false, false, 0}, {" 2.5", true, true, 2.5},
  };
  for (const row &r : rows) {
    double a = -1, b = -1;
    EXPECT_EQ(parse_field_number(r.text, &a), r.field_ok) << r.text;
    // Here zero is a number but not an acceptable size, so "0" passes the line above and fails
    // this one. Negative entries such as -0.3 are accepted by both.
    EXPECT_EQ(check_location_field(r.text, true, &b) == location_entry::accepted, r.pixel_ok) << r.text;
    // The values are compared just for accepted texts; what a refused text leaves in a or b is not
    // checked.
    if (r.field_ok) EXPECT_EQ(a, r.value) << r.text;
    if (r.pixel_ok) EXPECT_EQ(b, r.value) << r.text;
  }
  EXPECT_EQ(four_decimals(0.5), "0.5000");
  EXPECT_EQ(four_decimals(2.5), "2.5000");
}

TEST(location_rules, status_lines) {
  struct row {
    long frames;
    bool pos_rec, manual;
    const char *location;
    bool location_enabled;
    const char *size;
    bool size_enabled;
  } rows[] = {
      {0, true, true, "(no images loaded)", false, "(no images loaded)", false},
      {3, true, false, "Location is defined by data", true, "Image is 512 by 256 pixels", true},
      {3, true, true, "Location has been manually defined", true, "Image is 512 by 256 pixels", true},
      {3, false, true, "(no locations defined)", false, "Image is 512 by 256 pixels", true},
  };
  // The conditions rank in order. Without frames both lines say so, even with pos_rec and manual
  // set; without recorded positions, manual has no effect on the location line. The size line
  // depends on the frame count alone.
  for (const row &r : rows) {
    const pos_status s = pos_status_for(r.frames, r.pos_rec, r.manual, 512, 256);
    EXPECT_EQ(s.location, r.location);
    EXPECT_EQ(s.location_enabled, r.location_enabled) << r.location;
    EXPECT_EQ(s.size, r.size);
    EXPECT_EQ(s.size_enabled, r.size_enabled) << r.size;
  }
}

TEST(location_rules, size_and_span_sliders) {
  struct size_row {
    long pixels;
    double scale;
    int position;
  } sizes[] = {{512, 0.01, 51}, {100, 0.004, 5}, {100, 0.007, 7}, {1000, 0.2, 1000}, {0, 0.01, 5}, {200, 0.0475, 95}};
  // The slider counts tenths of the image's extent, pixels times scale, held between 5 and 1000.
  // 512 x 0.01 is 5.12, giving 51; 100 x 0.004 would give 4 and is raised to 5; 1000 x 0.2 would
  // give 2000 and stops at 1000.
  for (const size_row &r : sizes)
    EXPECT_EQ(image_size_slider_position(r.pixels, r.scale), r.position) << r.pixels << " x " << r.scale;
  struct span_row {
    double span;
    int position;
  } spans[] = {{9.5, 10}, {-9.5, -10}, {9.4, 9}, {2500, 1000}, {-2500, -1000}, {0, 0}};
  // Spans round to the nearest whole number with halves going away from zero, so -9.5 gives -10,
  // and are then held within -1000 to 1000.
  for (const span_row &r : spans)
    EXPECT_EQ(span_slider_position(r.span), r.position) << r.span;
}

TEST(location_rules, sweep_axes_and_stack_spacing) {
  // Axis numbers outside 0 to 3 fall back to 0, meaning no axis, so a stray number cannot select
  // an entry that does not exist.
  for (long axis : {-1L, 4L, 100L})
    EXPECT_EQ(sweep_axis_selection(axis), 0) << axis;
  for (long axis : {0L, 1L, 2L, 3L})
    EXPECT_EQ(sweep_axis_selection(axis), axis);
  // The arguments are translation axis, rotation axis, span and frame count. Eleven frames have
  // ten gaps, so 25 / 10 is 2.5.
  EXPECT_DOUBLE_EQ(elevational_spacing_mm(1, 0, 25, 11), 2.5);
  EXPECT_DOUBLE_EQ(elevational_spacing_mm(1, 7, 25, 11), 2.5); // a rotation from a file counts as none
  // A real rotation, a translation axis other than 1, or a single frame gives 0. One frame has no
  // gap, and dividing by frames - 1 would be a division by zero.
  EXPECT_EQ(elevational_spacing_mm(1, 1, 25, 11), 0);
  EXPECT_EQ(elevational_spacing_mm(2, 0, 25, 11), 0);
  EXPECT_EQ(elevational_spacing_mm(1, 0, 25, 1), 0);
}

TEST(location_rules, enabling_and_the_override_button) {
  struct row {
    const char *name;
    location_facts facts; // frames, pos_rec, manual, data_positions, translation, rotation
    location_enabling expected;
  } rows[] = {
      {"no frames", {0, false, false, false, 1, 1}, {false, false, false, false, "Change location and size"}},
      {"no positions", {5, false, false, false, 0, 0}, {true, false, false, false, "Change location and size"}},
      {"sweep by hand", {5, true, true, false, 2, 3}, {true, true, true, false, "Reset to original values"}},
      {"data positions", {5, true, false, true, 1, 0}, {false, false, false, true, "Change location and size"}},
      {"overridden", {5, true, true, true, 1, 0}, {true, true, false, true, "Reset to original values"}},
      {"recorded, not data", {5, true, false, false, 1, 1}, {false, false, false, false, "Change location and size"}},
      {"axes from a file", {5, false, false, false, 9, -2}, {true, false, false, false, "Change location and size"}},
  };
  // The controls open when there are frames and the positions are either missing or set by hand.
  // Span and rotation further need a valid axis of their own, so 9 and -2 leave both closed. The
  // override button is shown for positions from the data, and its label follows manual alone, even
  // while the button is hidden.
  for (const row &r : rows) {
    const location_enabling e = location_enabling_for(r.facts);
    EXPECT_EQ(e.controls, r.expected.controls) << r.name;
    EXPECT_EQ(e.span, r.expected.span) << r.name;
    EXPECT_EQ(e.rotation, r.expected.rotation) << r.name;
    EXPECT_EQ(e.override_shown, r.expected.override_shown) << r.name;
    EXPECT_EQ(e.override_label, r.expected.override_label) << r.name;
  }
}

} // namespace
