#include "views/gl_clear.h"

#include "app/kelmorant.h"
#include "volume/colour_tables.h"

#include <wx/dcclient.h>

void clear_to_background() {
  unsigned char c[3];
  background_rgb(c);
  glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 0.0f);
}

void paint_background(wxGLCanvas *canvas, wxGLContext *&context) {
  wxPaintDC dc(canvas); // a paint handler must make a paint DC even when GL draws
  if (!canvas->IsShownOnScreen()) return;
  if (!context) context = new wxGLContext(canvas);
  if (!context->IsOK() || !canvas->SetCurrent(*context)) return;
  in_opengl_draw = true;
  wxSize size = canvas->GetClientSize() * canvas->GetContentScaleFactor();
  glViewport(0, 0, size.x, size.y);
  clear_to_background();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFlush();
  canvas->SwapBuffers();
  in_opengl_draw = false;
}
