// Object names cut to their limit: at most 128 characters, and no more bytes
// than leave room in a file name for the longest extension a save adds.

#include "core/file_name_part.h"
#include "core/object_name.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(object_name, a_name_is_cut_between_characters_to_fit_a_file_name) {
  const struct {
    wxUniChar letter; // 1 to 4 bytes in UTF-8
    size_t length, kept;
  } rows[] = {
      {'a', 128, 128},  {'a', 129, 128},   {'a', 5000, 128},  {0x416, 124, 124}, {0x416, 128, 124},
      {0x9AA8, 82, 82}, {0x9AA8, 128, 82}, {0x1F9B4, 62, 62}, {0x1F9B4, 63, 62}, {0x1F9B4, 128, 62},
  };
  for (const auto &r : rows) {
    const wxString name(r.letter, r.length);
    SCOPED_TRACE(name.utf8_string());
    const wxString cut = cut_object_name(name);
    EXPECT_EQ(cut, name.Left(r.kept));
    EXPECT_LE(cut.utf8_string().size() + std::string(".nii.gz").size(), file_name_byte_limit);
    log_capture log;
    wxString bound = name;
    EXPECT_EQ(bound_object_name(&bound), r.kept < r.length);
    EXPECT_EQ(bound, cut);
    EXPECT_EQ(log.has(wxLOG_Warning, object_name_cut_warning(r.kept).utf8_string()), r.kept < r.length) << log.dump();
  }
  // A name of letters of every width is cut before the letter that would not fit.
  const wxString mixed = wxString('a', 60) + wxString(wxUniChar(0x1F9B4), 60);
  EXPECT_EQ(cut_object_name(mixed), mixed.Left(60 + 47));
}

TEST(object_name, the_warning_says_which_limit_cut_the_name) {
  EXPECT_EQ(object_name_cut_warning(object_name_limit),
            "An object name longer than 128 characters was cut to its first 128.");
  EXPECT_EQ(object_name_cut_warning(62),
            "An object name longer than 248 bytes was cut to its first 62 characters, so that it fits in a file name.");
}

TEST(file_name_part, text_cut_to_bytes_ends_between_characters) {
  const struct {
    wxString text;
    size_t bytes;
    wxString kept;
  } rows[] = {
      {"abc", 3, "abc"},
      {"abc", 2, "ab"},
      {"abc", 0, ""},
      {wxString::FromUTF8("\xc3\xa9t\xc3\xa9"), 4, wxString::FromUTF8("\xc3\xa9t")},
      {wxString::FromUTF8("\xc3\xa9t\xc3\xa9"), 5, wxString::FromUTF8("\xc3\xa9t\xc3\xa9")},
      {wxString::FromUTF8("\xf0\x9f\xa6\xb4x"), 3, ""},
  };
  for (const auto &r : rows)
    EXPECT_EQ(cut_to_bytes(r.text, r.bytes), r.kept) << r.text << " " << r.bytes;
}

} // namespace
