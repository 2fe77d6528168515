#pragma once
// A view's picture on its way into an image file: the rows GL reads back turned
// the right way up, and the file written so that a failed save never costs the
// file that was there before.

#include "core/write_gate.h"
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstddef>
#include <vector>

// Top row first, 3 bytes a pixel without padding, and with transparency one byte
// of alpha a pixel in the same order.
struct screenshot_pixels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  std::vector<unsigned char> alpha; // empty: no transparency
};

// Bytes of one row as GL reads it back with the default pack alignment of 4.
size_t read_back_stride(int width, bool with_alpha);
// The picture from read-back rows (bottom row first, each read_back_stride long,
// RGBA with alpha, else RGB).
screenshot_pixels from_read_back(const std::vector<unsigned char> &rows, int width, int height, bool with_alpha);

// Saves as PNG, JPEG (quality 95), BMP or TIFF; the alpha plane goes into PNG and
// TIFF only. The file, which the write gate's pass names, is written whole
// under a temporary name in its folder and renamed over `path`, so a failure
// leaves an old file as it was. False, with an error naming the file, when it
// could not be saved.
bool save_screenshot(const write_pass &pass, const screenshot_pixels &picture, const wxString &path, wxBitmapType type);
