/*
 * Checks the text form of the store: how a line is split into keyword and value, handed to the
 * resource of that name and turned into a pending value, and how resources are written back as
 * lines. File masks decide which resources a file may hold, and group masks narrow what is
 * written. The needs_save counters tie both sides together: applied changes raise them, reading a
 * resource's own data file or clear_needs_save resets them, and the lists of unsaved groups are
 * built from them. Parsing only queues values, so tests either look at pending_value or apply the
 * batch themselves.
 */
#include "core/hash.h"
#include "resources/dq_resource.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"

#include <tuple>

#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using lines = store_fixture;

// The parse procedure leaves what it saw here; the counter tells a call with an empty value from
// no call at all.
wxString seen_text;
int seen_calls = 0;
bool capture_value(const wxString &text) {
  seen_text = text;
  ++seen_calls;
  return true;
}

// Returns the text that a file with these masks would get, with the writer's own result in ok when
// the caller asks for it.
std::string written(base_res_t *, unsigned long file_mask, unsigned long group_mask, bool *ok = nullptr) {
  wxMemoryOutputStream mem;
  bool r = base_res_t::write_out_to_file(mem, file_mask, group_mask);
  if (ok) *ok = r;
  std::string out(mem.GetLength(), '\0');
  mem.CopyTo(out.data(), out.size());
  return out;
}

// A stream that accepts `room` bytes and then fails.
class short_stream : public wxOutputStream {
public:
  // Each write that fits uses up some of the room, so the failure can be placed at a chosen line.
  explicit short_stream(size_t room) : room_(room) {}

protected:
  // A write is taken whole or not at all. Setting m_lasterror is what makes the stream's IsOk
  // report the failure.
  size_t OnSysWrite(const void *, size_t size) override {
    if (size > room_) {
      m_lasterror = wxSTREAM_WRITE_ERROR;
      return 0;
    }
    room_ -= size;
    return size;
  }

private:
  size_t room_;
};

} // namespace

TEST_F(lines, line_syntax_cases) {
  log_capture log;
  auto *section = new flag_res_t(L"SECTION", MASK_DATA_BODY, 4);
  // Both flags share one procedure, so a row needs only the text and the number of calls.
  section->set_parse_proc(capture_value);
  auto *comment = new flag_res_t(L"#", MASK_DATA_HEADER, 16);
  comment->set_parse_proc(capture_value);
  auto *x = new double_res_t(0.01, L"RES_XSCALE", MASK_DATA_BODY, 32);
  // File mask 0 keeps this out of every file; the parser looks at its value to decide whether to
  // trim.
  auto *in_script = new bool_res_t(false, L"RES_IN_SCRIPT", 0, 4096);

  struct row {
    const char *line;
    unsigned long mask;
    bool result;
    int calls;         // parse procedure calls expected
    const char *text;  // value text it saw
    const char *debug; // debug message expected, or null
  };
  // Unknown keywords, keywords in the wrong case and keywords of another kind of file are ignored
  // with a debug message and still return true, so a strange line does not stop a file from being
  // read. Blanks between keyword and value are skipped, but those inside and after the value are
  // kept. "#two words" fails because the keyword runs to the first blank and is then "#two".
  const row rows[] = {
      {"", 2, true, 0, "", nullptr},
      {" \t \t", 2, true, 0, "", nullptr},
      {"NO_SUCH_KEY 5", 2, true, 0, "", "parse_no_changeprocs: Unable to parse NO_SUCH_KEY 5"},
      {"section 5", 2, true, 0, "", "parse_no_changeprocs: Unable to parse section 5"},
      {"SECTION 1 2", 8, true, 0, "", "parse_no_changeprocs: Unexpected input in this sort of file: SECTION 1 2"},
      {"SECTION", 2, true, 1, "", nullptr},
      {"  SECTION \t  a b  c   ", 2, true, 1, "a b  c   ", nullptr},
      {"SECTION\tx\t", -1ul, true, 1, "x\t", nullptr},
      {"#   two words", 1, true, 1, "two words", nullptr},
      {"#two words", 1, true, 0, "", "parse_no_changeprocs: Unable to parse #two words"},
      {"# body comment", 2, true, 0, "", "parse_no_changeprocs: Unexpected input in this sort of file: # body comment"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.line);
    log.clear();
    seen_calls = 0;
    // A text that no row expects, so a match proves that the procedure was called for this row.
    seen_text = "unset";
    EXPECT_EQ(base_res_t::parse_no_changeprocs(r.line, r.mask), r.result);
    EXPECT_EQ(seen_calls, r.calls);
    if (r.calls) {
      EXPECT_EQ(seen_text, r.text);
    }
    if (r.debug) {
      EXPECT_TRUE(log.has(wxLOG_Debug, r.debug)) << log.dump();
    }
  }

  // Trailing blanks reach the number parser outside scripts (which refuses
  // them) and are trimmed while a script runs.
  EXPECT_FALSE(base_res_t::parse_no_changeprocs("RES_XSCALE 0.5   ", 2));
  // A refused value leaves nothing pending.
  EXPECT_FALSE(x->queued);
  // The same line that was refused above is accepted from here on, since the parser now trims its
  // end.
  in_script->write(true);
  EXPECT_TRUE(base_res_t::parse_no_changeprocs("RES_XSCALE 0.5   ", 2));
  // Parsing alone does not apply anything, so the number is found in pending_value.
  EXPECT_DOUBLE_EQ(x->pending_value, 0.5);
  base_res_t::cancel_all_pending_changes();
  base_res_t::parse_no_changeprocs("SECTION tail \t ", 2);
  // Outside a script the value would have kept its trailing blank and tab, as the row ending in
  // "x\t" shows.
  EXPECT_EQ(seen_text, "tail");
}

