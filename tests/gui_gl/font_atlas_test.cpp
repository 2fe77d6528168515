// The compiled-in atlases: eleven fonts of one typeface, five rows of cells, ink in
// every printable glyph, and the measures and names the renderer reports.

#include "gl_fixture.h"

#include "view3d/qz_font_info.h"
#include "view3d/qz_fonts.h"

#include <wx/image.h>
#include <wx/mstream.h>

namespace {

// Compares the compiled-in font table with the PNG data it points at, then with what qz_fonts
// reports from it. The first test reads header bytes in place, decodes each atlas and walks its
// glyph cells; the other two build qz_fonts objects, so they run on the GL context of the fixture.
// Glyph arrays are indexed by character code minus 32.
uint32_t big_endian(const unsigned char *p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

} // namespace

TEST(font_atlas, eleven_greyscale_atlases_of_five_rows) {
  const int sizes[qz_font_count] = {16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96};
  // The decoder must be registered before the first PNG is read; looking for it first avoids
  // adding a second handler when another test has already done so.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  for (int i = 0; i < qz_font_count; ++i) {
    const qz_font_entry &f = qz_font_info[i];
    const int s = sizes[i];
    EXPECT_EQ(wxString(f.name), wxString::Format("Cabin %d", s));
    EXPECT_EQ(f.size, s);
    EXPECT_EQ(f.first, 32);
    EXPECT_EQ(f.last, 126);
    EXPECT_TRUE(f.baseline > 0 && f.baseline < s) << s;
    // The PNG header: 8-bit greyscale, not interlaced, of the table's size.
    ASSERT_GT(f.png_length, 33);
    // The 8-byte signature and the header chunk's 8 bytes of length and type come first, so width
    // starts at byte 16 and height at byte 20. The length assertion above keeps these reads in
    // range.
    EXPECT_EQ(big_endian(f.png + 16), (uint32_t)f.atlas_width) << s;
    EXPECT_EQ(big_endian(f.png + 20), (uint32_t)f.atlas_height) << s;
    EXPECT_EQ(f.png[24], 8) << s;
    EXPECT_EQ(f.png[25], 0) << s;
    EXPECT_EQ(f.png[28], 0) << s;
    // Each row is one pixel taller than the font: size 16 gives 5 * 17 = 85.
    EXPECT_EQ(f.atlas_height, 5 * (s + 1));

    wxMemoryInputStream in(f.png, f.png_length);
    wxImage image(in, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk()) << s;
    ASSERT_EQ(image.GetWidth(), f.atlas_width);
    ASSERT_EQ(image.GetHeight(), f.atlas_height);
    for (int c = 32; c <= 126; ++c) {
      const qz_glyph &g = f.glyphs[c - 32];
      EXPECT_EQ(g.y % (s + 1), 0) << s << " " << c;
      // Stops the test before any pixel outside the image is read. The strict comparison on the
      // height also leaves room for the gap row at g.y + s.
      ASSERT_TRUE(g.x >= 0 && g.width > 0 && g.x + g.width <= f.atlas_width && g.y >= 0 && g.y + s < f.atlas_height)
          << s << " " << c;
      int ink = 0;
      for (int y = g.y; y < g.y + s; ++y)
        for (int x = g.x; x < g.x + g.width; ++x)
          ink += image.GetRed(x, y);
      EXPECT_EQ(ink > 0, c != ' ') << s << " '" << char(c) << "'";
      for (int x = g.x; x < g.x + g.width; ++x) // the last row of a pitch is a gap
        EXPECT_EQ(image.GetRed(x, g.y + s), 0) << s << " " << c;
    }
  }
}

TEST_F(gl_fixture, length_size_and_name) {
  for (int i = 0; i < qz_font_count; ++i) {
    qz_fonts f(i, nullptr);
    const qz_font_entry &e = qz_font_info[i];
    EXPECT_EQ(f.size(), e.size);
    EXPECT_EQ(f.name(), wxString(e.name));
    EXPECT_EQ(f.length(""), 0);
    const int a = e.glyphs['A' - 32].width, b = e.glyphs['b' - 32].width;
    // The tab and the accented letter, one character from two UTF-8 bytes, have no glyph: at size
    // 16 they add 8 each.
    EXPECT_EQ(f.length("Ab"), a + b);
    // Outside 32 to 126: half the size each.
    EXPECT_EQ(f.length(wxString::FromUTF8("A\tb\xC3\xA9")), a + b + 2 * (e.size / 2));
  }
}

TEST_F(gl_fixture, no_font_outside_the_table) {
  GLuint kept = 0;
  glGenTextures(1, &kept);
  // A generated name becomes a texture only once bound, so this bind lets glIsTexture tell at the
  // end whether deleting the empty fonts removed a texture that was not theirs.
  glBindTexture(GL_TEXTURE_2D, kept);
  glBindTexture(GL_TEXTURE_2D, 0);
  clear_grey();
  const std::vector<unsigned char> before = read_pixels(200, 100);
  for (int index : {11, -1}) {
    auto *f = new qz_fonts(index, nullptr);
    EXPECT_EQ(f->size(), 0);
    EXPECT_EQ(f->name(), "");
    EXPECT_EQ(f->length("Abc"), 0);
    const float white[4] = {1, 1, 1, 1};
    f->draw("Abc", wxRect(0, 0, 200, 100), vertex3d(0, 0, 0), vertex3d(0, 0, 0), white, false);
    EXPECT_EQ(read_pixels(200, 100), before);
    delete f;
  }
  qz_fonts real(0, nullptr); // an empty string draws nothing either
  const float white[4] = {1, 1, 1, 1};
  real.draw("", wxRect(0, 0, 200, 100), vertex3d(0, 0, 0), vertex3d(0, 0, 0), white, false);
  EXPECT_EQ(read_pixels(200, 100), before);
  EXPECT_TRUE(glIsTexture(kept));
  glDeleteTextures(1, &kept);
}
