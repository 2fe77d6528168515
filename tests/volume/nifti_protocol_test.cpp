// The NIfTI and Analyze reader under the reader protocol: what a header read
// writes, what frames carry, its messages, and the one-pass compressed load.

#include "reader_fixture.h"
#include "support/made_files.h"
#include "volume/geometry_rule.h"
#include "volume/nifti_reader.h"
#include "volume/volume_stream.h"
#include "volume_fixture_util.h"

#include "core/geometry.h"

#include <cmath>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

class nifti_protocol : public reader_fixture {};

TEST_F(nifti_protocol, HeaderReadDescribesTheVolume) {
  const std::string f = vtest::data("nifti/ct_int16.nii");
  ASSERT_EQ(read_header(f), 16 * 12);
  EXPECT_TRUE(res->RES_BUF_DICOM->value);
  EXPECT_EQ(width(), 16);
  EXPECT_EQ(height(), 12);
  EXPECT_EQ(frames(), 5);
  EXPECT_TRUE(res->RES_POS_REC->value);
  EXPECT_EQ(file_value(), f);
  EXPECT_NEAR(res->RES_XSCALE->value, 0.08, 1e-7);
  EXPECT_NEAR(res->RES_YSCALE->value, 0.09, 1e-7);
  EXPECT_EQ(res->RES_DICOM_HUM->value, 1);
  EXPECT_EQ(res->RES_DICOM_HUB->value, -32768);
  EXPECT_EQ(res->RES_DICOM_UNITS->value, "??");
  // No cal_min/cal_max: the default window, inside the stored range.
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 1000);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, 4000);
  EXPECT_EQ(dicom_utility::dicom.source, "NIfTI");
  EXPECT_TRUE(dicom_utility::is_hdr);
}

TEST_F(nifti_protocol, WindowsOfAnalyzeAndEightBitData) {
  ASSERT_GT(read_header(vtest::data("nifti/analyze.hdr")), 0);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 1023); // (-1024 + 3071) / 2, truncated
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, 4095);
  EXPECT_EQ(dicom_utility::dicom.source, "Analyze");
  ASSERT_GT(read_header(vtest::data("nifti/pair8.hdr")), 0);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 127);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, 256);
  ASSERT_GT(read_header(vtest::data("nifti/mr_nifti2.nii")), 0);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 200); // cal 0..400
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, 400);
  EXPECT_EQ(res->RES_DICOM_HUM->value, 2);
  EXPECT_EQ(res->RES_DICOM_HUB->value, -1000);
}

// Every frame's pose is the slice origin with the first two data axes as its
// frame axes: checked through the transform the pose builds.
TEST_F(nifti_protocol, FramePosesFollowTheOrientation) {
  for (const char *name : {"ct_int16", "qfac", "mr_nifti2"}) {
    SCOPED_TRACE(name);
    const std::string f = vtest::data(std::string("nifti/") + name + ".nii");
    const auto e = vtest::read_expect(vtest::data(std::string("nifti/") + name + ".expect"));
    const auto frames_read = load(f);
    ASSERT_EQ(frames_read.size(), 5u);
    const vertex3d nx(e.at("nx")[0], e.at("nx")[1], e.at("nx")[2]);
    const vertex3d ny(e.at("ny")[0], e.at("ny")[1], e.at("ny")[2]);
    const vertex3d nz(e.at("nz")[0], e.at("nz")[1], e.at("nz")[2]);
    const vertex3d o(e.at("offset_mm")[0] / 10, e.at("offset_mm")[1] / 10, e.at("offset_mm")[2] / 10);
    for (int k = 0; k < 5; ++k) {
      ASSERT_EQ(frames_read[k].result, 16 * 12);
      matrix16d m;
      m.forward(frames_read[k].pose.data());
      const vertex3d t = o + nz * (k * 0.25);
      EXPECT_NEAR(m.get_t().x, t.x, 1e-5);
      EXPECT_NEAR(m.get_t().y, t.y, 1e-5);
      EXPECT_NEAR(m.get_t().z, t.z, 1e-5);
      EXPECT_NEAR(m.get_x().dot(nx.norm()), 1, 1e-5);
      EXPECT_NEAR(m.get_y().dot(ny.norm()), 1, 1e-5);
      for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dicom_utility::dicom_pos[k][i], frames_read[k].pose[i]);
      EXPECT_NEAR(dicom_utility::dicom_xscale[k], 0.8, 1e-6);
    }
    EXPECT_TRUE(dicom_utility::dicom.oriented);
    EXPECT_TRUE(dicom_utility::dicom_has_pos);
    EXPECT_NEAR(dicom_utility::dicom.slice_thickness, 0.25, 1e-7);
  }
}

