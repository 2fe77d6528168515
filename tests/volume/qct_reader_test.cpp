// The QCT reader on files laid out by tests/data/make/make_qct.py, and on
// copies with single fields changed.

#include "reader_fixture.h"
#include "volume_fixture_util.h"

#include <cmath>

namespace {

// Runs the QCT reader on a six-record scan and on damaged copies, checking what it accepts and
// what each frame holds. A test either probes a file, which only returns a verdict, or goes
// through the inherited header and frame reads, which fill the shared resources and the volume
// tables. Damaged copies go to a scratch folder, so the committed fixtures stay as they are. Frame
// numbers count from the first marked record, so in scan.qct frame k is record k + 2.
class qct_reader_test : public reader_fixture {
protected:
  // Frame and index both -1, with no buffers, ask only whether the reader takes the file: 1 for
  // yes, 0 for no.
  long probe(const std::string &path) {
    return dicom_utility::read_qct_data(wxFileName(path), -1, -1, nullptr, nullptr);
  }
  // scan.qct with one field changed (n = 6 slices, table at 40).
  template <typename T> std::string patched(size_t offset, T value) {
    auto bytes = vtest::slurp(vtest::data("qct/scan.qct"));
    vtest::poke(bytes, offset, value);
    vtest::spit(dir / "p.qct", bytes);
    return dir / "p.qct";
  }
  // The table holds one four-byte file offset per record, so record 2 has its entry at byte 48.
  // Fields inside a record are patched relative to the value returned.
  int32_t record_offset(int k) {
    const auto bytes = vtest::slurp(vtest::data("qct/scan.qct"));
    int32_t v;
    std::memcpy(&v, bytes.data() + 40 + 4 * k, 4);
    return v;
  }
  vtest::scratch_dir dir;
};

TEST_F(qct_reader_test, VolumeStartsAtTheFirstMarkedRecord) {
  const std::string f = vtest::data("qct/scan.qct");
  EXPECT_EQ(probe(f), 1);
  const auto fr = load(f);
  ASSERT_EQ(frames(), 4); // six records, the first two before the mark
  ASSERT_EQ(fr.size(), 4u);
  EXPECT_EQ(width(), 8);
  EXPECT_EQ(height(), 6);
  EXPECT_NEAR(res->RES_XSCALE->value, 0.05, 1e-9);
  EXPECT_NEAR(res->RES_YSCALE->value, 0.0625, 1e-9);
  EXPECT_EQ(res->RES_DICOM_HUB->value, -1000);
  EXPECT_EQ(res->RES_DICOM_UNITS->value, "HU");
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(fr[k].result, 48);
    // Column 3 of row 1; frame 0 is record 2 and so gives 1213.
    EXPECT_EQ(fr[k].p16[1 * 8 + 3], 1000 + 3 + 10 + 100 * (k + 2)) << k; // record k + 2
    // Lengths in the file are ten times those of the pose: frame 0 lies at (-20 + 3) / 10 = -1.7.
    EXPECT_NEAR(fr[k].pose[2], (-20 + 1.5 * (k + 2)) / 10, 1e-6);
  }
  EXPECT_NEAR(dicom_utility::dicom.slice_thickness, 0.15, 1e-7);
  // The per-frame table keeps the file's own spacing, ten times the 0.05 in RES_XSCALE.
  EXPECT_EQ(dicom_utility::dicom_xscale[0], 0.5);
}

TEST_F(qct_reader_test, ScanDateIsShownWhenFrameZeroIsRead) {
  const std::string f = vtest::data("qct/scan.qct");
  ASSERT_GT(read_header(f), 0);
  EXPECT_NE(res->RES_ALERT_STRING->pending_value.substr(0, 7), "Scanned");
  read_frame(f, 0, 0);
  // No batch is applied after a frame read, so the text is still in the pending value.
  EXPECT_EQ(res->RES_ALERT_STRING->pending_value, "Scanned on 07/03/2019, DOB 21/11/1950");
}

TEST_F(qct_reader_test, HeaderAndRecordChecks) {
  const int32_t rec = record_offset(2);
  struct check {
    const char *what;
    std::string path;
  };
  const std::vector<check> cases = {
      {"format marker 2", patched<int32_t>(32, 2)},
      {"no slices", patched<int32_t>(36, 0)},
      {"2049 slices", patched<int32_t>(36, 2049)},
      {"record kind 0", patched<int32_t>(rec, 0)},
      {"negative width", patched<int32_t>(rec + 8, -8)},
      {"spacing -0.5", patched<float>(rec + 24, -0.5f)},
      {"table entry past the end", patched<int32_t>(40 + 8, 1 << 30)},
  };
  for (const check &c : cases) {
    log_capture log;
    EXPECT_EQ(probe(c.path), 0) << c.what;
    EXPECT_TRUE(log.entries().empty());
  }
  // A NaN spacing passes.
  EXPECT_EQ(probe(patched<float>(rec + 24, NAN)), 1);
}

TEST_F(qct_reader_test, WithoutAMarkTheProbeChecksTheLastRecordAndTheHeaderFails) {
  const std::string f = vtest::data("qct/unmarked.qct");
  EXPECT_EQ(probe(f), 1);
  // Index 0 in place of -1 makes this the header read, which can refuse a file the probe took.
  EXPECT_EQ(dicom_utility::read_qct_data(wxFileName(f), -1, 0, nullptr, nullptr), 0);
}

TEST_F(qct_reader_test, PixelsCutShortFailTheFrame) {
  auto bytes = vtest::slurp(vtest::data("qct/scan.qct"));
  // Twenty bytes are less than one slice of 48 pixels, so only the last frame, 3, is cut.
  bytes.resize(bytes.size() - 20);
  vtest::spit(dir / "cut.qct", bytes);
  ASSERT_GT(read_header(dir / "cut.qct"), 0);
  EXPECT_EQ(read_frame(dir / "cut.qct", 2, 2).result, 48);
  const loaded_frame last = read_frame(dir / "cut.qct", 3, 3);
  EXPECT_EQ(last.result, 0);
  // The buffer was filled with 0xABCD beforehand, so a zero here was written by the reader.
  EXPECT_EQ(last.p16[47], 0);
}

// One record of another size fails its frame alone: the frames after it are
// still read from the QCT file.
TEST_F(qct_reader_test, RecordOfAnotherSizeFailsOnlyItsFrame) {
  const std::string f = patched<int32_t>(record_offset(3) + 8, 4); // volume slice 1
  ASSERT_GT(read_header(f), 0);
  EXPECT_EQ(read_frame(f, 0, 0).result, 48);
  EXPECT_EQ(read_frame(f, 1, 1).result, 0);
  // This flag outlasts the call, so a failed frame has to leave it set for the reads that follow.
  EXPECT_TRUE(dicom_utility::is_qct);
  const loaded_frame next = read_frame(f, 2, 2);
  EXPECT_EQ(next.result, 48);
  EXPECT_EQ(next.p16[1 * 8 + 3], 1000 + 3 + 10 + 100 * 4); // record 4
}

} // namespace
