#pragma once
// A document made from the three CT slices of tests/data/dicom/ct, as a data file
// that names their folder beside it, and what such a document holds.

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"

#include <filesystem>
#include <fstream>
#include <vector>

// Copies the slices into dir/ct and writes dir/ct_0.dq; returns its path.
inline std::filesystem::path write_dicom_document(const std::filesystem::path &dir) {
  std::filesystem::copy(std::filesystem::path(KEL_TEST_DATA) / "dicom" / "ct", dir / "ct");
  std::ofstream(dir / "ct_0.dq", std::ios::binary)
      << "RES_BUF_FRAMES 3\nRES_BUF_WIDTH 32\nRES_BUF_HEIGHT 32\nRES_POS_REC true\nRES_BUF_DICOM true\n"
         "RES_DICOM_FRAME_LIST 0 1 2\nRES_END_HEADER\nRES_BIN_IM_FILENAME ct\n"
         "IM 0 -12.5 -11 30 0 0 0\nIM 1 -12.5 -11 32.5 0 0 0\nIM 2 -12.5 -11 35 0 0 0\n";
  return dir / "ct_0.dq";
}

// The 16-bit pixels, poses and frame list of the loaded document.
struct document_frames {
  std::vector<std::vector<unsigned short>> pixels16;
  std::vector<std::vector<float>> poses;
  std::vector<long> list;

  static document_frames capture() {
    document_frames f;
    const size_t size = static_cast<size_t>(res->RES_BUF_WIDTH->value * res->RES_BUF_HEIGHT->value);
    for (size_t i = 0; i < bufp->images.size(); ++i) {
      const shared_image *im = bufp->images[i].ptr;
      if (im->pixels16) f.pixels16.emplace_back(im->pixels16, im->pixels16 + size);
      const counted_array_ptr<float> pose = bufp->positioncp(static_cast<long>(i));
      if (pose) f.poses.emplace_back(pose.get(), pose.get() + 6);
    }
    f.list = *res->RES_DICOM_FRAME_LIST->value;
    return f;
  }
};
