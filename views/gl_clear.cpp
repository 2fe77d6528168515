/*
 * Fills a canvas with the background colour and puts pixel transfer into a neutral state.
 * paint_background takes the paint guard, makes the context current, clears by way of
 * clear_to_background and swaps; once the guard is taken, each way out must release it with
 * end_gl_paint. The other two functions act on whichever context is current, so one must be.
 */
#include "views/gl_clear.h"

#include "views/gl_paint_guard.h"
#include "volume/colour_tables.h"

#include <wx/dcclient.h>

void clear_to_background() {
  unsigned char c[3];
  background_rgb(c);
  glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 0.0f);
}

void plain_pixel_transfer() {
  glPixelTransferi(GL_MAP_COLOR, 0);
  for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE})
    glPixelTransferf(scale, 1.0f);
  for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS})
    glPixelTransferf(bias, 0.0f);
  glPixelTransferi(GL_INDEX_SHIFT, 0);
  glPixelTransferi(GL_INDEX_OFFSET, 0);
  glPixelZoom(1.0f, 1.0f);
  glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, 0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void paint_background(wxGLCanvas *canvas, wxGLContext *&context) {
  wxPaintDC dc(canvas); // a paint handler must make a paint DC even when GL draws
  // Returns before the guard is taken, so there is nothing to release.
  if (!canvas->IsShownOnScreen()) return;
  if (!context) context = new wxGLContext(canvas);
  // Not while another canvas paints: its context must stay current until it ends.
  if (!begin_gl_paint(canvas)) return;
  if (!context->IsOK() || !canvas->SetCurrent(*context)) {
    end_gl_paint();
    return;
  }
  // The client size is in logical units and the viewport in physical pixels: 400 units at a scale
  // of 1.5 need 600 pixels.
  wxSize size = canvas->GetClientSize() * canvas->GetContentScaleFactor();
  glViewport(0, 0, size.x, size.y);
  clear_to_background();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFlush();
  canvas->SwapBuffers();
  end_gl_paint();
}
