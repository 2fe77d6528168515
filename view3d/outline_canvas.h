#pragma once
// the 3D view. For now it only clears to the views' background.

#include <wx/glcanvas.h>

class outline_canvas : public wxGLCanvas {
public:
  outline_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style, const wxString &name);
  ~outline_canvas() override;

private:
  void OnPaint(wxPaintEvent &event);
  void OnSize(wxSizeEvent &event);
  wxGLContext *context = nullptr;
};
