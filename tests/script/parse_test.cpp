// The parser: the header settings, file list and body a script text gives, and
// the lines it prints.

#include "script_fixture.h"

#include <fstream>
#include <limits>

namespace fs = std::filesystem;

namespace {

// Each test gives script text to parse() and then checks what it left behind: the settings, file
// list, body and step estimate held by the shared script object, the resources behind res, and the
// printed lines. Files that an open command should find must be on disk before the parse, so tests
// make them first with touch(). Tables parse many texts in turn on the same script object, so they
// also rely on each parse starting afresh. Two tests go past parsing: one makes the progress
// dialog by hand, and one tries a run that must be refused.
class script_parse : public script_fixture {
protected:
  // Parent folders are made first because an ofstream does not create them. The stream is a
  // temporary, so the file is closed, and on disk, before touch() returns.
  void touch(const fs::path &p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
};

TEST_F(script_parse, a_whole_script) {
  fs::create_directories(dir / "out");
  // The names are out of order on purpose, so the sorted list expected below cannot come from
  // creation order. d.dq falls outside the range 1-3, and notes.txt does not match the default
  // filter *.dq.
  for (const char *name : {"d.dq", "a.dq", "c.dq", "b.dq", "notes.txt"})
    touch(dir / "data" / name);
  parse("script_name knee\n"
        "results_dir " +
        at("out") +
        " -1\n"
        "write_header RES_THICKNESS_TYPE\n"
        "open 1-3 " +
        at("data") +
        "\n"
        "param THICKNESS_TYPE 3\n"
        "loop\n"
        "func THICKNESS_SURF_FIT\n"
        "write fit\n"
        "end\n"
        "close\n");
  EXPECT_TRUE(script->success) << printed;
  EXPECT_EQ(script->script_name, "knee");
  // The results folder goes into a resource, while the number after it on the same line, -1, ends
  // up in path_parts.
  EXPECT_EQ(res->RES_SCRIPT_RESULTS_DIR->read(nullptr), at("out"));
  EXPECT_EQ(script->path_parts, std::vector<int64_t>{-1});
  // An ASSERT, because the next check indexes the first element.
  ASSERT_EQ(script->result_lines.size(), 1u);
  // Four fixed columns come first, then the label from write_header. No file has been processed
  // yet, so the header is the only result line.
  EXPECT_EQ(script->result_lines[0],
            "File number,Full file name,Results file name,Current surface,RES_THICKNESS_TYPE\n");
  EXPECT_EQ(script->header_labels, std::vector<wxString>{"RES_THICKNESS_TYPE"});
  EXPECT_EQ(script->file_list, (std::vector<wxString>{at("data/a.dq"), at("data/b.dq"), at("data/c.dq")}));
  EXPECT_EQ(script->file_numbers, (std::vector<int64_t>{1, 2, 3}));
  // A command outside a loop gets a block of its own, while a loop and its commands share one. A
  // loop without a filter is stored with "*", and 'end' closes the block without being stored.
  const std::vector<script_block> body = {
      {{"param", "RES_THICKNESS_TYPE 3"}},
      {{"loop", "*"}, {"func", "THICKNESS_SURF_FIT"}, {"write", "fit"}},
  };
  EXPECT_EQ(script->body, body);
  // This is not a count of commands, as the body holds four. The figures here and in
  // step_estimate_per_file fit one step per func, two per loop and none for param or write: 2 + 1
  // = 3.
  EXPECT_EQ(script->step_estimate, 3);
  EXPECT_TRUE(printed_line(">>  In line 10 of Script. Close command has been reached."));
  EXPECT_EQ(lines().back(), ">>  Parsing completed.");
}

// The prefix rows pin an order: Q_ comes off first, then DQC_ or DQM_. So Q_DQM_ZOOM_3D becomes
// ZOOM_3D, but DQM_Q_ZOOM_3D loses only DQM_ and is refused as Q_ZOOM_3D. The row with six blank
// lines shows that these count towards the line number, and that command words are case sensitive.
TEST_F(script_parse, lines_printed_for_each_case) {
  struct row {
    const char *text;
    const char *line; // a line the output must hold
    // Checked apart from the line because a message need not mean failure: a script_name without a
    // name prints a warning and still succeeds.
    bool success;
  } rows[] = {
      {"func ZOOM_3D up", ">>  Parsing completed.", true},
      {"\n\n\n\n\n\nFUNC ZOOM_3D 2", ">> ERROR: In line 7 of Script. Command not recognised.", false},
      {"func SAVE_3D \"\"", ">> ERROR:  not enough arguments in function: SAVE_3D", false},
      {"func SAVE_3D \"#x\"", ">> ERROR:  not enough arguments in function: SAVE_3D", false},
      {"func ZOOM_3D a\"b", ">> ERROR:  internal quote in function argument: a\"b", false},
      {"func ZOOM_3D 2 # zoom", ">>  Parsing completed.", true},
      {"func DQC_ZOOM_3D 2", ">>  Parsing completed.", true},
      {"func Q_ZOOM_3D 2", ">>  Parsing completed.", true},
      {"func Q_DQM_ZOOM_3D 2", ">>  Parsing completed.", true},
      {"func DQM_Q_ZOOM_3D 2", ">> ERROR: In line 1 of Script. unsupported function call: Q_ZOOM_3D", false},
      {"func X\nfunc ZOOM_3D", ">> ERROR:  not enough arguments in function: ZOOM_3D", false},
      {"func",
       ">> ERROR: In line 1 of Script. Missing FUNC_LABEL. Format should be 'FUNC_LABEL args' where args are "
       "space separated.",
       false},
      {"script_name knee", ">> ERROR: There is nothing in this script to run.", false},
      {"script_name\nfunc ZOOM_3D 2", ">> WARNING: In line 1 of Script. Missing name. Default to empty string.", true},
      {"script_name a b", ">> ERROR: In line 1 of Script. Spaces are not allowed in result name.", false},
      {"func ZOOM_3D 2\nscript_name a", ">> ERROR: In line 2 of Script. results_name is not before the script body.",
       false},
      {"param NOT_A_THING 1",
       ">> ERROR: In line 1 of Script. RES_NOT_A_THING is invalid: it does not match any existing LABEL.", false},
      {"param", ">> ERROR: In line 1 of Script. RES_ is invalid: it does not match any existing LABEL.", false},
      {"param XSCALE", ">> ERROR: In line 1 of Script. Missing value(s). Format should be 'LABEL value(s)'.", false},
      {"write a b",
       ">> ERROR: In line 1 of Script. The 'write' command should be followed by a single tag for this "
       "write.",
       false},
      {"write_header NOPE", ">> ERROR: In line 1 of Script. Invalid LABEL: RES_NOPE", false},
      {"write_header\nwrite_header",
       ">> ERROR: In line 2 of Script. Multiple 'write_header' calls made. Only one "
       "supported.",
       false},
      {"write\nwrite_header", ">> ERROR: In line 2 of Script. write_header does not preceed the first body command.",
       false},
      {"end", ">> ERROR: End command is not at end of loop or repeat.", false},
      {"loop\nrepeat 2", ">> ERROR: Nested loops or repeats are not supported.", false},
      {"loop a b", ">> ERROR: Too many filters included: should only be one.", false},
      {"repeat x\nend", ">> ERROR: Repeat must have a numerical argument.", false},
      {"repeat 1 2\nend", ">> ERROR: Too many repeat arguments: should only be one.", false},
      {"loop\nwrite\nclose", ">> ERROR: Loops is missing an 'end'.", false},
      {"write\nrepeat 2\nwrite\nclose", ">>  Parsing completed.", true},
      {"results_dir /no/such/dir", ">> ERROR: In line 1 of Script. Directory path doesn't exist./no/such/dir", false},
      {"results_dir \"/no/such", ">> ERROR:  internal quote in open dir string: /no/such", false},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.text);
    parse(r.text);
    EXPECT_TRUE(printed_line(r.line)) << printed;
    EXPECT_EQ(script->success, r.success);
  }
}

// A line after an error is still read whole: its arguments are counted as
// they stand, and only a real fault of its own is added to the first error.
TEST_F(script_parse, an_error_adds_no_error_to_the_lines_after_it) {
  // The folder exists but is empty, so its row fails for listing no file and not for a missing
  // path.
  fs::create_directories(dir / "empty");
  const std::string missing = ">> ERROR:  not enough arguments in function: ";
  struct row {
    std::string text;
    std::string first; // the error the script has
    std::string also;  // a second error it has, or none
  } rows[] = {
      {"open \"/no/such\"\nfunc SAVE_3D \"shot.png\"",
       ">> ERROR: In line 1 of Script. Directory path doesn't exist./no/such", ""},
      {"open " + at("empty").utf8_string() + "\nfunc SAVE_3D shot.png\nfunc ZOOM_3D 2",
       ">> ERROR: In line 1 of Script. Open lists no file: no file under " + at("empty").utf8_string() +
           " matches *.dq.",
       ""},
      {"func X\nfunc ZOOM_3D 2", ">> ERROR: In line 1 of Script. unsupported function call: X", ""},
      {"func X\nfunc ZOOM_3D", ">> ERROR: In line 1 of Script. unsupported function call: X", missing + "ZOOM_3D"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.text);
    parse(r.text);
    EXPECT_FALSE(script->success);
    EXPECT_TRUE(printed_line(r.first)) << printed;
    // Looking for the expected lines alone would miss a surplus error, so every line starting with
    // the error prefix is counted: one for the first three rows, two for the last, whose ZOOM_3D
    // really lacks an argument.
    int errors = 0;
    for (const wxString &l : lines())
      errors += l.StartsWith(">> ERROR");
    EXPECT_EQ(errors, r.also.empty() ? 1 : 2) << printed;
    if (!r.also.empty()) {
      EXPECT_TRUE(printed_line(r.also)) << printed;
    }
  }
}

// A repeat multiplies the steps inside it: 3 x 2 funcs = 6. A count of zero or below adds nothing,
// leaving 1 for the func after it. In the last row 2 x the largest int64_t, plus 1, would
// overflow, so the estimate must stop at the maximum.
TEST_F(script_parse, step_estimate_per_file) {
  struct row {
    const char *text;
    int64_t estimate;
  } rows[] = {
      {"func ZOOM_3D up\nloop\nwrite\nend", 3},
      {"repeat 3\nfunc ZOOM_3D up\nfunc ZOOM_3D down\nend", 6},
      {"repeat 0\nfunc ZOOM_3D up\nend\nfunc ZOOM_3D down", 1},
      {"repeat -2\nfunc ZOOM_3D up\nend\nfunc ZOOM_3D down", 1},
      {"repeat 9223372036854775807\nfunc ZOOM_3D up\nfunc ZOOM_3D down\nend\nfunc ZOOM_3D up",
       std::numeric_limits<int64_t>::max()},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.text);
    parse(r.text);
    ASSERT_TRUE(script->success) << printed;
    EXPECT_EQ(script->step_estimate, r.estimate);
  }
  // Over several files a huge estimate still makes the progress dialog, whose
  // Cancel is the only way out of such a run.
  for (const char *name : {"a.dq", "b.dq"})
    touch(dir / name);
  parse("open " + wxString(dir.string()) + "\nrepeat 9223372036854775807\nfunc ZOOM_3D up\nfunc ZOOM_3D down\nend");
  // parse() makes no dialog, so it is made here directly. With two files the estimate, already at
  // its maximum, must not wrap round when it is scaled to the whole run.
  script->CreateProgress();
  EXPECT_EQ(script->step_estimate, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(progress.titles, std::vector<wxString>{"Running script"});
  script->ResetProgress();
}

// Quoting differs by command. A func argument loses its quotes and a run of blanks inside shrinks
// to one, while a param value keeps both as typed. Param labels gain RES_ if they lack it, except
// LANDMARK, and blanks at the end are dropped.
TEST_F(script_parse, commands_made_from_lines) {
  struct row {
    const char *text;
    script_command command;
  } rows[] = {
      {"func ZOOM_3D 2 # zoom", {"func", "ZOOM_3D", "2"}},
      {"func Q_DQM_ZOOM_3D 2", {"func", "ZOOM_3D", "2"}},
      {"func SAVE_3D \"my  knee\" extra", {"func", "SAVE_3D", "my knee", "extra"}},
      {"param SURFACE_RESOLUTION 3", {"param", "RES_SURFACE_RESOLUTION 3"}},
      {"param LANDMARK 2D 1 2 0 A  ", {"param", "LANDMARK 2D 1 2 0 A"}},
      {"param RES_DICOM_UNITS \"a  b\"", {"param", "RES_DICOM_UNITS \"a  b\""}},
      {"write", {"write", ""}},
      {"write left", {"write", "left"}},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.text);
    parse(r.text);
    // Stops the test if the line gave no command, since body[0] would then be out of range.
    ASSERT_EQ(script->body.size(), 1u) << printed;
    EXPECT_EQ(script->body[0], script_block{r.command});
  }
}

