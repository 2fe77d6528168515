#include "volume/tiff_stack.h"

#include "volume/image_orientation.h"
#include "volume/raw_file.h"
#include "volume/reader_common.h"
#include "volume/tiff_description.h"
#include "volume/volume_limits.h"
#include "volume/volume_stream.h"

#include <tiffio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

long tiff_stack::opens = 0;
long tiff_stack::jumps = 0;

namespace {

// The size of the file an open TIFF's handle holds; `otherwise` where it
// cannot be read.
int64_t handle_size(TIFF *tif, int64_t otherwise) {
  struct stat st {};
  return ::fstat(TIFFFileno(tif), &st) == 0 ? (int64_t)st.st_size : otherwise;
}

} // namespace

double tiff_pixel_size_cm(double resolution, int unit) {
  if (unit == RESUNIT_CENTIMETER) return 1.0 / resolution;
  if (unit == RESUNIT_INCH) return 2.54 / resolution;
  return 0.01;
}

wxString tiff_kind_text(const tiff_kind &kind) {
  wxString text = wxString::Format("%d-bit ", kind.bits);
  if (kind.format == SAMPLEFORMAT_INT) text += "signed ";
  if (kind.format == SAMPLEFORMAT_IEEEFP) text += "floating-point ";
  if (kind.samples == 1 && kind.photometric == PHOTOMETRIC_MINISBLACK) return text + "grey";
  if (kind.samples == 1 && kind.photometric == PHOTOMETRIC_PALETTE) return text + "palette";
  if (kind.samples == 3 && kind.photometric == PHOTOMETRIC_RGB) return text + "RGB";
  if (kind.samples == 4 && kind.photometric == PHOTOMETRIC_RGB) return text + "RGBA";
  return text + wxString::Format("%d-sample", kind.samples);
}

bool tiff_stack::open(const wxString &path) {
  if (tif_ && path == path_) return true;
  close();
  if (!is_regular_file(path)) return false;
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  // Read, never mapped ("m"): libtiff's own mapping of a file cut while it
  // loads would fault the program.
  tif_ = TIFFOpen(path.fn_str(), "rm");
  if (!tif_) return false;
  ++opens;
  // The size of the file the handle holds: a writer that saves by renaming
  // may already have put another file at the path in its place.
  file_size_ = handle_size(tif_, 0);
  path_ = path;
  dir_ = 0;
  find_frames();
  // The pixel size is the first frame's: a thumbnail before it has its own.
  if (frames_.frames > 0) go_to_frame(0);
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
  // A size the description gives in a length: ImageJ's unit of resolutions
  // that have none, OME's physical sizes.
  const tiff_page first = describe();
  double x_mm = 0, y_mm = 0;
  if (tiff_described_pixel_mm(first.description, xr, yr, unit, &x_mm, &y_mm)) {
    xsize_ = x_mm / 10;
    ysize_ = y_mm / 10;
  }
  // The sizes are along the stored rows and columns.
  if (orientation_turns(first.orientation)) std::swap(xsize_, ysize_);
  return true;
}