// A file of no keyword lines at all (image data read as a data file) lists only
// the first twenty lines it ignores in a row, each cut to its start, and says
// that the rest go unlisted; a line that is read starts the count again.
TEST_F(lines, ignored_lines_in_a_row_are_listed_only_at_first) {
  new long_res_t(0, L"RES_KEEP", MASK_DATA_BODY, 1);
  log_capture log;
  // Far longer than the 200 characters that a message quotes before its "...".
  const wxString junk = wxString('\x7f', 5000);
  const auto debug_lines = [&] {
    return std::count_if(log.entries().begin(), log.entries().end(),
                         [](const captured_log &e) { return e.level == wxLOG_Debug; });
  };
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(base_res_t::parse_no_changeprocs(junk, MASK_DATA_BODY));
  // Twenty listed lines and one closing note make 21; the other 980 lines add nothing.
  EXPECT_EQ(debug_lines(), 21) << log.dump().substr(0, 2000);
  EXPECT_TRUE(log.has(wxLOG_Debug, ("parse_no_changeprocs: Unable to parse " + junk.Left(200) + "...").utf8_string()));
  EXPECT_TRUE(log.has(wxLOG_Debug, "parse_no_changeprocs: more lines are ignored; they are not listed"));
  log.clear();
  ASSERT_TRUE(base_res_t::parse_no_changeprocs("RES_KEEP 3", MASK_DATA_BODY));
  // The known key just before ended the run of ignored lines, so this unknown one is listed again.
  ASSERT_TRUE(base_res_t::parse_no_changeprocs("RES_OTHER 3", MASK_DATA_BODY));
  EXPECT_TRUE(log.has(wxLOG_Debug, "parse_no_changeprocs: Unable to parse RES_OTHER 3")) << log.dump();
  base_res_t::cancel_all_pending_changes();
}

TEST_F(lines, value_parsers_of_each_kind) {
  auto *l = new long_res_t(0, L"L", 8, 1);
  auto *d = new double_res_t(0, L"D", 8, 1);
  auto *b = new bool_res_t(false, L"B", 8, 1);
  auto *s = new wxString_res_t("", L"S", 8, 1);
  // The check runs right after its line, while the value is still pending. Refused rows have
  // nothing to look at, so theirs just returns true.
  struct row {
    const char *line;
    bool ok;
    std::function<bool()> check;
  };
  // Numbers must use up the whole text, so 12x and 1,5 are refused, as is a long out of range.
  // Longs and bools also take true and false, even cut short as in "Fals" or "T", but a bool
  // refuses any number other than 0 and 1 tried here. The string parser trims both ends itself,
  // though no script is running.
  const row rows[] = {
      {"L -42", true, [&] { return l->pending_value == -42; }},
      {"L true", true, [&] { return l->pending_value == 1; }},
      {"L Fals", true, [&] { return l->pending_value == 0; }},
      {"L 12x", false, [] { return true; }},
      {"L 99999999999999999999", false, [] { return true; }},
      {"D 2.5e-3", true, [&] { return d->pending_value == 2.5e-3; }},
      {"D 1,5", false, [] { return true; }},
      {"B T", true, [&] { return b->pending_value; }},
      {"B 0", true, [&] { return !b->pending_value; }},
      {"B 2", false, [] { return true; }},
      {"B yes", false, [] { return true; }},
      {"S  two words ", true, [&] { return s->pending_value == "two words"; }},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(base_res_t::parse_no_changeprocs(r.line, 8), r.ok);
    EXPECT_TRUE(r.check());
  }
}

