// The pieces of a script line: tokens, quoted arguments, ranges, result names,
// the open filter, and the function table.

#include "script/file_listing.h"
#include "script/results_name.h"
#include "script/script_functions.h"
#include "script/script_text.h"

#include <gtest/gtest.h>

namespace {

// A comment goes together with the blank before it, a leading tab vanishes, and an inner tab turns
// into one space, while the double space after "func" stays in the text. Tokens are split on runs
// of blanks, so that double space adds no empty token.
TEST(script_line, comments_tabs_and_blanks_leave_the_tokens) {
  script_line line("\tfunc  ZOOM_3D\t2 # zoom \"in\"");
  EXPECT_EQ(line.text, "func  ZOOM_3D 2");
  ASSERT_EQ(line.tokens.size(), 3u);
  EXPECT_EQ(line.take(), "func");
  // Taking a token also removes one blank after it. The second of the two blanks is still at the
  // front of the rest, and the next take has to skip it.
  EXPECT_EQ(line.rest(), " ZOOM_3D 2");
  EXPECT_EQ(line.take(), "ZOOM_3D");
  EXPECT_EQ(line.take(), "2");
  EXPECT_EQ(line.take(), "");
  EXPECT_TRUE(script_line("   # only a comment").tokens.empty());
}

// CheckForQuotes joins the tokens of a quoted argument with single spaces, so the two blanks in "a
// b" come back as one. Its answer is false when a quote is left open or stands inside a word, and
// the text read so far is still handed over.
TEST(check_for_quotes, one_argument_at_a_time) {
  struct row {
    const char *line;
    // An empty quoted argument looks the same as the end of the line. In the row that starts with
    // an empty pair of quotes, reading therefore stops before c.
    std::vector<const char *> args; // the arguments read until the first empty one
    bool clean;                     // the last call's answer
  } rows[] = {
      {"a b", {"a", "b"}, true},
      {"\"a  b\" c", {"a b", "c"}, true},
      {"\"\" c", {}, true},
      {"\" a\"", {"a\""}, false},
      {"a\"b", {"a\"b"}, false},
      {"\"a\"b c", {"\"a\"b"}, false},
      {"\"a b\"c d", {"a b\"c"}, false},
      {"\"a b", {"a b"}, false}, // left open at the end of the line
      {"\"", {}, true},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.line);
    script_line line(r.line);
    std::vector<wxString> got;
    bool clean = true;
    for (;;) {
      wxString arg;
      clean = CheckForQuotes(line, arg);
      // An empty argument with a good answer ends the line. A bad answer is recorded first and
      // then ends the loop, so the rows can state the text that came with it.
      if (arg.empty() && clean) break;
      got.push_back(arg);
      if (!clean) break;
    }
    ASSERT_EQ(got.size(), r.args.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], r.args[i]);
    EXPECT_EQ(clean, r.clean);
  }
}

// Positions count from 1, and three numbers mean start, step and end: 1:3:10 gives 1, 4, 7 and 10.
// Parts outside the list are cut off, and a step of 0 acts as 1. The rows with huge numbers
// require that stepping past the end does not overflow.
TEST(parse_range, positions_among_ten_items) {
  struct row {
    const char *text;
    // False goes with every item being selected, as for "abc". A range that picks nothing, such as
    // 5-2 or 12, is still a range and answers true.
    bool is_range;
    std::vector<int> selected;
  } rows[] = {
      {"3", true, {3}},
      {"2-5", true, {2, 3, 4, 5}},
      {"2:5", true, {2, 3, 4, 5}},
      {"1:3:10", true, {1, 4, 7, 10}},
      {"1,4;6-7", true, {1, 4, 6, 7}},
      {"12", true, {}},
      {"abc", false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"0-3", true, {1, 2, 3}},
      {"8-20", true, {8, 9, 10}},
      {"5-2", true, {}},
      {"2:0:4", true, {2, 3, 4}},
      {"abc,2", true, {2}},
      {"2,abc", false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"3:1:999999999999", true, {3, 4, 5, 6, 7, 8, 9, 10}},
      {"2:9223372036854775807:10", true, {2}},
      {"9223372036854775807", true, {}},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.text);
    // The flags start cleared, so the full selection expected for "abc" must have been set by
    // ParseRange.
    std::vector<bool> flags(10, false);
    EXPECT_EQ(ParseRange(r.text, flags), r.is_range);
    std::vector<int> selected;
    for (int i = 0; i < 10; ++i)
      if (flags[(size_t)i]) selected.push_back(i + 1);
    EXPECT_EQ(selected, r.selected);
  }
}

