// The Volume page's histogram drawn in the reslice view: the bins in the
// transfer function's colours over the display window, with the rows and the
// handles the user drags. Where everything lies is decided in
// views/logic/reslice_histogram.

#include "views/centre_canvas.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "view3d/qz_fonts.h"
#include "views/canvas_marks.h"
#include "views/logic/contrast.h"
#include "volume/volume_maps.h"

#include <cmath>

namespace {

void colour_with_alpha(const rgba_f &c, float a) { glColor4f(c.r, c.g, c.b, a); }

void rectangle(vertex2d a, vertex2d b) {
  glVertex2d(a.x, a.y);
  glVertex2d(b.x, a.y);
  glVertex2d(b.x, b.y);
  glVertex2d(a.x, b.y);
}

void points(const std::vector<vertex2d> &at) {
  glBegin(GL_POINTS);
  for (const vertex2d &p : at)
    glVertex2d(p.x, p.y);
  glEnd();
}

} // namespace

// Without a volume buffer the histogram becomes empty, and overlay_volume then draws nothing.
void centre_canvas::setup_histogram() { histogram.data = bufp ? build_volume_histogram(*bufp) : volume_histogram{}; }

// Works in two stages: the layout calls turn the bins, the shown window and the volume rows into a
// plot, handles and marks, then these are painted from back to front.
void centre_canvas::overlay_volume() {
  const volume_histogram &h = histogram.data;
  if (h.histogram.empty()) return;
  resource_t &r = *res;
  const int f = fonts ? fonts->size() : 0;
  const window_values w = histogram.shown_window();
  const histogram_plot p = histogram_plot_of(h, w, f, view.window_width, view.window_height, text_width());
  const volume_object *rows = r.RES_VOLUME->read(nullptr);
  // Without a volume object the count is 0, so no rows are read through the null pointer.
  const int count = rows ? res_volume_rows : 0;
  // Kept in the editor so that the handles it holds match this layout. This happens before the
  // check for empty bars, so they are updated even when nothing is painted.
  histogram.drawn = handles_of(p, w, rows, count);
  const histogram_marks m = histogram_marks_of(h, p, histogram.drawn, rows, count, r.RES_DICOM_UNITS->read(nullptr),
                                               light_background(), text_width());
  if (m.bars.empty()) return;

  gl_colour(m.text);
  for (const overlay_label &l : m.labels)
    draw_text(l.text, l.at.x, l.at.y, l.offset);

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glShadeModel(GL_FLAT);
  colour_with_alpha(m.text, 0.2f);
  glBegin(GL_QUADS);
  // Stripes come as pairs of opposite corners. The bound i + 1 drops an unpaired last point: five
  // points give two rectangles.
  for (size_t i = 0; i + 1 < m.stripes.size(); i += 2)
    rectangle(m.stripes[i], m.stripes[i + 1]);
  rectangle(m.window_from, m.window_to);
  glEnd();
  // From here colours blend between neighbouring bars instead of changing in steps.
  glShadeModel(GL_SMOOTH);

  float map[256 * 4];
  // The second argument doubles with every 25 steps of translucency: 0 gives 0.5, 25 gives 1 and
  // 50 gives 2.
  create_volume_maps(map, std::pow(2.0, (r.RES_VOLUME_TRANSLUCENCY->read(nullptr) - 25) / 25.0), 1, nullptr);
  glBegin(GL_QUAD_STRIP);
  for (const histogram_vertex &v : m.bars) {
    // The map holds four floats per entry, so entry 10 starts at float 40.
    glColor4fv(&map[4 * histogram_colour_entry(v.t)]);
    // One vertex at the bar's height and one on the base line; successive pairs close the filled
    // area.
    glVertex2d(v.x, v.y);
    glVertex2d(v.x, p.y0);
  }
  glEnd();

  colour_with_alpha(m.text, 1);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(float(f * 0.625 / 10));
  // Both axes in one strip: down the left side to the corner, then right along the base.
  glBegin(GL_LINE_STRIP);
  glVertex2d(p.x0, p.y0 + p.height);
  glVertex2d(p.x0, p.y0);
  glVertex2d(p.x0 + p.width, p.y0);
  glEnd();
  // Traces the tops of the bars again, as an opaque outline over the translucent fill.
  glBegin(GL_LINE_STRIP);
  for (const histogram_vertex &v : m.bars)
    glVertex2d(v.x, v.y);
  glEnd();

  colour_with_alpha(m.text, 0.5f);
  draw_lines(m.rows);
  // Handle points are larger than the row points below: at a font size of 20, 12 pixels against 8.
  glPointSize(float(f * 6 / 10.0));
  glEnable(GL_POINT_SMOOTH);
  points(m.points);
  glDisable(GL_POINT_SMOOTH);

  glPointSize(float(f * 4 / 10.0));
  glEnable(GL_POINT_SMOOTH);
  glBegin(GL_POINTS);
  // Each row point brings its own colour, so it is set inside the glBegin block, where colour
  // calls are allowed.
  for (const auto &[at, colour] : m.row_points) {
    gl_colour(colour);
    glVertex2d(at.x, at.y);
  }
  glEnd();

  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_POINT_SMOOTH);
  glLineWidth(1);
  glPointSize(1);
}
