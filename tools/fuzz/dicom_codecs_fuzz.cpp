// libFuzzer target: the compressed-frame adapters of the DICOM reader, fed a
// frame's fragment directly. Five bytes come first:
//   0  the adapter: 0 RLE, 1 JPEG 2000, 2 and 3 the whole frame decoding
//      (every decoder in the reader's order, then the conversion into 8- or
//      16-bit pixels) of a one-frame file whose pixel data is this fragment
//   1  columns - 1 (1 to 64)
//   2  rows - 1 (1 to 64)
//   3  bit 0: three samples, bit 1: signed, bit 2: 16-bit, bit 3: the fragment
//      split in two at byte 4 (a frame held in two fragments)
//   4  where the split falls, in 256ths of the fragment
// The rest is the fragment.
#include "volume/dicom_parse.h"
#include "volume/dicom_pixels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5) return 0;
  const int adapter = data[0] % 4;
  const long columns = 1 + data[1] % 64, rows = 1 + data[2] % 64;
  const int samples = data[3] & 1 ? 3 : 1;
  const bool is_signed = data[3] & 2, sixteen = data[3] & 4, split = data[3] & 8;
  const unsigned char *frag = data + 5;
  const size_t length = size - 5;
  const long count = columns * rows;

  if (adapter == 0) {
    std::vector<unsigned char> out((size_t)count * samples);
    dicom_decode_rle8(frag, length, samples, count, out.data());
    return 0;
  }
  if (adapter == 1) {
    std::vector<int32_t> values;
    dicom_decode_j2k(frag, length, columns, rows, is_signed, values);
    return 0;
  }
  dicom_header h;
  h.encapsulated = true;
  h.samples = samples;
  h.photometric = samples == 3 ? "RGB" : "MONOCHROME2";
  h.rows = (int)rows;
  h.columns = (int)columns;
  h.bits_allocated = sixteen ? 16 : 8;
  h.pixel_representation = is_signed ? 1 : 0;
  h.pixel_offset = 5;
  h.pixel_length = length;
  if (split && length >= 2) {
    const size_t at = 1 + (length - 1) * data[4] / 256;
    h.fragments.push_back({5, (uint32_t)at});
    h.fragments.push_back({5 + at, (uint32_t)(length - at)});
  } else {
    h.fragments.push_back({5, (uint32_t)length});
  }
  std::vector<unsigned short> px16((size_t)count);
  std::vector<unsigned char> px8((size_t)count);
  bool eight = false;
  dicom_decode_frame(h, data, size, 0, px16.data(), px8.data(), &eight);
  return 0;
}
