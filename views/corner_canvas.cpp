#include "views/corner_canvas.h"

#include "app/kelmorant.h"
#include "views/gl_clear.h"

corner_canvas::corner_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                             const wxString &name)
    : wxGLCanvas(parent, id, wxglcanvas_attrib_list, pos, size, style | wxFULL_REPAINT_ON_RESIZE, name) {
  Bind(wxEVT_PAINT, &corner_canvas::OnPaint, this);
  Bind(wxEVT_SIZE, &corner_canvas::OnSize, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent &) {});
}

corner_canvas::~corner_canvas() { delete context; }

void corner_canvas::OnPaint(wxPaintEvent &) { paint_background(this, context); }

void corner_canvas::OnSize(wxSizeEvent &event) {
  Refresh(false);
  event.Skip();
}
