#pragma once
// the frame view. For now it only clears to the views' background.

#include <wx/glcanvas.h>

class review_canvas : public wxGLCanvas {
public:
  review_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style, const wxString &name);
  ~review_canvas() override;

private:
  void OnPaint(wxPaintEvent &event);
  void OnSize(wxSizeEvent &event);
  wxGLContext *context = nullptr;
};