void tiff_stack::close() {
  if (tif_) TIFFClose(tif_);
  tif_ = nullptr;
  data_.reset();
  path_.clear();
  dir_ = 0;
  frames_ = tiff_frames{};
  frame_pages_.clear();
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

bool tiff_stack::go_to_frame(int64_t k) {
  const int64_t page = frame_page(k);
  if (!tif_ || page < 0) return false;
  // Page by page to a frame ahead: the pages between are few (those left
  // out), and each step costs one directory read.
  while (page > dir_ + 1)
    if (!go_to(dir_ + 1)) return false;
  return go_to(page);
}

bool tiff_stack::next_directory_past_end() const {
  // The current directory: its entry count, its entries, then the offset of
  // the next one, in the file's byte order.
  const int fd = TIFFFileno(tif_);
  const bool big = TIFFIsBigTIFF(tif_), msb_first = TIFFIsBigEndian(tif_);
  const auto number = [&](uint64_t at, int bytes, uint64_t *v) {
    unsigned char b[8] = {};
    if (at > (uint64_t)INT64_MAX || ::pread(fd, b, (size_t)bytes, (off_t)at) != bytes) return false;
    *v = 0;
    for (int i = 0; i < bytes; ++i)
      *v |= (uint64_t)b[msb_first ? bytes - 1 - i : i] << (8 * i);
    return true;
  };
  const uint64_t at = TIFFCurrentDirOffset(tif_);
  uint64_t entries = 0, next = 0;
  if (!number(at, big ? 8 : 2, &entries) || entries > (1u << 20)) return false;
  if (!number(at + (big ? 8 + 20 * entries : 2 + 12 * entries), big ? 8 : 4, &next)) return false;
  // The next directory, its entries and the offset after them, whole.
  const int64_t size = size_now();
  const auto past_end = [&](uint64_t end) { return end > (uint64_t)size; };
  if (past_end(next + (big ? 8 : 2))) return true;
  uint64_t next_entries = 0;
  if (!number(next, big ? 8 : 2, &next_entries)) return true;
  return next_entries <= (1u << 20) && past_end(next + (big ? 16 + 20 * next_entries : 6 + 12 * next_entries));
}

int64_t tiff_stack::size_now() const { return handle_size(tif_, file_size_); }

void tiff_stack::find_frames() {
  frames_ = tiff_frames{};
  frame_pages_.clear();
  struct seen {
    int64_t width, height;
    tiff_kind kind;
    bool reduced;
  };
  std::vector<seen> pages;
  for (;;) {
    const tiff_page p = describe();
    if (p.past_end || p.too_few_bytes) {
      frames_.end = p.past_end ? tiff_frames::ending::cut_short : tiff_frames::ending::damaged;
      break;
    }
    pages.push_back({p.width, p.height, p.kind, p.reduced});
    if ((int64_t)pages.size() >= volume_limits::max_frames || TIFFLastDirectory(tif_)) break;
    const bool past_end = next_directory_past_end();
    if (!TIFFReadDirectory(tif_)) {
      // A file cut between that look and the read is shorter now than it
      // was when opened: it ends early, whatever the read found there.
      frames_.end = past_end || size_now() < file_size_ ? tiff_frames::ending::cut_short : tiff_frames::ending::damaged;
      break;
    }
    ++dir_;
  }
  if (dir_ != 0 && TIFFSetDirectory(tif_, 0)) dir_ = 0;
  frames_.intact = (int64_t)pages.size();

  // Marked pages are left out while there are others.
  bool any_full = false;
  for (const seen &p : pages)
    any_full |= !p.reduced;
  const auto candidate = [&](const seen &p) { return !any_full || !p.reduced; };
  const auto same = [](const seen &a, const seen &b) {
    return a.width == b.width && a.height == b.height && a.kind == b.kind;
  };
  // The kind and size most pages share; the larger size on a tie, then the
  // one met first.
  int64_t best = -1, best_count = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!candidate(pages[i])) continue;
    int64_t count = 0;
    for (const seen &p : pages)
      count += candidate(p) && same(p, pages[i]);
    const bool larger =
        best >= 0 && pages[i].width * pages[i].height > pages[(size_t)best].width * pages[(size_t)best].height;
    if (best < 0 || count > best_count || (count == best_count && larger)) {
      best = (int64_t)i;
      best_count = count;
    }
  }
  if (best < 0) return;
  const seen &frame = pages[(size_t)best];
  frames_.width = frame.width;
  frames_.height = frame.height;
  frames_.kind = frame.kind;
  for (size_t i = 0; i < pages.size(); ++i) {
    const seen &p = pages[i];
    if (candidate(p) && same(p, frame)) {
      frame_pages_.push_back((int64_t)i);
    } else if (candidate(p)) {
      if (frames_.other_pages++ == 0) {
        frames_.first_other = (int64_t)i;
        frames_.other_width = p.width;
        frames_.other_height = p.height;
        frames_.other_kind = p.kind;
      }
      frames_.others_sized |= p.width != frame.width || p.height != frame.height;
      frames_.others_kinded |= p.kind != frame.kind;
    }
  }
  frames_.frames = (int64_t)frame_pages_.size();
  frames_.first_is_frame = frame_pages_.front() == 0;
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
  uint16_t format = SAMPLEFORMAT_UINT;
  uint32_t subfile = 0;
  TIFFGetField(tif_, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetField(tif_, TIFFTAG_SUBFILETYPE, &subfile);
  p.width = w;
  p.height = h;
  p.bits = bits;
  // Samples of no stated format are taken as unsigned, as libtiff takes them.
  p.kind = {bits, spp, format == SAMPLEFORMAT_VOID ? SAMPLEFORMAT_UINT : format,
            photometric == PHOTOMETRIC_MINISWHITE ? PHOTOMETRIC_MINISBLACK : photometric};
  p.reduced = (subfile & FILETYPE_REDUCEDIMAGE) != 0;
  uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetField(tif_, TIFFTAG_PLANARCONFIG, &planar);
  uint16_t extra_count = 0;
  uint16_t *extra = nullptr;
  TIFFGetField(tif_, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  p.samples = spp;
  p.planar = planar == PLANARCONFIG_SEPARATE && spp > 1;
  p.tiled = TIFFIsTiled(tif_);
  if (p.tiled) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif_, TIFFTAG_TILELENGTH, &th);
    p.tile_width = tw;
    p.tile_height = th;
  }
  // Grey samples of one stored plainly, one sample a pixel in strips, as
  // always; grey samples of 16 bits or signed also in tiles or with one alpha
  // sample beside them, which the toolkit would cut to 8 bits or read
  // unsigned. (Unsigned 8-bit ones in those layouts the toolkit reads whole.)
  const bool one_alpha = spp == 2 && extra_count == 1 && extra &&
                         (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
  const bool kept_by_toolkit = bits == 8 && p.kind.format != SAMPLEFORMAT_INT;
  const bool grey_layout = (bits == 8 || bits == 16) && (photometric == 0 || photometric == 1) && spp >= 1 &&
                           volume_limits::sizes_ok(p.width, p.height, 1);
  p.grey = grey_layout && ((spp == 1 && !p.tiled) || (!kept_by_toolkit && (spp == 1 || one_alpha) &&
                                                      (!p.tiled || (p.tile_width > 0 && p.tile_height > 0))));
  p.grey_other_samples = grey_layout && !kept_by_toolkit && spp > 1 && !one_alpha;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(tif_, TIFFTAG_COMPRESSION, &compression);
  // The bytes the page's pixels take once decoded: raw strips hold every
  // row, raw tiles are stored whole.
  int64_t need = 0;
  const bool sized =
      TIFFIsTiled(tif_)
          ? volume_limits::checked_mul((int64_t)TIFFNumberOfTiles(tif_), (int64_t)TIFFTileSize64(tif_), &need)
          : volume_limits::checked_mul((int64_t)TIFFScanlineSize64(tif_), p.height, &need) &&
                volume_limits::checked_mul(need, planar == PLANARCONFIG_SEPARATE ? spp : 1, &need);
  if (compression == COMPRESSION_NONE) {
    p.in_file = sized && need <= file_size_;
    p.past_end = !p.in_file;
  }
  // Every strip (or tile) must lie in the file: a decoder handed a page whose
  // strips are missing still works through the whole declared page, which a
  // few damaged bytes can make gigapixels.
  const uint32_t strips = TIFFNumberOfStrips(tif_);
  int64_t stored = 0;
  for (uint32_t s = 0; s < strips && p.in_file; ++s) {
    const uint64_t at = TIFFGetStrileOffset(tif_, s), bytes = TIFFGetStrileByteCount(tif_, s);
    const bool inside = at <= (uint64_t)file_size_ && bytes <= (uint64_t)file_size_ - at;
    p.past_end |= !inside;
    p.in_file = bytes > 0 && inside;
    stored += p.in_file ? (int64_t)bytes : 0;
  }
  // Nor can deflated strips of a few bytes hold a page of gigapixels.
  int64_t most = 0;
  if (p.in_file && (compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE) &&
      (!sized || (volume_limits::checked_mul(stored, volume_limits::deflate_max_ratio, &most) && most < need))) {
    p.in_file = false;
    p.too_few_bytes = true;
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
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif_, TIFFTAG_ORIENTATION, &orientation);
  p.orientation = known_orientation(orientation);
  p.stored_width = p.width;
  p.stored_height = p.height;
  if (orientation_turns(p.orientation)) std::swap(p.width, p.height);
  return p;
}

