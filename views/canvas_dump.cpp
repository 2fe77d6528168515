#include "views/canvas_frame.h"

#include "core/atomic_file.h"
#include "views/logic/screenshot_file.h"

#include <wx/dcclient.h>
#include <wx/log.h>

// The front buffer's contents are undefined after a swap (and read black under
// some drivers), so the view is drawn again and read from the back buffer.
// A view that cannot be read says so, naming the file, as a failed write does.
bool canvas_frame::dump_window(const write_pass &pass, const wxString &file_name, wxBitmapType type) {
  wxClientDC dc(this);
  if (!dc.IsOk()) wxLogDebug("%s(%d) %s: DC not OK in %s dump", __FILE__, __LINE__, __func__, view_name());
  screenshot_pixels picture;
  if (dc.IsOk()) draw_now(true, &picture);
  if (picture.rgb.empty()) {
    wxLogError("%s", file_error_text("Unable to save the image file", file_name,
                                     IsShownOnScreen() ? "the view could not be drawn" : "the view is not shown"));
    return false;
  }
  return save_screenshot(pass, picture, file_name, type);
}
