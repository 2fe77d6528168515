// The NRRD reader: header rules and messages, attached and detached, raw and
// gzip data, directions and spacings, values and poses.

#include "reader_fixture.h"
#include "volume_fixture_util.h"

#include "core/geometry.h"

namespace {

// Drives the NRRD reader at two depths. probe passes no buffers and returns 1 for an accepted
// file, 0 for one of another format and -1 for a refusal, while read_header, read_frame and load
// from the base fixture go on to the settings in res, the shared state in dicom_utility and the
// samples. Headers are written as text through attached or come from fixture files. Warnings are
// part of what is tested, so a log_capture has to exist before the call whose messages it is to
// hold.
class nrrd_reader_test : public reader_fixture {
protected:
  long probe(const std::string &path) {
    return dicom_utility::read_nrrd_data(wxFileName(path), -1, -1, nullptr, nullptr, nullptr);
  }
  // An attached 2 x 2 x 1 file of unsigned chars after the given header lines.
  std::string attached(const std::string &name, const std::string &first, const std::string &fields) {
    // fields must end with its own line end. The one added after it then makes the empty line that
    // closes an NRRD header, and the four bytes 1, 2, 3, 4 behind it are the samples.
    const std::string path = dir / name;
    vtest::spit(path, first + "\n" + fields + "\n" + std::string("\x01\x02\x03\x04", 4));
    return path;
  }
  // Belongs to the fixture object, which GoogleTest builds anew for each test, so file names such
  // as r.nrrd can be used again without meeting one from another test.
  vtest::scratch_dir dir;
  const std::string plain = "type: uchar\ndimension: 3\nsizes: 2 2 1\nspacings: 1 1 1\nspace origin: (0,0,0)\n"
                            "space directions: (1,0,0) (0,1,0) (0,0,1)\nencoding: raw\n";
  const char *general = "This NRRD file does not contain all the information Kelmorant requires.";
};

// Versions 0001 and 0005 are both accepted, while the bare word without a version counts as
// another format. A result of 0 must come without a warning, also for a file that does not exist;
// only a refusal of -1 speaks.
TEST_F(nrrd_reader_test, MagicLines) {
  log_capture log;
  EXPECT_EQ(probe(attached("a.nrrd", "NRRD0005", plain)), 1);
  EXPECT_EQ(probe(attached("b.nrrd", "NRRD0001", plain)), 1);
  EXPECT_EQ(probe(attached("c.nrrd", "NRRD", plain)), 0);
  EXPECT_EQ(probe(attached("d.nrrd", "P5 2 2 255", plain)), 0);
  EXPECT_EQ(probe(dir / "absent.nrrd"), 0);
  EXPECT_TRUE(log.entries().empty()) << log.dump();
}

// value has to be a string literal, since it is joined to its neighbours by the compiler. The
// limits act separately: 65536 by 65536 keeps to the limit for a row or column, but is 4294967296
// samples, sixteen times what a slice may have.
#define SIZES(value)                                                                                                   \
  "The NRRD file 'r.nrrd' gives sizes: " value ": Kelmorant reads three sizes of whole numbers from 1, at most 65536 " \
  "a row or column, 268435456 samples a slice and 1000000 slices."

// Each row of the table has general set to false, so the loop asserts that the general message
// stays away when a field is named. The general message is expected from the two cases after the
// loop, where the header itself is broken.
TEST_F(nrrd_reader_test, RefusalsGiveTheirMessageThenTheGeneralOne) {
  struct refusal {
    const char *fields;
    const char *message; // nullptr: the general message alone
    bool general;        // the general message follows the refusal's own
  };
  // Only the first row gives a type. The others lack it and must still be refused for the field
  // they are about, not for what is absent. Values are quoted in the message as written, as with
  // the two spaces in "Space  Origin", which keep that line from matching the known field.
  const std::vector<refusal> cases = {
      // Fields whose value no reading takes name it, and say no more.
      {"type: float\nsizes: 2 2 1\n",
       "The NRRD file 'r.nrrd' gives type: float: Kelmorant reads NRRD samples of 8 or 16 bits that are whole "
       "numbers only.",
       false},
      {"space: 3D-left-handed\nsizes: 2 2 1\n",
       "The NRRD file 'r.nrrd' gives space: 3D-left-handed: its axes are left-handed, and Kelmorant places NRRD "
       "samples "
       "in right-handed spaces only.",
       false},
      {"space: RAS-ish\nsizes: 2 2 1\n",
       "The NRRD file 'r.nrrd' gives space: RAS-ish: Kelmorant places NRRD samples in the spaces LPS, RAS, LAS, their "
       "forms with time, scanner-xyz and 3D-right-handed only.",
       false},
      {"encoding: bzip2\nsizes: 2 2 1\n",
       "The NRRD file 'r.nrrd' gives encoding: bzip2: Kelmorant reads raw or gzip NRRD data only.", false},
      {"dimension: 4\nsizes: 2 2 1 1\n",
       "The NRRD file 'r.nrrd' gives dimension: 4: Kelmorant reads NRRD volumes of three dimensions only.", false},
      // Values that are no numbers, or too few, or sizes out of range, a byte
      // order that is neither, no sizes and a field the format does not
      // define: named, where each gave the general message alone.
      {"sizes: 2 two 1\n", SIZES("2 two 1"), false},
      {"sizes: 2 2\n", SIZES("2 2"), false},
      {"sizes: 2 0 1\n", SIZES("2 0 1"), false},
      {"sizes: 99999999 99999999 1\n", SIZES("99999999 99999999 1"), false},
      {"sizes: 2 2 1\nspacings:\n",
       "The NRRD file 'r.nrrd' gives spacings with no value: Kelmorant reads a spacing of one number for each of three "
       "axes.",
       false},
      {"spacings: 1 1 1\n",
       "The NRRD file 'r.nrrd' gives no sizes: Kelmorant needs the number of samples along each axis.", false},
      {"endian: middle\nsizes: 2 2 1\n",
       "The NRRD file 'r.nrrd' gives endian: middle: the byte order of NRRD data is little or big.", false},
      {"sizes: 2 2 1\nSpace  Origin: (1,2,3)\n",
       "The NRRD file 'r.nrrd' gives Space  Origin: (1,2,3): this is no NRRD field, and Kelmorant cannot tell what it "
       "would change.",
       false},
  };
  // The file is always called r.nrrd because the expected messages quote that name. Each round
  // overwrites it and captures its own log, so a warning from one row cannot satisfy or spoil the
  // next.
  for (const refusal &c : cases) {
    log_capture log;
    EXPECT_EQ(probe(attached("r.nrrd", "NRRD0004", c.fields)), -1) << c.fields;
    if (c.message) {
      EXPECT_TRUE(log.has(wxLOG_Warning, c.message)) << log.dump();
    }
    EXPECT_EQ(log.has(wxLOG_Warning, general), c.general) << c.fields << log.dump();
  }
  // A line too long to be a header line refuses the file rather than ending
  // the header in its middle.
  {
    log_capture log;
    // Everything before the long line is a complete, acceptable header, so its 70000 characters
    // are the only reason left for the refusal.
    const std::string fields = plain + "# " + std::string(70000, 'x') + "\n";
    EXPECT_EQ(probe(attached("long.nrrd", "NRRD0004", fields)), -1);
    EXPECT_TRUE(log.has(wxLOG_Warning, general)) << log.dump();
  }
  // A last line without its line end.
  vtest::spit(dir / "cut.nrrd", std::string("NRRD0004\ntype: uchar\nsizes: 2 2 1"));
  // The header stops in the middle of the sizes line, with neither a line end nor the empty line
  // that would close it.
  log_capture log;
  EXPECT_EQ(probe(dir / "cut.nrrd"), -1);
  EXPECT_TRUE(log.has(wxLOG_Warning, general)) << log.dump();
}

// Without a dimension field the fourth size is dropped: 2 2 1 3 is read as 2 by 2 samples in one
// slice. The four bytes that attached writes are then the whole volume, and read_header returns 4,
// the samples of a slice.
TEST_F(nrrd_reader_test, FourSizesWithoutDimensionReadAsThree) {
  const std::string f = attached("four.nrrd", "NRRD0004",
                                 "type: uchar\nsizes: 2 2 1 3\nspacings: 1 1 1\n"
                                 "space directions: (1,0,0) (0,1,0) (0,0,1)\n"
                                 "space origin: (0,0,0)\n");
  ASSERT_EQ(read_header(f), 4);
  EXPECT_EQ(frames(), 1);
  const loaded_frame fr = read_frame(f, 0, 0);
  EXPECT_EQ(fr.result, 4);
  EXPECT_EQ(fr.p8, (std::vector<unsigned char>{1, 2, 3, 4}));
}

TEST_F(nrrd_reader_test, MissingDetachedFileFailsAtTheProbe) {
  log_capture log;
  // The data file is looked for while the header is being probed, so a lone header is refused
  // before a frame is asked for.
  EXPECT_EQ(probe(vtest::data("nrrd/missing.nhdr")), -1);
  EXPECT_TRUE(
      log.has(wxLOG_Warning, "The detached NRRD data file 'nowhere.raw' does not exist or is not a single file."))
      << log.dump();
  // A folder under the data file's name is no data file either.
  vtest::spit(dir / "d.nhdr", std::string("NRRD0004\ntype: uchar\nsizes: 2 2 1\ndata file: sub\n"));
  // The name in the header is relative, so the folder is made beside d.nhdr. It exists when the
  // probe runs, which makes this a different case from the absent file above.
  std::filesystem::create_directory(dir / "sub");
  EXPECT_EQ(probe(dir / "d.nhdr"), -1);
}

TEST_F(nrrd_reader_test, DirectionsGiveSpacingsAndUnitAxes) {
  const std::string f = vtest::data("nrrd/bytes.nhdr");
  ASSERT_EQ(read_header(f), 16 * 12);
  // Scales are in centimetres while the header's lengths are in millimetres: 0.05 here is a
  // direction vector 0.5 mm long.
  EXPECT_DOUBLE_EQ(res->RES_XSCALE->value, 0.05);
  EXPECT_DOUBLE_EQ(res->RES_YSCALE->value, 0.05);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 127);
  const loaded_frame fr = read_frame(f, 2, 2);
  ASSERT_EQ(fr.result, 16 * 12);
  // The sample at x = 5, y = 3 of slice 2 is 235, kept as it is in the 8-bit image with no offset
  // added.
  EXPECT_EQ(fr.p8[3 * 16 + 5], 5 + 30 + 200);
  EXPECT_NEAR(dicom_utility::dicom.slice_thickness, 0.2, 1e-12); // spacing 2 mm
  matrix16d m;
  m.forward(fr.pose.data());
  EXPECT_NEAR(m.get_x().y, 1, 1e-6); // first axis along y
  EXPECT_NEAR(m.get_y().x, 1, 1e-6); // second along x
  EXPECT_NEAR(m.get_t().x, 0.1, 1e-6);
  EXPECT_NEAR(m.get_t().y, 0.2, 1e-6);
  // Each slice adds 0.2 cm along z, so slice 2 lies at 0.7. The first axis runs along y and the
  // second along x, and their cross product points to -z; a position stepped along that would be
  // -0.1, so the third direction of the file has to be used.
  EXPECT_NEAR(m.get_t().z, 0.3 + 2 * 0.2, 1e-6);
  EXPECT_TRUE(dicom_utility::dicom.oriented);
}

