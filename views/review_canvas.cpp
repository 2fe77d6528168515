#include "views/review_canvas.h"

#include "app/kelmorant.h"
#include "views/gl_clear.h"

review_canvas::review_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                             const wxString &name)
    : wxGLCanvas(parent, id, wxglcanvas_attrib_list, pos, size, style | wxFULL_REPAINT_ON_RESIZE, name) {
  Bind(wxEVT_PAINT, &review_canvas::OnPaint, this);
  Bind(wxEVT_SIZE, &review_canvas::OnSize, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent &) {});
}

review_canvas::~review_canvas() { delete context; }

void review_canvas::OnPaint(wxPaintEvent &) { paint_background(this, context); }

void review_canvas::OnSize(wxSizeEvent &event) {
  Refresh(false);
  event.Skip();
}
