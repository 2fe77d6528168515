#include "volume/image_toolkit.h"

#include "volume/mapped_file.h"
#include "volume/toolkit_headers.h"
#include "volume/volume_limits.h"
#include "volume/volume_stream.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <cstring>

namespace {

void ensure_handler(wxBitmapType type, wxImageHandler *(*make)()) {
  if (!wxImage::FindHandler(type)) wxImage::AddHandler(make());
}

} // namespace

// Handlers are only ever added: other parts of the program (toolbar icons,
// screenshots, frame export) rely on the ones they registered staying there.
void install_image_handlers() {
  ensure_handler(wxBITMAP_TYPE_BMP, [] -> wxImageHandler * { return new wxBMPHandler; });
  ensure_handler(wxBITMAP_TYPE_JPEG, [] -> wxImageHandler * { return new wxJPEGHandler; });
  ensure_handler(wxBITMAP_TYPE_PNG, [] -> wxImageHandler * { return new wxPNGHandler; });
  ensure_handler(wxBITMAP_TYPE_TIFF, [] -> wxImageHandler * { return new wxTIFFHandler; });
  ensure_handler(wxBITMAP_TYPE_PNM, [] -> wxImageHandler * { return new wxPNMHandler; });
}

bool toolkit_is_tiff(const wxString &path) {
  wxLogNull quiet;
  if (!is_regular_file(path)) return false;
  install_image_handlers();
  wxFileInputStream in(path);
  wxImageHandler *tiff = wxImage::FindHandler(wxBITMAP_TYPE_TIFF);
  return in.IsOk() && tiff && tiff->CanRead(in);
}

bool toolkit_can_read(const wxString &path) {
  wxLogNull quiet;
  return is_regular_file(path) && wxImage::CanRead(path);
}

long toolkit_page_counts = 0;

int toolkit_page_count(const wxString &path) {
  ++toolkit_page_counts;
  wxLogNull quiet;
  if (!is_regular_file(path)) return 0;
  return wxImage::GetImageCount(path, wxBITMAP_TYPE_ANY);
}

bool toolkit_load_grey(const wxString &path, int page, grey_image *out) {
  wxLogNull quiet;
  if (!is_regular_file(path)) return false;
  {
    const mapped_file file(path.fn_str());
    if (!file.ok() || !toolkit_may_read(file.data(), file.size())) return false;
    out->cut_short = jpeg_cut_short(file.data(), file.size());
  }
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

long toolkit_wide_pnm_maximum(const wxString &path) {
  if (!is_regular_file(path)) return 0;
  const mapped_file file(path.fn_str());
  if (!file.ok()) return 0;
  const pnm_header h = read_pnm_header(file.data(), file.size());
  const bool binary = h.kind == '5' || h.kind == '6';
  return h.pnm && h.read && binary && h.maxval > 255 ? long(h.maxval) : 0;
}

bool toolkit_wide_png(const wxString &path) {
  if (!is_regular_file(path)) return false;
  const mapped_file file(path.fn_str());
  // The signature, then the IHDR chunk: length, type, width, height, bit
  // depth and colour type (0 grey, 4 grey with alpha).
  const unsigned char *d = file.data();
  if (!file.ok() || file.size() < 26 || std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) != 0 ||
      std::memcmp(d + 12, "IHDR", 4) != 0)
    return false;
  return d[24] == 16 && (d[25] == 0 || d[25] == 4);
}