TEST_F(nrrd_reader_test, SignedAttachedAndGzipValues) {
  const auto ct = load(vtest::data("nrrd/ct_short.nrrd"));
  ASSERT_EQ(ct.size(), 5u);
  EXPECT_EQ(ct[0].p16[1], 31744 + 1);
  // The last sample of the volume: 525 - 1024 + 32768 = 32269.
  EXPECT_EQ(ct[4].p16[16 * 12 - 1], 15 + 110 + 400 - 1024 + 32768);
  EXPECT_EQ(res->RES_DICOM_HUB->value, -32768);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 2000);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, 4000);
  EXPECT_NEAR(res->RES_XSCALE->value, 0.07, 1e-12);
  EXPECT_NEAR(ct[3].pose[0], -4.05, 1e-5);
  // The first three numbers of a pose are its position in centimetres. Slice 3 lies three spacings
  // of 0.25 above the origin at 1.2, so at 1.95.
  EXPECT_NEAR(ct[3].pose[2], 1.2 + 3 * 0.25, 1e-5);

  // Capturing starts after the first file has been loaded, so the warning about orientation can
  // only come from the gzip file.
  log_capture log;
  const std::string gz = vtest::data("nrrd/mr_gzip.nrrd");
  ASSERT_GT(read_header(gz), 0);
  EXPECT_TRUE(log.has(wxLOG_Warning,
                      "This NRRD file does not contain a spatial orientation: presuming alignment with data axes."));
  const loaded_frame fr = read_frame(gz, 0, 3); // skips three inflated slices
  // The samples of this file are stored without the 32768 offset: 1 + 20 + 300 = 321. The last
  // argument of read_frame chose slice 3 of the file.
  EXPECT_EQ(fr.p16[2 * 16 + 1], 1 + 20 + 300);
  EXPECT_FALSE(dicom_utility::dicom.oriented); // scanner-xyz
  EXPECT_NEAR(res->RES_XSCALE->value, 0.05, 1e-12);
}

