#include "volume/image_toolkit.h"

#include "volume/image_orientation.h"
#include "volume/mapped_file.h"
#include "volume/toolkit_headers.h"
#include "volume/volume_limits.h"
#include "volume/volume_stream.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <cstring>

namespace {

void ensure_handler(wxBitmapType type, wxImageHandler *(*make)()) {
  if (!wxImage::FindHandler(type)) wxImage::AddHandler(make());
}

// The pixels of an image the handler read as the image is shown. The JPEG
// handler reads no EXIF block. The TIFF handler reads through libtiff's RGBA
// reader, which shows the mirrored orientations (2 to 4) as they should be,
// but takes each turned one (5 to 8) for the mirrored one 4 below it: its
// mirroring is undone before the turn.
void show_oriented(const declared_samples &declared, grey_image *image) {
  const int orientation = known_orientation(declared.orientation);
  const bool tiff = declared.format == declared_samples::kind::tiff;
  if (tiff && !orientation_turns(orientation)) return;
  if (orientation == 1) return;
  std::vector<unsigned char> stored(image->grey);
  if (tiff) orient_samples(image->grey.data(), image->width, image->height, 1, orientation - 4, stored.data());
  orient_samples(stored.data(), image->width, image->height, 1, orientation, image->grey.data());
  if (orientation_turns(orientation)) std::swap(image->width, image->height);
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
  out->wide = declared_samples{};
  out->pnm_kind.clear();
  if (!is_regular_file(path)) return false;
  // The file as the handler is to read it: as it is, or respelt.
  std::vector<unsigned char> respelt;
  declared_samples declared;
  {
    const mapped_file file(path.fn_str());
    if (!file.ok()) return false;
    respelt = bmp_masks_in_header(file.data(), file.size());
    const unsigned char *data = respelt.empty() ? file.data() : respelt.data();
    const size_t n = respelt.empty() ? file.size() : respelt.size();
    // Every handler keeps 8 bits a sample: wider samples would be cut short
    // without a word, whatever the format.
    declared = toolkit_declared_samples(data, n, page);
    if (declared.wide()) {
      out->wide = declared;
      return false;
    }
    out->pnm_kind = pnm_kind_not_read(data, n);
    if (!out->pnm_kind.empty() || !toolkit_may_read(data, n)) return false;
    out->cut_short = jpeg_cut_short(data, n);
    // Cut while it was looked at: the toolkit would read what is left.
    if (file.cut()) return false;
  }
  wxImage image;
  if (!respelt.empty()) {
    wxMemoryInputStream in(respelt.data(), respelt.size());
    if (!image.LoadFile(in, wxBITMAP_TYPE_BMP) || !image.IsOk()) return false;
  } else if (!image.LoadFile(path, wxBITMAP_TYPE_ANY, page) || !image.IsOk()) {
    return false;
  }
  out->width = image.GetWidth();
  out->height = image.GetHeight();
  if (!volume_limits::sizes_ok(out->width, out->height, 1)) return false;
  const int64_t n = out->width * out->height;
  const unsigned char *rgb = image.GetData();
  out->grey.resize((size_t)n);
  for (int64_t i = 0; i < n; ++i)
    out->grey[(size_t)i] = (unsigned char)((rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2]) / 3);
  image.Destroy();
  show_oriented(declared, out);
  return true;
}

wxString pnm_kind_refusal(const std::string &magic, const wxString &name) {
  return wxString::Format("The PNM image '%s' gives magic number %s: Kelmorant reads PNM images of the kinds P2, P3, "
                          "P5 and P6 only.",
                          name, magic);
}

wxString wide_samples_refusal(const declared_samples &wide, const wxString &name) {
  using kind = declared_samples::kind;
  switch (wide.format) {
  case kind::pnm:
    return wxString::Format("The PNM image '%s' has 16-bit samples (maximum value %lld).\nKelmorant reads PNM images "
                            "of 8-bit samples only.",
                            name, (long long)wide.value);
  case kind::png: {
    const char *what = wide.colour ? "colour" : "grey";
    return wxString::Format("The PNG image '%s' has %lld-bit %s samples.\nKelmorant reads %s PNG images of 8-bit "
                            "samples only.",
                            name, (long long)wide.value, what, what);
  }
  case kind::jpeg:
    return wxString::Format("The JPEG image '%s' has %lld-bit samples (precision %lld).\nKelmorant reads JPEG images "
                            "of 8-bit samples only.",
                            name, (long long)wide.value, (long long)wide.value);
  case kind::bmp:
    return wxString::Format("The BMP image '%s' has %lld-bit samples (a bit mask of %lld bits).\nKelmorant reads BMP "
                            "images of 8-bit samples only.",
                            name, (long long)wide.value, (long long)wide.value);
  case kind::tiff:
    return wxString::Format("The TIFF file '%s' gives BitsPerSample %lld%s: Kelmorant reads grey TIFF samples of 8 or "
                            "16 bits, and other TIFF samples of 8 bits or fewer.",
                            name, (long long)wide.value, wide.colour ? " for colour samples" : "");
  case kind::unknown:
    break;
  }
  return wxString::Format("The image '%s' has samples of %d bits: Kelmorant reads images of 8-bit samples only.", name,
                          wide.bits);
}
