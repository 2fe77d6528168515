// libFuzzer target: the DICOM element parser and the frame decoding behind it
// (uncompressed, lossless and baseline JPEG, RLE, JPEG 2000), pose and padding.
#include "volume/dicom_parse.h"
#include "volume/dicom_pixels.h"
#include "volume/dicom_pose.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  dicom_header h;
  if (dicom_parse(data, size, h) != dicom_parse_result::pixel_data) return 0;
  // The reader caps each side at 16384; smaller frames keep the fuzzer fast.
  if (h.rows <= 0 || h.columns <= 0 || (long)h.rows * h.columns > 512 * 512) return 0;
  const size_t count = (size_t)h.rows * h.columns;
  std::vector<unsigned short> px16(count);
  std::vector<unsigned char> px8(count);
  for (long index : {0L, 1L}) {
    bool eight = false;
    if (dicom_decode_frame(h, data, size, index, px16.data(), px8.data(), &eight) == dicom_pixel_status::ok && !eight)
      dicom_apply_padding(h, dicom_intensity_of(h), px16.data());
    float pose[6];
    dicom_frame_pose(h, index, pose);
  }
  return 0;
}
