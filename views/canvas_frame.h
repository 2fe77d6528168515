#pragma once
// The OpenGL side that the 2D views share: the canvas with its own context,
// programs and text renderer, the GL state and viewport, scroll and size events
// handed to the view's model, the zoom box and scale bar, and the screenshot. What
// the sizes and overlays are is decided by views/logic; this class only draws.

#include "core/geometry.h"
#include "core/write_gate.h"
#include "views/logic/canvas_model.h"
#include "views/logic/frame_overlays.h"
#include "views/logic/overlay_geometry.h"
#include "views/window_port.h"

#include <wx/glcanvas.h>

#include <functional>
#include <vector>

class shader;
struct screenshot_pixels;
class qz_fonts;

class canvas_frame : public wxGLCanvas, public window_port {
public:
  canvas_frame(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style, const wxString &name);
  ~canvas_frame() override;

  // Saves what the view shows of its image, overlays included, as PNG, BMP, TIFF or
  // JPEG (quality 95); false when nothing could be saved.
  bool dump_window(const write_pass &pass, const wxString &file_name, wxBitmapType type);

  wxGLContext *gl_context = nullptr;
  wxRect viewport;
  bool need_init_gl = true;
  bool use_gl3 = false;
  shader *shaders = nullptr;
  qz_fonts *fonts = nullptr;
  // A text's width in pixels in the view's font; empty before the font is made.
  std::function<int(const wxString &)> text_width() const;
  matrix16d projection;
  canvas_model *model = nullptr; // the view's, set by its constructor

protected:
  // Draws the whole view into the back buffer of the current context; false when
  // nothing could be drawn. The paint handler swaps afterwards, the screenshot
  // reads the buffer first.
  virtual bool render() = 0;
  // The diagnostic name of the view ("review_canvas", ...).
  virtual const char *view_name() const = 0;
  // Runs a render with the context current and in_opengl_draw held, then swap
  // (or read first).
  bool draw_now(bool swap, screenshot_pixels *capture = nullptr);

  void InitGL();
  void InitViewport();
  // Makes the text renderer again for RES_GLUT_FONT.
  void make_fonts();

  void overlay_zoom();
  void overlay_scale();
  // Text at window point (x, y) moved by `offset` font sizes, in the current colour.
  void draw_text(const wxString &text, double x, double y, vertex2d offset);
  void draw_lines(const std::vector<line_segment> &lines);
  // The marks every 2D view draws alike (views/canvas_marks.cpp), from their
  // window positions: a surface's cut in the object's colour, landmarks,
  // curves brought into the view by `to_view`, and the calipers (whose status
  // goes to the alert line).
  void draw_surface_cut(const surface_cut_marks &m, const colour_t &colour);
  void draw_landmarks(const std::vector<landmark_mark> &marks);
  void draw_curves(const curve_set &curves, const std::optional<frame_transform> &to_view, const image_to_window &map);
  void draw_caliper(const caliper_marks &m);
  // What a view adds to InitGL, before the programs are installed.
  virtual void init_gl_extra() {}

private:
  void OnSize(wxSizeEvent &event);
  void OnScroll(wxScrollWinEvent &event);
  void OnEraseBackground(wxEraseEvent &) {}
  void read_shown_part(screenshot_pixels *picture);
};
