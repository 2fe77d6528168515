// What the current frame and the reslice planes share: an 8-bit image made into
// a power-of-two texture (shrunk once when the driver refuses it), and a
// textured quad drawn with the plane opacity.

#include "resources/res_catalogue.h"
#include "view3d/logic/plane_drawing.h"
#include "view3d/outline_canvas.h"
#include "view3d/shader.h"
#include "volume/colour_tables.h"

#include <wx/log.h>

#include <new>

// The driver's texture upload (tests make it refuse large textures).
bool (*outline_canvas::upload_texture)(int64_t w, int64_t h, const unsigned char *rgba) =
    [](int64_t w, int64_t h, const unsigned char *rgba) {
      // Errors left over from earlier calls are drained first, so the check after the upload
      // answers for this upload alone.
      while (glGetError() != GL_NO_ERROR) {
      }
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
      return glGetError() == GL_NO_ERROR;
    };

// Returns false, with both sizes left as they were, when memory runs out or the second, shrunk
// upload is refused too. On success the sizes are those of the texture as uploaded, which the
// caller needs to work out how much of it the image covers.
bool outline_canvas::load_texture(GLuint texture, const unsigned char *image, long width, long height,
                                  const texture_kind &kind, int64_t *texture_width, int64_t *texture_height) {
  int64_t w = texture_size(width), h = texture_size(height);
  unsigned char *texels = new (std::nothrow) unsigned char[size_t(w * h * 4)];
  if (!texels) return false;
  // Image pixels are opaque; zero_clear alone makes value 0 and the fill clear.
  colourmap->image_to_rgba(image, width, height, texels, w, h, kind.fill_red, kind.fill_green, kind.fill_blue, 1.f,
                           false, kind.zero_clear);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  if (!upload_texture(w, h, texels)) {
    const texture_shrink s = shrink_texture(w, h);
    // The 0 to 1 fill becomes bytes by truncation: 0.1 gives 25, from 25.5.
    const unsigned char fill[4] = {(unsigned char)(kind.fill_red * 255), (unsigned char)(kind.fill_green * 255),
                                   (unsigned char)(kind.fill_blue * 255), 255};
    // The texels are still laid out in rows of the old width, so w and h take the new size only
    // after this call.
    shrink_texels(texels, w, s, fill);
    w = s.width;
    h = s.height;
    const bool refused = !upload_texture(w, h, texels);
    // The flag belongs to the caller, so all loads that share it log one message between them.
    if (!*kind.warned) wxLogError("%s", refused ? kind.disabled : kind.partial);
    *kind.warned = true;
    if (refused) {
      delete[] texels;
      glBindTexture(GL_TEXTURE_2D, 0);
      return false;
    }
  }
  delete[] texels;
  *texture_width = w;
  *texture_height = h;
  // Sampling is set on the bound texture, so this must come before the unbinding.
  plane_texture_sampling();
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

// Works on whichever texture is bound to the active unit. No mipmaps are uploaded, so the
// minifying filter has to be replaced: OpenGL's default one needs them and would leave the texture
// incomplete.
void outline_canvas::plane_texture_sampling() {
  const resource_t &r = *res;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const GLint filter = r.RES_DISPLAY_PIXELS->value || r.RES_CMAP_LABELS->value ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// The quad holds four corners of three floats, then four pairs of texture coordinates, both in
// triangle strip order.
void outline_canvas::draw_textured_quad(GLuint texture, const float *quad, const matrix16d &to_ndc,
                                        bool depth_peeling) {
  const float o = float(res->RES_RESLICE_OPACITY->value);
  const float colour[4] = {1, 1, 1, o}, material[4] = {0, 0, 0, o};
  glColor4fv(colour);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material);
  glFlush();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_ALPHA_TEST);
  // Fragments with alpha 0 are dropped here, so clear texels write no depth that would hide what
  // lies behind them.
  glAlphaFunc(GL_GREATER, 0);
  // Alpha has its own factors so that it adds up as coverage: opacity 0.5 over alpha 1 stays 1,
  // where the colour factors would give 0.75.
  if (!depth_peeling) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, 20 * sizeof(float), quad, GL_STATIC_DRAW);
  const float peel = depth_peeling ? 1 : 0;
  if (view.use_shaders) {
    float P[16];
    for (int i = 0; i < 16; ++i)
      P[i] = float(to_ndc.m[i]);
    shaders->start(11, 4, {P, &peel, colour});
  } else {
    // Without shaders to_ndc is not used: the corners go through the matrices already loaded,
    // which must describe the same transform.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // With a buffer bound this is a byte offset: the coordinates follow 12 position floats, 48
    // bytes in.
    glTexCoordPointer(2, GL_FLOAT, 0, (const void *)(12 * sizeof(float)));
  }
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  if (view.use_shaders)
    shaders->stop();
  else {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &buffer);
  if (!depth_peeling) glBlendFunc(GL_ONE, GL_ZERO);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glColor4f(1, 1, 1, 1);
  const float black[4] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, black);
  glBindTexture(GL_TEXTURE_2D, 0);
}
