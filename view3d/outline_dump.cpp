// Screenshots of the 3D view.

#include "view3d/outline_canvas.h"

#include "resources/res_catalogue.h"
#include "views/logic/screenshot_file.h"

#include <wx/dcclient.h>
#include <wx/log.h>

// The view is painted once more and read from the back buffer before the swap:
// after a swap the front buffer's contents are undefined (and read black under
// some drivers).
bool outline_canvas::dump_window(const write_pass &pass, const wxString &file_name, wxBitmapType type) {
  const bool alpha = (type == wxBITMAP_TYPE_PNG || type == wxBITMAP_TYPE_TIFF) && res->RES_BACKGROUND_CONST->value;
  wxClientDC dc(this);
  if (!dc.IsOk()) {
    wxLogDebug("DC not OK in outline_canvas dump");
    return false;
  }
  screenshot_pixels picture;
  if (!paint(true, &picture, alpha) || picture.rgb.empty()) return false;
  return save_screenshot(pass, picture, file_name, type);
}
