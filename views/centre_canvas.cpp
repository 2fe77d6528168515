#include "views/centre_canvas.h"

#include "resources/res_catalogue.h"

centre_canvas::centre_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                             const wxString &name)
    : reslice_canvas(parent, id, pos, size, style, name, reslice_view_role::centre) {}

void centre_canvas::render_without_image() {
  if (res->RES_CURRENT_VISUAL_PAGE->read(nullptr) == 4) overlay_thickness();
}
