#pragma once
// Text in the OpenGL views, cut from one of the compiled-in font atlases and placed
// on whole pixels. Draws through program slot 20 when the canvas has programs
// installed, else with the fixed-function pipeline.

#include "core/geometry.h"

#include <wx/gdicmn.h>
#include <wx/glcanvas.h>
#include <wx/string.h>

class shader;

class qz_fonts {
public:
  // Uploads the atlas of font `font` (0 to 10; any other index gives a renderer
  // without a font). Needs the canvas's context current.
  qz_fonts(int font, shader *shaders);
  ~qz_fonts();
  qz_fonts(const qz_fonts &) = delete;
  qz_fonts &operator=(const qz_fonts &) = delete;

  // Drops the atlas's name without a GL call, for a context destroyed with it.
  void forget() {
    font = -1;
    texture = 0;
  }

  void antialias(bool on) { antialiased = on; }
  int size() const;
  int length(const wxString &text) const;
  wxString name() const;
  // Draws `text` with its top-left corner at `anchor` (normalised device coordinates
  // of a `viewport`-sized area; z is the depth) moved by `offset` font sizes right
  // and up. `colour` is four floats; `peeling` inside a depth-peeling pass.
  void draw(const wxString &text, const wxRect &viewport, const vertex3d &anchor, const vertex3d &offset,
            const float *colour, bool peeling);

  int font = -1;
  int atlas_width = 0;
  int atlas_height = 0;
  bool antialiased = true;
  GLuint texture = 0;
  shader *shaders = nullptr;
};
