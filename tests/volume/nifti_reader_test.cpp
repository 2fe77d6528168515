// The NIfTI and Analyze reader on files nibabel wrote: recognition, values,
// scaling, orientation, offsets, refusals and the one-pass reading of
// compressed volumes.

#include "volume/nifti_reader.h"
#include "volume_fixture_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Checks nifti_reader against fixture volumes whose samples follow a formula, so ramp gives the
// expected value at a place without a stored copy. open_at reads the header into info and sets the
// slice to start from; each read_slice then fills one slice and moves on to the next, so the tests
// read in order from the slice they opened. A stored 16-bit number stands for stored * hum + hub,
// and signed data are stored with 32768 added. Tests of damaged or unusual headers patch a copy of
// a fixture in a scratch folder and open that.
constexpr int W = 16, H = 12, D = 5;

// With lo 0 the last sample of the last slice is 15 + 110 + 400 = 525. Values repeat within a
// slice, since x = 10, y = 0 gives the same as x = 0, y = 1.
long ramp(int x, int y, int z, long lo) { return x + 10 * y + 100 * z + lo; }

// The scale applies to the expected numbers, not to v. The ASSERT returns from this helper alone,
// so after a list of the wrong length the calling test still goes on to its next check.
void expect_near(const vertex3d &v, const std::vector<double> &e, double scale, const char *what) {
  ASSERT_EQ(e.size(), 3u) << what;
  EXPECT_NEAR(v.x, e[0] * scale, 1e-5) << what;
  EXPECT_NEAR(v.y, e[1] * scale, 1e-5) << what;
  EXPECT_NEAR(v.z, e[2] * scale, 1e-5) << what;
}

// lo and sign describe the numbers as stored, before hum and hub. In mr_nifti2.nii the first
// sample is stored as 0 and stands for 0 * 2 - 1000 = -1000, while in ct_int16.nii it is stored as
// 31744 and stands for 31744 - 32768 = -1024.
struct value_case {
  const char *file;
  long lo;         // ramp start in file values
  bool sign;       // stored with 32768 added
  double hum, hub; // expected scaling
};

class nifti_values : public ::testing::TestWithParam<value_case> {};

