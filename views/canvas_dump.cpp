#include "views/canvas_frame.h"

#include "volume/image_toolkit.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>

// The front buffer's contents are undefined after a swap (and read black under
// some drivers), so the view is drawn again and read from the back buffer.
void canvas_frame::dump_window(const wxString &file_name, wxBitmapType type) {
  wxClientDC dc(this);
  if (!dc.IsOk()) {
    wxLogDebug("%s(%d) %s: DC not OK in %s dump", __FILE__, __LINE__, __func__, view_name());
    return;
  }
  std::vector<unsigned char> rgb;
  draw_now(true, &rgb);
  const int w = model->visible_width, h = model->visible_height;
  if (rgb.empty() || w <= 0 || h <= 0) return;
  wxImage image(w, h, rgb.data(), true);
  install_image_handlers();
  if (type == wxBITMAP_TYPE_JPEG) image.SetOption(wxIMAGE_OPTION_QUALITY, 95);
  image.SaveFile(file_name, type);
}