// Part 0 is the file name without its extension. In the first path 1 gives "trial" and -1 gives
// "knee", the folder next to the file. Characters unfit for a file name become underscores one by
// one: "../up" turns into "___up", and the joining underscore makes four.
TEST(results_name, path_parts_tag_and_script_name) {
  struct row {
    const char *path;
    std::vector<int64_t> parts;
    const char *tag, *script, *name;
  } rows[] = {
      {"/data/trial/knee/scan1.dq", {0, -1}, "left", "study", "scan1_knee_left_study"},
      {"/data/trial/knee/scan1.dq", {1}, "", "study", "trial_study"},
      {"/data/trial/knee/scan1.dq", {0, 0, 3, -3, 7, -9}, "", "", "scan1_scan1"}, // out of range adds nothing
      {"/data/trial/knee/scan1.dq", {}, "", "", ""},
      {"/data/my trial/scan 1.dq", {0, 1}, "a b", "", "scan_1_my_trial_a_b"},
      {"/data/scan1.dq", {0}, "../up", "x/y", "scan1____up_x_y"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(results_name(r.path, r.parts, r.tag, r.script), r.name);
  }
  EXPECT_EQ(results_log_name(""), "log.txt");
  EXPECT_EQ(results_log_name("study"), "log_study.txt");
  EXPECT_EQ(results_log_name("../x"), "log____x.txt");
}

// The data file extension is added when the filter has none. A final dot asks for no extension and
// is dropped, and a dot at the very start does not count as one, hence ".hidden.dq".
TEST(open_filter, extension_rules) {
  struct row {
    const char *filter, *pattern;
  } rows[] = {{"*", "*.dq"}, {"*.txt", "*.txt"}, {"*.", "*"}, {"scan*", "scan*.dq"}, {".hidden", ".hidden.dq"}};
  for (const row &r : rows)
    EXPECT_EQ(open_filter_pattern(r.filter), r.pattern) << r.filter;
}

TEST(function_table, labels_minimum_counts_and_keys) {
  const auto &table = script_function_table();
  // The exact size means that adding or removing a script function has to be reflected here too.
  EXPECT_EQ(table.size(), 51u);
  struct row {
    const char *label;
    int minimum;
    script_arg_kind kind;
    int plane;
  } rows[] = {
      {"FILE_OPEN", 1, script_arg_kind::none, -1},           {"FILE_CLOSE", 0, script_arg_kind::none, -1},
      {"OBJECT_OPACITY", 2, script_arg_kind::none, -1},      {"SAVE_CURRENT_SURFACE", 0, script_arg_kind::none, -1},
      {"ORIENT_3D", 6, script_arg_kind::reals, -1},          {"LOCATE_3D", 3, script_arg_kind::reals, -1},
      {"SCROLL_3D", 2, script_arg_kind::reals, -1},          {"TWIST_RESLICE_3D", 1, script_arg_kind::key, 0},
      {"MOVE_ORTHO_LEFT", 1, script_arg_kind::key, 2},       {"OFFSET_ORTHO_RIGHT", 1, script_arg_kind::key, 1},
      {"OFFSET_REVIEW", 1, script_arg_kind::key, -1},        {"ZOOM_ORTHO_RIGHT", 1, script_arg_kind::wheel, 1},
      {"SAVE_RESLICE", 1, script_arg_kind::picture, 0},      {"SAVE_3D", 1, script_arg_kind::picture, -1},
      {"THICKNESS_SURF_LOAD", 0, script_arg_kind::none, -1}, {"DICOM_CALIBRATE", 0, script_arg_kind::none, -1},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.label);
    // This stops the test before a lookup of an absent label.
    ASSERT_TRUE(table.count(r.label));
    EXPECT_EQ(table.at(r.label), r.minimum);
    EXPECT_EQ(script_arg_kind_of(r.label), r.kind);
    EXPECT_EQ(script_plane_of(r.label), r.plane);
  }
  EXPECT_FALSE(table.count("zoom_3d"));
  const std::map<wxString, int> keys = {{"left", 314}, {"up", 315}, {"right", 316}, {"down", 317}};
  EXPECT_EQ(script_key_names(), keys);
  // Entries are matched whole but without regard to case, and the answer is an index from 0. The
  // function labels above are case-sensitive.
  EXPECT_EQ(script_find_entry({"Low", "Medium"}, "medium"), std::optional<size_t>(1));
  EXPECT_FALSE(script_find_entry({"Low", "Medium"}, "med"));
}

} // namespace
