#include "dicom_files.h"
#include "support/log_capture.h"
#include "volume_fixture.h"

#include "core/geometry.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Only the DICOM reader recognises files here, through the real protocol.
long no_qct(wxFileName, long, long, unsigned short *, float *) { return 0; }
long no_format(wxFileName, long, long, unsigned short *, unsigned char *, float *) { return 0; }
long no_image(wxFileName, wxFileName, long, long, long, unsigned short *, unsigned char *, float *) { return 0; }
const volume_readers dicom_only = {&no_qct,    &no_format, &no_format,
                                   &no_format, &no_image,  &dicom_utility::read_dicom_file};

class dicom_reader : public volume_fixture {
protected:
  // A new load: the reference values and the series records start empty.
  static void reset_statics() {
    dicom_utility::checked_seriesuid.clear();
    dicom_utility::checked_size = 0;
    dicom_utility::checked_xscale = dicom_utility::checked_yscale = 0;
    dicom_utility::set_checked = false;
    dir_info.clear();
  }

  long read(const std::string &name, long frame, long index = 0, bool buffers = true) {
    px16.assign(32 * 32, 0);
    px8.assign(32 * 32, 0);
    for (float &p : pose)
      p = -99;
    return dicom_utility::read_with(dicom_only, wxFileName(dicom_fixture(name)), frame, index,
                                    buffers ? px16.data() : nullptr, buffers ? px8.data() : nullptr, pose);
  }
  // Header read, then the frame count a loader would write.
  void header(const std::string &name, long frames) {
    ASSERT_GT(read(name, -1, 0, false), 0) << name;
    res->RES_BUF_FRAMES->write_no_changeprocs(frames);
  }

  std::vector<unsigned short> px16;
  std::vector<unsigned char> px8;
  float pose[6];
};

void expect_pose(const float *pose, vertex3d x, vertex3d y, vertex3d t, const std::string &what) {
  matrix16d m;
  m.forward(pose);
  auto near = [&](vertex3d a, vertex3d b, const char *axis) {
    EXPECT_NEAR(a.x, b.x, 1e-5) << what << " " << axis;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what << " " << axis;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what << " " << axis;
  };
  near(m.get_x(), x, "x");
  near(m.get_y(), y, "y");
  near(m.get_t(), t, "t");
}

} // namespace

// The CT series in four transfer syntaxes loads with the same description,
// pixels and poses.
TEST_F(dicom_reader, series_loads_alike_in_every_transfer_syntax) {
  for (const char *dir : {"ct", "ct_implicit", "ct_big", "ct_nometa"}) {
    reset_statics();
    std::string first = std::string(dir) + "/IM0001.dcm";
    header(first, 3);
    EXPECT_TRUE(res->RES_BUF_DICOM->pending_value);
    EXPECT_EQ(res->RES_BUF_WIDTH->pending_value, 32);
    EXPECT_EQ(res->RES_BUF_HEIGHT->pending_value, 32);
    EXPECT_TRUE(res->RES_POS_REC->pending_value);
    EXPECT_EQ(res->RES_BIN_IM_FILENAME->pending_value, wxString(dicom_fixture(first)));
    // Pixel Spacing 0.8 (between rows) \ 0.7 (between columns).
    EXPECT_DOUBLE_EQ(res->RES_XSCALE->pending_value, 0.07) << dir;
    EXPECT_DOUBLE_EQ(res->RES_YSCALE->pending_value, 0.08) << dir;
    EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->pending_value, 40);
    EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->pending_value, 400);
    EXPECT_EQ(res->RES_DICOM_HUM->pending_value, 1);
    EXPECT_EQ(res->RES_DICOM_HUB->pending_value, -1024 - 32768);
    EXPECT_EQ(res->RES_DICOM_UNITS->pending_value, "HU");
    for (long k = 0; k < 3; k++) {
      ASSERT_EQ(read(first, k, k), 1024) << dir << k;
      EXPECT_EQ(px16, ref16_offset("ct_IM000" + std::to_string(k + 1))) << dir << k;
      expect_pose(pose, {1, 0, 0}, {0, 1, 0}, {-1.25, -1.1, 3.0 + 0.25 * k}, dir);
      EXPECT_EQ(dicom_utility::dicom_xscale[k], 0.7);
      EXPECT_EQ(dicom_utility::dicom_yscale[k], 0.8);
      EXPECT_EQ(dicom_utility::dicom_content[k], 101530);
    }
    const dicom_t &d = dicom_utility::dicom;
    EXPECT_TRUE(d.loaded && d.oriented && !d.eight_bit && dicom_utility::dicom_has_pos);
    EXPECT_EQ(d.source, "CT");
    EXPECT_EQ(d.units, "HU");
    EXPECT_EQ(d.slope, 1);
    EXPECT_EQ(d.intercept, -1024 - 32768);
    EXPECT_DOUBLE_EQ(d.slice_thickness, 0.25);
    EXPECT_EQ(d.padding, 0);
  }
}

