// A view's picture into an image file: read-back rows the right way up, every
// format with its options, and saves that fail without costing the old file.

#include "core/atomic_file.h"
#include "support/log_capture.h"
#include "support/write_passes.h"
#include "views/logic/screenshot_file.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// Fixture giving every test its own empty directory and log capture. The tests that save build a
// picture, hand it to save_screenshot, and judge the outcome by ImageMagick's reading, the raw
// bytes or the captured log. atomic_file_fault is global and outlives a test, so it must be
// cleared between tests.
class screenshot_file : public ::testing::Test {
protected:
  log_capture log;
  wxString dir;

  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so the template has to be a writable array.
    char tmpl[] = "/tmp/kel_shot_XXXXXX";
    dir = wxString::FromUTF8(mkdtemp(tmpl));
  }
  void TearDown() override {
    // Cleared here as well, because a test that stops early would skip its own reset and later
    // saves would still hit the fault.
    atomic_file_fault = nullptr;
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
  }

  // A w x h picture, top half red and bottom half blue, alpha 0 on the left half.
  static screenshot_pixels picture(int w, int h, bool alpha) {
    std::vector<unsigned char> rows(read_back_stride(w, alpha) * h, 0xee); // padding shows if copied
    const int c = alpha ? 4 : 3;
    for (int y = 0; y < h; ++y) // bottom row first
      for (int x = 0; x < w; ++x) {
        unsigned char *p = &rows[read_back_stride(w, alpha) * y + size_t(x) * c];
        // Rows are stored bottom first, so with h = 4 rows 2 and 3 are red and must come out as
        // the first two rows.
        const bool top = y >= h / 2;
        p[0] = top ? 255 : 0, p[1] = 0, p[2] = top ? 0 : 255;
        // For w = 101 the split is at 50: columns 0 to 49 are transparent, 50 to 100 opaque.
        if (alpha) p[3] = x < w / 2 ? 0 : 255;
      }
    return from_read_back(rows, w, h, alpha);
  }

  // ImageMagick's reading of a file.
  static wxString identify(const wxString &format, const wxString &file) {
    // The command goes through a shell: the single quotes protect the brackets and braces in a
    // format, while the file name is unquoted and must hold no spaces or shell characters.
    const std::string command = ("identify -format '" + format + "' " + file + " 2>/dev/null").ToStdString();
    FILE *p = popen(command.c_str(), "r");
    if (!p) return "failed";
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p))
      out += buffer;
    // The exit status is only known from pclose. A missing identify command thus gives "failed",
    // which matches no expected format name.
    return pclose(p) == 0 ? wxString(out) : wxString("failed");
  }

  static std::string slurp(const wxString &file) {
    std::ifstream in(file.ToStdString(), std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

} // namespace

TEST_F(screenshot_file, read_back_rows_come_top_row_first_without_padding) {
  EXPECT_EQ(read_back_stride(101, false), 304u); // 303 bytes and one of padding
  EXPECT_EQ(read_back_stride(101, true), 404u);
  const screenshot_pixels p = picture(101, 4, true);
  ASSERT_EQ(p.rgb.size(), 101u * 4 * 3);
  EXPECT_EQ(p.rgb[0], 255);               // the top row is red
  EXPECT_EQ(p.rgb[3 * 101 * 3 + 2], 255); // the bottom row blue
  EXPECT_EQ(p.rgb[3 * 100 + 2], 0);       // no padding byte taken for a pixel
  EXPECT_EQ(p.alpha[0], 0);
  EXPECT_EQ(p.alpha[100], 255);
  // Four rows of 304 bytes need 1216, so 10 bytes must give an empty picture rather than a read
  // past the end.
  EXPECT_TRUE(from_read_back(std::vector<unsigned char>(10), 101, 4, false).rgb.empty()); // too short
}

TEST_F(screenshot_file, every_format_with_its_options) {
  const struct {
    wxBitmapType type;
    const char *name, *format, *alpha;
  } cases[] = {{wxBITMAP_TYPE_PNG, "a.png", "PNG", "True"},
               {wxBITMAP_TYPE_TIFF, "a.tiff", "TIFF", "True"},
               {wxBITMAP_TYPE_BMP, "a.bmp", "BMP", "False"},
               {wxBITMAP_TYPE_JPEG, "a.jpeg", "JPEG", "False"}};
  // The alpha pass runs second and overwrites the same four names, so the checks after the loops
  // see its files and a fifth file could only be a leftover.
  for (bool alpha : {false, true})
    for (const auto &c : cases) {
      const wxString file = dir + "/" + c.name;
      ASSERT_TRUE(save_screenshot(chosen_pass(file), picture(101, 40, alpha), file, c.type)) << c.name;
      const wxString found = identify("%m:%wx%h", file);
      EXPECT_TRUE(found.StartsWith(c.format) && found.EndsWith(":101x40")) << c.name << " " << found;
      // Either word counts as an alpha channel. BMP and JPEG must report none even when the
      // picture has one.
      EXPECT_EQ(identify("%A", file).StartsWith("True") || identify("%A", file).StartsWith("Blend"),
                alpha && wxString(c.alpha) == "True")
          << c.name << " " << identify("%A", file);
    }
  EXPECT_EQ(identify("%Q", dir + "/a.jpeg"), "95");
  // Column 100 lies in the opaque half and column 0 in the transparent one. Row 0 must be red and
  // row 39 blue, which would be swapped in an upside-down file.
  EXPECT_EQ(identify("%[pixel:p{100,0}]", dir + "/a.png"), "srgba(255,0,0,1)");
  EXPECT_EQ(identify("%[fx:p{0,0}.a]", dir + "/a.png"), "0");
  EXPECT_EQ(identify("%[pixel:p{100,39}]", dir + "/a.bmp"), "srgb(0,0,255)");
  // No temporaries are left beside them.
  wxArrayString files;
  EXPECT_EQ(wxDir::GetAllFiles(dir, &files), 4u);
  // Readers find their handlers afterwards.
  EXPECT_TRUE(wxImage(dir + "/a.tiff").IsOk());
}

TEST_F(screenshot_file, a_missing_folder_is_an_error_and_no_file) {
  const wxString file = dir + "/missing/shot.png";
  EXPECT_FALSE(save_screenshot(chosen_pass(file), picture(8, 8, false), file, wxBITMAP_TYPE_PNG));
  EXPECT_TRUE(
      log.has(wxLOG_Error, ("Unable to save the image file " + file + ": No such file or directory.\n").ToStdString()))
      << log.dump();
  EXPECT_FALSE(wxFileExists(file));
}

TEST_F(screenshot_file, a_failed_save_leaves_the_old_file) {
  const wxString file = dir + "/old.png";
  ASSERT_TRUE(save_screenshot(chosen_pass(file), picture(8, 8, false), file, wxBITMAP_TYPE_PNG));
  const std::string before = slurp(file);
  for (atomic_step step : {atomic_step::write, atomic_step::fsync, atomic_step::rename}) {
    // The hook's lambda captures nothing and so cannot read step; a static variable is reachable
    // without a capture.
    static atomic_step failing;
    failing = step;
    atomic_file_fault = [](atomic_step s, const wxString &) { return s == failing; };
    // Without this, the message from the previous step would satisfy the check for this one.
    log.clear();
    // Differs from the old picture in size and alpha, so a file replaced by mistake could not
    // compare equal.
    EXPECT_FALSE(save_screenshot(chosen_pass(file), picture(16, 16, true), file, wxBITMAP_TYPE_PNG));
    EXPECT_TRUE(
        log.has(wxLOG_Error, ("Unable to save the image file " + file + ": Input/output error.\n").ToStdString()))
        << log.dump();
    EXPECT_EQ(slurp(file), before);
  }
  atomic_file_fault = nullptr;
  wxArrayString files;
  // Only the old file remains: the three failed saves must also have removed their temporaries.
  EXPECT_EQ(wxDir::GetAllFiles(dir, &files), 1u);
}