bool tiff_stack::plain_strips(const tiff_page &page, std::vector<tiff_strip> *strips) const {
  strips->clear();
  if (!tif_) return false;
  uint16_t compression = COMPRESSION_NONE, fill = FILLORDER_MSB2LSB;
  uint32_t rows_per_strip = 0;
  TIFFGetField(tif_, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif_, TIFFTAG_FILLORDER, &fill);
  const int64_t bytes = page.bits / 8, row_bytes = page.width * bytes;
  if (!page.grey || !page.in_file || page.tiled || page.samples != 1 || page.orientation != 1 ||
      compression != COMPRESSION_NONE || fill != FILLORDER_MSB2LSB || (bytes == 2 && TIFFIsByteSwapped(tif_)) ||
      (bytes != 1 && bytes != 2) || (int64_t)TIFFScanlineSize64(tif_) != row_bytes ||
      !TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rows_per_strip) || rows_per_strip == 0)
    return false;
  const uint32_t count = TIFFNumberOfStrips(tif_);
  for (uint32_t s = 0; s < count && (int64_t)s * rows_per_strip < page.height; ++s) {
    tiff_strip strip;
    strip.first_row = (int64_t)s * rows_per_strip;
    strip.rows = std::min<int64_t>(rows_per_strip, page.height - strip.first_row);
    const uint64_t at = TIFFGetStrileOffset(tif_, s), stored = TIFFGetStrileByteCount(tif_, s);
    // A strip short of its rows is read, and refused from its first row
    // missing, by libtiff's own read.
    if (at > (uint64_t)file_size_ || stored < (uint64_t)(strip.rows * row_bytes)) return false;
    strip.at = (int64_t)at;
    strips->push_back(strip);
  }
  return !strips->empty() && strips->back().first_row + strips->back().rows == page.height;
}

