/*
 * Owns a 2D view's GL context and runs its drawing. Each draw makes the context current, catches
 * up on pending set-up of state, viewport and fonts, calls the derived view's render, and can read
 * the pixels before swapping. Size and scroll events are passed to the model, whose flags in turn
 * ask the next draw for a new viewport or font. The model must be set before the first event or
 * draw, since it is used without a check.
 */
#include "views/canvas_frame.h"

#include "views/canvas_marks.h"
#include "views/gl_globals.h"

#include "resources/res_catalogue.h"
#include "view3d/qz_fonts.h"
#include "view3d/shader.h"
#include "views/gl_clear.h"
#include "views/gl_image_blit.h"
#include "views/gl_paint_guard.h"
#include "views/gl_read_back.h"
#include "views/scroll_events.h"

#include <wx/dcclient.h>

canvas_frame::canvas_frame(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                           const wxString &name)
    : wxGLCanvas(parent, id, wxglcanvas_attrib_list, pos, size, style, name), window_port(this) {
  // Creating the context does not make it current, and that needs a shown window, so the GL set-up
  // waits for the first draw_now through need_init_gl.
  gl_context = new wxGLContext(this);
  viewport = wxRect(wxPoint(0, 0), GetClientSize());
  shaders = new shader;
  SetBackgroundColour(wxColour(res->RES_BACKGROUND->read(nullptr)));
  Bind(wxEVT_SIZE, &canvas_frame::OnSize, this);
  Bind(wxEVT_ERASE_BACKGROUND, &canvas_frame::OnEraseBackground, this);
  for (const wxEventTypeTag<wxScrollWinEvent> &t :
       {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
        wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
    Bind(t, &canvas_frame::OnScroll, this);
}

canvas_frame::~canvas_frame() {
  // The programs and the atlas belong to the context: free them with it current, or
  // let them go with the context when it cannot be made current.
  if (!(gl_context && IsShownOnScreen() && SetCurrent(*gl_context))) {
    if (fonts) fonts->forget();
    shaders->forget();
  }
  delete fonts;
  delete shaders;
  // The context goes last because the programs and the atlas live in it.
  delete gl_context;
}

void canvas_frame::OnSize(wxSizeEvent &event) {
  event.Skip();
  const wxSize c = GetClientSize();
  // A size event that arrives while changing_scrollbars is set does not reach the model, but the
  // view is still repainted.
  if (!model->memory.changing_scrollbars) model->do_size(c.x, c.y);
  Refresh(true);
  Update();
}

void canvas_frame::OnScroll(wxScrollWinEvent &event) {
  const int o = event.GetOrientation();
  model->on_scroll(o == wxHORIZONTAL, scroll_kind_of(event.GetEventType()), GetScrollPos(o), GetScrollRange(o),
                   GetScrollThumb(o), event.GetPosition());
}

void canvas_frame::InitGL() {
  for (GLenum cap : {GL_ALPHA_TEST, GL_BLEND, GL_DEPTH_TEST, GL_DITHER, GL_FOG, GL_LIGHTING, GL_COLOR_LOGIC_OP,
                     GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D})
    glDisable(cap);
  plain_pixel_transfer();
  clear_to_background();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const char *version = (const char *)glGetString(GL_VERSION);
  // A version string such as "2.1" turns the GL 3 path off and "4.6" turns it on.
  use_gl3 = !(version && version[0] == '2');
  init_gl_extra();
  if (use_gl3) {
    prime_image_blit();
    clear_to_background();
    // Each bit stands for one program slot, so this mask asks for slots 10 and 20; shader::start
    // ignores a slot whose bit is not set in installed.
    shaders->install((1ul << 10) | (1ul << 20));
  }
  make_fonts();
}

void canvas_frame::make_fonts() {
  // The old renderer is deleted here, so the context must be current. On the first call the
  // pointer is null and the delete does nothing.
  delete fonts;
  fonts = new qz_fonts((int)res->RES_GLUT_FONT->read(nullptr), shaders);
}

void canvas_frame::InitViewport() {
  const int w = model->window_width, h = model->window_height;
  glViewport(0, 0, w, h);
  viewport = wxRect(0, 0, w, h);
  // One unit is one pixel with the origin at the bottom left, so overlays can pass window
  // positions directly. draw_text projects with this same matrix, so it has to match the one
  // loaded into GL.
  projection.ortho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMultMatrixd(projection.m);
  glMatrixMode(GL_MODELVIEW);
}

// Once begin_gl_paint has succeeded, control must reach end_gl_paint. A hidden window or a context
// that cannot be made current therefore skips the block instead of returning early.
bool canvas_frame::draw_now(bool swap, screenshot_pixels *capture) {
  if (!begin_gl_paint(this)) return false;
  bool drawn = false;
  if (IsShownOnScreen() && gl_context->IsOK() && SetCurrent(*gl_context)) {
    glDrawBuffer(GL_BACK);
    if (need_init_gl) {
      InitGL();
      need_init_gl = false;
    }
    if (model->need_viewport) {
      InitViewport();
      model->need_viewport = false;
    }
    // InitGL has already made the fonts on the first draw; this flag serves later requests from
    // the model.
    if (model->need_fonts) {
      make_fonts();
      model->need_fonts = false;
    }
    drawn = render();
    // The read comes before the swap, after which the back buffer's contents are undefined.
    if (capture) read_shown_part(capture);
    glFlush();
    if (swap) SwapBuffers();
  }
  end_gl_paint();
  return drawn;
}

void canvas_frame::draw_text(const wxString &text, double x, double y, vertex2d offset) {
  if (!fonts) return;
  float colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // The font renderer takes normalised device coordinates: in an 800 × 600 window, (400, 300)
  // becomes (0, 0). The offset stays in font sizes and is not projected.
  const vertex3d ndc = projection * vertex3d(x, y, 0);
  fonts->draw(text, viewport, ndc, vertex3d(offset.x, offset.y, 0), colour, false);
}

void canvas_frame::draw_lines(const std::vector<line_segment> &lines) {
  glBegin(GL_LINES);
  for (const line_segment &l : lines) {
    glVertex2d(l.a.x, l.a.y);
    glVertex2d(l.b.x, l.b.y);
  }
  glEnd();
}

void canvas_frame::overlay_zoom() {
  const canvas_model &m = *model;
  const double s = fonts ? fonts->size() : 0;
  const zoom_box z =
      zoom_box_geometry(s, m.window_width, m.window_height, m.zoomed_width, m.zoomed_height, m.offset_x, m.offset_y,
                        m.frame_view && res->RES_INVERT_BSCAN->read(nullptr), res->RES_DISPLAY_COG->read(nullptr));
  if (!z.shown) return;
  // The line width follows the font size, so size 50 gives 2. It is set back to 1 below, because
  // GL state would carry over into later drawing.
  glLineWidth(float(0.04 * s));
  if (s > 24) glEnable(GL_LINE_SMOOTH);
  glColor3f(0, 1, 1);
  outline_box(z.outline);
  glColor3f(1, 0, 0);
  outline_box(z.part);
  glFlush();
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1);
}

std::function<int(const wxString &)> canvas_frame::text_width() const {
  if (!fonts) return {};
  // The function holds the renderer's pointer, so it is valid only until make_fonts replaces the
  // renderer; ask for a new one rather than keeping it.
  return [f = fonts](const wxString &t) { return f->length(t); };
}

void canvas_frame::overlay_scale() {
  const double s = fonts ? fonts->size() : 0;
  const scale_bar b = scale_bar_geometry(s, model->zoom_x, res->RES_XSCALE->read(nullptr),
                                         res->RES_DISPLAY_COG->read(nullptr), text_width());
  if (!b.shown) return;
  if (s > 24) glEnable(GL_LINE_SMOOTH);
  glLineWidth(float(0.04 * s));
  glColor3f(1, 0, 0);
  draw_lines(b.lines);
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1);
  // The colour is set before the labels because draw_text reads the current GL colour.
  glColor3f(0, 1, 1);
  for (const overlay_label &l : b.labels)
    draw_text(l.text, l.at.x, l.at.y, l.offset);
  glFlush();
}

// GL counts rows upward from the bottom of the window, so the part to read is given by its bottom
// edge.
void canvas_frame::read_shown_part(screenshot_pixels *picture) {
  *picture = read_back_buffer(model->shown_part_bottom(), model->visible_width, model->visible_height, false);
}
