#include "volume_fixture.h"

#include "resources/res_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Fake readers: each records its calls and answers what the test set.
struct call {
  std::string reader;
  wxString file; // the file it was given (the image reader: its second name)
  long frame;
  long index;
  bool multi_frame;
};
std::vector<call> calls;
long answer_qct, answer_mhd, answer_nrrd, answer_hdr, answer_image, answer_dicom;

long fake_qct(wxFileName f, long frame, long index, unsigned short *, float *) {
  calls.push_back({"qct", f.GetFullPath(), frame, index, false});
  return answer_qct;
}
long fake_mhd(wxFileName f, long frame, long index, unsigned short *, unsigned char *, float *) {
  calls.push_back({"mhd", f.GetFullPath(), frame, index, false});
  return answer_mhd;
}
long fake_nrrd(wxFileName f, long frame, long index, unsigned short *, unsigned char *, float *) {
  calls.push_back({"nrrd", f.GetFullPath(), frame, index, false});
  return answer_nrrd;
}
long fake_hdr(wxFileName f, long frame, long index, unsigned short *, unsigned char *, float *) {
  calls.push_back({"hdr", f.GetFullPath(), frame, index, false});
  return answer_hdr;
}
long fake_image(wxFileName, wxFileName name, long frame, long index, long pages, unsigned short *, unsigned char *,
                float *) {
  EXPECT_EQ(pages, 1);
  calls.push_back({"image", name.GetFullPath(), frame, index, false});
  return answer_image;
}
// Like a real reader, it reads nothing from a path that is not a file.
long fake_dicom(wxFileName name, long frame, long index, unsigned short *, unsigned char *, float *, bool multi) {
  calls.push_back({"dicom", name.GetFullPath(), frame, index, multi});
  return wxFileName::FileExists(name.GetFullPath()) ? answer_dicom : 0;
}
const volume_readers fakes = {fake_qct, fake_mhd, fake_nrrd, fake_hdr, fake_image, fake_dicom};

std::string order() {
  std::string s;
  for (auto &c : calls)
    s += (s.empty() ? "" : " ") + c.reader;
  return s;
}