std::shared_ptr<const raw_file> tiff_stack::plain_data() {
  if (!data_ && tif_) data_ = raw_file::duplicate(TIFFFileno(tif_), 0);
  return data_;
}

bool tiff_stack::land_strips(const raw_file &data, const std::vector<tiff_strip> &strips, const tiff_page &page,
                             unsigned short *pixels16, unsigned char *pixels8) {
  const int64_t w = page.width, h = page.height, bytes = page.bits / 8, row_bytes = w * bytes;
  unsigned char *out = bytes == 1 ? pixels8 : reinterpret_cast<unsigned char *>(pixels16);
  if (!out) return false;
  // Signed samples are held in offset form: 128 (8-bit) or 32768 (16-bit) on.
  const bool offset = page.kind.format == SAMPLEFORMAT_INT;
  int64_t rows = 0;
  for (const tiff_strip &strip : strips) {
    file_slice_bytes source(data, strip.at);
    const int64_t landed = land_rows(source, strip.rows, row_bytes, nullptr,
                                     [&](const unsigned char *from, int64_t first, int64_t n) {
                                       const int64_t at = (strip.first_row + first) * w;
                                       if (bytes == 1)
                                         copy_held8(pixels8 + at, from, n * w, offset ? 0x80 : 0);
                                       else
                                         copy_held16(pixels16 + at, from, n * w, offset);
                                     }) /
                           row_bytes;
    rows = strip.first_row + landed;
    if (landed < strip.rows) break;
  }
  if (rows < h) std::memset(out + rows * row_bytes, 0, (size_t)((h - rows) * row_bytes));
  return rows == h;
}

