/*
 * Veils the selected region of the frame in translucent white, one quad for each run that
 * selection_runs finds in the map.
 */
#include "views/review_canvas.h"

#include "resources/res_catalogue.h"
#include "views/logic/frame_masking.h"

void review_canvas::overlay_selection(const contour_set &selection, const int16_t *selection_map) {
  if (!selection_map) return;
  const std::vector<selection_run> runs =
      selection_runs(selection, selection_map, res->RES_BUF_WIDTH->read(nullptr), res->RES_BUF_HEIGHT->read(nullptr));
  const image_to_window map = window_mapping();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 0.8f);
  // Whole pixels: a run covers its pixels' squares from their top left corners.
  glBegin(GL_QUADS);
  for (const selection_run &r : runs) {
    // The right end is exclusive as drawn: a run with xs 3, xe 5 and y 2 spans x 3 to 5 and y 2 to
    // 3, which is pixels 3 and 4.
    glVertex2d(map.x(double(r.xs)), map.y(double(r.y)));
    glVertex2d(map.x(double(r.xs)), map.y(double(r.y + 1)));
    glVertex2d(map.x(double(r.xe)), map.y(double(r.y + 1)));
    glVertex2d(map.x(double(r.xe)), map.y(double(r.y)));
  }
  glEnd();
  glDisable(GL_BLEND);
}
