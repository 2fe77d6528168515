// A message's lines broken to fit a box: each character 10 pixels wide, so
// that a width of 100 holds ten characters.

#include "views/logic/message_wrap.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>

namespace {

int ten_each(const wxString &s) { return 10 * int(s.length()); }

TEST(message_wrap, lines_break_at_blanks_then_in_paths_then_anywhere) {
  const struct {
    const char *text;
    const char *wrapped;
  } rows[] = {
      {"short", "short"},
      {"exactly 10", "exactly 10"},
      {"one two three four", "one two\nthree four"},
      {"kept\nbreaks  on", "kept\nbreaks  on"},
      {"kept\nbreaks  stay", "kept\nbreaks\nstay"},
      {"blanks    between", "blanks\nbetween"},
      {"/home/user/a_folder/file.nii", "/home/\nuser/a_\nfolder/\nfile.nii"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghij\nklmnopqrst\nuvwxyz"},
      {"The image /data/ct.nii was not opened.", "The image\n/data/ct.\nnii was\nnot\nopened."},
      {"", ""},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.text);
    const wxString wrapped = wrap_message(r.text, 100, ten_each);
    EXPECT_EQ(wrapped, r.wrapped);
    for (const wxString &line : wxSplit(wrapped, '\n', '\0'))
      EXPECT_LE(ten_each(line), 100) << line;
  }
}

TEST(message_wrap, only_words_too_wide_are_broken_for_a_box_that_wraps_itself) {
  EXPECT_EQ(break_long_words("a sentence much longer than ten characters", 100, ten_each),
            "a sentence much longer than ten characters");
  EXPECT_EQ(break_long_words("The file /home/user/a_folder/file.nii\nis gone", 100, ten_each),
            "The file /home/\nuser/a_\nfolder/\nfile.nii\nis gone");
}

TEST(message_wrap, the_width_grows_only_when_the_text_would_be_taller_than_the_screen) {
  // 3000 characters of words: at a width of w pixels, 30000 / w lines.
  wxString text = wxString('x', 9);
  for (int i = 0; i < 299; ++i)
    text << " " << wxString('x', 9);
  const auto lines_at = [&](int width) { return int(wrap_message(text, width, ten_each).Freq('\n')) + 1; };
  EXPECT_EQ(message_width(1600, 1100, 700, lines_at, 20), 700) << "43 lines of 20 fit in 900";
  const int tall = message_width(1600, 700, 700, lines_at, 20);
  EXPECT_GT(tall, 700);
  EXPECT_LE(tall, 1600 - 160);
  EXPECT_LE(lines_at(tall) * 20, 700 - 200);
  // A narrow screen holds the box within it, however tall the text.
  EXPECT_EQ(message_width(500, 300, 700, lines_at, 20), 500 - 160);
}

} // namespace
