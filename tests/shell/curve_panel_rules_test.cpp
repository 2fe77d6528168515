/*
 * Checks how the curve panel finds, renames and re-selects the curves of a curve_set. The panel
 * knows a curve by its list text, which is object number, colon and name, so the lookups and the
 * remembered choice both depend on that form. The rename test goes furthest: what curve_rename
 * returns is written with append_curve_line, read again with read_curve_line, and must come back
 * unchanged.
 */
#include "app/logic/curve_panel_rules.h"
#include "resources/landmark_lines.h"
#include "resources/section_text.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

curve named(int object, const char *name, bool split = false) {
  curve c;
  c.object = object;
  c.name = name;
  c.on_surface = split;
  return c;
}

TEST(curve_panel_rules, curves_are_found_by_their_list_text) {
  // Entries 1 and 2 share the list text "1:Rim" and differ only in on_surface. The name of entry 3
  // holds a colon, so only the first colon may end the object number.
  const curve_set curves = {named(0, "Rim"), named(1, "Rim", true), named(1, "Rim"), named(12, "a:b")};
  EXPECT_EQ(curve_list_text(curves[3]), "12:a:b");
  const struct {
    const char *text;
    // Indices of the first match, of the first match with on_surface false, and of the match by
    // curve_named_by; -1 is not found. The last takes the object number by its value, so "012:a:b"
    // finds entry 3 there and nothing by exact text.
    long any, unsplit, spelt;
  } cases[] = {
      {"0:Rim", 0, 0, 0},    {"1:Rim", 1, 2, 1},  {"12:a:b", 3, 3, 3}, {"012:a:b", -1, -1, 3},
      {"x:Rim", -1, -1, -1}, {"Rim", -1, -1, -1}, {"", -1, -1, -1},    {"2:Rim", -1, -1, -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(find_curve(curves, c.text, false), c.any) << c.text;
    EXPECT_EQ(find_curve(curves, c.text, true), c.unsplit) << c.text;
    EXPECT_EQ(curve_named_by(curves, c.text), c.spelt) << c.text;
  }
}

TEST(curve_panel_rules, a_name_is_taken_only_by_another_curve_of_that_object) {
  const curve_set curves = {named(0, "Rim"), named(1, "Rim"), named(0, "Edge")};
  // The second argument is the curve being renamed, which is left out of the comparison; the third
  // is the object it will belong to.
  EXPECT_TRUE(curve_name_taken(curves, 2, 0, "Rim"));  // renaming Edge to Rim in object 0
  EXPECT_FALSE(curve_name_taken(curves, 0, 0, "Rim")); // its own name
  EXPECT_FALSE(curve_name_taken(curves, 2, 2, "Rim")); // no such curve in object 2
  EXPECT_TRUE(curve_name_taken(curves, 0, 1, "Rim"));  // moving Rim into object 1
}

// A name typed for a curve is kept only in a form its CURVE line reads back,
// so that a save, an undo or a redo gives the curve, and the file, back.
TEST(curve_panel_rules, a_typed_name_is_kept_as_its_line_reads_it_back_or_refused) {
  const curve_set curves = {named(0, "Rim"), named(0, "Edge")};
  const struct {
    const char *typed, *kept, *told;
  } cases[] = {
      {"Ridge", "Ridge", nullptr},
      {"", "", "Surface curve name must not be empty or begin with six numbers."},
      {"   ", "", "Surface curve name must not be empty or begin with six numbers."},
      {"1 2 3 4 5 6 top", "", "Surface curve name must not be empty or begin with six numbers."},
      {"Rim", "", "Surface curve must have a different name to all other curves."},
      {" Rim ", "", "Surface curve must have a different name to all other curves."},
      {" lead", "lead", "The curve name \" lead\" is kept as \"lead\", the form a data file reads back."},
      {"a  b\tc", "a b c", "The curve name \"a  b\tc\" is kept as \"a b c\", the form a data file reads back."},
      {"1 2 3 top", "1 2 3 top", nullptr},
  };
  for (const auto &c : cases) {
    log_capture log;
    // Curve 1, Edge, is renamed in object 0. Blanks are tidied before the clash check, so " Rim "
    // is refused as Rim. An empty result means refusal.
    const wxString kept = curve_rename(curves, 1, 0, wxString::FromUTF8(c.typed),
                                       "Surface curve must have a different name to all other curves.");
    EXPECT_EQ(kept.utf8_string(), c.kept) << c.typed;
    if (c.told)
      EXPECT_TRUE(log.has(wxLOG_Warning, c.told)) << c.typed << "\n" << log.dump();
    else
      EXPECT_TRUE(log.entries().empty()) << c.typed << "\n" << log.dump();
    if (kept.empty()) continue;
    curve written = named(0, "");
    written.name = kept;
    std::string line;
    append_curve_line(line, written);
    curve read;
    // The reader takes the line without its first six characters and its last one, hence the 7.
    ASSERT_EQ(read_curve_line(wxString::FromUTF8(line.substr(6, line.size() - 7)), &read), line_read::taken) << line;
    EXPECT_EQ(read.name, kept) << line;
  }
}

TEST(curve_panel_rules, the_panel_keeps_its_curve_until_it_goes_or_a_curve_is_added) {
  curve_set curves = {named(0, "A"), named(0, "B"), named(0, "C")};
  wxString remembered = "0:B";
  EXPECT_EQ(refresh_curve_choice(curves, 3, &remembered), curve_shown::kept);
  EXPECT_EQ(remembered, "0:B");
  // A curve was added: the list held fewer entries.
  curves.push_back(named(1, "D"));
  // Four curves outnumber the three listed before, so the new last one is chosen although "0:B"
  // still exists.
  EXPECT_EQ(refresh_curve_choice(curves, 3, &remembered), curve_shown::last);
  EXPECT_EQ(remembered, "1:D");
  // The chosen curve moved or went: the last one is chosen.
  curves.back().object = 2;
  EXPECT_EQ(refresh_curve_choice(curves, 4, &remembered), curve_shown::last);
  EXPECT_EQ(remembered, "2:D");
  curves.clear();
  EXPECT_EQ(refresh_curve_choice(curves, 4, &remembered), curve_shown::none);
  EXPECT_TRUE(remembered.empty());
}

} // namespace
