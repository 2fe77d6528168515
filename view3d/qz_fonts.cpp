/*
 * Turns a compiled-in PNG atlas into an OpenGL texture and answers questions about the font's
 * size, name and text widths. The constructor decodes the atlas on the CPU and sets `font` only
 * once that has worked, so `font == -1` marks a renderer without a texture, for which the queries
 * give zero or an empty string and the destructor makes no GL call.
 */
#include "view3d/qz_fonts.h"

#include "view3d/qz_font_info.h"
#include "view3d/shader.h"
#include "view3d/text_layout.h"
#include "volume/image_toolkit.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <vector>

namespace {

// The atlas as one byte of coverage per pixel, top row first; empty when it does not
// decode to the size its table gives.
std::vector<unsigned char> atlas_coverage(const qz_font_entry &f) {
  install_image_handlers();
  wxMemoryInputStream in(f.png, f.png_length);
  wxImage image;
  {
    wxLogNull quiet;
    if (!image.LoadFile(in, wxBITMAP_TYPE_PNG)) return {};
  }
  if (image.GetWidth() != f.atlas_width || image.GetHeight() != f.atlas_height) return {};
  const size_t n = size_t(f.atlas_width) * f.atlas_height;
  std::vector<unsigned char> grey(n);
  const unsigned char *rgb = image.GetData();
  // The PNG is grey, so the three bytes wxImage holds for a pixel are equal and the first stands
  // for all.
  for (size_t i = 0; i < n; ++i)
    grey[i] = rgb[3 * i];
  return grey;
}

} // namespace

qz_fonts::qz_fonts(int index, shader *set) {
  if (index < 0 || index >= qz_font_count) return;
  const qz_font_entry &f = qz_font_info[index];
  const std::vector<unsigned char> grey = atlas_coverage(f);
  if (grey.empty()) return;
  font = index;
  atlas_width = f.atlas_width;
  atlas_height = f.atlas_height;
  shaders = set;

  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // atlas rows are seldom a multiple of 4 bytes
  if (shaders && shaders->installed) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas_width, atlas_height, 0, GL_RED, GL_UNSIGNED_BYTE, grey.data());
  } else {
    // Coverage goes into all four channels, so GL_MODULATE gives a premultiplied colour: coverage
    // 0.5 with (1, 0.5, 0, 1) gives (0.5, 0.25, 0, 0.5).
    std::vector<unsigned char> rgba(4 * grey.size());
    for (size_t i = 0; i < grey.size(); ++i)
      rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = rgba[4 * i + 3] = grey[i];
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, atlas_width, atlas_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  // The default minifying filter reads mipmaps; with only level 0 uploaded the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

qz_fonts::~qz_fonts() {
  // Needs the context current, unless forget() has set `font` to -1.
  if (font != -1) glDeleteTextures(1, &texture);
}

int qz_fonts::size() const { return font == -1 ? 0 : qz_font_info[font].size; }

int qz_fonts::length(const wxString &text) const { return font == -1 ? 0 : text_length(qz_font_info[font], text); }

wxString qz_fonts::name() const { return font == -1 ? wxString() : wxString(qz_font_info[font].name); }