TEST_F(script_parse, open_lists_ranges_and_filters) {
  // Zero padding makes name order the same as number order, so scan10 sorts after scan09.
  for (int i = 1; i <= 10; ++i)
    touch(dir / "data" / wxString::Format("scan%02d.dq", i).ToStdString());
  touch(dir / "data" / "notes.txt");
  touch(dir / "data" / "other.dq");
  parse("open 2-4 " + at("data") + "\nwrite");
  EXPECT_EQ(script->file_list,
            (std::vector<wxString>{at("data/scan01.dq"), at("data/scan02.dq"), at("data/scan03.dq")}));
  // other.dq sorts before the scans and is file 1, so the range 2-4 picks scan01 to scan03. The
  // numbers kept are positions in the full list, not in the selection.
  EXPECT_EQ(script->file_numbers, (std::vector<int64_t>{2, 3, 4}));
  EXPECT_TRUE(printed_line(">>  In line 1 of Script. Parsed 3 files:"));
  EXPECT_TRUE(printed_line(">>  In line 1 of Script. File   2 - " + at("data/scan01.dq") + "."));
  // Without a results_dir line, the opened folder becomes the results folder.
  EXPECT_EQ(res->RES_SCRIPT_RESULTS_DIR->read(nullptr), at("data"));

  struct row {
    const char *filter;
    size_t count;
  } rows[] = {{"*.txt", 1}, {"*.", 12}, {"scan*", 10}, {"", 11}, {"\"scan0?\"", 9}};
  // The folder holds ten scans, other.dq and notes.txt. "*." matches all 12, an empty filter falls
  // back to *.dq and gives 11, and scan0? leaves out scan10, giving 9.
  for (const row &r : rows) {
    parse("open " + at("data") + " " + r.filter + "\nwrite");
    EXPECT_EQ(script->file_list.size(), r.count) << r.filter;
  }

  // results_dir after open: an error, and nothing runs.
  EXPECT_FALSE(run("open " + at("data") + "\nresults_dir " + at("data") + "\nfunc ZOOM_3D up"));
  EXPECT_TRUE(printed_line(">> ERROR: In line 2 of Script. results_dir is not before the script body."));
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(script_parse, open_walks_subfolders_first_in_name_order) {
  touch(dir / "d" / "z.dq");
  touch(dir / "d" / ".hidden.dq");
  touch(dir / "d" / "b" / "y.dq");
  touch(dir / "d" / "a" / "x.dq");
  touch(dir / "d" / "a" / "deep" / "w.dq");
  // The link points at a folder already in the tree. If the walk followed it, x.dq and w.dq would
  // be listed a second time under d/link.
  fs::create_directory_symlink(dir / "d" / "a", dir / "d" / "link");
  wxString path = at("d");
  // A chain deeper than the walk goes.
  fs::path deep = dir / "d" / "c";
  for (int i = 0; i < 33; ++i)
    deep /= "n";
  touch(deep / "too_deep.dq");
  // Sits in the same chain as too_deep.dq, showing that the depth limit drops only the deep part
  // and not the whole branch.
  touch(dir / "d" / "c" / "n" / "shallow.dq");
  parse("open " + path + "\nwrite");
  // At each level the subfolders come before the folder's own files, so a/deep/w.dq precedes
  // a/x.dq and z.dq is last. Files whose names start with a dot are listed too.
  const std::vector<wxString> expected = {at("d/a/deep/w.dq"),    at("d/a/x.dq"),     at("d/b/y.dq"),
                                          at("d/c/n/shallow.dq"), at("d/.hidden.dq"), at("d/z.dq")};
  EXPECT_EQ(script->file_list, expected);
  // Several open lines add up, numbered over the whole list.
  parse("open " + at("d/a") + "\nopen 3 " + at("d/b") + "\nwrite");
  // d/a supplies files 1 and 2 and d/b file 3. The range on the second open line selects from the
  // joined list, so the two files of the first line are dropped as well.
  EXPECT_EQ(script->file_list, std::vector<wxString>{at("d/b/y.dq")});
  EXPECT_EQ(script->file_numbers, std::vector<int64_t>{3});
}

} // namespace
