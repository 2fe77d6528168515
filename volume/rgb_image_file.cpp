/*
 * Builds the picture as a wxImage, encodes it in memory and only then writes the bytes through an
 * atomic_file, so a picture that cannot be made or encoded never reaches the disk.
 */
#include "volume/rgb_image_file.h"

#include "core/atomic_file.h"
#include "volume/image_toolkit.h"

#include <wx/mstream.h>

#include <algorithm>
#include <cerrno>

bool write_rgb_image(const write_pass &pass, const unsigned char *rgb, int w, int h, const unsigned char *alpha,
                     const wxString &path, wxBitmapType type, int *error) {
  int ignored = 0;
  if (!error) error = &ignored;
  *error = 0;
  if (!pass.lets(path)) {
    *error = EPERM;
    return false;
  }
  if (!rgb || w <= 0 || h <= 0) return false;
  wxImage image(w, h, false);
  if (!image.IsOk()) return false;
  // Widened before multiplying: 50000 x 50000 would overflow a 32-bit int.
  const size_t pixels = size_t(w) * size_t(h);
  std::copy_n(rgb, pixels * 3, image.GetData());
  if (alpha && (type == wxBITMAP_TYPE_PNG || type == wxBITMAP_TYPE_TIFF)) {
    // Without an argument this allocates the alpha plane, which GetAlpha then exposes for the
    // copy.
    image.SetAlpha();
    std::copy_n(alpha, pixels, image.GetAlpha());
  }
  if (type == wxBITMAP_TYPE_JPEG) image.SetOption(wxIMAGE_OPTION_QUALITY, 95);
  install_image_handlers();
  // Encoded in memory first: the TIFF writer seeks back over what it wrote.
  wxMemoryOutputStream encoded;
  if (!image.SaveFile(encoded, type)) return false;
  const wxStreamBuffer *buffer = encoded.GetOutputStreamBuffer();
  atomic_file file(pass, path);
  file.stream().Write(buffer->GetBufferStart(), encoded.GetSize());
  if (file.ok() && file.finish() && file.commit()) return true;
  *error = file.error();
  // The error is read before the temporary file is discarded.
  file.discard();
  return false;
}