TEST_F(nifti_protocol, SignedValuesAndTheirIntercept) {
  for (const char *name : {"nifti/ct_int16.nii", "nifti/ct_int16.nii.gz", "nifti/analyze.hdr"}) {
    const auto fr = load(vtest::data(name));
    ASSERT_EQ(fr.size(), 5u) << name;
    EXPECT_EQ(fr[0].p16[0], 31744) << name; // -1024
    EXPECT_EQ(fr[4].p16[16 * 12 - 1], 15 + 110 + 400 - 1024 + 32768) << name;
    EXPECT_EQ(dicom_utility::dicom.intercept, -32768);
    EXPECT_FALSE(dicom_utility::dicom.eight_bit);
  }
  const auto fr = load(vtest::data("nifti/pair8.hdr"));
  ASSERT_EQ(fr.size(), 5u);
  EXPECT_EQ(fr[2].p8[3 * 16 + 5], 5 + 30 + 200);
  EXPECT_TRUE(dicom_utility::dicom.eight_bit);
}

TEST_F(nifti_protocol, BackgroundCornersArePaddingOrZero) {
  auto ct = load(vtest::data("nifti/padded_ct.nii"));
  ASSERT_EQ(ct.size(), 5u);
  EXPECT_EQ(dicom_utility::dicom.padding, 32768 - 3024);
  EXPECT_EQ(ct[1].p16[0], 32768 - 3024);
  EXPECT_EQ(res->RES_DICOM_UNITS->pending_value, "HU");
  // Signed corners meaning 0 keep the stored value that means 0, 32768.
  auto mr = load(vtest::data("nifti/zero_corners.nii"));
  ASSERT_EQ(mr.size(), 5u);
  EXPECT_EQ(dicom_utility::dicom.padding, 0);
  EXPECT_EQ(mr[1].p16[0], 32768);
  EXPECT_EQ(mr[1].p16[15], 32768);
  EXPECT_EQ(mr[1].p16[1], 1 + 100 - 1024 + 32768);
}

// Files with both a qform and an sform (tests/data/make/make_nifti_forms.py):
// a sheared sform places the frames, forms that agree say nothing, and forms
// that place the voxels apart keep the choice of the codes and say so once.
TEST_F(nifti_protocol, BothFormsSetPlaceTheFramesByTheOneThatHoldsThemAndSayWhenTheyDisagree) {
  std::string out;
  const fs::path made = make_files("make_nifti_forms.py", "forms", &out);
  ASSERT_FALSE(made.empty()) << out;
  struct form_case {
    const char *name;
    const char *used; // the form named in the warning; null: no warning
  };
  for (const form_case c :
       {form_case{"agree", nullptr}, form_case{"apart_qform", "qform"}, form_case{"apart_sform", "sform"},
        form_case{"apart_inf", "qform"}, form_case{"apart_nan", "qform"}, form_case{"sform_flat", "qform"},
        form_case{"sheared", nullptr}}) {
    SCOPED_TRACE(c.name);
    const std::string f = (made / (std::string(c.name) + ".nii")).string();
    log_capture log;
    const auto frames_read = load(f);
    ASSERT_EQ(frames_read.size(), 4u);
    size_t warned = 0;
    for (const captured_log &e : log.entries())
      warned += e.level == wxLOG_Warning;
    if (c.used) {
      EXPECT_TRUE(log.has(wxLOG_Warning, std::string("The qform and the sform of the NIfTI file '") + c.name +
                                             ".nii' place its voxels apart; the " + c.used + " is used."))
          << log.dump();
      EXPECT_EQ(warned, 1u) << log.dump();
    } else {
      EXPECT_EQ(warned, 0u) << log.dump();
    }
    const auto e = vtest::read_expect((made / (std::string(c.name) + ".expect")).string());
    const vertex3d nx(e.at("nx")[0], e.at("nx")[1], e.at("nx")[2]);
    const vertex3d ny(e.at("ny")[0], e.at("ny")[1], e.at("ny")[2]);
    const vertex3d nz(e.at("nz")[0], e.at("nz")[1], e.at("nz")[2]);
    const vertex3d o(e.at("offset_mm")[0] / 10, e.at("offset_mm")[1] / 10, e.at("offset_mm")[2] / 10);
    const double step = c.name == std::string("sheared") ? 0.25 / std::cos(15 * M_PI / 180) : 0.25;
    for (int k = 0; k < 4; ++k) {
      matrix16d m;
      m.forward(frames_read[k].pose.data());
      EXPECT_LT((m.get_t() - (o + nz * (k * step))).length(), 1e-5) << k;
      EXPECT_NEAR(m.get_x().dot(nx), 1, 1e-6) << k;
      EXPECT_NEAR(m.get_y().dot(ny), 1, 1e-6) << k;
    }
  }
  fs::remove_all(made);
}

