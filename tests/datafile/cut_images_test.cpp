// An image file cut short never opens as if whole: a JPEG whose data ends
// before its end marker opens with a warning naming it, each time its frame
// is read, through a save and reopen too, and a cut PNG stays refused; whole
// files open without a word. The files are written by PIL
// (tests/data/make/make_cut_images.py).

#include "support/imported_document.h"
#include "support/log_capture.h"
#include "support/made_files_fixture.h"

namespace fs = std::filesystem;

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

} // namespace
