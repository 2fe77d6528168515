#pragma once
// Turns the pixel data of one frame of a parsed DICOM file into the frame's
// 8-bit or 16-bit pixels: uncompressed data, lossless JPEG, baseline JPEG
// (8-bit), RLE (8-bit) and JPEG 2000 codestreams with one component. 16-bit
// pixels are held in offset form (signed value + 32768), 8-bit signed ones as
// value + 128. Nothing here logs; the reader turns the status into its message.

#include "volume/dicom_parse.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class dicom_pixel_status {
  ok,
  bad_bits,               // Bits Allocated other than 8 or 16
  unsupported_compressed, // no decoder accepted the compressed data
  bad_uncompressed,       // the value is shorter than the frame, or the samples are not 1 or 3
  cut_short,              // the file ends inside its pixel data, before this frame's end
  no_such_frame,          // read as several frames, the file has no frame of that index
};

// Decodes frame `index` (with h.multi_frame; otherwise the file's one frame) of
// the file `data` into pixels8 (8-bit data) or pixels16 (16-bit data), each of
// Rows x Columns values. eight_bit tells which.
dicom_pixel_status dicom_decode_frame(const dicom_header &h, const unsigned char *data, size_t size, long index,
                                      unsigned short *pixels16, unsigned char *pixels8, bool *eight_bit);

// The frames of a file of several that its pixel data holds, at most its
// Number of Frames: whole uncompressed frames, or one fragment at least for
// each compressed one. Rows and Columns must be above 0.
long dicom_frames_held(const dicom_header &h);

// What of the file's pixel description no reading here honours, as the
// reason its pixels are refused ("gives a High Bit of 15 with 12 bits stored:
// ..."), to follow the file's name; empty when every field is honoured.
// Also the pixels that stand in Float Pixel Data, samples other than one or
// three, and encodings no decoder here reads (by their transfer syntax).
std::string dicom_unread_fields(const dicom_header &h);
// Why a frame whose decoding gave `status` was not read, to follow the
// file's name: the transfer syntax of compressed pixels no decoder took (its
// UID and name), or the bytes of uncompressed pixels and the frame's need of
// them; empty for any other status.
std::string dicom_undecoded_text(const dicom_header &h, dicom_pixel_status status);
// The same for a file whose data set is deflated (dicom_parse_result::deflated).
std::string dicom_deflated_refusal(const dicom_header &h);

// The data value the Modality LUT gives a stored value (signed as the pixel
// representation says), held as the 16-bit stored value with slope 1 and
// intercept 0. The LUT must be usable (dicom_unread_fields empty).
unsigned short dicom_lut_value(const dicom_header &h, long stored);

// The intensity description of the file: slope and intercept (lowered for the
// offset storage of signed data), the modality as the data's source, and the
// units.
struct dicom_intensity {
  double slope = 1;
  double intercept = 0;
  std::string source;
  std::string units;
  // A slope of 0 (or not a number) makes every pixel one value: the field that
  // gave it ("rescale slope", "dose grid scaling") and its value, the slope
  // then being 1, as other DICOM readers take it. Empty when the slope is usable.
  std::string unusable_slope_field;
  double unusable_slope = 0;
};
// index: the frame of a file of several, whose per-frame functional groups
// may give it a rescale of its own.
dicom_intensity dicom_intensity_of(const dicom_header &h, long index = 0);

// The padding of a 16-bit frame: the Pixel Padding Value in offset form, else
// the value of four equal corners, else 0 (none). In CT data padding that is
// not already below air is replaced by the stored value of -1000 so it shows
// as air. Returns the padding value.
unsigned short dicom_apply_padding(const dicom_header &h, const dicom_intensity &in, unsigned short *pixels16);
// The same for an 8-bit frame, whose padding is the Pixel Padding Value only;
// the frame records no padding value.
void dicom_apply_padding8(const dicom_header &h, const dicom_intensity &in, unsigned char *pixels8);

// Decoders of single compressed frames (exposed for tests and fuzzing).
// Each returns true and fills `out` (samples interleaved, rows x columns x
// samples values) only when the stream holds an image of exactly that shape.
bool dicom_decode_rle8(const unsigned char *frag, size_t length, int samples, long count, unsigned char *out);
// The colour space of the three components of a JPEG stream, as the file's
// Photometric Interpretation states it; `guess` leaves it to the stream's own
// markers and component identifiers.
enum class dicom_jpeg_colour { guess, rgb, ycbcr };
dicom_jpeg_colour dicom_jpeg_colour_of(const std::string &photometric);
bool dicom_decode_baseline8(const unsigned char *frag, size_t length, long columns, long rows, dicom_jpeg_colour colour,
                            std::vector<unsigned char> &rgb);
// JPEG 2000 codestream with one component: values as signed 32-bit.
bool dicom_decode_j2k(const unsigned char *frag, size_t length, long columns, long rows, bool is_signed,
                      std::vector<int32_t> &values);