class dispatch : public volume_fixture {
protected:
  void SetUp() override {
    volume_fixture::SetUp();
    calls.clear();
    answer_qct = answer_mhd = answer_nrrd = answer_hdr = answer_image = answer_dicom = 0;
    std::string tmpl = (std::filesystem::temp_directory_path() / "kel_dispatch_XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    for (const char *n : {"IM0001.dcm", "IM0002.dcm", "IM0003.dcm"})
      std::ofstream(dir / n) << "x";
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    volume_fixture::TearDown();
  }
  wxString path(const char *name) { return wxString::FromUTF8((dir / name).string()); }
  long read(const wxString &file, long frame, long index, bool pixels = true) {
    calls.clear();
    return dicom_utility::read_with(fakes, wxFileName(file), frame, index, pixels ? px16 : nullptr,
                                    pixels ? px8 : nullptr, pose);
  }
  std::filesystem::path dir;
  unsigned short px16[4];
  unsigned char px8[4];
  float pose[6];
};

TEST_F(dispatch, header_and_frame_zero_try_every_reader_in_order) {
  answer_dicom = 64;
  EXPECT_EQ(read(path("IM0001.dcm"), -1, 0, false), 64);
  EXPECT_EQ(order(), "qct mhd nrrd hdr image dicom");
  EXPECT_TRUE(dicom_utility::set_checked);
  res->RES_BUF_FRAMES->write_no_changeprocs(3);
  EXPECT_EQ(read(path("IM0001.dcm"), 0, 0), 64);
  EXPECT_EQ(order(), "qct mhd nrrd hdr image dicom");
  EXPECT_FALSE(dicom_utility::set_checked);
  // frame 0 sized the tables from the pending frame count
  EXPECT_EQ(dicom_utility::table_frames(), 3);
  EXPECT_EQ(dicom_utility::dicom_pos.size(), 3u);
  EXPECT_EQ(dicom_utility::dicom_content.size(), 3u);
  // later frames: the format readers whose flags are clear and the image
  // reader are skipped; the numbered name goes to the DICOM reader
  EXPECT_EQ(read(path("IM0001.dcm"), 1, 1), 64);
  EXPECT_EQ(order(), "dicom");
  EXPECT_EQ(calls[0].file, path("IM0002.dcm"));
  EXPECT_FALSE(calls[0].multi_frame);
  // a derived name that does not exist: the file itself, as a multi-frame file
  EXPECT_EQ(read(path("IM0003.dcm"), 2, 5), 64);
  EXPECT_EQ(calls[0].file, path("IM0003.dcm"));
  EXPECT_TRUE(calls[0].multi_frame);
}

TEST_F(dispatch, later_frames_reach_only_the_reader_that_took_the_file) {
  struct reader_case {
    const char *name;
    long *answer;
    bool *flag;
  } cases[] = {{"qct", &answer_qct, &dicom_utility::is_qct},
               {"mhd", &answer_mhd, &dicom_utility::is_mhd},
               {"nrrd", &answer_nrrd, &dicom_utility::is_nrrd},
               {"hdr", &answer_hdr, &dicom_utility::is_hdr},
               {"image", &answer_image, &dicom_utility::is_image}};
  const char *all[] = {"qct", "mhd", "nrrd", "hdr", "image"};
  for (auto &c : cases) {
    answer_qct = answer_mhd = answer_nrrd = answer_hdr = answer_image = answer_dicom = 0;
    *c.answer = 16;
    res->RES_BUF_FRAMES->write_no_changeprocs(4);
    EXPECT_EQ(read(path("IM0001.dcm"), -1, 0, false), 16) << c.name;
    // the readers before it were asked, none after it
    std::string expected;
    for (const char *r : all) {
      expected += (expected.empty() ? "" : " ") + std::string(r);
      if (std::string(r) == c.name) break;
    }
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(read(path("IM0001.dcm"), 0, 0), 16);
    EXPECT_TRUE(*c.flag);
    for (long f = 1; f < 4; ++f) {
      EXPECT_EQ(read(path("IM0001.dcm"), f, f), 16);
      EXPECT_EQ(order(), c.name) << "frame " << f;
    }
    // a recognised file that fails: 0, and the reader keeps the file
    *c.answer = -1;
    EXPECT_EQ(read(path("IM0001.dcm"), 3, 3), 0);
    EXPECT_TRUE(*c.flag) << c.name;
    EXPECT_EQ(read(path("IM0001.dcm"), 3, 3), 0);
    EXPECT_EQ(order(), c.name);
    // a reader that no longer recognises the file loses it; then DICOM is asked
    *c.answer = 0;
    read(path("IM0001.dcm"), 3, 3);
    EXPECT_FALSE(*c.flag);
    EXPECT_EQ(order(), std::string(c.name) + " dicom");
  }
}

TEST_F(dispatch, classification_skips_format_readers_without_their_flag) {
  read(path("IM0001.dcm"), -2, 0, false);
  EXPECT_EQ(order(), "image dicom");
  answer_nrrd = 8;
  read(path("IM0001.dcm"), -1, 0, false);
  read(path("IM0001.dcm"), -2, 0, false);
  EXPECT_EQ(order(), "nrrd");
}

TEST_F(dispatch, a_directory_reads_its_sorted_files_and_fails_past_the_end) {
  answer_dicom = 4;
  wxString d = wxString::FromUTF8(dir.string());
  read(d, -1, 2, false);
  EXPECT_EQ(calls.back().file, path("IM0003.dcm"));
  EXPECT_EQ(read(d, 2, 2), 4);
  EXPECT_EQ(calls.back().file, path("IM0003.dcm"));
  EXPECT_EQ(read(d, 3, 3), 0); // past the end: the directory itself, which reads as nothing
  EXPECT_EQ(calls.back().file, d);
}

TEST_F(dispatch, resets_keep_the_header_reference_for_frame_zero) {
  answer_dicom = 4;
  read(path("IM0001.dcm"), -1, 0, false);
  // what the DICOM reader sets during the header read
  dicom_utility::checked_seriesuid = "1.2.3";
  dicom_utility::checked_size = 4;
  dicom_utility::dicom.source = "CT";
  dicom_utility::dicom.loaded = true;
  read(path("IM0001.dcm"), 0, 0);
  EXPECT_EQ(dicom_utility::checked_seriesuid, "1.2.3");
  EXPECT_EQ(dicom_utility::checked_size, 4);
  // a frame 0 without a header read starts afresh
  read(path("IM0001.dcm"), 0, 0);
  EXPECT_EQ(dicom_utility::checked_seriesuid, "");
  EXPECT_EQ(dicom_utility::checked_size, 0);
  EXPECT_EQ(dicom_utility::dicom.source, "Unknown");
  EXPECT_EQ(dicom_utility::dicom.units, "??");
  EXPECT_FALSE(dicom_utility::dicom.loaded);
}

TEST_F(dispatch, clear_dicom_resets_the_description) {
  dicom_utility::dicom = {true, true, 2.0, -5.0, 0.3, true, "CT", "HU", 7};
  dicom_utility::dicom_has_pos = true;
  dicom_utility::size_tables(5);
  dicom_utility::clear_dicom();
  EXPECT_FALSE(dicom_utility::dicom.loaded);
  EXPECT_FALSE(dicom_utility::dicom.oriented);
  EXPECT_EQ(dicom_utility::dicom.source, "Unknown");
  EXPECT_EQ(dicom_utility::dicom.units, "??");
  EXPECT_FALSE(dicom_utility::dicom_has_pos);
  EXPECT_EQ(dicom_utility::table_frames(), 0);
  EXPECT_TRUE(dicom_utility::dicom_pos.empty() && dicom_utility::dicom_yscale.empty() &&
              dicom_utility::dicom_content.empty());
  // the other fields keep their values
  EXPECT_EQ(dicom_utility::dicom.slope, 2.0);
  EXPECT_EQ(dicom_utility::dicom.padding, 7);
}

} // namespace
