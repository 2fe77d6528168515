/*
 * Turns the rows GL reads back into a top-down picture and passes it to the image writer.
 * from_read_back drops the row padding and splits off alpha, giving the tightly packed planes that
 * save_screenshot expects.
 */
#include "views/logic/screenshot_file.h"

#include "core/atomic_file.h"
#include "volume/rgb_image_file.h"

#include <wx/log.h>

#include <algorithm>

size_t read_back_stride(int width, bool with_alpha) {
  const size_t bytes = size_t(std::max(width, 0)) * (with_alpha ? 4 : 3);
  // Rounds up to a multiple of 4: 5 RGB pixels take 15 bytes and give 16.
  return (bytes + 3) / 4 * 4;
}

screenshot_pixels from_read_back(const std::vector<unsigned char> &rows, int width, int height, bool with_alpha) {
  screenshot_pixels p;
  const size_t stride = read_back_stride(width, with_alpha);
  // A bad size or too few bytes returns an empty picture with width 0.
  if (width <= 0 || height <= 0 || rows.size() < stride * height) return p;
  p.width = width;
  p.height = height;
  p.rgb.resize(size_t(width) * height * 3);
  if (with_alpha) p.alpha.resize(size_t(width) * height);
  const int channels = with_alpha ? 4 : 3;
  for (int y = 0; y < height; ++y) { // GL rows run bottom up, the file's top down
    // With height 3, output row 0 comes from read-back row 2.
    const unsigned char *row = &rows[stride * (height - 1 - y)];
    for (int x = 0; x < width; ++x) {
      const size_t i = size_t(y) * width + x;
      std::copy_n(row + size_t(x) * channels, 3, &p.rgb[3 * i]);
      if (with_alpha) p.alpha[i] = row[size_t(x) * channels + 3];
    }
  }
  return p;
}

bool save_screenshot(const write_pass &pass, const screenshot_pixels &picture, const wxString &path,
                     wxBitmapType type) {
  const size_t pixels = size_t(std::max(picture.width, 0)) * size_t(std::max(picture.height, 0));
  int error = 0;
  const bool ok =
      picture.rgb.size() >= pixels * 3 &&
      write_rgb_image(pass, picture.rgb.data(), picture.width, picture.height,
                      picture.alpha.size() >= pixels && pixels ? picture.alpha.data() : nullptr, path, type, &error);
  if (!ok) log_file_error("Unable to save the image file", path, error);
  return ok;
}
