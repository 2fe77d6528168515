#pragma once
// Grey TIFF volumes read through libtiff, one page a frame, scanline by
// scanline straight into the caller's buffers. The handle stays open between
// frames so that reading page k after page k-1 costs one directory step, and a
// long stack loads in linear time.

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

typedef struct tiff TIFF;

// What a page's samples are: frames are pages of one kind (and one size).
// Photometric 0 and 1 are one kind: both are read as they are stored.
struct tiff_kind {
  int bits = 0, samples = 0;
  int format = 1;      // SampleFormat: 1 unsigned, 2 signed, 3 floating point
  int photometric = 1; // 0 and 1 taken as 1
  bool operator==(const tiff_kind &o) const {
    return bits == o.bits && samples == o.samples && format == o.format && photometric == o.photometric;
  }
  bool operator!=(const tiff_kind &o) const { return !(*this == o); }
};
// As the messages name it: "16-bit grey", "8-bit signed grey", "8-bit RGB".
wxString tiff_kind_text(const tiff_kind &kind);

struct tiff_page {
  int64_t width = 0, height = 0; // as shown: the stored ones swapped when the orientation turns
  int orientation = 1;           // the Orientation tag (1 to 8)
  int64_t stored_width = 0, stored_height = 0;
  int bits = 0;      // 8 or 16 on a page this path reads
  bool grey = false; // a grey page this path reads (see describe)
  // Grey samples of 16 bits, or signed ones, whose page the toolkit cannot
  // take as it is stored (tiled, or with samples besides the grey one): the
  // toolkit would keep 8 bits of them, or drop their sign. Other samples
  // than one alpha sample are not read beside grey ones.
  bool grey_other_samples = false;
  int samples = 1;     // SamplesPerPixel: the grey sample first, then an alpha sample
  bool planar = false; // each sample stored as a plane of its own
  bool tiled = false;  // stored in tiles rather than strips
  int64_t tile_width = 0, tile_height = 0;
  tiff_kind kind;
  bool reduced = false; // NewSubfileType marks it a reduced-resolution copy of another page
  // The page's pixels could be in the file: an uncompressed page whose raw
  // bytes run past the end of the file is not (compressed pages are judged
  // as they are decoded).
  bool in_file = true;
  bool past_end = false;      // some of its pixels lie past the end of the file, as in a file cut short
  bool too_few_bytes = false; // its compressed strips are too few bytes to hold the pixels it declares
  bool has_window = false;
  double win_min = 0, win_max = 0; // sample value range tags
  bool window_unusable = false;    // the range tags are there but give no finite window
  wxString description;            // ImageDescription
  bool has_page_name = false;
  wxString page_name; // PageName
};

// How the pages of a file make its frames: the pages of the kind and size
// most of its pages share (the larger size on a tie); pages marked as
// reduced-resolution copies are never among them while the file has others.
// Pages of another kind or size (a thumbnail, a preview, a mask) are left
// out, and so is everything from a page that is not wholly in the file on.
struct tiff_frames {
  int64_t frames = 0;
  int64_t width = 0, height = 0; // of every frame
  tiff_kind kind;
  bool first_is_frame = true; // page 0 is a frame
  int64_t other_pages = 0;    // left out for their kind or size (marked pages aside)
  int64_t first_other = -1;   // the first of them, from 0
  int64_t other_width = 0, other_height = 0;
  tiff_kind other_kind;
  bool others_sized = false, others_kinded = false; // some differ in size, some in kind
  // The pages that could be read: all of them, or those before the page at
  // which the file is cut short or damaged.
  int64_t intact = 0;
  enum class ending { whole, cut_short, damaged } end = ending::whole;
};

// A strip of a page whose samples lie in the file as the frame holds them:
// its rows from first_row on, at byte `at`.
struct tiff_strip {
  int64_t at = 0;
  int64_t first_row = 0, rows = 0;
};

class raw_file;

class tiff_stack {
public:
  tiff_stack() = default;
  ~tiff_stack() { close(); }
  tiff_stack(const tiff_stack &) = delete;
  tiff_stack &operator=(const tiff_stack &) = delete;

  // Opens path unless it is already open, and walks its pages to find its
  // frames; libtiff's own messages are silenced. Records the first frame's
  // pixel size.
  bool open(const wxString &path);
  bool is_open() const { return tif_ != nullptr; }
  const wxString &path() const { return path_; }
  void close();

  // Pixel size in cm from the first frame's resolution tags, along its rows
  // and columns as shown.
  double xsize_cm() const { return xsize_; }
  double ysize_cm() const { return ysize_; }
  // The frames found on opening.
  const tiff_frames &frames() const { return frames_; }
  // The page of frame k; -1 when there is none.
  int64_t frame_page(int64_t k) const {
    return k >= 0 && k < (int64_t)frame_pages_.size() ? frame_pages_[(size_t)k] : -1;
  }

  // Makes page k current: one directory step forward from the page before it,
  // otherwise a jump. False when the file has no page k.
  bool go_to(int64_t k);
  int64_t page() const { return dir_; }
  // Makes frame k current, stepping on page by page when it lies ahead of
  // the current page. False when the file has no frame k.
  bool go_to_frame(int64_t k);
  // The current page's size, sample layout and tags.
  tiff_page describe() const;
  // Reads the current page (a grey page of width x height) into pixels8 (8-bit)
  // or pixels16 (16-bit), signed samples moved to offset form (128 or 32768
  // on), each pixel where its orientation shows it; rows that cannot be read
  // are zeroed and give false.
  bool read_page(const tiff_page &page, unsigned short *pixels16, unsigned char *pixels8);

  // The strips of the current page (described as `page`) when its samples
  // lie in the file as read_page would put them in the frame: uncompressed,
  // in strips, one grey sample a pixel, in this machine's byte order and the
  // usual order of bits, every strip holding all its rows, and shown as they
  // are stored (orientation 1). False for any
  // other page: read_page reads it.
  bool plain_strips(const tiff_page &page, std::vector<tiff_strip> *strips) const;
  // The open file, to read such strips from on several threads.
  std::shared_ptr<const raw_file> plain_data();
  // Reads a page's plain strips from `data` into pixels8 (8-bit) or
  // pixels16 (16-bit) as read_page does, signed samples moved to offset form
  // as each block lands; rows that cannot be read are zeroed and give false.
  // Any thread.
  static bool land_strips(const raw_file &data, const std::vector<tiff_strip> &strips, const tiff_page &page,
                          unsigned short *pixels16, unsigned char *pixels8);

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
  tiff_frames frames_;
  std::vector<int64_t> frame_pages_;
  std::shared_ptr<const raw_file> data_;
  // Walks the pages from the first and settles the frames; leaves page 0 current.
  void find_frames();
  // Whether the directory after the current one would begin past the end of the file.
  bool next_directory_past_end() const;
  // The file's size as it is now, which a file cut while it is read makes
  // smaller than the size measured when it was opened.
  int64_t size_now() const;
};

// Pixel size in cm of a resolution and its unit (TIFF ResolutionUnit).
double tiff_pixel_size_cm(double resolution, int unit);