TEST_F(nifti_protocol, MessagesOfRefusedFiles) {
  struct refusal {
    const char *file;
    const char *message;
  };
  for (const refusal c :
       {refusal{"nifti/four_d2.nii", "The NIfTI or Analyze file 'four_d2.nii' gives dim[0] 4 with dim[4] 2: its axis 4 "
                                     "is no axis in space, and Kelmorant reads volumes of three axes in space only."},
        refusal{"nifti/flat2d.nii",
                "The NIfTI or Analyze file 'flat2d.nii' gives dim[0] 2: Kelmorant reads volumes of three axes in space "
                "only."},
        refusal{"nifti/float64.nii",
                "The NIfTI or Analyze file 'float64.nii' gives datatype 64 (64-bit floats): Kelmorant reads the "
                "datatypes 2, 4, 8, 16, 256 and 512 (whole numbers of 8, 16 or 32 bits, and 32-bit floats) only."},
        // A big-endian file is known by its header's size and marks, and named.
        refusal{"nifti/big_endian.nii",
                "The NIfTI or Analyze file 'big_endian.nii' gives sizeof_hdr 348 in big-endian byte order: Kelmorant "
                "reads NIfTI and Analyze files in little-endian byte order only."}}) {
    log_capture log;
    EXPECT_EQ(read_header(vtest::data(c.file)), 0) << c.file;
    EXPECT_TRUE(dicom_utility::is_hdr) << c.file; // recognised, refused
    EXPECT_TRUE(log.has(wxLOG_Warning, c.message)) << log.dump();
  }
}

