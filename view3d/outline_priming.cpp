// Mesa's software driver builds machine code for each new combination of
// drawing state the first time it draws with it. A document's first picture
// in this view met five at once (the lit background, the orientation marker,
// its labels, the frame's outline and the frame's texture), 15 to 20 ms of
// building inside the open. The first picture without a document, which
// nobody waits for, draws each of them once and clears them again.

#include "view3d/outline_canvas.h"

void outline_canvas::prime_document_passes() {
  draw_background(false);
  draw_orientation();

  float M[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, P[16];
  for (int i = 0; i < 16; ++i)
    P[i] = float(view.projection.m[i]);
  const float red[4] = {1, 0, 0, 1};
  draw_start_frame(M, P, red);
  draw_outline();
  draw_stop_frame();

  // A plane texture as the frames' own are made (not through the upload that
  // tests watch, and without its warnings).
  const unsigned char texels[4 * 4 * 4] = {};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  plane_texture_sampling();
  glBindTexture(GL_TEXTURE_2D, 0);
  const float quad[20] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 1};
  draw_textured_quad(texture, quad, view.projection * view.modelview, false);
  glDeleteTextures(1, &texture);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
