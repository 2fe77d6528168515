#pragma once
// Ordinary images (BMP, JPEG, PNG, PNM and TIFF files of other kinds) read
// through the toolkit's image handlers and averaged to 8-bit grey. Needs no
// display: only the image handlers are used.

#include <wx/string.h>

#include <cstdint>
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
};
// Loads page `page` of path with any handler; false when it cannot, or when
// the file must not reach the toolkit (toolkit_may_read).
bool toolkit_load_grey(const wxString &path, int page, grey_image *out);
// The maximum sample value of path when it is a binary PNM image whose samples take
// two bytes (a maximum above 255), which the toolkit's handler reads a byte at
// a time; 0 for any other file.
long toolkit_wide_pnm_maximum(const wxString &path);
// True when path is a PNG image of 16-bit grey samples (with or without
// alpha), whose handler keeps only their 8 high bits.
bool toolkit_wide_png(const wxString &path);
