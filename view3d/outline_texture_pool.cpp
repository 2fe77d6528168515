// The screen-sized work textures of the shadow, occlusion, peeling and blur passes,
// at the viewport's size or half of it, kept from one paint to the next: a paint
// takes what it needs and gives it back, and a texture is made afresh only when the
// viewport's size changes or a pass asks for a format it has not asked for before.

#include "view3d/outline_canvas.h"

#include <algorithm>

GLuint outline_canvas::take_screen_texture(GLenum internal_format, GLenum filter, int width, int height) {
  const int full_width = view.viewport.width, full_height = view.viewport.height;
  const int w = width < 0 ? full_width : width, h = height < 0 ? full_height : height;
  for (auto t = texture_pool.begin(); t != texture_pool.end(); ++t)
    if (t->internal_format == internal_format && t->filter == filter && t->width == w && t->height == h) {
      const pooled_texture taken = *t;
      texture_pool.erase(t);
      textures_lent.push_back(taken);
      return taken.name;
    }
  // Textures of another size than the viewport's or its half will not be asked for again.
  std::erase_if(texture_pool, [&](const pooled_texture &t) {
    if ((t.width == full_width && t.height == full_height) ||
        (t.width == half_viewport_width() && t.height == half_viewport_height()))
      return false;
    glDeleteTextures(1, &t.name);
    return true;
  });
  const GLuint name = make_screen_texture(internal_format, filter, w, h);
  // A name handed out again was deleted by a borrower.
  std::erase_if(textures_lent, [&](const pooled_texture &t) { return t.name == name; });
  textures_lent.push_back({name, internal_format, filter, w, h});
  return name;
}

void outline_canvas::give_back_texture(GLuint name, bool keep) {
  if (!name) return;
  const auto t =
      std::find_if(textures_lent.begin(), textures_lent.end(), [&](const pooled_texture &p) { return p.name == name; });
  const bool lent = t != textures_lent.end();
  if (lent) {
    if (keep) texture_pool.push_back(*t);
    textures_lent.erase(t);
  }
  if (!keep || !lent) glDeleteTextures(1, &name);
}

void outline_canvas::empty_texture_pool() {
  for (const pooled_texture &t : texture_pool)
    glDeleteTextures(1, &t.name);
  texture_pool.clear();
  // A texture never given back is its borrower's to delete.
  textures_lent.clear();
}
