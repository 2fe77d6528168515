#include "volume/tiff_stack.h"

#include "volume/volume_limits.h"
#include "volume/volume_stream.h"

#include <tiffio.h>

#include <cmath>
#include <cstring>

long tiff_stack::opens = 0;
long tiff_stack::jumps = 0;

double tiff_pixel_size_cm(double resolution, int unit) {
  if (unit == RESUNIT_CENTIMETER) return 1.0 / resolution;
  if (unit == RESUNIT_INCH) return 2.54 / resolution;
  return 0.01;
}

bool tiff_stack::open(const wxString &path) {
  if (tif_ && path == path_) return true;
  close();
  if (!is_regular_file(path)) return false;
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  tif_ = TIFFOpen(path.fn_str(), "r");
  if (!tif_) return false;
  ++opens;
  file_size_ = file_size_of(path);
  path_ = path;
  dir_ = 0;
  float xr = 10, yr = 10;
  uint16_t unit = RESUNIT_CENTIMETER;
  TIFFGetField(tif_, TIFFTAG_XRESOLUTION, &xr);
  TIFFGetField(tif_, TIFFTAG_YRESOLUTION, &yr);
  TIFFGetField(tif_, TIFFTAG_RESOLUTIONUNIT, &unit);
  // A zero or meaningless resolution gives the default millimetre pixels.
  if (!(xr != 0 && yr != 0) || !std::isfinite(xr) || !std::isfinite(yr)) {
    xsize_ = ysize_ = 0.1;
  } else {
    xsize_ = tiff_pixel_size_cm(xr, unit);
    ysize_ = tiff_pixel_size_cm(yr, unit);
  }
  const tiff_page first = describe();
  first_grey_ = first.grey;
  first_in_file_ = first.in_file;
  first_width_ = first.width;
  first_height_ = first.height;
  frame_ = frame_page_ = 0;
  return true;
}

void tiff_stack::close() {
  if (tif_) TIFFClose(tif_);
  tif_ = nullptr;
  path_.clear();
  dir_ = 0;
  frame_ = frame_page_ = 0;
}

bool tiff_stack::go_to(int64_t k) {
  if (!tif_ || k < 0 || k > 65535 * 65536LL) return false;
  if (k == dir_) return true;
  if (k == dir_ + 1) {
    if (!TIFFReadDirectory(tif_)) return false;
    ++dir_;
    return true;
  }
  ++jumps;
  if (!TIFFSetDirectory(tif_, (tdir_t)k)) return false;
  dir_ = k;
  return true;
}

bool tiff_stack::page_is_frame() const {
  uint32_t w = 0, h = 0;
  TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &h);
  return w == first_width_ && h == first_height_;
}

tiff_frames tiff_stack::count_frames(int64_t max) {
  tiff_frames f;
  if (!tif_) return f;
  if (dir_ != 0 && !go_to(0)) return f;
  f.frames = 1;
  while (f.frames < max && TIFFReadDirectory(tif_)) {
    ++dir_;
    if (page_is_frame()) {
      ++f.frames;
    } else if (f.other_pages++ == 0) {
      const tiff_page other = describe();
      f.first_other = dir_;
      f.other_width = other.width;
      f.other_height = other.height;
    }
  }
  return f;
}

bool tiff_stack::go_to_frame(int64_t k) {
  if (!tif_ || k < 0) return false;
  // From the frame found before when k lies ahead of it, else from the first.
  int64_t frame = 0, page = 0;
  if (k >= frame_) {
    frame = frame_;
    page = frame_page_;
  }
  if (!go_to(page)) return false;
  while (frame < k) {
    if (!go_to(page + 1)) return false;
    ++page;
    if (page_is_frame()) ++frame;
  }
  frame_ = frame;
  frame_page_ = page;
  return true;
}

