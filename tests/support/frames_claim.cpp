/*
 * Writes a data file's text header, then the image data's name and the frame lines, taking the
 * claimed count as given.
 */
#include "support/frames_claim.h"

#include <fstream>

void write_frames_claim(const std::filesystem::path &file, long frames, const std::string &data, bool whole,
                        const std::string &list) {
  std::ofstream f(file, std::ios::binary);
  f << "RES_BUF_FRAMES " << frames << "\nRES_BUF_WIDTH 32\nRES_BUF_HEIGHT 32\nRES_POS_REC false\nRES_BUF_DICOM true\n";
  if (whole) {
    f << "RES_DICOM_FRAME_LIST";
    if (!list.empty()) f << " " << list;
    // A given list ends this loop at once; an empty one gets 0 to frames - 1.
    for (long i = 0; list.empty() && i < frames; ++i)
      f << " " << i;
    f << "\n";
  }
  f << "RES_END_HEADER\nRES_BIN_IM_FILENAME " << data << "\n";
  for (long i = 0; i < (whole ? frames : 3); ++i)
    f << "IM " << i << "\n";
}