// Reading a value from the file that saves it means the two agree, so the counter is cleared; a
// line from any other source must leave unsaved changes marked.
TEST_F(lines, parse_clears_counters_only_for_its_own_file) {
  auto *frames = new long_res_t(0, L"RES_BUF_FRAMES", MASK_DATA_HEADER, 1);
  auto *both = new long_res_t(0, L"RES_BOTH", MASK_DATA_BODY | MASK_SETTINGS, 1);
  auto *setting = new long_res_t(0, L"RES_SETTING", MASK_SETTINGS, 1);
  struct row {
    base_res_t *res;
    const char *line;
    unsigned long mask;
    long after;
  };
  // RES_BOTH shows the difference: read as settings it keeps its 5, because the data file still
  // lacks the change, and read as data body it drops to 0. RES_SETTING belongs to no data file, so
  // settings may clear it. A read with MASK_ALL_FILES stands for no particular file and clears
  // nothing.
  const row rows[] = {
      {frames, "RES_BUF_FRAMES 3", MASK_SETTINGS, 5}, // ignored: another file kind
      {frames, "RES_BUF_FRAMES 3", MASK_DATA_HEADER, 0},
      {frames, "RES_BUF_FRAMES 4", MASK_ALL_FILES, 5},
      {both, "RES_BOTH 3", MASK_SETTINGS, 5}, // a settings file never saves data
      {both, "RES_BOTH 3", MASK_DATA_BODY, 0},
      {setting, "RES_SETTING 3", MASK_SETTINGS, 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.line);
    // Any value but 0 would do; 5 shows whether the counter was cleared or left alone.
    r.res->needs_save = 5;
    EXPECT_TRUE(base_res_t::parse_no_changeprocs(r.line, r.mask));
    EXPECT_EQ(r.res->needs_save, r.after);
    base_res_t::cancel_all_pending_changes();
  }
  // During an undo the line that cleared the counter in the second row leaves it at 5.
  base_res_t::undoing = true;
  frames->needs_save = 5;
  base_res_t::parse_no_changeprocs("RES_BUF_FRAMES 3", MASK_DATA_HEADER);
  EXPECT_EQ(frames->needs_save, 5);
}

TEST_F(lines, files_in_reverse_construction_order_with_value_forms) {
  new double_res_t(0.01, L"K", MASK_SETTINGS, 32);
  new bool_res_t(true, L"B", MASK_SETTINGS, 32);
  new long_res_t(-7, L"L", MASK_SETTINGS, 64);
  new wxString_res_t("", L"S", MASK_SETTINGS, 64);
  new wxString_res_t("a  b", L"T", MASK_SETTINGS, 64);
  new flag_res_t(L"F", MASK_SETTINGS, 64);
  new long_res_t(1, L"OTHER_FILE", MASK_DATA_BODY, 64);
  // The newest resource comes first. A flag writes its bare keyword, an empty string its keyword
  // and a blank, and a double six decimals. OTHER_FILE is left out by its file mask.
  EXPECT_EQ(written(nullptr, MASK_SETTINGS, GROUP_ALL), "F\nT a  b\nS \nL -7\nB true\nK 0.010000\n");
  // Only K and B are in group 32.
  EXPECT_EQ(written(nullptr, MASK_SETTINGS, 32), "B true\nK 0.010000\n");
  bool ok = false;
  EXPECT_EQ(written(nullptr, MASK_SETTINGS, 0), "");
  EXPECT_EQ(written(nullptr, 0, GROUP_ALL, &ok), "");
  // A file with no lines to write is a success, not an error.
  EXPECT_TRUE(ok);
}

TEST_F(lines, writing_never_touches_the_counters) {
  auto *a = new long_res_t(1, L"A", MASK_DATA_BODY, 4);
  auto *s = new long_res_t(1, L"S", MASK_SETTINGS | MASK_DATA_BODY, 4);
  // Each of these writes is applied and raises needs_save to 1.
  a->write(2);
  s->write(2);
  written(nullptr, MASK_DATA_BODY, GROUP_ALL);
  written(nullptr, MASK_SETTINGS, GROUP_ALL);
  // Saving does not clear the counters by itself, so whoever saves must call clear_needs_save
  // afterwards; until then the changes count as unsaved.
  EXPECT_EQ(a->needs_save, 1);
  EXPECT_EQ(s->needs_save, 1);
  // One shared mask bit is enough: s is also a setting, yet clearing the data bits resets it.
  base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY);
  EXPECT_EQ(a->needs_save + s->needs_save, 0);
}

