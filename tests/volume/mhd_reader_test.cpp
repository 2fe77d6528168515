// The MetaImage reader: header syntax, required fields, values and poses.

#include "reader_fixture.h"
#include "volume_fixture_util.h"

namespace {

class mhd_reader_test : public reader_fixture {
protected:
  long call(const std::string &path, long index, unsigned short *p16 = nullptr, unsigned char *p8 = nullptr) {
    return dicom_utility::read_mhd_data(wxFileName(path), index < 0 ? -1 : 0, index, p16, p8, nullptr);
  }
  vtest::scratch_dir dir;
  const std::string complete = "NDims = 3\nDimSize = 2 2 1\nElementType = MET_UCHAR\nElementSpacing = 1 1 1\n"
                               "Offset = 0 0 0\nElementDataFile = d.raw\n";
  const char *general = "This MHD file does not contain all the information Kelmorant requires.";
};

TEST_F(mhd_reader_test, ValuesAndPosesOfAVtkStyleHeader) {
  const std::string f = vtest::data("mhd/ct_short.mhd");
  const auto fr = load(f);
  ASSERT_EQ(fr.size(), 5u);
  EXPECT_EQ(dicom_utility::dicom.source, "MHD");
  EXPECT_EQ(fr[0].p16[0], 31744); // -1024
  EXPECT_EQ(fr[2].p16[3 * 16 + 5], 5 + 30 + 200 - 1024 + 32768);
  EXPECT_EQ(res->RES_DICOM_HUB->value, -32768);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 2000);
  EXPECT_NEAR(res->RES_XSCALE->value, 0.08, 1e-12);
  EXPECT_NEAR(res->RES_YSCALE->value, 0.09, 1e-12);
  // Offset 10, 20, 30 mm and third spacing 2.5: slice 4 at (1, 2, 4) cm.
  const std::array<float, 6> expected = {1, 2, 4, 0, 0, 0};
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(fr[4].pose[i], expected[i], 1e-6);
  EXPECT_NEAR(dicom_utility::dicom.slice_thickness, 0.25, 1e-12);
  EXPECT_FALSE(dicom_utility::dicom.oriented);
}

// Signed bytes are held 128 on, as signed 8-bit DICOM data is, so that every
// value keeps its sign: byte 123 means 123, byte 200 means -56.
TEST_F(mhd_reader_test, SignedCharsKeepTheirValues) {
  const auto fr = load(vtest::data("mhd/chars.mhd"));
  ASSERT_EQ(fr.size(), 5u);
  EXPECT_EQ(fr[1].p8[2 * 16 + 3] + res->RES_DICOM_HUB->value, 3 + 20 + 100);
  EXPECT_EQ(fr[2].p8[0] + res->RES_DICOM_HUB->value, 200 - 256);
  EXPECT_EQ(res->RES_DICOM_HUB->value, -128);
  EXPECT_TRUE(dicom_utility::dicom.eight_bit);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, 256);
}

// A field the volume needs is named when it is missing, and said once: the
// file is refused as the MHD file it is, so no other reader looks at it and
// says so again. Without ElementSpacing the spacing is 1 mm, as MetaIO
// takes it. Before, each gave the general message, once for the look and
// once for the header read.
TEST_F(mhd_reader_test, MissingFieldsAreNamedOrTakeMetaIOsDefault) {
  vtest::spit(dir / "d.raw", std::string(4, '\x05'));
  struct dropped {
    const char *key;
    long result;
    const char *message;
  };
  const dropped cases[] = {
      {"ElementSpacing", 4, nullptr},
      {"DimSize", 0,
       "The MHD file 'm.mhd' does not give DimSize: Kelmorant needs the number of samples along each axis."},
      {"ElementType", 0, "The MHD file 'm.mhd' does not give ElementType: Kelmorant needs the type of the samples."},
      {"ElementDataFile", 0,
       "The MHD file 'm.mhd' does not give ElementDataFile: Kelmorant needs the file that holds the samples."},
  };
  for (const dropped &c : cases) {
    std::string text;
    std::istringstream in(complete);
    const std::string key = c.key;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(key, 0) != 0) text += line + "\n";
    vtest::spit(dir / "m.mhd", text);
    log_capture log;
    EXPECT_EQ(read_header(dir / "m.mhd"), c.result) << c.key;
    if (c.message) {
      EXPECT_TRUE(log.has(wxLOG_Warning, c.message)) << c.key << log.dump();
    } else {
      EXPECT_DOUBLE_EQ(res->RES_XSCALE->value, 0.1);
    }
    EXPECT_EQ(log.entries().size(), c.message ? 1u : 0u) << c.key << log.dump();
  }
  vtest::spit(dir / "m.mhd", complete);
  log_capture log;
  EXPECT_EQ(call(dir / "m.mhd", 1), 0); // slice 1 of 1
  EXPECT_TRUE(log.has(wxLOG_Warning, general));
}