TEST_F(nifti_protocol, MissingDataFileAndOutOfRangeFloats) {
  vtest::scratch_dir dir;
  vtest::spit(dir / "alone.hdr", vtest::slurp(vtest::data("nifti/pair8.hdr")));
  {
    log_capture log;
    EXPECT_EQ(dicom_utility::read_hdr_data(wxFileName(dir / "alone.hdr"), -1, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_TRUE(log.has(wxLOG_Warning,
                        "The detached NIfTI or Analyze data file 'alone.img' does not exist or is not openable."))
        << log.dump();
  }
  // Floats beyond the plain 16-bit form are held by a slope and intercept
  // that hold their range, and a NaN means 0, each said once.
  log_capture log;
  const auto fr = load(vtest::data("nifti/float32.nii"));
  ASSERT_EQ(fr.size(), 5u);
  EXPECT_TRUE(log.has(wxLOG_Warning, "The NIfTI or Analyze file 'float32.nii' holds values from -1024 to 40000.5, "
                                     "which 16-bit storage cannot hold whole: they are kept in steps of " +
                                         number_text(41024.5 / 65535).ToStdString() + "."))
      << log.dump();
  EXPECT_TRUE(log.has(wxLOG_Warning, "The NIfTI or Analyze file 'float32.nii' holds 1 voxel that is not a number "
                                     "(NaN or infinite): it is read as 0."))
      << log.dump();
  EXPECT_FALSE(log.contains("out of range")) << log.dump();
  EXPECT_EQ(log.entries().size(), 2u) << log.dump();
  const double slope = res->RES_DICOM_HUM->value, intercept = res->RES_DICOM_HUB->value;
  EXPECT_NEAR(slope, 41024.5 / 65535, 1e-12);
  EXPECT_EQ(intercept, -1024);
  EXPECT_EQ(fr[1].p16[2 * 16 + 3], 65535);                                          // 40000.5
  EXPECT_LE(std::fabs(slope * fr[1].p16[2 * 16 + 4] + intercept), slope / 2);       // NaN
  EXPECT_LE(std::fabs(slope * fr[1].p16[0] + intercept - (100 - 1024)), slope / 2); // x + 10 y + 100 z - 1024
}

TEST_F(nifti_protocol, ShortFileOrOtherSizeFailsTheFrame) {
  vtest::scratch_dir dir;
  auto bytes = vtest::slurp(vtest::data("nifti/ct_int16.nii"));
  bytes.resize(352 + 3 * 16 * 12 * 2 + 10);
  vtest::spit(dir / "cut.nii", bytes);
  log_capture log;
  ASSERT_GT(read_header(dir / "cut.nii"), 0);
  EXPECT_EQ(read_frame(dir / "cut.nii", 0, 0).result, 16 * 12);
  const loaded_frame bad = read_frame(dir / "cut.nii", 3, 3);
  EXPECT_EQ(bad.result, 0);
  EXPECT_EQ(bad.p16[100], 0); // zeroed, not left as it was
  // The load names the file that ends early; the frame read says nothing of
  // its own, where it said "Unable to read data" without naming the file.
  EXPECT_TRUE(dicom_utility::data_ended);
  EXPECT_FALSE(log.contains("Unable to read data")) << log.dump();
  // Frames of another size than the buffer are refused, not left unread.
  res->RES_BUF_WIDTH->write(20);
  EXPECT_EQ(read_frame(vtest::data("nifti/ct_int16.nii"), 0, 0).result, 0);
}

TEST_F(nifti_protocol, LargeCompressedVolumeIsInflatedOnceInOrder) {
  // 16-bit samples, and float ones whose every sample is looked at before
  // any slice is stored: that look takes them from the same inflation.
  for (const char *type : {"int16", "float32"}) {
    SCOPED_TRACE(type);
    const bool floats = std::string(type) == "float32";
    vtest::scratch_dir dir;
    const std::string f = dir / "big.nii.gz";
    const std::string script = "import nibabel as nib, numpy as np\n"
                               "d = (np.arange(32*32*300) % 4000 - 1024).astype(np.float64).reshape((32,32,300), "
                               "order='F')\n"
                               "d = d / 4 if '" +
                               std::string(type) +
                               "' == 'float32' else d\n"
                               "nib.save(nib.Nifti1Image(d.astype(np." +
                               type + "), np.eye(4)), '" + f + "')\n";
    vtest::spit(dir / "make.py", script);
    ASSERT_EQ(std::system(("/usr/bin/python3 " + (dir / "make.py")).c_str()), 0);
    const long before = volume_stream::compressed_opens;
    const long whole_before = volume_stream::whole_inflates;
    log_capture log;
    const auto fr = load(f);
    ASSERT_EQ(fr.size(), 300u);
    EXPECT_EQ(volume_stream::compressed_opens, before + 1);
    // A load of every slice inflates the file in one pass.
    EXPECT_EQ(volume_stream::whole_inflates, whole_before + 1);
    const double slope = res->RES_DICOM_HUM->value, intercept = res->RES_DICOM_HUB->value;
    for (long k : {0L, 150L, 299L}) {
      const double value = ((7 + 1024 * k) % 4000 - 1024) / (floats ? 4.0 : 1.0);
      EXPECT_NEAR(slope * fr[k].p16[7] + intercept, value, floats ? slope / 2 : 0) << k;
    }
    if (floats) continue;
    // A backward request is the only thing that opens it again.
    ASSERT_GT(read_header(f), 0);
    for (long k = 0; k < 10; ++k)
      ASSERT_GT(read_frame(f, k, k).result, 0);
    EXPECT_EQ(volume_stream::compressed_opens, before + 2);
    const loaded_frame back = read_frame(f, 10, 4);
    EXPECT_EQ(back.p16[7], ((7 + 1024 * 4) % 4000 - 1024) + 32768);
    EXPECT_EQ(volume_stream::compressed_opens, before + 3);
  }
}

} // namespace
