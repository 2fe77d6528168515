// Numbers that are not finite, in an image file's scale or window or in the
// preferences, never reach the document: the reader takes the format's own
// default and says which file or setting gave them, and the document saved
// afterwards opens again as it was saved. The image files are written by
// nibabel and tifffile (tests/data/make/make_unusable_values.py).

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "support/command_output.h"
#include "support/document_fixture.h"
#include "support/log_capture.h"
#include "volume/data_file.h"
#include "volume/document_files.h"
#include "volume/document_reset.h"

#include <wx/fileconf.h>

#include <cmath>
#include <vector>

namespace fs = std::filesystem;

namespace {

class unusable_values : public document_fixture {
protected:
  static void SetUpTestSuite() {
    made = fs::temp_directory_path() / ("kel_unusable_" + std::to_string(::getpid()));
    fs::remove_all(made);
    int status = 0;
    const std::string out = command_output(
        "/usr/bin/python3 " KEL_TEST_DATA "/make/make_unusable_values.py '" + made.string() + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
  }
  static void TearDownTestSuite() { fs::remove_all(made); }

  // A copy of a made file in the test's folder, where its data file goes too.
  std::string image(const char *name) {
    fs::copy_file(made / name, dir / name);
    return (dir / name).string();
  }

  // The 16-bit pixels of every frame.
  static std::vector<std::vector<unsigned short>> pixels() {
    std::vector<std::vector<unsigned short>> out;
    for (const cip_t &im : bufp->images) {
      const size_t n = (size_t)im.ptr->size;
      out.emplace_back(im.ptr->pixels16, im.ptr->pixels16 + n);
    }
    return out;
  }

  // The data file written now is read back into an emptied document, whose
  // frames are the same, and which saves the same text again.
  void expect_reopens_as_saved(const fs::path &data_file, const log_capture &log) {
    const std::string saved = slurp(data_file);
    ASSERT_FALSE(saved.empty());
    const auto frames = pixels();
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    ASSERT_TRUE(try_read_dorvanix_file(data_file.string())) << log.dump();
    EXPECT_EQ(pixels(), frames);
    ASSERT_TRUE(try_write_dorvanix_file(data_file.string())) << log.dump();
    EXPECT_EQ(slurp(data_file), saved);
  }

  // Imports the image, checks what the document took, saves it beside the
  // image and reopens it.
  void import_save_and_reopen(const std::string &path, double hum, double hub, double centre, double width,
                              const log_capture &log) {
    ASSERT_TRUE(read_other_file(path)) << log.dump();
    EXPECT_EQ(res->RES_DICOM_HUM->value, hum);
    EXPECT_EQ(res->RES_DICOM_HUB->value, hub);
    EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, centre);
    EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, width);
    const fs::path data_file = fs::path(path).replace_extension(".dq");
    ASSERT_TRUE(save_document_as(plan_save_as(data_file.string(), true, 0))) << log.dump();
    expect_reopens_as_saved(data_file, log);
  }

  static fs::path made;
};

fs::path unusable_values::made;

struct image_case {
  const char *file;
  const char *warning; // with the file's name at %s; null: none
  double hum, hub;     // the intensity scale the document takes
  double centre, width;
};

#define NIFTI_SCALE "The intensity scale of the NIfTI file '%s' is not a finite number; the file is read unscaled."
#define NIFTI_WINDOW                                                                                                   \
  "The display window of the NIfTI file '%s' (cal_min, cal_max) is not a finite number; the default window is used."
#define TIFF_WINDOW "The sample value range of the TIFF file '%s' is not a finite number; the default window is used."

// Signed 16-bit NIfTI data is stored with 32768 added; the uint16 NIfTI-2
// files are not. The default NIfTI window is 1000 / 4000, the TIFF one
// 10000 / 20000.
const image_case image_cases[] = {
    {"slope_inf.nii", NIFTI_SCALE, 1, -32768, 1000, 4000},
    {"slope_minus_inf.nii", NIFTI_SCALE, 1, -32768, 1000, 4000},
    {"inter_nan.nii", NIFTI_SCALE, 1, -32768, 1000, 4000},
    {"inter_inf.nii", NIFTI_SCALE, 1, -32768, 1000, 4000},
    {"slope_huge.nii", NIFTI_SCALE, 1, 0, 1000, 4000},
    {"cal_max_inf.nii", NIFTI_WINDOW, 1, -32768, 1000, 4000},
    {"cal_max_nan.nii", NIFTI_WINDOW, 1, -32768, 1000, 4000},
    {"cal_min_minus_inf.nii", NIFTI_WINDOW, 1, -32768, 1000, 4000},
    {"cal_wide.nii", NIFTI_WINDOW, 1, 0, 1000, 4000},
    {"unscaled.nii", nullptr, 1, -32768, 1000, 4000},
    {"window_huge.tif", TIFF_WINDOW, 1, 0, 10000, 20000},
    {"window_nan.tif", TIFF_WINDOW, 1, 0, 10000, 20000},
    {"window_inf.tif", TIFF_WINDOW, 1, 0, 10000, 20000},
    {"window_fine.tif", nullptr, 1, 0, 200, 200},
};

TEST_F(unusable_values, an_image_scale_or_window_that_is_not_finite_is_left_out_and_the_saved_document_reopens) {
  for (const image_case &c : image_cases) {
    SCOPED_TRACE(c.file);
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    const std::string path = image(c.file);
    log_capture log;
    import_save_and_reopen(path, c.hum, c.hub, c.centre, c.width, log);
    size_t warned = 0;
    for (const captured_log &e : log.entries())
      if (e.level == wxLOG_Warning) ++warned;
    if (c.warning) {
      EXPECT_TRUE(log.has(wxLOG_Warning, wxString::Format(c.warning, c.file).ToStdString())) << log.dump();
      EXPECT_EQ(warned, 1u) << log.dump();
    } else {
      EXPECT_EQ(warned, 0u) << log.dump();
    }
  }
}

TEST_F(unusable_values, a_preference_that_is_not_finite_takes_its_default_and_the_saved_document_reopens) {
  for (const char *text : {"nan", "inf", "-inf"}) {
    SCOPED_TRACE(text);
    destroy_catalogue();
    base_res_t::reset_store();
    file_config->Write("RES_LIGHTING_NEAR_FAR", wxString(text));
    reopen_config();
    log_capture log;
    make_catalogue();
    install_volume_code();
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    EXPECT_EQ(res->RES_LIGHTING_NEAR_FAR->value, 1.0);
    EXPECT_TRUE(log.has(wxLOG_Warning, std::string("The setting RES_LIGHTING_NEAR_FAR holds ") + text +
                                           ", which is not a finite number; it is set back to 1."))
        << log.dump();
    // The file holds the default again.
    EXPECT_TRUE(ini_text().Contains("RES_LIGHTING_NEAR_FAR=1\n")) << ini_text();
    const std::string path = (dir / (std::string("unscaled_") + text + ".nii")).string();
    fs::copy_file(made / "unscaled.nii", path);
    import_save_and_reopen(path, 1, -32768, 1000, 4000, log);
    EXPECT_EQ(res->RES_LIGHTING_NEAR_FAR->value, 1.0);
  }
}

} // namespace
