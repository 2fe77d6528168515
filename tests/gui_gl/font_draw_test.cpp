// Text drawn on whole pixels, the same through the text program and through the
// fixed-function path, with the GL state put back; and a picture of all eleven fonts
// (build/tests/fonts.png) for a person to look at.

#include "gl_fixture.h"

#include "view3d/qz_font_info.h"
#include "view3d/qz_fonts.h"
#include "view3d/shader.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdlib>

namespace {

// Draws text into the back buffer over a cleared background and judges the bytes read back, which
// the tests expect to be this grey where nothing was drawn. Pixels are compared with the decoded
// atlas, then between the two drawing paths; a third test surrounds a draw with unusual GL state
// and queries it afterwards. The last stacks one line per font and saves the result as a PNG.
const unsigned char grey = 0x80;

// A font through one of the two paths: with the text program installed (R8 atlas)
// or with no program (RGBA atlas).
struct text_path {
  // The font is given a pointer to this object, so the destructor deletes the font in its body,
  // while the programs still exist.
  shader programs;
  qz_fonts *font = nullptr;
  text_path(int index, bool with_programs) {
    // Without this call the font still receives a shader object, but one with no program in it,
    // which sends its text down the fixed-function path.
    if (with_programs) programs.install(0x100400);
    font = new qz_fonts(index, &programs);
  }
  ~text_path() { delete font; }
};

// Asks GL for the format of level 0. It leaves no texture bound on the active unit, so a caller
// that needs its own binding must set it again.
GLint texture_format(GLuint texture) {
  GLint format = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glBindTexture(GL_TEXTURE_2D, 0);
  return format;
}

} // namespace

// "W" at the centre of a 200 × 100 viewport: each texel of its cell lands on one pixel
// of the width × size box whose top-left corner is pixel (100, 50) from the bottom
// left, white over the grey by its coverage, and nothing outside the box changes.
TEST_F(gl_fixture, text_sits_on_whole_pixels) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  glViewport(0, 0, 200, 100);
  const float white[4] = {1, 1, 1, 1};
  for (bool with_programs : {true, false})
    for (int index = 0; index < 4; ++index) {
      text_path t(index, with_programs);
      const qz_font_entry &e = qz_font_info[index];
      const qz_glyph &g = e.glyphs['W' - 32];
      wxMemoryInputStream in(e.png, e.png_length);
      const wxImage atlas(in, wxBITMAP_TYPE_PNG);
      ASSERT_EQ(t.font->length("W"), g.width);
      clear_grey();
      t.font->draw("W", wxRect(0, 0, 200, 100), vertex3d(0, 0, 0), vertex3d(0, 0, 0), white, false);
      const std::vector<unsigned char> px = read_pixels(200, 100);
      int worst = 0, inked = 0;
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
          // Read-back rows run upward while atlas rows run downward: y 49 is row 0 of the box, and
          // at size 16 the last row, 15, is y 34.
          const int col = x - 100, row = 49 - y; // from the box's top-left
          int expected = grey;
          if (col >= 0 && col < g.width && row >= 0 && row < e.size) {
            const int cover = atlas.GetRed(g.x + col, g.y + row);
            // White blended by coverage, with 127 added so that the division rounds. Coverage 100
            // gives 100 + (128 * 155 + 127) / 255 = 178.
            expected = cover + (grey * (255 - cover) + 127) / 255;
            inked += cover > 0;
          }
          worst = std::max(worst, std::abs(px[3 * (y * 200 + x)] - expected));
        }
      // Needs more inked pixels than one row of the cell could hold, so an almost empty glyph
      // cannot pass by matching the background.
      EXPECT_GT(inked, g.width) << index;
      EXPECT_LE(worst, 1) << index << " programs " << with_programs;
    }
}

TEST_F(gl_fixture, program_and_fixed_function_draw_alike) {
  const struct {
    float colour[4];
    bool antialiased;
  } cases[] = {{{1.0f, 0.8f, 0.2f, 1.0f}, true}, {{0.2f, 0.4f, 1.0f, 0.6f}, true}, {{1, 1, 1, 1}, false}};
  const wxString text = "Kelmorant: 3D view, 12.5 mm! {|}~";
  text_path with(3, true), without(3, false);
  // The formats prove that the two fonts really took different paths; otherwise the comparison
  // below could set one path against itself.
  EXPECT_EQ(texture_format(with.font->texture), GL_R8);
  EXPECT_EQ(texture_format(without.font->texture), GL_RGBA);
  for (const auto &c : cases) {
    std::vector<unsigned char> shots[2];
    for (int i = 0; i < 2; ++i) {
      qz_fonts *f = i == 0 ? with.font : without.font;
      // Both fonts are reused for all the cases, so the setting is written before each draw.
      f->antialias(c.antialiased);
      clear_grey();
      f->draw(text, wxRect(0, 0, canvas_width, canvas_height), vertex3d(-0.9, 0.3, 0), vertex3d(0.32, 0.6, 0), c.colour,
              false);
      shots[i] = read_pixels(canvas_width, canvas_height);
    }
    int worst = 0, changed = 0;
    for (size_t k = 0; k < shots[0].size(); ++k) {
      worst = std::max(worst, std::abs(shots[0][k] - shots[1][k]));
      // Counts bytes, not pixels. Without the minimum below, two blank pictures would pass as
      // alike.
      changed += shots[0][k] != grey;
    }
    EXPECT_LE(worst, 1) << c.colour[2];
    EXPECT_GT(changed, 1000) << c.colour[2];
  }
}