TEST_P(nifti_values, EverySliceHoldsTheFileValuesInOffsetForm) {
  const value_case c = GetParam();
  nifti_reader r;
  ASSERT_EQ(r.open_at(vtest::data(std::string("nifti/") + c.file), 0), nifti_open_status::ok);
  EXPECT_EQ(r.info.xpixels, W);
  EXPECT_EQ(r.info.ypixels, H);
  EXPECT_EQ(r.info.frames, D);
  EXPECT_DOUBLE_EQ(r.info.hum, c.hum);
  EXPECT_DOUBLE_EQ(r.info.hub, c.hub);
  std::vector<unsigned short> p16(W * H);
  std::vector<unsigned char> p8(W * H);
  // One open_at serves all five reads, so a read that left the stream anywhere but at the start of
  // the next slice would show up from z = 1 on.
  for (int z = 0; z < D; ++z) {
    ASSERT_TRUE(r.read_slice(p16.data(), p8.data()).ok) << z;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(p16[y * W + x], ramp(x, y, z, c.lo) + (c.sign ? 32768 : 0)) << c.file << " " << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(files, nifti_values,
                         ::testing::Values(value_case{"ct_int16.nii", -1024, true, 1, -32768},
                                           value_case{"ct_int16.nii.gz", -1024, true, 1, -32768},
                                           value_case{"four_d1.nii", -1024, true, 1, -32768},
                                           value_case{"mr_nifti2.nii", 0, false, 2, -1000},
                                           value_case{"analyze.hdr", -1024, true, 1, -32768}));

// The first sample worked through: -1024 + 32768 = 31744, and adding hub gives -1024 back. A null
// 8-bit buffer is accepted for 16-bit data.
TEST(nifti_reader, SignedMinus1024IsStoredAs31744) {
  nifti_reader r;
  ASSERT_EQ(r.open_at(vtest::data("nifti/ct_int16.nii"), 0), nifti_open_status::ok);
  std::vector<unsigned short> p16(W * H);
  ASSERT_TRUE(r.read_slice(p16.data(), nullptr).ok);
  EXPECT_EQ(p16[0], 31744);
  EXPECT_EQ(r.info.hub, -32768);
}

TEST(nifti_reader, EightBitPairFillsOnlyThe8BitImage) {
  nifti_reader r;
  ASSERT_EQ(r.open_at(vtest::data("nifti/pair8.hdr"), 2), nifti_open_status::ok);
  EXPECT_TRUE(r.info.nii);
  EXPECT_TRUE(r.info.separate_img);
  EXPECT_EQ(r.info.datasize, 1);
  // The fill of 7 is a marker: it must survive the read, because samples of one byte go to p8
  // alone. The sample checked below is 5 + 30 + 200 = 235 in slice 2, which still fits a byte.
  std::vector<unsigned short> p16(W * H, 7);
  std::vector<unsigned char> p8(W * H);
  ASSERT_TRUE(r.read_slice(p16.data(), p8.data()).ok);
  EXPECT_EQ(p8[3 * W + 5], ramp(5, 3, 2, 0));
  EXPECT_EQ(p16[0], 7);
}

// expect is the name of the .expect file without its ending. oriented is false for two of the
// files whose directions are nevertheless compared, so the flag is separate from having axes at
// all.
struct orient_case {
  const char *file;
  const char *expect;
  bool oriented;
};

TEST(nifti_reader, DirectionsAndOriginFollowTheHeaderCodes) {
  for (const orient_case c : {orient_case{"ct_int16.nii", "ct_int16", true}, orient_case{"qfac.nii", "qfac", true},
                              orient_case{"mr_nifti2.nii", "mr_nifti2", true}, orient_case{"pair8.hdr", "pair8", false},
                              orient_case{"analyze.hdr", "analyze", false}}) {
    SCOPED_TRACE(c.file);
    nifti_reader r;
    ASSERT_EQ(r.open_at(vtest::data(std::string("nifti/") + c.file), 0), nifti_open_status::ok);
    const auto e = vtest::read_expect(vtest::data(std::string("nifti/") + c.expect + ".expect"));
    expect_near(r.info.nx, e.at("nx"), 1, "nx");
    expect_near(r.info.ny, e.at("ny"), 1, "ny");
    expect_near(r.info.nz, e.at("nz"), 1, "nz");
    // The expected position is in millimetres and info.offset in centimetres, hence the factor
    // 0.1; the directions are unit vectors and take 1.
    expect_near(r.info.offset, e.at("offset_mm"), 0.1, "offset");
    EXPECT_EQ(r.info.oriented, c.oriented);
  }
}

// NIfTI axes point right, anterior and superior, while LPS points left, posterior and superior.
// Turning one into the other negates x and y and leaves z, which gives the two -1 entries here.
TEST(nifti_reader, WithoutQformOrSformTheDirectionsAreTheDataAxesTurnedToLps) {
  nifti_reader r;
  ASSERT_EQ(r.open_at(vtest::data("nifti/float32.nii"), 0), nifti_open_status::ok);
  EXPECT_EQ(r.info.nx, vertex3d(-1, 0, 0));
  EXPECT_EQ(r.info.ny, vertex3d(0, -1, 0));
  EXPECT_EQ(r.info.nz, vertex3d(0, 0, 1));
  EXPECT_EQ(r.info.offset, vertex3d(0, 0, 0));
  EXPECT_FALSE(r.info.oriented);
}

// A name that does not exist and a text file both give not_format, so the status does not tell
// them apart. After each of these refusals the stream must be closed again.
TEST(nifti_reader, RefusalsAndFilesOfOtherFormats) {
  struct refusal {
    const char *file;
    nifti_open_status status;
  };
  for (const refusal c :
       {refusal{"four_d2.nii", nifti_open_status::not_3d}, refusal{"flat2d.nii", nifti_open_status::not_3d},
        refusal{"float64.nii", nifti_open_status::bad_type}, refusal{"big_endian.nii", nifti_open_status::big_endian},
        refusal{"absent.nii", nifti_open_status::not_format},
        refusal{"ct_int16.expect", nifti_open_status::not_format}}) {
    nifti_reader r;
    EXPECT_EQ(r.open_at(vtest::data(std::string("nifti/") + c.file), 0), c.status) << c.file;
    EXPECT_FALSE(r.stream.is_open()) << c.file;
  }
}

// Opened without a survey, float samples take the plain offset form: one
// beyond it is held at the store's end and flagged, and NaN means 0.
TEST(nifti_reader, FloatSamplesBeyondThePlainFormAreFlaggedAndNaNMeansZero) {
  nifti_reader r;
  ASSERT_EQ(r.open_at(vtest::data("nifti/float32.nii"), 1), nifti_open_status::ok);
  EXPECT_FALSE(r.surveyed_now);
  EXPECT_EQ(r.info.hum, 1);
  EXPECT_EQ(r.info.hub, -32768);
  std::vector<unsigned short> p16(W * H);
  const nifti_slice_result res = r.read_slice(p16.data(), nullptr);
  ASSERT_TRUE(res.ok);
  EXPECT_TRUE(res.out_of_range);
  // 40000.5 + 32768 is 72768.5, beyond the 16 bits of the store, so the sample is held at 65535
  // and res.out_of_range is set.
  EXPECT_EQ(p16[2 * W + 3], 65535); // 40000.5
  EXPECT_EQ(p16[2 * W + 4], 32768); // NaN
  EXPECT_EQ(p16[0], ramp(0, 0, 1, -1024) + 32768);
  // The read goes on to slice 2, showing that a flagged slice does not stop the ones after it.
  ASSERT_TRUE(r.read_slice(p16.data(), nullptr).ok);
  bool flag = false;
  EXPECT_EQ(nifti_sample_to_stored(1e30f, r.info, &flag), 65535);
  EXPECT_TRUE(flag);
  flag = false;
  // Minus infinity is not held at the low end of the store, as a large finite value is at the high
  // end. It is taken as 0 like NaN, so it becomes 32768 and leaves the flag alone.
  EXPECT_EQ(nifti_sample_to_stored(-INFINITY, r.info, &flag), 32768);
  EXPECT_FALSE(flag);
}

// Surveyed first, every float sample is held within half a step of its value:
// the scale spans the lowest to the highest, and a NaN is counted and means 0.
TEST(nifti_reader, SurveyedFloatSamplesAreHeldByAScaleThatSpansThem) {
  nifti_reader r;
  // The final true asks for the survey. It covers the whole volume although reading starts at
  // slice 1: the lowest value found, -1024, is the first sample of slice 0, while the ramp in
  // slice 1 starts at -924.
  ASSERT_EQ(r.open_at(vtest::data("nifti/float32.nii"), 1, 0, true), nifti_open_status::ok);
  ASSERT_TRUE(r.surveyed_now);
  EXPECT_EQ(r.survey.lo, -1024);
  EXPECT_EQ(r.survey.hi, 40000.5);
  EXPECT_TRUE(r.survey.lost);
  EXPECT_EQ(r.survey.not_finite, 1);
  // The span from -1024 to 40000.5 is 41024.5, shared over 65535 steps of about 0.626. Stored 0 is
  // then the lowest value and 65535 the highest, so nothing is out of range any more.
  const double step = 41024.5 / 65535;
  EXPECT_NEAR(r.info.hum, step, 1e-12);
  EXPECT_EQ(r.info.hub, -1024);
  std::vector<unsigned short> p16(W * H);
  const nifti_slice_result res = r.read_slice(p16.data(), nullptr);
  ASSERT_TRUE(res.ok);
  EXPECT_FALSE(res.out_of_range);
  EXPECT_EQ(p16[2 * W + 3], 65535);
  // Zero has no exact stored number on this scale. The nearest is 1636, which stands for about
  // 0.13, inside the half step of 0.31.
  EXPECT_LE(std::fabs(step * p16[2 * W + 4] - 1024), step / 2); // NaN: 0
  // Row 2 is checked without x = 3 and x = 4, which hold 40000.5 and NaN in place of the ramp.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (y != 2 || x < 3 || x > 4) {
        EXPECT_LE(std::fabs(step * p16[y * W + x] - 1024 - ramp(x, y, 1, -1024)), step / 2) << x << "," << y;
      }
}

TEST(nifti_reader, CompressedVolumeIsInflatedOnceUnlessAnEarlierSliceIsAsked) {
  nifti_reader r;
  const std::string f = vtest::data("nifti/ct_int16.nii.gz");
  // The counter is shared by all streams and keeps counting across tests, so only differences from
  // this starting value mean anything.
  const long before = volume_stream::compressed_opens;
  std::vector<unsigned short> p16(W * H);
  ASSERT_EQ(r.open_at(f, 1), nifti_open_status::ok);
  ASSERT_TRUE(r.read_slice(p16.data(), nullptr).ok);
  // After slice 1 was read the stream stands at slice 2, so slice 3 is reached by inflating past
  // one slice. Going back to slice 2 later cannot be done that way, and costs the second open.
  ASSERT_EQ(r.open_at(f, 3), nifti_open_status::ok); // forward: skips slice 2
  ASSERT_TRUE(r.read_slice(p16.data(), nullptr).ok);
  EXPECT_EQ(p16[0], ramp(0, 0, 3, -1024) + 32768);
  EXPECT_EQ(volume_stream::compressed_opens, before + 1);
  ASSERT_EQ(r.open_at(f, 2), nifti_open_status::ok); // backward: opens again
  ASSERT_TRUE(r.read_slice(p16.data(), nullptr).ok);
  EXPECT_EQ(p16[0], ramp(0, 0, 2, -1024) + 32768);
  EXPECT_EQ(volume_stream::compressed_opens, before + 2);
}

TEST(nifti_reader, VoxOffsetRulesAndPerSliceGap) {
  vtest::scratch_dir dir;
  std::vector<unsigned short> p16(W * H);
  // A single file whose vox_offset is 0 or 352.9 still reads from byte 352.
  for (float vox : {0.0f, 352.9f}) {
    // Byte 108 of a NIfTI-1 header holds vox_offset as a float. 352.9 loses its fraction, and 0 is
    // raised to 352, the first place data can start after the header in a single file.
    auto bytes = vtest::slurp(vtest::data("nifti/ct_int16.nii"));
    vtest::poke(bytes, 108, vox);
    vtest::spit(dir / "v.nii", bytes);
    nifti_reader r;
    ASSERT_EQ(r.open_at(dir / "v.nii", 0), nifti_open_status::ok) << vox;
    EXPECT_EQ(r.info.abs_offset, 352);
    ASSERT_TRUE(r.read_slice(p16.data(), nullptr).ok);
    EXPECT_EQ(p16[0], 31744);
  }
  // Analyze with vox_offset -16: 16 bytes before every slice, the first included.
  auto hdr = vtest::slurp(vtest::data("nifti/analyze.hdr"));
  vtest::poke(hdr, 108, -16.0f);
  vtest::spit(dir / "gap.hdr", hdr);
  const auto img = vtest::slurp(vtest::data("nifti/analyze.img"));
  std::vector<unsigned char> gapped;
  for (int z = 0; z < D; ++z) {
    // Each slice takes 16 + 384 = 400 bytes here. The filler 0xEE would spoil the samples compared
    // below if it were read as data.
    gapped.insert(gapped.end(), 16, 0xEE);
    gapped.insert(gapped.end(), img.begin() + z * W * H * 2, img.begin() + (z + 1) * W * H * 2);
  }
  vtest::spit(dir / "gap.img", gapped);
  nifti_reader r;
  // Starting at slice 1 makes the reader count the gaps of skipped slices too: its samples begin
  // at 400 + 16 = 416. The first and last samples are both checked, so a shift at either end is
  // seen.
  ASSERT_EQ(r.open_at(dir / "gap.hdr", 1), nifti_open_status::ok);
  for (int z = 1; z < D; ++z) {
    ASSERT_TRUE(r.read_slice(p16.data(), nullptr).ok);
    EXPECT_EQ(p16[0], ramp(0, 0, z, -1024) + 32768) << z;
    EXPECT_EQ(p16[W * H - 1], ramp(W - 1, H - 1, z, -1024) + 32768) << z;
  }
}

TEST(nifti_reader, HeaderSizesAndOffsetsAreCheckedBeforeUse) {
  vtest::scratch_dir dir;
  struct patch {
    const char *what;
    std::string base;
    size_t offset;
    // Also carries the number for kind 2, which is narrowed to 16 bits when it is written.
    int64_t i64;
    float f32;
    int kind; // 0: int64, 1: float, 2: int16
  };
  // The sizes are chosen to break arithmetic: 16 * 12 * 2^62 samples is a multiple of 2^64 and
  // would wrap to 0, which looks harmless. Converting NaN or 3e38 to an integer is undefined in
  // C++, so those offsets have to be turned down as floats.
  const std::vector<patch> patches = {
      {"NIfTI-2 width 2^40", "nifti/mr_nifti2.nii", 24, int64_t(1) << 40, 0, 0},
      {"NIfTI-2 slices 2^62", "nifti/mr_nifti2.nii", 40, int64_t(1) << 62, 0, 0},
      {"NIfTI-2 negative height", "nifti/mr_nifti2.nii", 32, -5, 0, 0},
      {"NIfTI-2 vox_offset -2^63", "nifti/mr_nifti2.nii", 168, INT64_MIN, 0, 0},
      {"NIfTI-1 NaN vox_offset", "nifti/ct_int16.nii", 108, 0, NAN, 1},
      {"NIfTI-1 huge vox_offset", "nifti/ct_int16.nii", 108, 0, 3e38f, 1},
      {"NIfTI-1 negative width", "nifti/ct_int16.nii", 42, -16, 0, 2},
  };
  for (const patch &p : patches) {
    auto bytes = vtest::slurp(vtest::data(p.base));
    if (p.kind == 0) vtest::poke(bytes, p.offset, p.i64);
    if (p.kind == 1) vtest::poke(bytes, p.offset, p.f32);
    if (p.kind == 2) vtest::poke(bytes, p.offset, (int16_t)p.i64);
    vtest::spit(dir / "p.nii", bytes);
    nifti_reader r;
    EXPECT_EQ(r.open_at(dir / "p.nii", 0), nifti_open_status::bad_sizes) << p.what;
  }
}

TEST(nifti_reader, ShortFileFailsTheSliceAndZeroesWhatWasNotRead) {
  vtest::scratch_dir dir;
  auto bytes = vtest::slurp(vtest::data("nifti/ct_int16.nii"));
  // That is 352 + 768 + 96 = 1216 bytes. The header still promises five slices, and open_at
  // accepts it; the shortage only appears at the third read.
  bytes.resize(352 + 2 * W * H * 2 + W * 2 * 3); // two slices and three rows
  vtest::spit(dir / "short.nii", bytes);
  nifti_reader r;
  ASSERT_EQ(r.open_at(dir / "short.nii", 0), nifti_open_status::ok);
  std::vector<unsigned short> p16(W * H, 0x5555);
  ASSERT_TRUE(r.read_slice(p16.data(), nullptr).ok);
  ASSERT_TRUE(r.read_slice(p16.data(), nullptr).ok);
  // Filled anew because the two good reads have overwritten the marker. Without it, a zero in the
  // rows that were not read could not be told from leftovers.
  std::fill(p16.begin(), p16.end(), 0x5555);
  EXPECT_FALSE(r.read_slice(p16.data(), nullptr).ok);
  EXPECT_EQ(p16[2 * W + 1], ramp(1, 2, 2, -1024) + 32768);
  // Missing samples are a plain stored 0, not the 32768 that stands for the value 0 in signed
  // data.
  EXPECT_EQ(p16[3 * W], 0);
  EXPECT_EQ(p16[W * H - 1], 0);
}

TEST(nifti_reader, MissingDetachedDataFile) {
  vtest::scratch_dir dir;
  vtest::spit(dir / "lonely.hdr", vtest::slurp(vtest::data("nifti/pair8.hdr")));
  nifti_reader r;
  EXPECT_EQ(r.open_at(dir / "lonely.hdr", -1), nifti_open_status::no_data_file);
  // data_file holds the bare name looked for, without its folder, and is filled in even though the
  // open failed.
  EXPECT_EQ(r.data_file, "lonely.img");
  // A folder in the data file's place is no data file either.
  std::filesystem::create_directory(dir / "lonely.img");
  EXPECT_EQ(r.open_at(dir / "lonely.hdr", -1), nifti_open_status::no_data_file);
}

// A compressed pair header is recognised and refused; a name in capitals is
// read as the same name in small letters.
TEST(nifti_reader, CompressedPairHeaderIsRefusedAndUpperCaseExtensionIsRead) {
  vtest::scratch_dir dir;
  // gzip a pair header with the system's gzip, keeping the .img beside it.
  vtest::spit(dir / "p.hdr", vtest::slurp(vtest::data("nifti/pair8.hdr")));
  vtest::spit(dir / "p.img", vtest::slurp(vtest::data("nifti/pair8.img")));
  // -k keeps p.hdr beside the new p.hdr.gz. With p.img there as well, the refusal can only come
  // from the header being compressed, not from absent data.
  ASSERT_EQ(std::system(("gzip -k " + (dir / "p.hdr")).c_str()), 0);
  nifti_reader r;
  EXPECT_EQ(r.open_at(dir / "p.hdr.gz", 0), nifti_open_status::compressed_pair);
  vtest::spit(dir / "UP.NII.GZ", vtest::slurp(vtest::data("nifti/ct_int16.nii.gz")));
  EXPECT_EQ(r.open_at(dir / "UP.NII.GZ", 0), nifti_open_status::ok);
  EXPECT_EQ(r.info.xpixels, W);
}

} // namespace
