// libFuzzer target: the object imports of File, Import objects, onto the
// first five frames of the CT series tests/data/dicom/ct20, loaded once at
// start (the import traces every label in every frame: the whole series would
// make every input four times slower, for the same code). The first byte
// picks the kind, the rest is the file:
//   0  a DICOM RT Structure Set or Segmentation: the check pass, then the
//      import when the check found labels (as the import command does)
//   1  a NIfTI or Analyze label volume named label.nii
//   2  the same named label.nii.gz (read through gzip)
// The second byte's low bits choose the first object filled (CURRENT_OBJECT).
// Between inputs every object is emptied and CURRENT_OBJECT goes back to 0.
#include "tools/fuzz/fuzz_document.h"
#include "volume/document_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void load_ct20() {
  static const bool loaded = [] {
    fuzz_document_globals();
    // The frames as a numbered run of links in a folder of their own.
    const std::string folder = fuzz_link_folder() + "/ct";
    std::filesystem::create_directories(folder);
    for (int k = 1; k <= 5; ++k) {
      const std::string name = "IM000" + std::to_string(k) + ".dcm";
      std::filesystem::create_symlink(fuzz_test_data("dicom/ct20/" + name), folder + "/" + name);
    }
    if (!read_other_file(wxString::FromUTF8(folder + "/IM0001.dcm")) || res->RES_BUF_FRAMES->read(nullptr) != 5) {
      std::fprintf(stderr, "dicom_objects_fuzz: the CT series %s did not load\n", fuzz_test_data("dicom/ct20").c_str());
      std::abort();
    }
    return true;
  }();
  (void)loaded;
}

void empty_objects() {
  clear_object(true, true, true, -1, -1, -1);
  res->CURRENT_OBJECT->write(0);
  base_res_t::make_pending_writes_happen();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  load_ct20();
  if (size < 2) return 0;
  const int kind = data[0] % 3;
  memory_file in(data + 2, size - 2, "objects");
  if (!in.ok()) return 0;
  res->CURRENT_OBJECT->write(data[1] % 8 == 7 ? user_objects - 1 : data[1] % 8);
  base_res_t::make_pending_writes_happen();
  if (kind == 0) {
    const wxFileName file(in.path());
    if (dicom_utility::read_dicom_object_data(file, true) >= 1) dicom_utility::read_dicom_object_data(file, false);
  } else {
    const std::string path = fuzz_link(in, kind == 1 ? "label.nii" : "label.nii.gz");
    if (!path.empty()) dicom_utility::read_hdr_object_data(wxFileName(wxString::FromUTF8(path)));
  }
  empty_objects();
  return 0;
}
