// An image file cut short never opens as if whole: a JPEG whose data ends
// before its end marker opens with a warning naming it, each time its frame
// is read, through a save and reopen too, and a cut PNG stays refused; whole
// files open without a word. The files are written by PIL
// (tests/data/make/make_cut_images.py).

#include "support/file_text.h"
#include "support/imported_document.h"
#include "support/log_capture.h"
#include "support/made_files_fixture.h"
#include "volume/toolkit_headers.h"

namespace {

class cut_images : public made_files_fixture<cut_images> {
public:
  static constexpr const char *script = "make_cut_images.py", *tag = "cut";
};

// How many warnings say that `file` is cut short.
size_t cut_warnings(const log_capture &log, const std::string &file) {
  const std::string text = "The JPEG image '" + file + "' is cut short: what is missing is filled in by the decoder.";
  size_t n = 0;
  for (const captured_log &e : log.entries())
    n += e.level == wxLOG_Warning && e.text == text;
  return n;
}

TEST_F(cut_images, a_cut_jpeg_opens_with_a_warning_naming_it_and_says_so_again_when_reopened) {
  struct image_case {
    const char *file;
    bool opens;
    size_t warnings; // the cut-short warnings of the import, and again of the reopening
  };
  for (const image_case c : {image_case{"cut_baseline.jpg", true, 1}, image_case{"cut_progressive.jpg", true, 1},
                             image_case{"whole_baseline.jpg", true, 0}, image_case{"whole_progressive.jpg", true, 0},
                             image_case{"whole.png", true, 0}, image_case{"cut.png", false, 0}}) {
    SCOPED_TRACE(c.file);
    const std::string path = empty_document_and_copy(made, dir, c.file);
    log_capture log;
    ASSERT_EQ(read_other_file(path), c.opens) << log.dump();
    EXPECT_EQ(cut_warnings(log, c.file), c.warnings) << log.dump();
    if (!c.opens) continue;
    EXPECT_EQ(res->RES_BUF_WIDTH->value, 640);
    EXPECT_EQ(res->RES_BUF_HEIGHT->value, 480);
    log.clear();
    ASSERT_TRUE(save_beside_and_reopen(path)) << log.dump();
    EXPECT_EQ(cut_warnings(log, c.file), c.warnings) << log.dump();
  }
}

// Every cut of a whole JPEG before its end marker counts as cut short, the
// whole file and the file with bytes after its end marker do not, and
// streams whose markers run past their end or give impossible lengths end
// the look without reading past the data.
TEST_F(cut_images, every_cut_of_a_jpeg_is_found_and_hostile_markers_end_the_look) {
  const auto cut_short = [](const std::string &bytes) {
    // A buffer of its exact size, so that a read past it is a read outside it.
    const std::vector<unsigned char> held(bytes.begin(), bytes.end());
    return jpeg_cut_short(held.data(), held.size());
  };
  for (const char *file : {"whole_baseline.jpg", "whole_progressive.jpg"}) {
    SCOPED_TRACE(file);
    const std::string whole = slurp(made / file);
    ASSERT_GT(whole.size(), 1000u);
    ASSERT_EQ(whole.substr(whole.size() - 2), "\xFF\xD9");
    EXPECT_FALSE(cut_short(whole));
    EXPECT_FALSE(cut_short(whole + "trailing bytes"));
    size_t missed = 0, first = 0;
    for (size_t n = 2; n < whole.size(); n += n + 400 < whole.size() ? 61 : 1)
      if (!cut_short(whole.substr(0, n)) && missed++ == 0) first = n;
    EXPECT_EQ(missed, 0u) << "the first " << first << " bytes are taken as whole";
  }
  using namespace std::string_literals;
  const std::string soi = "\xFF\xD8"s;
  EXPECT_TRUE(cut_short(soi));
  EXPECT_TRUE(cut_short(soi + "\xFF\xE0\x40\x00"s));                     // a segment running past the end
  EXPECT_TRUE(cut_short(soi + "\xFF\xFF\xFF\xFF"s));                     // fill bytes to the end
  EXPECT_TRUE(cut_short(soi + "\xFF\xDA\x00\x02\x12\x34\xFF"s));         // a scan ending at a lone 0xFF
  EXPECT_TRUE(cut_short(soi + "\xFF\xDA\x00\x02\x12\xFF\x00\xFF\xD0"s)); // stuffed bytes, restarts
  EXPECT_FALSE(cut_short(soi + "\xFF\xE0\x00\x00more"s));                // a length of 0
  EXPECT_FALSE(cut_short(soi + "\xFF\xE0\x00\x01more"s));                // a length of 1
  EXPECT_FALSE(cut_short(soi + "garbage"s));
  EXPECT_FALSE(cut_short(soi + "\xFF\xDA\x00\x02\x12\xFF\x00\xFF\xD9"s));
}

} // namespace
