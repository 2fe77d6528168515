// libFuzzer target: TIFF volumes through the image reader (libtiff behind our
// page stepping, size, sample and window checks and pixel copies). The input is
// one TIFF file held in memory, read as a load reads it: the header read, the
// classification of a directory scan, then the frames the header announced
// (the first fuzz_frames in order, then the last: every page is found by
// stepping through those before it, so later ones only repeat the same steps),
// through the reader protocol with only the image reader offered the file.
#include "tools/fuzz/volume_load_fuzz.h"
#include "volume/reader_common.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

const volume_readers image_only = [] {
  volume_readers r = declining_readers();
  r.image = &dicom_utility::read_image_data;
  return r;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_document_globals();
  reset_volume_statics();
  memory_file in(data, size, "tiff");
  if (!in.ok()) return 0;
  const wxFileName file(in.path());

  dicom_utility::read_with(image_only, file, -2, 0, nullptr, nullptr, nullptr);
  reset_volume_statics();

  base_res_t::set_postpone_writes(true);
  if (dicom_utility::read_with(image_only, file, -1, 0, nullptr, nullptr, nullptr) > 0) {
    const long width = reader_common::pending_width(), height = reader_common::pending_height();
    const long frames = std::max(1L, reader_common::pending_frames());
    if (width > 0 && height > 0) {
      // One frame's buffers, as the loader makes for each frame; like the
      // loader, a frame that does not read is passed over.
      std::vector<unsigned short> px16((size_t)width * height);
      std::vector<unsigned char> px8((size_t)width * height);
      float pose[6];
      for (long k = 0; k < frames; k = k + 1 == fuzz_frames && frames > fuzz_frames ? frames - 1 : k + 1)
        dicom_utility::read_with(image_only, file, k, k, px16.data(), px8.data(), pose);
    }
  }
  base_res_t::cancel_all_pending_changes();
  base_res_t::set_postpone_writes(false);
  reset_volume_statics();
  return 0;
}