TEST_F(lines, a_failing_stream_stops_the_file) {
  log_capture log;
  new long_res_t(1, L"FIRST", MASK_SETTINGS, 1);
  new long_res_t(2, L"SECOND", MASK_SETTINGS, 1);
  new long_res_t(3, L"THIRD", MASK_SETTINGS, 1);
  // The newest resource goes first, and "THIRD 3" with its line break takes 8 of the 9 bytes. The
  // single byte left cannot hold the next line, so SECOND fails and FIRST is not tried.
  short_stream stream(9); // room for "THIRD 3\n" only
  EXPECT_FALSE(base_res_t::write_out_to_file(stream, MASK_SETTINGS, GROUP_ALL));
  EXPECT_TRUE(log.has(wxLOG_Error, "Error writing out resource: SECOND\n")) << log.dump();
  EXPECT_FALSE(log.contains("FIRST"));
}

TEST_F(lines, a_full_disk_is_a_failure) {
  // The device can be opened for writing but fails every write with "no space left"; not every
  // system has it.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  log_capture log;
  new long_res_t(1, L"ONLY", MASK_SETTINGS, 1);
  // This stream writes through stdio, whose buffer easily holds the 7 bytes of the line. The error
  // comes up only when the buffer is flushed, so the writer must flush before it can report
  // success.
  wxFFileOutputStream stream("/dev/full", "w");
  ASSERT_TRUE(stream.IsOk());
  EXPECT_FALSE(base_res_t::write_out_to_file(stream, MASK_SETTINGS, GROUP_ALL));
  EXPECT_TRUE(log.contains("Error writing out resource: ONLY")) << log.dump();
}

TEST_F(lines, section_write_out_replaces_the_kind) {
  auto *sec = new flag_res_t(L"SEC", MASK_DATA_BODY, 4);
  // The procedure writes the whole section, keywords included, in place of the flag's single bare
  // line. wxEOL_UNIX keeps the line ends the same on every platform.
  sec->set_write_out_proc([](wxOutputStream &s) {
    wxTextOutputStream t(s, wxEOL_UNIX);
    t << "SEC 1 2\nSEC 3 4\n";
    return s.IsOk();
  });
  new long_res_t(5, L"BEFORE", MASK_DATA_BODY, 4);
  // BEFORE comes first because it was constructed last.
  EXPECT_EQ(written(nullptr, MASK_DATA_BODY, GROUP_ALL), "BEFORE 5\nSEC 1 2\nSEC 3 4\n");
}

TEST_F(lines, unsaved_groups_are_listed) {
  auto *cont = new flag_res_t(L"CONT", MASK_DATA_BODY, 1ul << 2);
  auto *misc = new long_res_t(0, L"RES_MISC", MASK_DATA_BODY, 1ul << 12);
  auto *pref = new long_res_t(0, L"RES_P", MASK_PREFERENCES, 1ul << 5);
  new long_res_t(0, L"RES_HIGH", MASK_DATA_BODY, 1ul << 13);
  wxString text = "Unsaved:\n";
  // The mask 3 takes in both the header and the body of the data file. Group names are added to
  // the end of the given text, so a heading already there stays, and with nothing unsaved the text
  // is unchanged.
  EXPECT_FALSE(base_res_t::file_needs_save(3, &text));
  EXPECT_EQ(text, "Unsaved:\n");
  pref->write(1); // not in the data file: never counted
  misc->write(1);
  misc->write(0); // changed and changed back: still unsaved
  // The counter counts applied changes and does not compare with the saved value, so going from 0
  // to 1 and back gives 2.
  EXPECT_EQ(misc->needs_save, 2);
  cont->write(-1, -2, -2, -2);
  EXPECT_TRUE(base_res_t::file_needs_save(3, &text));
  // Groups are listed by their bit, 2 before 12, not in the order in which they were changed.
  EXPECT_EQ(text, "Unsaved:\n - Object contour data\n - Miscellaneous parameters\n");
  base_res_t::clear_needs_save(3);
  // A null text is allowed when only the answer is wanted.
  EXPECT_FALSE(base_res_t::file_needs_save(3, nullptr));
}

