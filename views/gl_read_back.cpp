/*
 * Copies rows of the back buffer into memory and converts them to screenshot_pixels.
 */
#include "views/gl_read_back.h"

#include <wx/glcanvas.h>

screenshot_pixels read_back_buffer(int y0, int width, int height, bool with_alpha) {
  if (width <= 0 || height <= 0) return {};
  std::vector<unsigned char> rows(read_back_stride(width, with_alpha) * height);
  // Pads rows to multiples of four bytes: 3 RGB pixels take 12 bytes, not 9. The buffer's stride
  // must agree.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(0, y0, width, height, with_alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  return from_read_back(rows, width, height, with_alpha);
}
