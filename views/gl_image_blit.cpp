/*
 * Puts an RGBA image into the window by texture or as raw pixels, chosen by whether the texture
 * name is 0. A failed upload zeroes the caller's name, which by itself sends later draws down the
 * pixel path.
 */
#include "views/gl_image_blit.h"

void upload_image_texture(GLuint &texture, const unsigned char *rgba, int w, int h) {
  if (!texture) return;
  // Empties the queue of earlier errors, so that the check below judges this upload alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    texture = 0;
  }
}

void draw_image_part(GLuint texture, const unsigned char *rgba, int w, int h, int y0) {
  if (texture) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBlitFramebuffer(0, 0, w, h, 0, y0, w, y0 + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Unbinds the temporary framebuffer, so that later reads come from the window again.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
  } else {
    // Slightly inside the pixel: a raster position rounded to just outside the window is invalid,
    // and glDrawPixels would then draw nothing.
    glRasterPos2d(0.1, y0 + 0.1);
    glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  }
}

void prime_image_blit() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  const unsigned char pixel[4 * 9] = {};
  upload_image_texture(texture, pixel, 3, 3);
  if (!texture) return;
  draw_image_part(texture, pixel, 3, 3, 0);
  glDeleteTextures(1, &texture);
}
