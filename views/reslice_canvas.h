#pragma once
// What the reslice view and the corner view share on screen: a reslice plane's
// image through the colour tables, its outline and the current frame's line,
// the surface cuts, landmarks and curves near the plane, and the calipers. The
// decisions live in reslice_model and views/logic; this class draws them.

#include "views/canvas_frame.h"
#include "views/logic/reslice_interaction.h"
#include "views/logic/reslice_model.h"

#include <vector>

class reslice_canvas : public canvas_frame, public editor_host {
public:
  reslice_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style, const wxString &name,
                 reslice_view_role role);
  ~reslice_canvas() override;

  reslice_model view;
  reslice_interaction mouse;
  // The colour image of the visible part, bottom row first (4 bytes a pixel).
  std::vector<unsigned char> rgba;
  GLuint texture = 0;

  void overlay_intersection(int plane_index);
  void overlay_landmarks(reslice_info *plane);
  void overlay_curves(reslice_info *plane);
  void overlay_caliper();
  image_to_window window_mapping() const;

  // editor_host
  long set_tool(long n) override;
  void take_focus() override;
  void status_text(const wxString &) override {}
  bar_values scroll_bar(bool horizontal) override;
  const page_controls &pages() const override;
  void reset_volume_map_choice() override;

protected:
  bool render() override;
  void init_gl_extra() override;
  // Converts and draws the 8-bit image (w × h, 0 no data); false when it
  // cannot be drawn (size unlike the view's, nothing visible).
  bool draw_image(const unsigned char *image, long w, long h);
  // The outline along the right and bottom edges, and the current frame's line in red.
  void draw_plane_outline(const reslice_info &plane);
  // The displays of a view without an image (the reslice view's pages).
  virtual void render_without_image() {}

private:
  void OnPaint(wxPaintEvent &event);
  void OnMouse(wxMouseEvent &event);
  void OnKey(wxKeyEvent &event);
  void render_panorama();
};