// A file whose data set is implicit VR under an explicit VR transfer syntax
// loads as the explicit original does.
TEST_F(dicom_reader, implicit_data_set_under_explicit_transfer_syntax_loads) {
  log_capture log;
  header("implicit_under_explicit.dcm", 1);
  EXPECT_EQ(res->RES_BUF_WIDTH->pending_value, 32);
  EXPECT_DOUBLE_EQ(res->RES_XSCALE->pending_value, 0.07);
  EXPECT_EQ(res->RES_DICOM_HUB->pending_value, -1024 - 32768);
  ASSERT_EQ(read("implicit_under_explicit.dcm", 0, 0), 1024);
  EXPECT_EQ(px16, ref16_offset("ct_IM0001"));
  expect_pose(pose, {1, 0, 0}, {0, 1, 0}, {-1.25, -1.1, 3.0}, "implicit under explicit");
  EXPECT_TRUE(log.entries().empty()) << log.dump();
}

TEST_F(dicom_reader, enhanced_frames_take_their_own_positions) {
  header("enhanced_ct.dcm", 3);
  EXPECT_EQ(res->RES_BUF_FRAMES->pending_value, 3);
  EXPECT_DOUBLE_EQ(res->RES_XSCALE->pending_value, 0.05);
  EXPECT_DOUBLE_EQ(res->RES_YSCALE->pending_value, 0.06);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->pending_value, 50);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->pending_value, 350);
  EXPECT_EQ(res->RES_DICOM_HUB->pending_value, -1024 - 32768);
  auto ref = ref16_offset("enhanced_ct");
  for (const char *file : {"enhanced_ct.dcm", "jpeg/enhanced_ct_frag.dcm"}) {
    for (long k = 0; k < 3; k++) {
      ASSERT_EQ(read(file, k, k), 1024) << file << k;
      EXPECT_TRUE(std::equal(px16.begin(), px16.end(), ref.begin() + 1024 * k)) << file << k;
      expect_pose(pose, {0, 1, 0}, {0, 0, -1}, {0.5, -2.0 + 0.1 * k, 10 - 0.2 * k}, file);
    }
  }
}

TEST_F(dicom_reader, rt_dose_frames_follow_the_offset_vector) {
  header("rtdose.dcm", 3);
  EXPECT_EQ(res->RES_DICOM_HUM->pending_value, 0.001);
  EXPECT_EQ(res->RES_DICOM_HUB->pending_value, 0);
  EXPECT_EQ(res->RES_DICOM_UNITS->pending_value, "GY");
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->pending_value, 37.5);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->pending_value, 75);
  auto ref = ref16("rtdose");
  px16.resize(64);
  res->RES_BUF_WIDTH->write_no_changeprocs(8);
  res->RES_BUF_HEIGHT->write_no_changeprocs(8);
  for (long k = 0; k < 3; k++) {
    ASSERT_EQ(read("rtdose.dcm", k, k), 64) << k;
    EXPECT_TRUE(std::equal(px16.begin(), px16.begin() + 64, ref.begin() + 64 * k)) << k;
    expect_pose(pose, {1, 0, 0}, {0, 1, 0}, {0, 0, 1 + 0.25 * k}, "dose");
  }
}

TEST_F(dicom_reader, frames_of_another_series_or_size_are_skipped_silently) {
  log_capture log;
  header("ct/IM0001.dcm", 3);
  ASSERT_EQ(read("ct/IM0001.dcm", 0, 0), 1024);
  const float first_z = dicom_utility::dicom_pos[0][2];
  EXPECT_EQ(read("other_series.dcm", 1, 0), 0);
  EXPECT_EQ(read("other_size.dcm", 2, 0), 0);
  EXPECT_TRUE(log.entries().empty()) << log.dump();
  EXPECT_EQ(dicom_utility::dicom_pos[0][2], first_z);
}

