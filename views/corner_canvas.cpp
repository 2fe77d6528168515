/*
 * Constructs the corner view by handing its arguments to reslice_canvas with the corner role.
 */
#include "views/corner_canvas.h"

corner_canvas::corner_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                             const wxString &name)
    : reslice_canvas(parent, id, pos, size, style, name, reslice_view_role::corner) {}