tiff_page tiff_stack::describe() const {
  tiff_page p;
  if (!tif_) return p;
  uint32_t w = 0, h = 0;
  uint16_t bits = 1, spp = 1, photometric = 1;
  TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(tif_, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif_, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric);
  p.width = w;
  p.height = h;
  p.bits = bits;
  // Tiled pages cannot be read scanline by scanline; the toolkit reads them.
  p.grey = (bits == 8 || bits == 16) && spp == 1 && (photometric == 0 || photometric == 1) && !TIFFIsTiled(tif_) &&
           volume_limits::sizes_ok(p.width, p.height, 1);
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(tif_, TIFFTAG_COMPRESSION, &compression);
  if (compression == COMPRESSION_NONE) {
    // Raw strips hold every row, raw tiles are stored whole: the file must
    // hold that many bytes.
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif_, TIFFTAG_PLANARCONFIG, &planar);
    int64_t need = 0;
    if (TIFFIsTiled(tif_))
      p.in_file = volume_limits::checked_mul((int64_t)TIFFNumberOfTiles(tif_), (int64_t)TIFFTileSize64(tif_), &need);
    else
      p.in_file = volume_limits::checked_mul((int64_t)TIFFScanlineSize64(tif_), p.height, &need) &&
                  volume_limits::checked_mul(need, planar == PLANARCONFIG_SEPARATE ? spp : 1, &need);
    p.in_file = p.in_file && need <= file_size_;
  }
  // Every strip (or tile) must lie in the file: a decoder handed a page whose
  // strips are missing still works through the whole declared page, which a
  // few damaged bytes can make gigapixels.
  const uint32_t strips = TIFFNumberOfStrips(tif_);
  for (uint32_t s = 0; s < strips && p.in_file; ++s) {
    const uint64_t at = TIFFGetStrileOffset(tif_, s), bytes = TIFFGetStrileByteCount(tif_, s);
    p.in_file = bytes > 0 && at <= (uint64_t)file_size_ && bytes <= (uint64_t)file_size_ - at;
  }
  double smin, smax;
  uint16_t imin, imax;
  if (TIFFGetField(tif_, TIFFTAG_SMINSAMPLEVALUE, &smin) && TIFFGetField(tif_, TIFFTAG_SMAXSAMPLEVALUE, &smax)) {
    // A range whose width or centre does not come out finite is no window.
    p.has_window = std::isfinite(smax - smin) && std::isfinite((smax + smin) / 2);
    p.window_unusable = !p.has_window;
    p.win_min = smin;
    p.win_max = smax;
  } else if (TIFFGetField(tif_, TIFFTAG_MINSAMPLEVALUE, &imin) && TIFFGetField(tif_, TIFFTAG_MAXSAMPLEVALUE, &imax)) {
    p.has_window = true;
    p.win_min = imin;
    p.win_max = imax;
  }
  char *text = nullptr;
  if (TIFFGetField(tif_, TIFFTAG_IMAGEDESCRIPTION, &text) && text) p.description = wxString::FromUTF8(text);
  if (TIFFGetField(tif_, TIFFTAG_PAGENAME, &text) && text) {
    p.has_page_name = true;
    p.page_name = wxString::FromUTF8(text);
  }
  return p;
}

bool tiff_stack::read_page(const tiff_page &page, unsigned short *pixels16, unsigned char *pixels8) {
  const int64_t w = page.width, h = page.height;
  const int bytes = page.bits / 8;
  unsigned char *out = bytes == 1 ? pixels8 : reinterpret_cast<unsigned char *>(pixels16);
  if (!tif_ || !out) return false;
  const tmsize_t size = TIFFScanlineSize(tif_);
  if (size < w * bytes) {
    std::memset(out, 0, (size_t)(w * h * bytes));
    return false;
  }
  void *line = _TIFFmalloc(size);
  if (!line) return false;
  int64_t row = 0;
  for (; row < h; ++row) {
    if (TIFFReadScanline(tif_, line, (uint32_t)row, 0) < 0) break;
    std::memcpy(out + row * w * bytes, line, (size_t)(w * bytes));
  }
  _TIFFfree(line);
  if (row < h) std::memset(out + row * w * bytes, 0, (size_t)((h - row) * w * bytes));
  return row == h;
}