TEST_F(dicom_reader, structure_sets_and_segmentations_point_to_the_import) {
  for (const char *file : {"rtstruct.dcm", "seg.dcm"}) {
    log_capture log;
    EXPECT_EQ(read(file, -1, 0, false), 0);
    EXPECT_TRUE(log.has(wxLOG_Warning,
                        "This is an RTSTRUCT or SEG DICOM file: try loading this using 'Import from data files'."))
        << file << log.dump();
    log.clear();
    EXPECT_EQ(read(file, -2, 0, false), 0);
    EXPECT_TRUE(log.entries().empty()) << log.dump();
  }
  EXPECT_TRUE(dir_info.empty());
}

TEST_F(dicom_reader, classification_files_series_records) {
  long i = 0;
  for (const char *file : {"ct/IM0001.dcm", "ct/IM0002.dcm", "ct/IM0003.dcm", "other_series.dcm", "enhanced_ct.dcm",
                           "ct_implicit/IM0001.dcm"})
    EXPECT_GT(read(file, -2, i++, false), 0) << file;
  ASSERT_EQ(dir_info.size(), 4u);
  EXPECT_EQ(dir_info[0].frames, 3);
  EXPECT_EQ(dir_info[0].series_uid, "1.2.826.0.1.3680043.9.7777.1");
  EXPECT_EQ(dir_info[0].description, "test series");
  EXPECT_EQ(dir_info[0].xscale, 0.7);
  EXPECT_EQ(dir_info[0].yscale, 0.8);
  EXPECT_EQ(dir_info[0].first_index, 0);
  EXPECT_TRUE(dir_info[0].is_dicom);
  EXPECT_EQ(dir_info[1].frames, 1);
  EXPECT_TRUE(dir_info[2].multi_frame);
  EXPECT_EQ(dir_info[2].frames, 3);
  // Same series, but another directory.
  EXPECT_EQ(dir_info[3].frames, 1);
  EXPECT_EQ(dir_info[3].first_index, 5);
}

// Bad data gives the messages of the reader, and 0.
TEST_F(dicom_reader, refusals_and_their_messages) {
  struct row {
    const char *file;
    std::string message;
    long height = 32;
    std::string also = ""; // a second warning that names the case
  } rows[] = {
      // Encodings no decoder here reads are named by their transfer syntax.
      {"jpeg/ct_jpls.dcm", "The DICOM file " + dicom_fixture("jpeg/ct_jpls.dcm") +
                               " gives Transfer Syntax UID 1.2.840.10008.1.2.4.80 (JPEG-LS Lossless): Kelmorant does "
                               "not read JPEG-LS pixels."},
      {"jpeg/ct_rle.dcm", "The DICOM file " + dicom_fixture("jpeg/ct_rle.dcm") +
                              " gives Transfer Syntax UID 1.2.840.10008.1.2.5 (RLE Lossless) with Bits Allocated 16: "
                              "Kelmorant reads RLE pixels of 8 bits allocated only."},
      // Pixels no decoder takes name their transfer syntax. Before, it named nothing.
      {"jpeg_too_big.dcm", // the JPEG frame holds 32 rows, Rows says 16
       "The DICOM file " + dicom_fixture("jpeg_too_big.dcm") +
           " gives Transfer Syntax UID 1.2.840.10008.1.2.4.70 (JPEG Lossless, Non-Hierarchical, First-Order "
           "Prediction): its compressed pixels could not be decoded into a frame of its Rows (16) and Columns (32). "
           "Kelmorant reads RLE and JPEG pixels of one sample or three, and JPEG 2000 pixels of one sample.",
       16},
      {"truncated.dcm", // cut inside its pixels: named as cut, whatever length it declares
       "The pixel data of the DICOM file " + dicom_fixture("truncated.dcm") + " is damaged or cut short."},
      {"fragment_past_end.dcm",
       "The pixel data of the DICOM file " + dicom_fixture("fragment_past_end.dcm") + " is damaged or cut short."},
      {"wide.dcm", "The DICOM file " + dicom_fixture("wide.dcm") +
                       " holds images of 40000 x 2 pixels, more than the 16384 x 16384 that can be loaded."},
      {"long_text.dcm", ""}, // read; its spacing is skipped
  };
  for (const row &r : rows) {
    reset_statics();
    res->RES_BUF_WIDTH->write_no_changeprocs(32);
    res->RES_BUF_HEIGHT->write_no_changeprocs(r.height);
    res->RES_BUF_FRAMES->write_no_changeprocs(1);
    log_capture log;
    long n = read(r.file, 0, 0);
    if (r.message.empty()) {
      EXPECT_TRUE(log.entries().empty()) << r.file << log.dump();
    } else {
      EXPECT_EQ(n, 0) << r.file;
      EXPECT_TRUE(log.has(wxLOG_Warning, r.message)) << r.file << "\n" << log.dump();
      if (!r.also.empty()) {
        EXPECT_TRUE(log.has(wxLOG_Warning, r.also)) << r.file << "\n" << log.dump();
      }
      EXPECT_EQ(log.entries().size(), r.also.empty() ? 1u : 2u) << r.file << "\n" << log.dump();
    }
  }
}

