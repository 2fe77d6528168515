// A DICOM file whose Number of Frames claims more frames than its pixel data
// holds loads the frames it holds, at once and with one message that says so,
// where every missing frame was asked for and refused in turn. The files are
// written by pydicom (tests/data/make/make_claimed_frames.py).

#include "support/imported_document.h"
#include "support/log_capture.h"
#include "support/made_files_fixture.h"

namespace {

class claimed_frames : public made_files_fixture<claimed_frames> {
public:
  static constexpr const char *script = "make_claimed_frames.py", *tag = "claimed";

protected:
  // The data values of the frames the file holds: its stored values, in
  // Hounsfield units less 1024.
  static std::vector<double> held_values(const std::string &name) {
    std::vector<double> v;
    for (const int16_t s : truth<int16_t>(name))
      v.push_back(s - 1024.0);
    return v;
  }

  static std::vector<double> loaded_values() {
    std::vector<double> all;
    for (const auto &f : frame_values())
      all.insert(all.end(), f.begin(), f.end());
    return all;
  }
};

struct claim_case {
  const char *file;
  long claims, holds;
};

TEST_F(claimed_frames, the_frames_the_pixel_data_holds_load_with_one_message_and_reopen) {
  for (const claim_case c : {claim_case{"claims_5000_holds_1.dcm", 5000, 1}, claim_case{"claims_40_holds_3.dcm", 40, 3},
                             claim_case{"claims_3_holds_3.dcm", 3, 3}}) {
    SCOPED_TRACE(c.file);
    const std::string path = empty_document_and_copy(made, dir, c.file);
    log_capture log;
    ASSERT_TRUE(read_other_file(path)) << log.dump();
    EXPECT_EQ((long)bufp->images.size(), c.holds);
    EXPECT_EQ(res->RES_BUF_FRAMES->value, c.holds);
    EXPECT_EQ(loaded_values(), held_values(c.file));
    std::vector<std::string> warnings;
    for (const captured_log &e : log.entries())
      if (e.level == wxLOG_Warning) warnings.push_back(e.text);
    if (c.claims > c.holds) {
      ASSERT_EQ(warnings.size(), 1u) << log.dump();
      EXPECT_EQ(warnings[0], wxString::Format("The DICOM file %s gives %ld as its Number of Frames, but its pixel data "
                                              "holds %ld: only those frames are read.",
                                              path, c.claims, c.holds));
    } else {
      EXPECT_TRUE(warnings.empty()) << log.dump();
    }
    // A directory scan files it with the frames it holds.
    dir_info.clear();
    EXPECT_GT(dicom_utility::read_dicom_data(wxFileName(path), -2, 0, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(dir_info.size(), 1u);
    EXPECT_EQ(dir_info[0].frames, c.holds);
    dir_info.clear();
    ASSERT_TRUE(save_beside_and_reopen(path)) << log.dump();
    EXPECT_EQ((long)bufp->images.size(), c.holds);
    EXPECT_EQ(loaded_values(), held_values(c.file));
  }
}

} // namespace
