#pragma once
// An image file imported as File, Open imports it, saved as a data file beside
// it and read back into an emptied document, and the data values its frames
// hold. Needs the catalogue with the volume code and the frame hooks installed
// (document_fixture).

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/data_file.h"
#include "volume/document_files.h"
#include "volume/document_reset.h"

#include <filesystem>
#include <string>
#include <vector>

// Empties the document as File, Close does and copies the made file `name`
// into `dir`, where its data file goes too; the copy's path.
inline std::string empty_document_and_copy(const std::filesystem::path &made, const std::filesystem::path &dir,
                                           const std::string &name) {
  clear_static_resources();
  base_res_t::make_pending_writes_happen();
  std::filesystem::copy_file(made / name, dir / name, std::filesystem::copy_options::overwrite_existing);
  return (dir / name).string();
}

// The data file name beside an image: its name with the extension "dq".
inline std::string data_file_beside(const std::string &image) {
  return std::filesystem::path(image).replace_extension(".dq").string();
}

// Saves the imported document beside its image and opens that data file in
// an emptied document; false when either fails.
inline bool save_beside_and_reopen(const std::string &image) {
  const std::string data_file = data_file_beside(image);
  if (!save_document_as(plan_save_as(data_file, true, 0))) return false;
  clear_static_resources();
  base_res_t::make_pending_writes_happen();
  return try_read_dorvanix_file(data_file);
}

// The data value of every pixel of every frame (slope x stored value +
// intercept), frame by frame: its 16-bit pixels, or the 8-bit ones of 8-bit
// data; a frame of neither gives none.
inline std::vector<std::vector<double>> frame_values() {
  const double slope = res->RES_DICOM_HUM->value, intercept = res->RES_DICOM_HUB->value;
  std::vector<std::vector<double>> out;
  for (const cip_t &im : bufp->images) {
    std::vector<double> v;
    if (im.ptr && im.ptr->pixels16)
      for (int64_t i = 0; i < im.ptr->size; ++i)
        v.push_back(slope * im.ptr->pixels16[i] + intercept);
    else if (im.ptr && im.ptr->pixels)
      for (int64_t i = 0; i < im.ptr->size; ++i)
        v.push_back(slope * im.ptr->pixels[i] + intercept);
    out.push_back(std::move(v));
  }
  return out;
}
