#include "views/centre_canvas.h"

#include "app/kelmorant.h"
#include "views/gl_clear.h"

centre_canvas::centre_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                             const wxString &name)
    : wxGLCanvas(parent, id, wxglcanvas_attrib_list, pos, size, style | wxFULL_REPAINT_ON_RESIZE, name) {
  Bind(wxEVT_PAINT, &centre_canvas::OnPaint, this);
  Bind(wxEVT_SIZE, &centre_canvas::OnSize, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent &) {});
}

centre_canvas::~centre_canvas() { delete context; }

void centre_canvas::OnPaint(wxPaintEvent &) { paint_background(this, context); }

void centre_canvas::OnSize(wxSizeEvent &event) {
  Refresh(false);
  event.Skip();
}
