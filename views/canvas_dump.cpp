#include "views/canvas_frame.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>

namespace {

// Registers the handler for `type` unless the toolkit has one; the image readers
// and the toolbar rely on the others, so none is removed.
void add_handler(wxBitmapType type) {
  if (wxImage::FindHandler(type)) return;
  switch (type) {
  case wxBITMAP_TYPE_PNG:
    wxImage::AddHandler(new wxPNGHandler);
    break;
  case wxBITMAP_TYPE_BMP:
    wxImage::AddHandler(new wxBMPHandler);
    break;
  case wxBITMAP_TYPE_TIF:
    wxImage::AddHandler(new wxTIFFHandler);
    break;
  case wxBITMAP_TYPE_JPEG:
    wxImage::AddHandler(new wxJPEGHandler);
    break;
  default:
    break;
  }
}

} // namespace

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
  add_handler(type);
  if (type == wxBITMAP_TYPE_JPEG) image.SetOption(wxIMAGE_OPTION_QUALITY, 95);
  image.SaveFile(file_name, type);
}
