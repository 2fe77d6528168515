// libFuzzer target: the frames file (".dxi") of a data file, read by File
// Open, and the frame poses taken through it afterwards. The first five bytes
// make the data file's header: the frame count (two bytes, little-endian),
// width, height and flags (bit 0 positions recorded, bit 1 one IM line short);
// the rest is the frames file.
#include "resources/frame_pose.h"
#include "tools/fuzz/fuzz_document.h"
#include "volume/data_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string data_file_text(long frames, long width, long height, bool positions, bool short_by_one) {
  std::string t = "RES_BUF_FRAMES " + std::to_string(frames) + "\nRES_BUF_WIDTH " + std::to_string(width) +
                  "\nRES_BUF_HEIGHT " + std::to_string(height) + "\nRES_POS_REC " + (positions ? "true" : "false") +
                  "\nRES_BUF_RF false\nRES_BUF_DICOM false\nRES_END_HEADER\n" +
                  "RES_XSCALE 0.050000\nRES_YSCALE 0.050000\nRES_BIN_IM_FILENAME 700\n";
  // At most 256 IM lines (the fixtures have 120 frames): more would only
  // slow every input, and a count beyond the lines fails the frame checks all
  // the same.
  long lines = std::min(frames, 256L);
  if (short_by_one && lines > 0) --lines;
  for (long i = 0; i < lines; ++i) {
    t += "IM " + std::to_string(i * 1000);
    if (positions) t += " 0.25 -0.5 " + std::to_string(0.125 * double(i)) + " 0 0 0";
    t += '\n';
  }
  return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5) return 0;
  const long frames = long(data[0]) | long(data[1]) << 8;
  const long width = data[2], height = data[3];
  const bool positions = data[4] & 1;
  fuzz_document_globals();
  fuzz_place_frames_file(data + 5, size - 5);
  const std::string text = data_file_text(frames, width, height, positions, data[4] & 2);
  memory_file dq(reinterpret_cast<const uint8_t *>(text.data()), text.size(), "dq");
  if (!dq.ok()) return 0;
  if (!try_read_dorvanix_file(dq.path())) {
    fuzz_close_document(true);
    return 0;
  }
  // Frames placed in the world and a point of the world back in them, as the
  // views do for the current frame: the first ones and the last.
  const long n = res->RES_BUF_FRAMES->read(nullptr);
  for (long i = 0; i < n; i = i < 16 ? i + 1 : std::max(i + 1, n - 1)) {
    res->RES_BUF_CURRENT_FRAME->write(i);
    vertex3d w;
    if (bscan_to_world(vertex2d(width / 2.0, height / 2.0), &w)) world_to_bscan(&w, &w, 1);
  }
  fuzz_close_document();
  return 0;
}
