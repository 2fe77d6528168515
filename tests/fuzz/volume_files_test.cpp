// Volume files that once made the readers misbehave, each loaded through the
// reader entry as a load reads its header: every one is refused cleanly.

#include "support/document_fixture.h"
#include "support/log_capture.h"

#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class volume_files_test : public document_fixture {};

std::string volume_fuzz_data(const std::string &name) { return std::string(KEL_TEST_DATA) + "/fuzz/" + name; }

// A header claiming a slice its file could never fill is refused before any
// buffer of that size is asked for: the header read describes nothing.
TEST_F(volume_files_test, SliceLargerThanTheFileIsRefusedAtTheHeader) {
  struct refusal {
    const char *file;
    const char *message; // nullptr: refused without a message
  };
  const std::vector<refusal> cases = {
      {"nifti/slice_larger_than_file.nii",
       "The NIfTI or Analyze file 'slice_larger_than_file.nii' declares sizes or offsets out of range."},
      {"nifti/slice_larger_than_file.nii.gz",
       "The NIfTI or Analyze file 'slice_larger_than_file.nii.gz' declares sizes or offsets out of range."},
      {"nrrd/slice_larger_than_file.nrrd", "Unable to read data from NRRD file."},
      {"qct/slice_larger_than_file.qct", nullptr},
  };
  for (const refusal &c : cases) {
    log_capture log;
    res->RES_BUF_WIDTH->write_no_changeprocs(7L);
    res->RES_BUF_FRAMES->write_no_changeprocs(1L);
    const long r =
        dicom_utility::read_dicom_data(wxFileName(volume_fuzz_data(c.file)), -1, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(r, 0) << c.file;
    EXPECT_EQ(res->RES_BUF_WIDTH->pending_value, 7) << c.file;
    if (c.message) {
      EXPECT_TRUE(log.has(wxLOG_Warning, c.message)) << c.file << "\n" << log.dump();
    }
    base_res_t::cancel_all_pending_changes();
  }
}

} // namespace