// The groups whose changes outlive the document are listed apart: a setting
// or preference of the data file holding the user's own value is given back
// by the document's end, not dropped. One set by a script, or a group with
// such a change and a dropped one, still lists the group as dropped.
TEST_F(lines, unsaved_groups_kept_past_the_document_are_listed_apart) {
  auto *setting = new double_res_t(0, L"RES_SET", MASK_DATA_BODY | MASK_SETTINGS, 1ul << 7);
  auto *pref = new long_res_t(0, L"RES_PREF", MASK_DATA_BODY | MASK_PREFERENCES, 1ul << 8);
  auto *body = new long_res_t(0, L"RES_BODY", MASK_DATA_BODY, 1ul << 3);
  auto *mixed = new long_res_t(0, L"RES_MIX", MASK_DATA_BODY | MASK_SETTINGS, 1ul << 3);
  // Starts with two empty strings on each call, since the query appends to what it is given.
  const auto lists = [](unsigned long kept_masks) {
    wxString dropped, kept;
    const bool any = base_res_t::file_needs_save(3, &dropped, kept_masks, &kept);
    return std::make_tuple(any, dropped, kept);
  };
  EXPECT_EQ(lists(MASK_SETTINGS | MASK_PREFERENCES), std::make_tuple(false, wxString(), wxString()));
  setting->write(3.0);
  pref->write(2);
  // Both changes still make the answer true, although nothing would be dropped: the first result
  // tells that something is unsaved, and the two lists tell what becomes of it.
  EXPECT_EQ(
      lists(MASK_SETTINGS | MASK_PREFERENCES),
      std::make_tuple(true, wxString(), wxString(" - Thickness related parameters\n - Thickness display settings\n")));
  // At the program's end only preferences outlive it.
  EXPECT_EQ(lists(MASK_PREFERENCES), std::make_tuple(true, wxString(" - Thickness related parameters\n"),
                                                     wxString(" - Thickness display settings\n")));
  // With no kept masks every unsaved group counts as dropped, the same list that the two-argument
  // call below gives.
  EXPECT_EQ(
      lists(0),
      std::make_tuple(true, wxString(" - Thickness related parameters\n - Thickness display settings\n"), wxString()));
  wxString all;
  EXPECT_TRUE(base_res_t::file_needs_save(3, &all));
  EXPECT_EQ(all, " - Thickness related parameters\n - Thickness display settings\n");

  // The two share group bit 3. RES_BODY is dropped with the document while RES_MIX is kept as a
  // setting, so the group's name shows up in both lists.
  mixed->write(1);
  body->write(1);
  EXPECT_EQ(lists(MASK_SETTINGS | MASK_PREFERENCES),
            std::make_tuple(
                true, wxString(" - Object properties\n"),
                wxString(" - Object properties\n - Thickness related parameters\n - Thickness display settings\n")));

  // A value written over the user's own without being the user's (as a file
  // read or a script writes) is not kept: the document's end drops it.
  base_res_t::clear_needs_save(3);
  setting->write(5.0);
  // While this is set, a write counts as read from a file and not as the user's own. The 4.0
  // replaces the user's 5.0, so the group moves from the kept list to the dropped one.
  base_res_t::set_loading_file(true);
  setting->write(4.0);
  base_res_t::set_loading_file(false);
  EXPECT_EQ(lists(MASK_SETTINGS | MASK_PREFERENCES),
            std::make_tuple(true, wxString(" - Thickness related parameters\n"), wxString()));
}

TEST_F(lines, value_query_by_keyword) {
  log_capture log;
  new double_res_t(0.25, L"RES_D", 8, 1);
  // A template resource of this kind has no text form, so the query gives an empty string and logs
  // both the error and the name asked for.
  new gen_res_t<int *>(nullptr, L"RES_OBJECT", 0, 1);
  EXPECT_EQ(base_res_t::get_as_string("RES_D"), "0.250000");
  // The keyword must match in case, too; an unknown one gives an empty string and a debug message.
  EXPECT_EQ(base_res_t::get_as_string("res_d"), "");
  EXPECT_TRUE(log.has(wxLOG_Debug, "get_as_string: Unable to parse RES_NAME: res_d")) << log.dump();
  EXPECT_EQ(base_res_t::get_as_string("RES_OBJECT"), "");
  EXPECT_TRUE(log.has(wxLOG_Error, "Use of the get_value_as_string in a template resource.\n")) << log.dump();
  EXPECT_TRUE(log.has(wxLOG_Debug, "get_as_string: Unable to convert RES_NAME 'RES_OBJECT' value to string."));
}

