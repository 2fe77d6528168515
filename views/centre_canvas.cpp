/*
 * Sets up the reslice view in its centre role, with the histogram editor connected to the mouse,
 * and picks an overlay by notebook page when there is no image.
 */
#include "views/centre_canvas.h"

#include "resources/res_catalogue.h"
#include "views/logic/notebook_pages.h"

namespace {
using notebook_pages::thickness_page;
using notebook_pages::volume_page;
} // namespace

centre_canvas::centre_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                             const wxString &name)
    : reslice_canvas(parent, id, pos, size, style, name, reslice_view_role::centre) {
  histogram.connect(mouse);
}

void centre_canvas::render_without_image() {
  const long page = res->RES_CURRENT_VISUAL_PAGE->read(nullptr);
  if (page == volume_page) {
    // The bins must be built before overlay_volume reads them; clearing the flag spares later
    // paints the work.
    if (view.need_histogram) {
      setup_histogram();
      view.need_histogram = false;
    }
    overlay_volume();
  } else if (page == thickness_page) {
    overlay_thickness();
  }
}
