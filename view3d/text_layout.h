#pragma once
// Where text drawn from a font atlas goes: pen positions snapped to whole pixels and
// the triangles cut from the atlas, in normalised device coordinates. No GL needed.

#include "view3d/qz_font_info.h"

#include <wx/string.h>

#include <vector>

// Width in pixels: glyph widths for codes first..last, size / 2 for any other code.
int text_length(const qz_font_entry &font, const wxString &text);

struct text_pen {
  double x;      // left edge, normalised device coordinates
  double top;    // top edge of the glyph boxes
  double bottom; // top less one font size
};

// The pen's start for text whose top-left corner sits `offset_x`, `offset_y` font
// sizes right of and above the anchor, snapped to the pixel grid of a viewport of
// `width` × `height` pixels.
text_pen text_start(int size, int width, int height, double anchor_x, double anchor_y, double offset_x,
                    double offset_y);

// 30 floats per character: the 18 position floats (six vertices of x, y, z) of every
// character, then the 12 texture-coordinate floats of every character. Characters
// without a glyph leave a gap and draw two empty triangles.
std::vector<float> text_vertices(const qz_font_entry &font, const wxString &text, int width, int height,
                                 const text_pen &start, double z);
