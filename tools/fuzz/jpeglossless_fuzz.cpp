// libFuzzer target: the lossless JPEG decoder on arbitrary streams. The first
// two bytes choose the destination's size and the output format.
#include "volume/jpeglossless.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const long columns = 1 + data[0] % 64, rows = 1 + data[1] % 64;
  static const int formats[] = {8, 16, 24};
  const int format = formats[data[2] % 3];
  std::vector<unsigned char> out((size_t)columns * rows * 3);
  JPEGLosslessDecodeImage(data + 3, out.data(), format, (long)size - 3, columns, rows);
  return 0;
}
