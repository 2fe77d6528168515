#pragma once
// The eleven compiled-in font atlases of the OpenGL views (tools/make_font_atlases.py
// renders them at build time): one typeface at eleven pixel sizes, each a greyscale
// PNG of five rows of glyph cells with a table of where each glyph lies.

#include <cstdint>

// One glyph's cell: left column and top row in the atlas, and its width in pixels,
// which is also how far the pen moves after it.
struct qz_glyph {
  int32_t x;
  int32_t y;
  int32_t width;
};

struct qz_font_entry {
  const char *name;
  int32_t size;     // glyph height in pixels; a row of cells is size + 1 high
  int32_t baseline; // rows from a cell's top down to the baseline
  int32_t atlas_width;
  int32_t atlas_height;
  int32_t first; // first character code with a glyph
  int32_t last;  // last character code with a glyph
  const unsigned char *png;
  int32_t png_length;
  const qz_glyph *glyphs; // last - first + 1 records
};

inline constexpr int qz_font_count = 11;
extern const qz_font_entry qz_font_info[qz_font_count];