// A file read as one of several frames gives the frames it holds and no
// other: an index beyond them is no frame, not its first frame again.
TEST_F(dicom_reader, an_index_beyond_the_frames_of_a_file_is_no_frame) {
  struct row {
    const char *file;
    long side, index;
    bool read;
  };
  // There is no grey9.dcm: index 1 reads grey8.dcm as a file of several frames.
  const row rows[] = {{"mf40.dcm", 16, 39, true}, {"mf40.dcm", 16, 40, false}, {"jpeg/mf40_j2k.dcm", 16, 40, false},
                      {"grey8.dcm", 32, 0, true}, {"grey8.dcm", 32, 1, false}, {"mf40.dcm", 16, -1, false}};
  for (const row &r : rows) {
    SCOPED_TRACE(std::string(r.file) + " index " + std::to_string(r.index));
    reset_statics();
    res->RES_BUF_WIDTH->write_no_changeprocs(r.side);
    res->RES_BUF_HEIGHT->write_no_changeprocs(r.side);
    res->RES_BUF_FRAMES->write_no_changeprocs(1);
    log_capture log;
    const long n = read(r.file, 0, r.index);
    if (r.read) {
      EXPECT_EQ(n, r.side * r.side) << log.dump();
      EXPECT_TRUE(log.entries().empty()) << log.dump();
      continue;
    }
    EXPECT_EQ(n, 0);
    // The name the index gives is no file, so the file itself is named.
    EXPECT_TRUE(log.has(wxLOG_Warning,
                        "The DICOM file " + dicom_fixture(r.file) + " has no frame " + std::to_string(r.index) + "."))
        << log.dump();
  }
}

// A data file whose frame size disagrees with the images it names: refused
// before anything is decoded into the caller's buffers.
TEST_F(dicom_reader, frame_size_of_the_data_file_must_match) {
  res->RES_BUF_WIDTH->write_no_changeprocs(16);
  res->RES_BUF_HEIGHT->write_no_changeprocs(16);
  res->RES_BUF_FRAMES->write_no_changeprocs(1);
  log_capture log;
  EXPECT_EQ(read("ct/IM0001.dcm", 0, 0), 0);
  EXPECT_TRUE(log.has(wxLOG_Warning, "The image file " + dicom_fixture("ct/IM0001.dcm") +
                                         " holds images of 32 x 32 pixels, not 16 x 16 as expected."))
      << log.dump();
  for (unsigned short v : px16)
    ASSERT_EQ(v, 0);
}

// A Number of Frames no memory could hold is refused before it reaches the
// frame count, so it never sizes the frame tables or the frame buffer.
TEST_F(dicom_reader, absurd_frame_counts_are_refused) {
  log_capture log;
  res->RES_BUF_FRAMES->write_no_changeprocs(3);
  EXPECT_EQ(read("many_frames.dcm", -1, 0, false), 0);
  EXPECT_EQ(res->RES_BUF_FRAMES->pending_value, 3);
  EXPECT_TRUE(log.has(wxLOG_Warning, "The DICOM file " + dicom_fixture("many_frames.dcm") +
                                         " holds 2000000000 frames, more than the 1000000 that can be loaded."))
      << log.dump();
  log.clear();
  EXPECT_EQ(read("many_frames.dcm", -2, 0, false), 0);
  EXPECT_TRUE(dir_info.empty());
  EXPECT_TRUE(log.entries().empty()) << log.dump();
}

// A CT file without Rescale Intercept and Slope: slope 1, intercept -1000,
// and no "HU" (that needs a rescale).
TEST_F(dicom_reader, ct_without_rescale_keeps_the_default_intercept) {
  ASSERT_EQ(read("ct_norescale.dcm", -1, 0, false), 256);
  EXPECT_EQ(res->RES_DICOM_HUM->pending_value, 1);
  EXPECT_EQ(res->RES_DICOM_HUB->pending_value, -1000);
  EXPECT_EQ(res->RES_DICOM_UNITS->pending_value, "??");
  EXPECT_EQ(dicom_utility::dicom.source, "CT");
}
