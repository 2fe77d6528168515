// Data files whose frames are imported DICOM series, read again through the
// real readers: opened one after another in one process, each frame is
// described by the series it comes from, never by what the previous document
// left behind; a frame count the series or memory cannot hold is bounded first.

#include "core/dynabuf.h"
#include "resources/frames_file.h"
#include "resources/res_catalogue.h"
#include "support/frames_claim.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "support/store_fixture.h"
#include "volume/data_file.h"
#include "volume/dicom_files.h"
#include "volume/dicom_utility.h"
#include "volume/document_reset.h"
#include "volume/image_frame_hooks.h"
#include "volume/volume_startup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

struct series {
  const char *data_file;
  bool eight_bit;
  const char *progress; // the last progress message of the load
};
const series us8{"us8.dq", true, "Currently loading US frame 3 of 3."};
const series ct{"ct.dq", false, "Currently loading CT frame 3 of 3."};

class imported_reopen : public catalogue_fixture {
protected:
  void SetUp() override {
    catalogue_fixture::SetUp();
    install_volume_code();
    saved_hooks = get_image_frame_hooks();
    install_image_frame_hooks();
    dir = fs::temp_directory_path() / ("kel_reopen_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path data = KEL_TEST_DATA;
    fs::copy(data / "reopen", dir, fs::copy_options::recursive);
    fs::copy(data / "dicom" / "ct", dir / "ct");
  }
  void TearDown() override {
    frames_memory_bytes = saved_memory;
    set_image_frame_hooks(saved_hooks);
    dicom_utility::clear_dicom();
    catalogue_fixture::TearDown();
    fs::remove_all(dir);
  }

  // Opens the document, checks every frame against pydicom's pixels, and
  // closes it again as File, Close does.
  void open_and_check(const series &s) {
    SCOPED_TRACE(s.data_file);
    scripted_port port;
    port_guard guard(&port);
    log_capture log;
    ASSERT_TRUE(try_read_dorvanix_file((dir / s.data_file).string())) << log.dump();
    ASSERT_EQ(bufp->images.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      const std::string name = "IM000" + std::to_string(k + 1);
      const auto *im = bufp->images[k].ptr;
      ASSERT_NE(im, nullptr);
      if (s.eight_bit) {
        EXPECT_EQ(im->pixels16, nullptr) << "8-bit frames carry no 16-bit pixels";
        const std::vector<unsigned char> ref =
            file_bytes(std::string(KEL_TEST_DATA) + "/reopen/ref/us8_" + name + ".raw");
        ASSERT_EQ(im->size, (int64_t)ref.size());
        EXPECT_TRUE(std::equal(ref.begin(), ref.end(), im->pixels));
      } else {
        ASSERT_NE(im->pixels16, nullptr) << "the CT values were dropped";
        const std::vector<uint16_t> stored = ref16("ct_" + name);
        const std::vector<uint16_t> offset = ref16_offset("ct_" + name);
        ASSERT_EQ(im->size, (int64_t)stored.size());
        EXPECT_TRUE(std::equal(offset.begin(), offset.end(), im->pixels16));
        // The data value of each pixel is the stored value rescaled by the file's -1024.
        const dicom_t &d = dicom_utility::dicom;
        for (size_t i = 0; i < stored.size(); ++i)
          if (d.slope * im->pixels16[i] + d.intercept != (int16_t)stored[i] - 1024.0) {
            ADD_FAILURE() << "CT value of pixel " << i;
            break;
          }
      }
    }
    EXPECT_EQ(dicom_utility::dicom.eight_bit, s.eight_bit);
    ASSERT_FALSE(port.progress_messages.empty());
    EXPECT_EQ(port.progress_messages.back().ToStdString(), s.progress);
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    ASSERT_TRUE(bufp->images.empty());
  }
  // The data file claim.dq in the folder `where` (the test's own when empty).
  fs::path claim(long frames, const std::string &data, bool whole = false, const std::string &list = "",
                 const fs::path &where = {}) {
    const fs::path file = (where.empty() ? dir : where) / "claim.dq";
    write_frames_claim(file, frames, data, whole, list);
    return file;
  }
  fs::path dir;
  long long (*saved_memory)() = frames_memory_bytes;
  image_frame_hooks saved_hooks;
};

long peak_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

TEST_F(imported_reopen, eight_and_sixteen_bit_series_in_either_order) {
  for (const auto &order : {std::vector<series>{us8, ct, us8}, std::vector<series>{ct, us8, ct}}) {
    // As at start-up: the description of the image data holds nothing read yet.
    dicom_utility::dicom = dicom_t();
    dicom_utility::clear_dicom();
    for (const series &s : order) {
      open_and_check(s);
      if (HasFatalFailure()) return;
    }
  }
}

// A directory gives one frame per file, a DICOM file of several frames those
// it holds, a DICOM file of one frame one per file of its numbered run: a
// document claiming more, or naming a frame beyond them in its frame list, is
// refused with what the data holds, before any frame is read or a table sized.
// The file of four frames is pydicom's.
TEST_F(imported_reopen, a_frame_count_the_data_cannot_give_is_refused_at_once) {
  fs::copy_file(dir / "ct" / "IM0001.dcm", dir / "IM0001.dcm");
  fs::copy(dir / "ct", dir / "run");
  const std::string four = (dir / "four.dcm").string(), truth = (dir / "four.raw").string();
  ASSERT_EQ(std::system(("/usr/bin/python3 " KEL_TEST_DATA "/make/make_four_frames.py " + four + " " + truth).c_str()),
            0);
  struct refusal {
    long frames;
    const char *data, *where; // where: the data file's folder below the test's, "" for its own
    bool whole;               // a frame list and a frame line for every frame
    const char *list;         // the frame list, "" for 0, 1, 2, ...
    std::string reason;       // the second line of the error
  };
  const std::string ct = (dir / "ct").string(), one = (dir / "IM0001.dcm").string(),
                    run = (dir / "run" / "IM0001.dcm").string();
  const auto most = [](const std::string &data, long held) {
    return "The image data " + data + " holds no more than " + std::to_string(held) + " frames.";
  };
  const refusal cases[] = {
      {4, "ct", "", false, "", most(ct, 3)},
      {100000000, "ct", "", false, "", most(ct, 3)},
      {2, "IM0001.dcm", "", false, "", most(one, 1)},
      {100000000, "IM0001.dcm", "", false, "", most(one, 1)},
      {4, "IM0001.dcm", "run", true, "", most(run, 3)},
      {5, "four.dcm", "", true, "", most(four, 4)},
      {200, "four.dcm", "", true, "", most(four, 4)},
      {100000, "four.dcm", "", true, "", most(four, 4)},
      {4, "four.dcm", "", true, "0 1 2 7",
       "Its frame 3 is frame 7 of the image data " + four + ", which holds no more than 4 frames."},
  };
  for (const refusal &c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames of " + c.data);
    scripted_port port;
    port_guard guard(&port);
    log_capture log;
    const long before = peak_kb();
    EXPECT_FALSE(try_read_dorvanix_file(claim(c.frames, c.data, c.whole, c.list, dir / c.where).string()));
    EXPECT_TRUE(log.has(wxLOG_Error, "File specifies " + std::to_string(c.frames) +
                                         " frames of 32 x 32 pixels, which cannot be read.\n" + c.reason + "\n"))
        << log.dump();
    EXPECT_TRUE(port.progress_titles.empty()) << "the frames began loading";
    EXPECT_LT(peak_kb() - before, 64 * 1024) << "memory sized from the claimed count";
    EXPECT_TRUE(bufp->images.empty());
  }
  // As many frames as there are load, each as its reader gives it.
  log_capture log;
  EXPECT_TRUE(try_read_dorvanix_file(claim(3, "ct").string())) << log.dump();
  EXPECT_EQ(bufp->images.size(), 3u);
  clear_static_resources();
  base_res_t::make_pending_writes_happen();
  ASSERT_TRUE(try_read_dorvanix_file(claim(4, "four.dcm", true, "3 0 1 2").string())) << log.dump();
  const std::vector<unsigned char> bytes = file_bytes(truth);
  ASSERT_EQ(bytes.size(), 4u * 32 * 32 * 2);
  ASSERT_EQ(bufp->images.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const size_t k = (i + 3) % 4; // the frame list's order
    std::vector<uint16_t> expected(32 * 32);
    for (size_t p = 0; p < expected.size(); ++p)
      expected[p] = (uint16_t)(bytes[2 * (k * 1024 + p)] | bytes[2 * (k * 1024 + p) + 1] << 8);
    ASSERT_NE(bufp->images[i].ptr->pixels16, nullptr);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bufp->images[i].ptr->pixels16)) << "frame " << i;
  }
}

// Frames that cannot all be held in memory are not read: with room for two CT
// frames (16-bit and 8-bit pixels each), two are read and 95 % of them kept.
TEST_F(imported_reopen, frames_beyond_memory_are_not_read) {
  frames_memory_bytes = [] { return 2LL * 3 * 32 * 32 + 100; };
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file((dir / "ct.dq").string())) << log.dump();
  EXPECT_TRUE(log.has(wxLOG_Warning, "Only sufficient memory to load 1 frames of data with size 32 x 32.\nIgnored a "
                                     "further 2 frames.\n"))
      << log.dump();
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 1);
  ASSERT_EQ(bufp->images.size(), 1u);
  const std::vector<uint16_t> ref = ref16_offset("ct_IM0001");
  ASSERT_NE(bufp->images[0].ptr->pixels16, nullptr);
  EXPECT_TRUE(std::equal(ref.begin(), ref.end(), bufp->images[0].ptr->pixels16));
}

} // namespace
