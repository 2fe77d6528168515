#include "volume/image_toolkit.h"

#include "volume/volume_limits.h"
#include "volume/volume_stream.h"

#include <wx/image.h>
#include <wx/log.h>

void install_tiff_handler_only() {
  wxImage::CleanUpHandlers();
  wxImage::AddHandler(new wxTIFFHandler);
}

void install_image_handlers() {
  wxImage::CleanUpHandlers();
  wxImage::AddHandler(new wxBMPHandler);
  wxImage::AddHandler(new wxJPEGHandler);
  wxImage::AddHandler(new wxPNGHandler);
  wxImage::AddHandler(new wxTIFFHandler);
  wxImage::AddHandler(new wxPNMHandler);
}

bool toolkit_can_read(const wxString &path) {
  wxLogNull quiet;
  return is_regular_file(path) && wxImage::CanRead(path);
}

int toolkit_page_count(const wxString &path) {
  wxLogNull quiet;
  if (!is_regular_file(path)) return 0;
  return wxImage::GetImageCount(path, wxBITMAP_TYPE_ANY);
}

bool toolkit_load_grey(const wxString &path, int page, grey_image *out) {
  wxLogNull quiet;
  if (!is_regular_file(path)) return false;
  wxImage image;
  if (!image.LoadFile(path, wxBITMAP_TYPE_ANY, page) || !image.IsOk()) return false;
  out->width = image.GetWidth();
  out->height = image.GetHeight();
  if (!volume_limits::sizes_ok(out->width, out->height, 1)) return false;
  const int64_t n = out->width * out->height;
  const unsigned char *rgb = image.GetData();
  out->grey.resize((size_t)n);
  for (int64_t i = 0; i < n; ++i)
    out->grey[(size_t)i] = (unsigned char)((rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2]) / 3);
  image.Destroy();
  return true;
}
