#pragma once
// Ordinary images (BMP, JPEG, PNG, PNM and TIFF files of other kinds) read
// through the toolkit's image handlers and averaged to 8-bit grey. Needs no
// display: only the image handlers are used.

#include "volume/toolkit_headers.h"

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

// Makes sure handlers for BMP, JPEG, PNG, TIFF and PNM are installed; never removes any.
void install_image_handlers();
// True when path is a TIFF file as the toolkit's TIFF handler sees it.
bool toolkit_is_tiff(const wxString &path);
// True when an installed handler can read path.
bool toolkit_can_read(const wxString &path);
// Pages of path as the installed handlers count them (0 when none can).
int toolkit_page_count(const wxString &path);
// How many times toolkit_page_count ran: lets tests see that the pages of a
// multi-page image are counted once a load, not once a frame.
extern long toolkit_page_counts;

struct grey_image {
  int64_t width = 0, height = 0;
  std::vector<unsigned char> grey; // (red + green + blue) / 3 per pixel
  bool cut_short = false;          // a JPEG whose end is missing (jpeg_cut_short)
  // Set when the file declares samples of more than 8 bits: it is not loaded.
  declared_samples wide;
  // Set when the file is a PNM of a kind the toolkit does not read: its
  // magic number ("P7").
  std::string pnm_kind;
};
// Loads page `page` of path with any handler; false when it cannot, or when
// the file must not reach the toolkit (toolkit_may_read), or when it declares
// samples wider than the toolkit keeps (out->wide says so) or is a PNM of a
// kind the toolkit does not read (out->pnm_kind). A BMP whose bit-field masks
// follow the 40-byte header is handed over as the handler reads it.
bool toolkit_load_grey(const wxString &path, int page, grey_image *out);
// The refusal of file `name` whose samples are too wide for the toolkit: the
// field that declares them and its value.
wxString wide_samples_refusal(const declared_samples &wide, const wxString &name);
// The refusal of file `name`, a PNM of a kind the toolkit does not read.
wxString pnm_kind_refusal(const std::string &magic, const wxString &name);
