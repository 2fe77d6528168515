// A volume whose frame corners hold the value 0, as the background of an MR or
// CT conversion does, keeps every voxel's value: the background test may
// change how a corner value is stored, never what it means, whether the file
// holds signed, scaled unsigned or float samples. The files are written by
// nibabel, pydicom and by hand (tests/data/make/make_background_corners.py),
// each with the values the format's own reader gives.

#include "support/imported_document.h"
#include "support/log_capture.h"
#include "support/made_files_fixture.h"

#include <cmath>

namespace {

class background_values : public made_files_fixture<background_values> {
public:
  static constexpr const char *script = "make_background_corners.py", *tag = "corners";

protected:
  // Every voxel of the document holds the value of the file.
  static void expect_file_values(const std::vector<float> &want) {
    const auto frames = frame_values();
    std::vector<double> got;
    for (const auto &f : frames)
      got.insert(got.end(), f.begin(), f.end());
    ASSERT_EQ(got.size(), want.size());
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < got.size(); ++i)
      if (std::fabs(got[i] - want[i]) > 1e-6 && wrong++ == 0) first = i;
    EXPECT_EQ(wrong, 0u) << "voxel " << first << " holds " << got[first] << ", not " << want[first];
  }
};

TEST_F(background_values, a_corner_value_keeps_its_meaning_in_every_voxel_through_a_save_and_reopen) {
  for (const char *file : {"nifti_int16.nii", "nifti_uint16_scaled.nii", "nifti_float32.nii", "nrrd_int16.nrrd",
                           "dicom_signed.dcm", "dicom_unsigned_intercept.dcm"}) {
    SCOPED_TRACE(file);
    const std::string path = empty_document_and_copy(made, dir, file);
    const std::vector<float> want = truth<float>(file);
    log_capture log;
    ASSERT_TRUE(read_other_file(path)) << log.dump();
    expect_file_values(want);
    ASSERT_TRUE(save_beside_and_reopen(path)) << log.dump();
    expect_file_values(want);
  }
}

} // namespace
