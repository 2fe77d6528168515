#pragma once
// The frame view: the current frame of the frame buffer in the colours of the
// shared colour tables, the contours of every object on it, the zoom box, the
// scale bar and the calipers, and the contour editor. Its state and the
// decisions about it live in review_model and frame_editor; this class hands
// them its mouse and key events and draws what they keep.

#include "views/canvas_frame.h"
#include "views/logic/frame_editor.h"
#include "views/logic/review_model.h"

#include <vector>
#include <wx/colour.h>

class review_canvas : public canvas_frame, public editor_host {
public:
  review_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style, const wxString &name);
  ~review_canvas() override;

  review_model view;
  frame_editor editor;
  // The colour image of the visible part, bottom row first (4 bytes a pixel).
  std::vector<unsigned char> rgba;
  GLuint texture = 0;
  // Pictures of a frame drawn (a paint with no frame to show does not count).
  long paints = 0;

  // The visible part as colour pixels, and as a texture with OpenGL 3.
  void generate_review_texture();
  void overlay_contour(const contour *c, wxColour colour, int object);
  void overlay_caliper();
  // Where the rest of the document meets the frame's plane: an object's surface
  // cut (200 the fitted shape model), target points, landmarks, curves and the
  // thickness fitter's sampling lines.
  void overlay_intersection(int object);
  void overlay_ssm_target_points();
  void overlay_landmarks();
  void overlay_curves();
  void overlay_thickness();
  // The mask region over the frame while the masking question is open; nothing
  // without its map.
  void overlay_selection(const contour_set &selection, const int16_t *selection_map);
  image_to_window window_mapping() const;

  // editor_host
  long set_tool(long n) override;
  void take_focus() override;
  void status_text(const wxString &text) override;
  bar_values scroll_bar(bool horizontal) override;
  const page_controls &pages() const override;

protected:
  bool render() override;
  const char *view_name() const override { return "review_canvas"; }
  void init_gl_extra() override;

private:
  void OnPaint(wxPaintEvent &event);
  void OnMouse(wxMouseEvent &event);
  void OnKey(wxKeyEvent &event);
  bool draw_frame();
  void draw_border();
  void draw_contours();
};
