// A multi-page grey TIFF whose pages are not all of one size, as with a
// thumbnail or preview page, loads the pages of its first page's size as its
// frames and leaves the others out with one warning naming the first of
// them, through a save and reopen too. The files are written by tifffile
// (tests/data/make/make_tiff_thumbnails.py).

#include "support/imported_document.h"
#include "support/log_capture.h"
#include "support/made_files_fixture.h"

namespace {

class tiff_pages : public made_files_fixture<tiff_pages> {
public:
  static constexpr const char *script = "make_tiff_thumbnails.py", *tag = "thumbnails";

protected:
  // Every frame's samples: the 16-bit ones, or the 8-bit ones of 8-bit data.
  static std::vector<unsigned short> loaded_samples() {
    std::vector<unsigned short> all;
    for (const cip_t &im : bufp->images)
      for (int64_t i = 0; i < im.ptr->size; ++i)
        all.push_back(im.ptr->pixels16 ? im.ptr->pixels16[i] : im.ptr->pixels[i]);
    return all;
  }
};

struct pages_case {
  const char *file;
  long frames;
  long left_out; // the page left out, counted from 1
};

TEST_F(tiff_pages, the_pages_of_the_first_pages_size_are_the_frames_and_the_others_are_named) {
  for (const pages_case c : {pages_case{"thumbnail_last.tif", 2, 3}, pages_case{"thumbnail_between.tif", 3, 2},
                             pages_case{"thumbnail_last8.tif", 2, 3}}) {
    SCOPED_TRACE(c.file);
    const std::string path = empty_document_and_copy(made, dir, c.file);
    log_capture log;
    ASSERT_TRUE(read_other_file(path)) << log.dump();
    EXPECT_EQ(res->RES_BUF_WIDTH->value, 64);
    EXPECT_EQ(res->RES_BUF_HEIGHT->value, 48);
    EXPECT_EQ((long)bufp->images.size(), c.frames);
    EXPECT_EQ(loaded_samples(), truth<uint16_t>(c.file));
    // Said once, and no frame is refused on the way. (A stack without
    // positions is told so as well.)
    size_t named = 0;
    for (const captured_log &e : log.entries())
      named += e.level == wxLOG_Warning && e.text.find(c.file) != std::string::npos;
    EXPECT_EQ(named, 1u) << log.dump();
    EXPECT_TRUE(
        log.has(wxLOG_Warning, wxString::Format("The TIFF file '%s' has a page of another size than its first "
                                                "page's 64 x 48 pixels: page %ld, of 10 x 10 pixels, is left out.",
                                                c.file, c.left_out)
                                   .ToStdString()))
        << log.dump();
    EXPECT_FALSE(log.contains("Ignored")) << log.dump();
    ASSERT_TRUE(save_beside_and_reopen(path)) << log.dump();
    EXPECT_EQ((long)bufp->images.size(), c.frames);
    EXPECT_EQ(loaded_samples(), truth<uint16_t>(c.file));
  }
}

} // namespace
