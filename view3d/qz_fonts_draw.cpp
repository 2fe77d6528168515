/*
 * Draws a string as textured triangles, six vertices to a character, from a vertex buffer made and
 * deleted within the call. Texture, alpha-test and blending state is read into saved_state first,
 * then set for smooth or hard-edged text, and put back after the draw. The vertices are already in
 * normalised device coordinates, so the fixed-function path runs with identity matrices, while the
 * other path hands the same buffer to program slot 20.
 */
#include "view3d/qz_fonts.h"

#include "view3d/qz_font_info.h"
#include "view3d/shader.h"
#include "view3d/text_layout.h"

#include <cstdint>

namespace {

// The state a text draw changes and puts back.
struct saved_state {
  GLint texture = 0;
  GLboolean texturing = GL_FALSE;
  GLboolean alpha_test = GL_FALSE;
  GLboolean blending = GL_FALSE;
  GLint alpha_func = GL_ALWAYS;
  GLfloat alpha_ref = 0;
  GLint blend[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}; // source and destination, colour then alpha

  saved_state() {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    texturing = glIsEnabled(GL_TEXTURE_2D);
    alpha_test = glIsEnabled(GL_ALPHA_TEST);
    blending = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &alpha_func);
    glGetFloatv(GL_ALPHA_TEST_REF, &alpha_ref);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blend[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &blend[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blend[3]);
  }

  // The draw never switches texturing or the alpha test off, so these need switching off at most;
  // blending can have gone either way.
  void restore() const {
    if (!texturing) glDisable(GL_TEXTURE_2D);
    if (!alpha_test) glDisable(GL_ALPHA_TEST);
    glAlphaFunc(alpha_func, alpha_ref);
    glBlendFuncSeparate(blend[0], blend[1], blend[2], blend[3]);
    if (blending)
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
};

} // namespace

void qz_fonts::draw(const wxString &text, const wxRect &viewport, const vertex3d &anchor, const vertex3d &offset,
                    const float *colour, bool peeling) {
  if (font == -1 || text.empty() || viewport.width <= 0 || viewport.height <= 0) return;
  const qz_font_entry &f = qz_font_info[font];
  const bool programs = shaders && shaders->installed;

  // Unit 0 must be active before saved_state reads the texture binding, which belongs to the
  // active unit.
  glActiveTexture(GL_TEXTURE0);
  const saved_state saved;
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_ALPHA_TEST);
  if (antialiased) {
    // Fragments of zero alpha are dropped, so they write no depth.
    glAlphaFunc(GL_GREATER, 0.0f);
    if (!peeling) {
      // The coverage scales the whole colour, alpha too: premultiplied blending.
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glEnable(GL_BLEND);
    }
  } else {
    glAlphaFunc(GL_GREATER, 0.5f);
    glDisable(GL_BLEND);
  }
  if (!programs) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4fv(colour);
  }

  const text_pen pen = text_start(f.size, viewport.width, viewport.height, anchor.x, anchor.y, offset.x, offset.y);
  const std::vector<float> vertices = text_vertices(f, text, viewport.width, viewport.height, pen, anchor.z);
  const long count = 6 * (long)text.length();
  // Positions come first, three floats for each vertex, then the texture coordinates: 6 * 3 * 4 =
  // 72 bytes a character, so for four characters the coordinates start at byte 288.
  const uintptr_t coords = 72 * text.length();
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(float), vertices.data(), GL_STATIC_DRAW);

  // start() takes pointers to floats, so the flag needs a variable. Entry 0 of slot 20 is
  // depth_peeling and entry 1 surface_colour.
  const float peel = peeling ? 1.0f : 0.0f;
  if (programs) {
    shaders->start(20, count, {&peel, colour});
  } else {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, reinterpret_cast<const void *>(coords));
  }
  glDrawArrays(GL_TRIANGLES, 0, (GLsizei)count);
  if (programs) {
    shaders->stop();
  } else {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &buffer);
  if (!programs) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
  saved.restore();
}
