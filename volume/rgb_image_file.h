#pragma once
// The one writer of colour pictures as image files: exported frames, the views'
// screenshots and reslice images all go through it, so every saved picture has
// the same formats, JPEG quality and safe replacement of an old file.

#include "core/write_gate.h"

#include <wx/image.h>
#include <wx/string.h>

// Writes a w x h picture, 3 bytes a pixel top row first, as PNG, JPEG (quality
// 95), BMP or TIFF; `alpha` (one byte a pixel, may be null) goes into PNG and
// TIFF only. The handler of the type is installed when missing and none is
// removed. The file is encoded whole in memory, written under a temporary name
// and renamed over `path`, which the write gate's pass must name, so a failure
// leaves an old file as it was. False when nothing was saved; the caller
// reports it, with the errno of the step that failed in *error (0 when the
// picture could not be made).
bool write_rgb_image(const write_pass &pass, const unsigned char *rgb, int w, int h, const unsigned char *alpha,
                     const wxString &path, wxBitmapType type, int *error = nullptr);