TEST_F(lines, keyword_lookup_is_exact) {
  auto *a = new long_res_t(0, L"CURRENT_OBJECT", 0, 1);
  auto *b = new long_res_t(0, L"#", 1, 1);
  EXPECT_EQ(base_res_t::find_named_resource("CURRENT_OBJECT"), a);
  EXPECT_EQ(base_res_t::find_named_resource("#"), b);
  EXPECT_EQ(base_res_t::find_named_resource("current_object"), nullptr);
  EXPECT_EQ(base_res_t::find_named_resource("CURRENT_OBJEC"), nullptr);
  // Until a resource without a name is registered, the empty keyword finds nothing.
  EXPECT_EQ(base_res_t::find_named_resource(""), nullptr);
  // When two resources carry the same keyword, the one registered last is found.
  auto *later = new long_res_t(0, L"#", 1, 1);
  EXPECT_EQ(base_res_t::find_named_resource("#"), later);
  // A null name is stored as the empty keyword, so from here on the look-up of "" succeeds.
  auto *unnamed = new flag_res_t(nullptr, 0, 1);
  EXPECT_EQ(base_res_t::find_named_resource(""), unnamed);
}

TEST(ulonglong_text, reading_and_writing) {
  struct row {
    const char *text;
    bool ok;
    unsigned long long value;
  };
  // The first run of digits is read and whatever follows is ignored. A minus sign directly before
  // the number, or with only a blank between, refuses it, while the one inside "a-b" does not
  // matter. The largest accepted value is 2^64 - 1; one more is refused instead of wrapping round
  // to 0.
  const row rows[] = {
      {"  120abc7", true, 120},
      {"-5", false, 0},
      {"x-5", false, 0},
      {"- 5", false, 0},
      {"a-b 5", true, 5},
      {"18446744073709551615", true, 18446744073709551615ull},
      {"18446744073709551616", false, 0},
      {"99999999999999999999999", false, 0},
      {"abc", false, 0},
      {"", false, 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.text);
    // The 77 must be gone afterwards in every row: a failed read sets the result to 0 rather than
    // leaving it alone.
    unsigned long long v = 77;
    EXPECT_EQ(wxStringToULongLong(r.text, &v), r.ok);
    EXPECT_EQ(v, r.value);
  }
  EXPECT_EQ(ULongLongTowxString(0), "0");
  EXPECT_EQ(ULongLongTowxString(18446744073709551615ull), "18446744073709551615");
}

// A damaged line may carry a NUL inside its keyword. The look-up must not take
// "RES_AB\0<more>" for "RES_AB" (nor read past the registered keyword).
TEST_F(lines, keyword_with_an_embedded_nul_names_no_resource) {
  auto *r = new long_res_t(5, L"RES_AB", MASK_SETTINGS, 1);
  // The low nine bits of the hash choose one of 512 buckets, and a look-up compares keywords only
  // within its bucket.
  const unsigned long bucket = dq_hash(L"RES_AB", 6) & 511;
  std::wstring probe;
  // A key in another bucket would be missed without ever being compared with RES_AB and so would
  // prove nothing. About one try in 512 lands in the right bucket, so 100000 tries are ample.
  for (int i = 0; i < 100000 && probe.empty(); ++i) {
    // The NUL is added as a single character, since a literal containing it would be cut off
    // there.
    std::wstring k = std::wstring(L"RES_AB") + L'\0' + std::to_wstring(i);
    if ((dq_hash(k.c_str(), k.size()) & 511) == bucket) probe = k;
  }
  ASSERT_FALSE(probe.empty());
  // The length is passed along, as otherwise the text would end at the NUL and read as plain
  // RES_AB.
  EXPECT_EQ(base_res_t::find_named_resource(probe.c_str(), probe.size()), nullptr);
  EXPECT_EQ(base_res_t::find_named_resource(L"RES_AB", 6), r);
  // The damaged keyword is treated like any unknown one: the line is ignored and the result is
  // true.
  EXPECT_TRUE(base_res_t::parse_no_changeprocs(wxString(probe.c_str(), probe.size()) + " 7", MASK_SETTINGS));
  // Applying the batch brings out a 7 that had wrongly been queued for RES_AB, so the 5 below
  // shows that there was none.
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(r->read(nullptr), 5);
}
