#pragma once
// The 2D views' image path: the visible part as colour pixels (bottom row
// first) into a texture and blitted through a framebuffer, or drawn as pixels
// where there is no texture (OpenGL 2, or an upload that failed).

#include <GL/gl.h>

// Loads w × h RGBA pixels into the texture; on a GL error deletes it and sets
// it to 0, so that the view draws pixels from then on.
void upload_image_texture(GLuint &texture, const unsigned char *rgba, int w, int h);
// The w × h image with its bottom row at window row y0, from the texture when
// there is one, else from the pixels.
void draw_image_part(GLuint texture, const unsigned char *rgba, int w, int h, int y0);
// Blits a 3 × 3 image through the image path into the current draw buffer, so that
// the driver builds its blit code when the view is set up rather than in the
// first picture of an opened file (a software driver compiles it on first use,
// tens of milliseconds). The caller clears the buffer afterwards.
void prime_image_blit();