TEST_F(gl_fixture, draw_puts_back_the_state_it_changes) {
  GLuint kept = 0;
  glGenTextures(1, &kept);
  for (bool with_programs : {true, false}) {
    // The font is built before the state is set up, so that only changes made by draw are
    // measured.
    text_path t(0, with_programs);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, kept);
    // Four different factors, so a draw that restored one of them into another's place would be
    // noticed.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
    // Not GL's defaults, so putting back the defaults instead of the caller's values would fail.
    glAlphaFunc(GL_LESS, 0.25f);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glUseProgram(0);
    const float white[4] = {1, 1, 1, 1};
    t.font->draw("Ag", wxRect(0, 0, 200, 100), vertex3d(0, 0, 0), vertex3d(0, 0, 0), white, false);

    GLint v[4] = {};
    glGetIntegerv(GL_TEXTURE_BINDING_2D, v);
    EXPECT_EQ(v[0], (GLint)kept);
    glGetIntegerv(GL_BLEND_SRC_RGB, &v[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &v[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &v[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &v[3]);
    EXPECT_EQ(v[0], GL_SRC_ALPHA);
    EXPECT_EQ(v[1], GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(v[2], GL_ONE);
    EXPECT_EQ(v[3], GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat ref = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, v);
    glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    EXPECT_EQ(v[0], GL_LESS);
    EXPECT_FLOAT_EQ(ref, 0.25f);
    glGetIntegerv(GL_CURRENT_PROGRAM, v);
    EXPECT_EQ(v[0], 0);
    // Zero is the binding the fixture made in SetUp; nothing in this test binds a buffer itself.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, v);
    EXPECT_EQ(v[0], 0);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &kept);
  // The context is shared by the tests and the fixture's SetUp does not set the alpha function, so
  // GL's default is put back by hand.
  glAlphaFunc(GL_ALWAYS, 0);
}

TEST_F(gl_fixture, picture_of_all_fonts) {
  shader programs;
  ASSERT_TRUE(programs.install(0x100400));
  clear_grey();
  const float white[4] = {1, 1, 1, 1};
  double top = 1.0 - 8.0 * 2 / canvas_height;
  for (int i = 0; i < 11; ++i) {
    qz_fonts f(i, &programs);
    const wxString line = f.name() + "  Femur 12.5 mm, Tibia (left): 3D view ~ Quick Jigs!";
    // The second vector shrinks as the font grows, 0.5 at size 16 and 0.1 at size 80, so its
    // product with the size is 8 for each line.
    f.draw(line, wxRect(0, 0, canvas_width, canvas_height), vertex3d(-1, top, 0), vertex3d(8.0 / f.size(), 0, 0), white,
           false);
    // Moves down by the font's size plus 6 pixels. The first ten fonts take 408 + 60 pixels, so
    // the last line starts 476 below the top and its 96 rows end at 572, within the canvas.
    top -= 2.0 * (f.size() + 6) / canvas_height;
  }
  const std::vector<unsigned char> px = read_pixels(canvas_width, canvas_height);
  wxImage shot(canvas_width, canvas_height);
  for (int y = 0; y < canvas_height; ++y) // GL rows run bottom up
    memcpy(shot.GetData() + 3 * size_t(y) * canvas_width, &px[3 * size_t(canvas_height - 1 - y) * canvas_width],
           3 * canvas_width);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  ASSERT_TRUE(shot.SaveFile(wxGetCwd() + "/fonts.png", wxBITMAP_TYPE_PNG));
  // The last, largest line reaches below the others.
  int lowest = canvas_height;
  // Scans up from the bottom row and stops at the first pixel that is not grey. A blank picture
  // leaves the value at canvas_height, which fails the check.
  for (int y = 0; y < canvas_height; ++y)
    for (int x = 0; x < canvas_width && lowest == canvas_height; ++x)
      if (px[3 * (y * canvas_width + x)] != grey) lowest = y;
  // Asks for ink more than 500 pixels below the top. The tenth line's box ends at 470, so only the
  // last line can reach that far.
  EXPECT_LT(lowest, canvas_height - 500);
}