bool tiff_stack::read_page(const tiff_page &page, unsigned short *pixels16, unsigned char *pixels8) {
  const int64_t w = page.width, h = page.height;
  const int bytes = page.bits / 8;
  unsigned char *out = bytes == 1 ? pixels8 : reinterpret_cast<unsigned char *>(pixels16);
  if (!tif_ || !out) return false;
  if (page.orientation != 1) {
    // Read as stored, then each pixel put where it is shown.
    tiff_page stored = page;
    stored.orientation = 1;
    stored.width = page.stored_width;
    stored.height = page.stored_height;
    std::vector<unsigned char> samples((size_t)(w * h * bytes));
    const bool read = bytes == 1 ? read_page(stored, nullptr, samples.data())
                                 : read_page(stored, reinterpret_cast<unsigned short *>(samples.data()), nullptr);
    orient_samples(samples.data(), stored.width, stored.height, bytes, page.orientation, out);
    return read;
  }
  // Of each pixel the grey sample only: the first of its samples, or the
  // first plane, whose samples stand one a pixel.
  const int64_t step = page.planar ? 1 : page.samples;
  const auto take = [&](unsigned char *to, const unsigned char *from, int64_t n) {
    if (step == 1) {
      std::memcpy(to, from, (size_t)(n * bytes));
      return;
    }
    for (int64_t i = 0; i < n; ++i)
      std::memcpy(to + i * bytes, from + i * step * bytes, (size_t)bytes);
  };
  int64_t row = 0;
  if (page.tiled) {
    const int64_t tw = page.tile_width, th = page.tile_height;
    const tmsize_t size = TIFFTileSize(tif_);
    if (tw <= 0 || th <= 0 || size < tw * th * step * bytes) {
      std::memset(out, 0, (size_t)(w * h * bytes));
      return false;
    }
    void *tile = _TIFFmalloc(size);
    if (!tile) return false;
    bool whole = true;
    for (int64_t y = 0; y < h && whole; y += th)
      for (int64_t x = 0; x < w && whole; x += tw) {
        whole = TIFFReadTile(tif_, tile, (uint32_t)x, (uint32_t)y, 0, 0) >= 0;
        for (int64_t r = 0; whole && r < std::min(th, h - y); ++r)
          take(out + ((y + r) * w + x) * bytes, static_cast<unsigned char *>(tile) + r * tw * step * bytes,
               std::min(tw, w - x));
      }
    _TIFFfree(tile);
    // Pixels the file does not hold are no data: the frame fails whole.
    if (!whole) {
      std::memset(out, 0, (size_t)(w * h * bytes));
      return false;
    }
    row = h;
  } else {
    const tmsize_t size = TIFFScanlineSize(tif_);
    if (size < w * step * bytes) {
      std::memset(out, 0, (size_t)(w * h * bytes));
      return false;
    }
    void *line = _TIFFmalloc(size);
    if (!line) return false;
    for (; row < h; ++row) {
      if (TIFFReadScanline(tif_, line, (uint32_t)row, 0) < 0) break;
      take(out + row * w * bytes, static_cast<unsigned char *>(line), w);
    }
    _TIFFfree(line);
    if (row < h) std::memset(out + row * w * bytes, 0, (size_t)((h - row) * w * bytes));
  }
  if (page.kind.format == SAMPLEFORMAT_INT) {
    if (bytes == 1)
      for (int64_t i = 0; i < row * w; ++i)
        pixels8[i] ^= 0x80;
    else
      reader_common::hold_signed16(pixels16, row * w);
  }
  return row == h;
}