TEST_F(mhd_reader_test, SyntaxAndRefusals) {
  struct syntax {
    std::string text;
    long result;
    const char *message;
  };
  const std::vector<syntax> cases = {
      // "=" without blanks around it, as MetaIO writes it too.
      {"NDims=3\n", 1, nullptr},
      {"NDims = 4\n", -1,
       "The MHD file 's.mhd' gives NDims = 4: Kelmorant reads MHD volumes of three dimensions only."},
      {"DimSize = 2 x 1\n", -1,
       "The MHD file 's.mhd' gives DimSize = 2 x 1: Kelmorant reads three sizes of whole numbers from 1, at most 65536 "
       "a row or column, 268435456 samples a slice and 1000000 slices."},
      // Flags as MetaIO reads them, by their first letter.
      {"BinaryData = true\nCompressedData = false\n", 1, nullptr},
      {"BinaryData = 1\nCompressedData = 0\n", 1, nullptr},
      {"CompressedData = true\n", -1,
       "The MHD file 's.mhd' gives CompressedData = true: Kelmorant reads uncompressed MHD data only."},
      {"ObjectType = Mesh\n", -1, nullptr},
      {"BinaryData = False\n", -1,
       "The MHD file 's.mhd' gives BinaryData = False: Kelmorant reads binary MHD data only."},
      {"CompressedData = True\n", -1,
       "The MHD file 's.mhd' gives CompressedData = True: Kelmorant reads uncompressed MHD data only."},
      {"ElementType = MET_FLOAT\n", -1,
       "The MHD file 's.mhd' gives ElementType = MET_FLOAT: Kelmorant reads MHD samples of types MET_UCHAR, MET_CHAR, "
       "MET_USHORT and MET_SHORT only."},
  };
  for (const syntax &c : cases) {
    vtest::spit(dir / "s.mhd", c.text + complete);
    log_capture log;
    EXPECT_EQ(call(dir / "s.mhd", -1), c.result) << c.text;
    if (c.message)
      EXPECT_TRUE(log.has(wxLOG_Warning, c.message)) << log.dump();
    else
      EXPECT_TRUE(log.entries().empty()) << c.text << log.dump();
  }
}

TEST_F(mhd_reader_test, DataFileMustBeThereAndLongEnough) {
  // Samples in the header's own file (LOCAL) are not read: refused naming
  // the field, where the file was refused as not understood.
  std::string local = complete;
  local.replace(local.find("d.raw"), 5, "LOCAL");
  vtest::spit(dir / "local.mhd", local);
  {
    log_capture said;
    EXPECT_EQ(call(dir / "local.mhd", -1), -1);
    EXPECT_EQ(call(dir / "local.mhd", 0), -1);
    EXPECT_TRUE(said.has(wxLOG_Warning, "The MHD file 'local.mhd' gives ElementDataFile = LOCAL: Kelmorant reads MHD "
                                        "data held in one data file of its own only."))
        << said.dump();
  }
  // A data file that is not there is named too.
  vtest::spit(dir / "gone.mhd", complete);
  std::filesystem::remove(dir / "d.raw");
  {
    log_capture said;
    EXPECT_EQ(call(dir / "gone.mhd", -1), 1);
    EXPECT_EQ(call(dir / "gone.mhd", 0), -1);
    EXPECT_TRUE(said.has(wxLOG_Warning,
                         "The MHD file 'gone.mhd' gives ElementDataFile = d.raw, which does not exist or "
                         "is not a single file."))
        << said.dump();
  }
  // A data file shorter than the slice fails the frame; nothing unread is kept.
  vtest::spit(dir / "m.mhd", complete);
  vtest::spit(dir / "d.raw", std::string(3, '\x05'));
  ASSERT_EQ(read_header(dir / "m.mhd"), 4);
  log_capture log;
  unsigned short p16[4];
  unsigned char p8[4] = {9, 9, 9, 9};
  EXPECT_EQ(call(dir / "m.mhd", 0, p16, p8), -1);
  EXPECT_EQ(p8[2], 5);
  EXPECT_EQ(p8[3], 0);
  // The load names the file that ends early; the frame read says nothing of
  // its own.
  EXPECT_TRUE(dicom_utility::data_ended);
  EXPECT_FALSE(log.contains("Unable to read data")) << log.dump();
}

} // namespace
