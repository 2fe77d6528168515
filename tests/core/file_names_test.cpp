// File names are bytes: every byte string a folder may hold turns into the
// text the program holds paths in and back into the same bytes, in the
// character set of any locale, and is shown in the locale's form where it
// has one.

#include "core/file_names.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A Latin-1 "é".
const std::string e_acute = "\xE9";

TEST(file_names, every_name_turns_into_text_and_back_into_its_own_bytes) {
  // Every byte after a name's first, in every character set a locale may name.
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != '/') all += (char)b;
  const std::vector<std::string> names = {
      "A.dcm", "B" + e_acute + ".dcm", "\xC3\xA9t\xC3\xA9.dcm", "\xF4\x80\x83\xA9", "\xC3", "a\xED\xA0\x80z", all};
  for (const char *charset : {"UTF-8", "ANSI_X3.4-1968", "ISO-8859-1", "ISO-8859-15", "EUC-JP", "GB18030"}) {
    const std::unique_ptr<wxMBConv> conv = file_name_conversion(charset);
    ASSERT_TRUE(conv) << charset;
    for (const std::string &name : names) {
      const wxString text(name.data(), *conv, name.size());
      ASSERT_FALSE(text.empty()) << charset;
      const wxScopedCharBuffer back = text.mb_str(*conv);
      EXPECT_EQ(std::string(back.data(), back.length()), name) << charset;
    }
  }
  // The locale's form where the name has one: "é" in Latin-1, two letters of
  // UTF-8; a byte of no form in UTF-8 is shown by its value.
  const wxString latin1(("B" + e_acute).data(), *file_name_conversion("ISO-8859-1"), 2);
  EXPECT_EQ(latin1, wxString::FromUTF8("B\xC3\xA9"));
  EXPECT_EQ(shown_name(latin1), wxString::FromUTF8("B\xC3\xA9"));
  const std::unique_ptr<wxMBConv> utf8 = file_name_conversion("UTF-8");
  EXPECT_EQ(wxString("\xC3\xA9", *utf8, 2), wxString::FromUTF8("\xC3\xA9"));
  EXPECT_EQ(shown_name(wxString(("'B" + e_acute + ".dcm'").data(), *utf8, 8)), "'B\\xE9.dcm'");
  // The toolkit names files through the same conversion.
  EXPECT_EQ(std::string(path_text("B" + e_acute).fn_str()), "B" + e_acute);
  EXPECT_EQ(path_bytes(path_text("B" + e_acute)), "B" + e_acute);
}

} // namespace
