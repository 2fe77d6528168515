#include "view3d/outline_canvas.h"

#include "app/kelmorant.h"
#include "views/gl_clear.h"

outline_canvas::outline_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                               const wxString &name)
    : wxGLCanvas(parent, id, wxglcanvas_attrib_list, pos, size, style | wxFULL_REPAINT_ON_RESIZE, name) {
  Bind(wxEVT_PAINT, &outline_canvas::OnPaint, this);
  Bind(wxEVT_SIZE, &outline_canvas::OnSize, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent &) {});
}

outline_canvas::~outline_canvas() { delete context; }

void outline_canvas::OnPaint(wxPaintEvent &) { paint_background(this, context); }

void outline_canvas::OnSize(wxSizeEvent &event) {
  Refresh(false);
  event.Skip();
}
