#pragma once
// the lower right view. For now it only clears to the views' background.

#include <wx/glcanvas.h>

class corner_canvas : public wxGLCanvas {
public:
  corner_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style, const wxString &name);
  ~corner_canvas() override;

private:
  void OnPaint(wxPaintEvent &event);
  void OnSize(wxSizeEvent &event);
  wxGLContext *context = nullptr;
};
