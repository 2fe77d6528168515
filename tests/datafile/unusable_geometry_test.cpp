// Pixel sizes that are not finite and positive, directions that do not span
// space, frames at one place and a rescale slope of 0 never pass silently:
// every reader refuses such a file naming it and the value, or takes the
// fallback its format's readers agree on with a warning that says so, and a
// file it takes saves and opens again as it was. The files are written by
// nibabel, pydicom and by hand (tests/data/make/make_unusable_geometry.py).

#include "support/imported_document.h"
#include "support/log_capture.h"
#include "support/made_files_fixture.h"

#include "core/dynabuf.h"
#include "core/geometry.h"

namespace fs = std::filesystem;

namespace {

class unusable_geometry : public made_files_fixture<unusable_geometry> {
public:
  static constexpr const char *script = "make_unusable_geometry.py", *tag = "geometry";
};

struct geometry_case {
  const char *file;
  const char *message; // with the file's name (a DICOM or QCT file's path) at %s
  bool opens;
  double xscale, yscale; // cm, of a file that opens
};

#define SPACING_RULE "finite numbers of at least 0.00001 mm"
#define DICOM_SPACING(text)                                                                                            \
  "The DICOM file %s gives a pixel spacing of '" text "', which is not two " SPACING_RULE                              \
  ": its pixels are taken as 0.1 mm, as in a file without one."

const geometry_case geometry_cases[] = {
    {"nifti_pixdim_negative.nii",
     "The NIfTI or Analyze file '%s' gives a negative voxel size, pixdim[1] = -0.8; its magnitude "
     "is used.",
     true, 0.08, 0.09},
    {"nifti_pixdim_zero.nii",
     "The NIfTI or Analyze file '%s' gives a voxel size pixdim[2] of 0 mm: voxel sizes must be " SPACING_RULE ".",
     false, 0, 0},
    {"nifti_pixdim_tiny.nii",
     "The NIfTI or Analyze file '%s' gives a voxel size pixdim[1] of 1e-30 mm: voxel sizes must be " SPACING_RULE ".",
     false, 0, 0},
    {"nifti_pixdim_nan.nii",
     "The NIfTI or Analyze file '%s' gives a voxel size pixdim[3] of nan mm: voxel sizes must be " SPACING_RULE ".",
     false, 0, 0},
    {"nifti_sform_zero.nii",
     "The NIfTI file '%s' has an sform whose axes (0, 0, 0), (0, 0, 0), (0, 0, 0) do not point three different ways.",
     false, 0, 0},
    {"nrrd_spacings_zero.nrrd", "The NRRD file '%s' gives axis 1 a spacing of 0 mm: spacings must be " SPACING_RULE ".",
     false, 0, 0},
    {"nrrd_spacing_negative.nrrd",
     "The NRRD file '%s' gives axis 1 a spacing of -0.8 mm; its magnitude is used along the reversed axis.", true, 0.08,
     0.09},
    {"nrrd_directions_zero.nrrd",
     "The NRRD file '%s' gives the space directions (0, 0, 0), (0, 0, 0), (0, 0, 0), which do not point three "
     "different ways.",
     false, 0, 0},
    {"nrrd_directions_flat.nrrd",
     "The NRRD file '%s' gives the space directions (0.8, 0, 0), (0, 0.9, 0), (1.6, 1.8, 0), which do not point three "
     "different ways.",
     false, 0, 0},
    {"mhd_spacing_tiny.mhd",
     "The MHD file '%s' gives an element spacing of 1e-30 mm: spacings must be " SPACING_RULE ".", false, 0, 0},
    {"dicom_spacing_zero.dcm", DICOM_SPACING("0\\0"), true, 0.01, 0.01},
    {"dicom_spacing_negative.dcm", DICOM_SPACING("-0.5\\-0.5"), true, 0.01, 0.01},
    {"dicom_spacing_nan.dcm", DICOM_SPACING("nan\\nan"), true, 0.01, 0.01},
    {"dicom_slope_zero.dcm", "The DICOM file %s gives a rescale slope of 0: a slope of 1 is used.", true, 0.08, 0.09},
    {"qct_spacing_zero.qct", "Could not load %s: its pixel size, 0 x 0 mm, is not two " SPACING_RULE ".", false, 0, 0},
    {"dicom_same_place_000.dcm", "Frames 1 and 2 of %s lie at the same place, (0, 0, 0.2) cm: both are kept.", true,
     0.08, 0.09},
};

TEST_F(unusable_geometry, a_file_is_refused_naming_the_value_or_taken_with_a_warning_and_reopens_as_saved) {
  for (const geometry_case &c : geometry_cases) {
    SCOPED_TRACE(c.file);
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    // The copies keep their names in the test's folder, which the DICOM
    // messages name as well.
    for (const fs::directory_entry &e : fs::directory_iterator(made))
      if (!fs::exists(dir / e.path().filename())) fs::copy_file(e.path(), dir / e.path().filename());
    const std::string path = (dir / c.file).string();
    // DICOM messages and those after a load name the file by its path.
    const std::string ext = fs::path(c.file).extension().string();
    const bool whole_path = ext == ".dcm" || ext == ".qct";
    const std::string message = wxString::Format(c.message, whole_path ? path : std::string(c.file)).ToStdString();
    log_capture log;
    EXPECT_EQ(read_other_file(path), c.opens) << log.dump();
    EXPECT_TRUE(log.has(wxLOG_Warning, message)) << message << "\n" << log.dump();
    if (!c.opens) continue;
    EXPECT_NEAR(res->RES_XSCALE->value, c.xscale, 1e-7);
    EXPECT_NEAR(res->RES_YSCALE->value, c.yscale, 1e-7);
    EXPECT_EQ(res->RES_DICOM_HUM->value, 1);
    const auto values = frame_values();
    ASSERT_TRUE(save_beside_and_reopen(path)) << log.dump();
    EXPECT_NEAR(res->RES_XSCALE->value, c.xscale, 1e-7);
    EXPECT_NEAR(res->RES_YSCALE->value, c.yscale, 1e-7);
    EXPECT_EQ(frame_values(), values);
  }
}

// A negative NRRD spacing keeps every sample where the file puts it: the axis
// turns round, so that the pixel size is positive.
TEST_F(unusable_geometry, a_negative_nrrd_spacing_turns_its_axis_round) {
  fs::copy_file(made / "nrrd_spacing_negative.nrrd", dir / "n.nrrd");
  log_capture log;
  ASSERT_TRUE(read_other_file((dir / "n.nrrd").string())) << log.dump();
  ASSERT_EQ(bufp->images.size(), 3u);
  for (long k = 0; k < 3; ++k) {
    matrix16d m;
    m.forward(bufp->pose_of(k));
    EXPECT_LT((m.get_x() - vertex3d(-1, 0, 0)).length(), 1e-6) << k;
    EXPECT_LT((m.get_y() - vertex3d(0, 1, 0)).length(), 1e-6) << k;
    // The first pixel's centre, half a pixel on from the frame's corner.
    const vertex3d centre = m.get_t() + m.get_x() * 0.04 + m.get_y() * 0.045;
    EXPECT_LT((centre - vertex3d(0, 0, 0.2 * k)).length(), 1e-6) << k;
  }
}

} // namespace
