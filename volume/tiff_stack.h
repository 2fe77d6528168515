#pragma once
// Grey TIFF volumes read through libtiff, one page a frame, scanline by
// scanline straight into the caller's buffers. The handle stays open between
// frames so that reading page k after page k-1 costs one directory step, and a
// long stack loads in linear time.

#include <wx/string.h>

#include <cstdint>

typedef struct tiff TIFF;

struct tiff_page {
  int64_t width = 0, height = 0;
  int bits = 0;      // 8 or 16 on a page this path reads
  bool grey = false; // 8 or 16 bits, one sample, photometric 0 or 1, stripped
  // The page's pixels could be in the file: an uncompressed page whose raw
  // bytes run past the end of the file is not (compressed pages are judged
  // as they are decoded).
  bool in_file = true;
  bool has_window = false;
  double win_min = 0, win_max = 0; // sample value range tags
  bool window_unusable = false;    // the range tags are there but give no finite window
  wxString description;            // ImageDescription
  bool has_page_name = false;
  wxString page_name; // PageName
};

// The frames of a multi-page file: its pages of the first page's size. Pages
// of another size (a thumbnail, a preview) are left out.
struct tiff_frames {
  int64_t frames = 0;
  int64_t other_pages = 0;
  int64_t first_other = -1;                  // the first page left out, from 0
  int64_t other_width = 0, other_height = 0; // its size
};

class tiff_stack {
public:
  tiff_stack() = default;
  ~tiff_stack() { close(); }
  tiff_stack(const tiff_stack &) = delete;
  tiff_stack &operator=(const tiff_stack &) = delete;

  // Opens path at its first page unless it is already open; libtiff's own
  // messages are silenced. Records the first page's pixel size.
  bool open(const wxString &path);
  bool is_open() const { return tif_ != nullptr; }
  const wxString &path() const { return path_; }
  void close();

  // Pixel size in cm from the first page's resolution tags.
  double xsize_cm() const { return xsize_; }
  // Whether the first page is one this path reads (grey, 8 or 16 bits, stripped).
  bool first_page_grey() const { return first_grey_; }
  // Whether the first page's pixels could be in the file (tiff_page::in_file).
  bool first_page_in_file() const { return first_in_file_; }
  double ysize_cm() const { return ysize_; }

  // Makes page k current: one directory step forward from the page before it,
  // otherwise a jump. False when the file has no page k.
  bool go_to(int64_t k);
  int64_t page() const { return dir_; }
  // Counts the frames from the first page (at most max), leaving the last
  // page current.
  tiff_frames count_frames(int64_t max);
  // Makes frame k current: page k of a file whose pages are all of one size,
  // otherwise the k-th page of the first page's size. Steps on from the
  // frame found before. False when the file has no frame k.
  bool go_to_frame(int64_t k);
  // The current page's size, sample layout and tags.
  tiff_page describe() const;
  // Reads the current page (a grey page of width x height) into pixels8 (8-bit)
  // or pixels16 (16-bit); rows that cannot be read are zeroed and give false.
  bool read_page(const tiff_page &page, unsigned short *pixels16, unsigned char *pixels8);

  // How many times a TIFF file was opened: lets tests see that a stack is
  // read through one handle.
  static long opens;
  // How many page changes were jumps rather than one step forward.
  static long jumps;

private:
  TIFF *tif_ = nullptr;
  wxString path_;
  int64_t dir_ = 0;
  int64_t file_size_ = 0;
  double xsize_ = 0.1, ysize_ = 0.1;
  bool first_grey_ = false;
  bool first_in_file_ = false;
  int64_t first_width_ = 0, first_height_ = 0;
  int64_t frame_ = 0, frame_page_ = 0; // the frame go_to_frame found last, and its page
  // Whether the current page has the first page's size.
  bool page_is_frame() const;
};

// Pixel size in cm of a resolution and its unit (TIFF ResolutionUnit).
double tiff_pixel_size_cm(double resolution, int unit);