// These headers lack or contradict something but still load, unlike the refusals, so read_header
// has to succeed and the warnings tell what was presumed.
TEST_F(nrrd_reader_test, HeaderWarnings) {
  struct warned {
    const char *fields;
    std::vector<const char *> messages;
    double xscale;
  };
  // Both rows end at 0.1 cm, by different ways. The first has no spacing and takes 1 mm; the
  // second has spacings of 1 mm against directions 0.5 mm long, and following the directions would
  // give 0.05.
  const std::vector<warned> cases = {
      {"type: uchar\nsizes: 2 2 1\nspace origin: (0,0,0)\n",
       {"This NRRD file does not contain a spatial orientation: presuming alignment with data axes.",
        "This NRRD file does not contain spacing or space direction: presuming unit spacing."},
       0.1},
      {"type: uchar\nsizes: 2 2 1\nspacings: 1 1 1\nspace directions: (0.5,0,0) (0,0.5,0) (0,0,0.5)\n",
       {"This NRRD file has inconsistent scales in spacing and space direction: using spacing.",
        "This NRRD file does not contain a spatial origin: presuming (0, 0, 0)."},
       0.1},
  };
  int n = 0;
  for (const warned &c : cases) {
    log_capture log;
    ASSERT_GT(read_header(attached("w" + std::to_string(++n) + ".nrrd", "NRRD0004", c.fields)), 0);
    for (const char *m : c.messages)
      EXPECT_TRUE(log.has(wxLOG_Warning, m)) << log.dump();
    EXPECT_DOUBLE_EQ(res->RES_XSCALE->value, c.xscale);
  }
}

TEST_F(nrrd_reader_test, ShortDataFailsTheFrame) {
  const std::string f = dir / "short.nrrd";
  // Two slices of 4 by 4 shorts need 64 bytes and 40 are written, so slice 0 is whole and slice 1
  // has only its first four samples.
  vtest::spit(f, std::string("NRRD0004\ntype: short\nsizes: 4 4 2\nspacings: 1 1 1\n\n") + std::string(40, '\x01'));
  log_capture log;
  // The header is accepted although the data are too short, and slice 0 still reads in full. Only
  // the frame that runs past the end gives 0.
  ASSERT_GT(read_header(f), 0);
  EXPECT_EQ(read_frame(f, 0, 0).result, 16);
  const loaded_frame fr = read_frame(f, 1, 1);
  EXPECT_EQ(fr.result, 0);
  // The last sample of the slice lies beyond the data, and comes back as 0 even though the frame
  // failed.
  EXPECT_EQ(fr.p16[15], 0);
  // The load names the file that ends early; the frame read says nothing of
  // its own.
  EXPECT_TRUE(dicom_utility::data_ended);
  EXPECT_FALSE(log.contains("Unable to read data")) << log.dump();
}

} // namespace
