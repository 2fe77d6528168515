// The reslice view on the Thickness page: the surface key and the profile of
// the last thickness fit. Where everything goes is decided in
// views/logic/thickness_key and thickness_profile; here it is drawn.

#include "views/canvas_marks.h"
#include "views/centre_canvas.h"

#include "analysis/thickness.h"
#include "core/thick_cmap.h"
#include "resources/res_catalogue.h"
#include "view3d/qz_fonts.h"
#include "views/logic/thickness_profile.h"

#include <wx/settings.h>

namespace {

void ink(bool dark) {
  if (dark)
    glColor3f(0, 0, 0);
  else
    glColor3f(1, 1, 1);
}

void fill(const window_box &b) { glRectd(b.left, b.bottom, b.right, b.top); }

void strip(const std::vector<vertex2d> &points) {
  glBegin(GL_LINE_STRIP);
  for (const vertex2d &p : points)
    glVertex2d(p.x, p.y);
  glEnd();
}

// 0x0F0F draws four pixels, then skips four. Switching off leaves the pattern set but unused.
void dashed(bool on) {
  if (on) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x0F0F);
  } else {
    glDisable(GL_LINE_STIPPLE);
  }
}

} // namespace

// Draws the key first, then the profile if there is a fit. The order matters for the layout too:
// the label width found for the key is an input to the profile's layout.
void centre_canvas::overlay_thickness() {
  const thickness_display_settings s = read_thickness_display_settings();
  const int W = view.window_width, H = view.window_height, F = fonts ? fonts->size() : 0;
  const thickness_key k = thickness_key_layout(s, W, H, F, text_width());
  const auto &map = thick_cmap[size_t(k.colour_map)];

  // Smooth shading blends the colours of neighbouring ramp entries into a continuous scale.
  glShadeModel(GL_SMOOTH);
  glBegin(GL_QUAD_STRIP);
  // Each entry gives a left and a right vertex at one height; two entries in a row enclose one
  // quad of the strip.
  for (const ramp_pair &r : k.ramp) {
    glColor3ubv(map[size_t(r.entry)].data());
    glVertex2i(k.x0, r.y);
    glVertex2i(k.x1, r.y);
  }
  glEnd();
  for (const key_box &b : k.boxes) {
    glColor3ubv(map[size_t(b.entry)].data());
    fill(b.at);
  }
  ink(s.dark_ink);
  for (const window_box &b : k.outlines)
    outline_box(b);
  for (const overlay_label &l : k.labels)
    draw_text(l.text, l.at.x, l.at.y, l.offset);
  draw_lines(k.ticks);
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
  glColor3ub(light.Red(), light.Green(), light.Blue());
  fill(k.separator);

  const thickness *fit = res->RES_THICKNESS->read(nullptr);
  // Without a fit, or when the layout returns nothing, only the key is drawn.
  const std::optional<profile_plot> p = fit ? thickness_profile_layout(*fit, s, W, H, F, k.label_w) : std::nullopt;
  if (p) {
    ink(s.dark_ink);
    strip(p->axis_lines);
    for (const overlay_label &l : p->labels)
      draw_text(l.text, l.at.x, l.at.y, l.offset);
    // Switched on after the axes and their labels, so that these are not cut; the curves and
    // markers that follow are clipped to the plot's rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(p->scissor[0], p->scissor[1], p->scissor[2], p->scissor[3]);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(float(p->line_width));
    glColor3f(0, 1, 1);
    for (const std::vector<vertex2d> &l : p->data)
      strip(l);
    glColor3f(1, 0, 0);
    dashed(p->model_dashed);
    for (const std::vector<vertex2d> &l : p->model)
      strip(l);
    // The model may have been dashed; the layer line must be solid and the markers are dashed
    // whatever the model's style.
    dashed(false);
    if (!p->layers.empty()) strip(p->layers);
    dashed(true);
    draw_lines(p->markers);
    dashed(false);
  }
  // Outside the condition, so the state is reset whether or not a profile was drawn. A scissor
  // left on would clip later drawing and clears.
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1);
  glDisable(GL_SCISSOR_TEST);
}
