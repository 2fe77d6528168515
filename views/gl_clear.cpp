#include "views/gl_clear.h"

#include "app/kelmorant.h"

#include <wx/dcclient.h>

wxColour view_background() { return wxColour("#808080"); }

void paint_background(wxGLCanvas *canvas, wxGLContext *&context) {
  wxPaintDC dc(canvas); // a paint handler must make a paint DC even when GL draws
  if (!canvas->IsShownOnScreen()) return;
  if (!context) context = new wxGLContext(canvas);
  if (!context->IsOK() || !canvas->SetCurrent(*context)) return;
  in_opengl_draw = true;
  wxSize size = canvas->GetClientSize() * canvas->GetContentScaleFactor();
  glViewport(0, 0, size.x, size.y);
  wxColour c = view_background();
  glClearColor(c.Red() / 255.0f, c.Green() / 255.0f, c.Blue() / 255.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFlush();
  canvas->SwapBuffers();
  in_opengl_draw = false;
}
