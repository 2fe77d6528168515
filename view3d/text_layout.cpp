/*
 * Turns a string into textured triangles cut from a font atlas. Sizes are in pixels and positions
 * in normalised device coordinates, where the viewport spans 2 units, so one pixel is 2 / width.
 * The pen starts on a whole pixel and moves on by whole pixel widths, which keeps glyphs on the
 * pixel grid; measuring sums the same advances as drawing.
 */
#include "view3d/text_layout.h"

#include <cmath>

namespace {

const qz_glyph *glyph_of(const qz_font_entry &font, wxUniChar c) {
  const long code = (long)c.GetValue();
  return code >= font.first && code <= font.last ? &font.glyphs[code - font.first] : nullptr;
}

} // namespace

int text_length(const qz_font_entry &font, const wxString &text) {
  int sum = 0;
  for (wxUniChar c : text) {
    const qz_glyph *g = glyph_of(font, c);
    // Integer division: size 13 gives 6. text_vertices must use the same advance, or measured and
    // drawn widths would differ.
    sum += g ? g->width : font.size / 2;
  }
  return sum;
}

text_pen text_start(int size, int width, int height, double anchor_x, double anchor_y, double offset_x,
                    double offset_y) {
  const double px = 2.0 / width, py = 2.0 / height;
  text_pen pen;
  // At width 800 a pixel is 0.0025. Anchor 0, size 12 and offset 0.3 give 400 + 3.6, rounded to
  // 404, so x is 0.01.
  pen.x = px * std::round((anchor_x + 1) / px + size * offset_x) - 1;
  pen.top = py * std::round((anchor_y + 1) / py + size * offset_y) - 1;
  pen.bottom = pen.top - size * py;
  return pen;
}

std::vector<float> text_vertices(const qz_font_entry &font, const wxString &text, int width, int height,
                                 const text_pen &start, double z) {
  const size_t n = text.length();
  std::vector<float> v(30 * n, 0.0f);
  const double px = 2.0 / width;
  const double W = font.atlas_width, H = font.atlas_height, s = font.size;
  double x = start.x;
  size_t i = 0;
  for (wxUniChar c : text) {
    float *pos = &v[18 * i];
    // Texture coordinates follow all positions: in a text of three characters, the second has
    // positions from 18 and texture coordinates from 54 + 12 = 66.
    float *tex = &v[18 * n + 12 * i];
    ++i;
    const qz_glyph *g = glyph_of(font, c);
    if (!g) {
      // A gap: both triangles collapse onto the pen.
      for (int k = 0; k < 6; ++k) {
        pos[3 * k] = (float)x;
        pos[3 * k + 1] = (float)start.top;
        pos[3 * k + 2] = (float)z;
      }
      x += (font.size / 2) * px;
      continue;
    }
    const double x1 = x + g->width * px;
    const double u0 = g->x / W, u1 = (g->x + g->width) / W, v0 = g->y / H, v1 = (g->y + s) / H;
    const double corners[6][4] = {{x, start.top, u0, v0}, {x1, start.top, u1, v0},    {x1, start.bottom, u1, v1},
                                  {x, start.top, u0, v0}, {x1, start.bottom, u1, v1}, {x, start.bottom, u0, v1}};
    for (int k = 0; k < 6; ++k) {
      pos[3 * k] = (float)corners[k][0];
      pos[3 * k + 1] = (float)corners[k][1];
      pos[3 * k + 2] = (float)z;
      tex[2 * k] = (float)corners[k][2];
      tex[2 * k + 1] = (float)corners[k][3];
    }
    x = x1;
  }
  return v;
}
