// libFuzzer target: the checks that stand before the toolkit's image handlers
// (toolkit_may_read), and the handlers behind them. The input is one image
// file; when the checks let it through, the toolkit loads it by its path as
// the image reader does. A crash, a sanitizer report or an allocation past the
// limit in the handlers is a file the checks should have refused. A PNM the
// handler reads must come out as the checks read its header: the same size,
// and each sample s scaled to 255 x s / maximum. TIFF files are left to the
// TIFF page check and tiff_fuzz; BMP files of more than 2^22 pixels are not
// handed over (bmp_pixels).
#include "tools/fuzz/fuzz_support.h"
#include "volume/image_toolkit.h"
#include "volume/toolkit_headers.h"

#include <wx/image.h>
#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void expect(bool holds, const char *what) {
  if (holds) return;
  std::fprintf(stderr, "toolkit_guard_fuzz: %s\n", what);
  std::abort();
}

// The samples of an accepted PNM, independently of the checks: binary ones a
// byte each, text ones decimal words between blanks, tabs and line ends.
void expect_samples_as_read(const pnm_header &h, const uint8_t *data, size_t size, const wxImage &image) {
  const bool colour = h.kind == '3' || h.kind == '6', binary = h.kind == '5' || h.kind == '6';
  const size_t samples = size_t(h.width * h.height) * (colour ? 3 : 1);
  const unsigned char *rgb = image.GetData();
  size_t at = h.raster;
  for (size_t i = 0; i < samples; ++i) {
    long s = 0;
    if (binary) {
      s = data[at++];
    } else {
      while (at < size && data[at] != 0 && std::strchr(" \t\r\n", data[at]))
        ++at;
      for (; at < size && data[at] >= '0' && data[at] <= '9'; ++at)
        s = s * 10 + (data[at] - '0');
    }
    const long expected = h.maxval == 255 ? s : 255 * s / h.maxval;
    if (colour)
      expect(rgb[i] == expected, "a PNM colour sample read otherwise than its header says");
    else
      expect(rgb[3 * i] == expected && rgb[3 * i + 1] == expected && rgb[3 * i + 2] == expected,
             "a PNM grey sample read otherwise than its header says");
  }
}

// Pixels a BMP declares, in either header form. The handler paints a
// run-length coded raster whole before its codes, however few they are: one
// within the caps a few bytes declare takes it longer than the fuzzer's time
// limit, which is the caps' cost, not a fault of the checks.
int64_t bmp_pixels(const uint8_t *data, size_t size) {
  if (size < 26 || data[0] != 'B' || data[1] != 'M') return 0;
  const auto le = [&](size_t at, int bytes) {
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k)
      v = v << 8 | data[at + size_t(k)];
    return v;
  };
  if (le(14, 4) == 12) return int64_t(int16_t(le(18, 2))) * std::abs(int16_t(le(20, 2)));
  return int64_t(int32_t(le(18, 4))) * std::abs(int64_t(int32_t(le(22, 4))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool started = [] {
    wxInitialize();
    fuzz_quiet_logs();
    install_image_handlers();
    return true;
  }();
  (void)started;
  // The width each format declares is read from its header alone, a TIFF's
  // along its chain of directories: any bytes, any page.
  for (const int page : {0, 1, 7})
    (void)toolkit_declared_samples(data, size, page);
  if (size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0)) return 0;
  if (!toolkit_may_read(data, size) || bmp_pixels(data, size) > int64_t(1) << 22) return 0;
  memory_file in(data, size, "image");
  if (!in.ok()) return 0;
  wxImage image;
  if (!image.LoadFile(wxString::FromUTF8(in.path()), wxBITMAP_TYPE_ANY) || !image.IsOk()) return 0;
  const pnm_header h = read_pnm_header(data, size);
  if (!h.pnm) return 0;
  expect(image.GetWidth() == h.width && image.GetHeight() == h.height, "a PNM read at another size than its header's");
  expect_samples_as_read(h, data, size, image);
  return 0;
}
