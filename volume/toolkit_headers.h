#pragma once
// What the toolkit's image handlers must not be given. They size their raster
// from a header's width and height before reading a pixel, and some decode
// without bounds: the BMP handler writes run-length codes and palette indices
// wherever they point, the PNM handler divides by the header's maximum value.
// These checks read a file as the handler for its format would and refuse
// what it could not read safely, so the program never hands it over.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// False when the file (all its bytes) is a PNM, BMP, PNG or JPEG image that
// must not reach the toolkit (see the format's check); true for any other.
bool toolkit_may_read(const unsigned char *data, size_t n);

// A PNM header as the toolkit's PNM handler reads it.
struct pnm_header {
  bool pnm = false;  // the handler may take the file for a PNM
  bool read = false; // the header was read as the handler reads it, in plain decimal numbers
  char kind = 0;     // '2', '3', '5' or '6'
  int64_t width = 0, height = 0, maxval = 0;
  size_t raster = 0; // where the samples start
};
pnm_header read_pnm_header(const unsigned char *data, size_t n);

// PNM (P2, P3, P5, P6): false for a header not read as the handler reads it,
// a maximum value outside 1 to 255 (the handler divides by it as 16 bits, so
// 0 and 65536 stop the program, and reads a byte a sample, so a 16-bit image
// shows black), a size beyond the caps, a sample above the maximum (scaled
// past 255), or more samples than the file holds.
bool pnm_header_acceptable(const unsigned char *data, size_t n);

// BMP: false for a bit depth, compression or colour count the handler does
// not read, a size beyond the caps, a palette larger than its bit depth
// allows, an uncompressed raster the file does not hold, a pixel naming a
// colour past the palette, or run-length codes that place a pixel outside
// the raster.
bool bmp_acceptable(const unsigned char *data, size_t n);

// The width of the samples a file declares, for page `page` of it (a TIFF's
// directory of that number, the first image of any other format). The
// toolkit's handlers keep 8 bits of every sample, so a file that declares more
// is never handed to them.
struct declared_samples {
  enum class kind { unknown, bmp, jpeg, png, pnm, tiff } format = kind::unknown;
  int bits = 0;        // bits of the widest sample, 0 when the header does not say
  int64_t value = 0;   // the field that says so: the BMP mask's bits, JPEG precision, PNG bit
                       // depth, PNM maximum value or TIFF BitsPerSample
  bool colour = false; // more than one colour sample (PNG and TIFF)
  // Where the stored rows are shown (1 to 8, as TIFF's Orientation tag and
  // a JPEG's EXIF block give it; 1 when neither does).
  int orientation = 1;
  bool wide() const { return bits > 8; }
};
declared_samples toolkit_declared_samples(const unsigned char *data, size_t n, int page);

// BMP bit fields (compression 3) whose three masks follow the 40-byte info
// header, as 16-bit 5-6-5 and 32-bit pixels are usually written: the
// toolkit's handler reads masks after that header only as part of a longer
// one, and takes its pixels from the wrong place. The same file with its
// masks inside a 56-byte header (the fourth, alpha, mask 0) and its raster
// moved on by the 4 bytes added, which the handler reads as written; empty
// for any other file.
std::vector<unsigned char> bmp_masks_in_header(const unsigned char *data, size_t n);

// The magic number of a PNM kind the toolkit's handler does not read (P1
// and P4 bitmaps, P7 PAM images), as "P7"; empty for any other file.
std::string pnm_kind_not_read(const unsigned char *data, size_t n);

// JPEG: true when the stream's markers and entropy-coded data run to the end
// of the file before its end-of-image marker, as in a file cut short; the
// toolkit's decoder then fills in what is missing and reports nothing. False
// for a whole stream and for any it cannot follow.
bool jpeg_cut_short(const unsigned char *data, size_t n);
