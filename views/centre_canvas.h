#pragma once
// the lower centre (or left) view. For now it only clears to the views' background.

#include <wx/glcanvas.h>

class centre_canvas : public wxGLCanvas {
public:
  centre_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style, const wxString &name);
  ~centre_canvas() override;

private:
  void OnPaint(wxPaintEvent &event);
  void OnSize(wxSizeEvent &event);
  wxGLContext *context = nullptr;
};
