#pragma once
// The compiled-in toolbar icons (27 roles, each at 24, 32 and 48 pixels, as PNG) and
// the seven 24 x 24 tool cursors (XPM). They are drawn at build time by
// tools/make_toolbar_images.py.

#include <cstddef>

constexpr int TOOLBAR_ICON_COUNT = 27;

struct embedded_png {
  const unsigned char *data;
  size_t size;
};

// Row: icon slot (role); column: 0 for 24, 1 for 32, 2 for 48 pixels.
extern const embedded_png toolbar_pngs[TOOLBAR_ICON_COUNT][3];

extern const char *const glyph_draw_cursor_xpm[];
extern const char *const glyph_mark_cursor_xpm[];
extern const char *const glyph_rotate_cursor_xpm[];
extern const char *const glyph_zoom_cursor_xpm[];
extern const char *const glyph_erase_cursor_xpm[];
extern const char *const glyph_select_cursor_xpm[];
extern const char *const glyph_measure_cursor_xpm[];
