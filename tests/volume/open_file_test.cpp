// A multi-frame DICOM file is mapped and parsed once for all the frames a load
// reads from it, and opened again only when it changes on disk or a new load
// starts.
#include "dicom_files.h"
#include "series_fixture.h"

#include "core/dynabuf.h"
#include "volume/dicom_open_file.h"
#include "volume/dicom_pixels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Frame k decoded from a fresh read of the whole file, with the padding a
// load applies.
std::vector<uint16_t> fresh_frame(const std::string &path, long k) {
  auto data = file_bytes(path);
  dicom_header h;
  EXPECT_EQ(dicom_parse(data.data(), data.size(), h), dicom_parse_result::pixel_data);
  std::vector<uint16_t> px((size_t)h.rows * h.columns);
  std::vector<unsigned char> px8(px.size());
  bool eight = false;
  EXPECT_EQ(dicom_decode_frame(h, data.data(), data.size(), k, px.data(), px8.data(), &eight), dicom_pixel_status::ok);
  dicom_apply_padding(h, dicom_intensity_of(h), px.data());
  return px;
}

const char *const mf40_forms[] = {"dicom/mf40.dcm", "dicom/jpeg/mf40_sv1.dcm", "dicom/jpeg/mf40_j2k.dcm"};

} // namespace

class open_file : public series_fixture {};

TEST_F(open_file, a_forty_frame_file_is_parsed_once_per_load_and_its_frames_are_unchanged) {
  for (const char *form : mf40_forms) {
    SCOPED_TRACE(form);
    const std::string path = put(form, std::string("o/") + std::filesystem::path(form).stem().string() + "/frames.dcm");
    bufp->clear(0, 0);
    const long before = dicom_open_count();
    ASSERT_EQ(load(path), 1) << log->dump();
    EXPECT_EQ(dicom_open_count() - before, 1);
    ASSERT_EQ(bufp->images.size(), 40u);
    for (long k = 0; k < 40; ++k) {
      const std::vector<uint16_t> want = fresh_frame(path, k);
      ASSERT_TRUE(bufp->images[k].ptr && bufp->images[k].ptr->pixels16);
      EXPECT_TRUE(std::equal(want.begin(), want.end(), bufp->images[k].ptr->pixels16)) << "frame " << k;
    }
    // A new load opens the file again.
    bufp->clear(0, 0);
    ASSERT_EQ(load(path), 1) << log->dump();
    EXPECT_EQ(dicom_open_count() - before, 2);
  }
}

TEST_F(open_file, the_file_kept_is_opened_again_when_it_changes_or_the_load_ends) {
  const std::string path = put("dicom/mf40.dcm", "c/frames.dcm");
  const long before = dicom_open_count();
  const auto first = dicom_open(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(dicom_open(path), first);
  EXPECT_EQ(dicom_open_count() - before, 1);

  // Another size.
  put("dicom/jpeg/mf40_sv1.dcm", "c/frames.dcm");
  const auto second = dicom_open(path);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->h.encapsulated, true);
  EXPECT_EQ(dicom_open_count() - before, 2);

  // The same size, another modification time.
  const auto t = std::filesystem::last_write_time(path);
  std::filesystem::last_write_time(path, t + std::chrono::seconds(5));
  EXPECT_NE(dicom_open(path), second);
  EXPECT_EQ(dicom_open_count() - before, 3);

  dicom_close_open_file();
  dicom_open(path);
  EXPECT_EQ(dicom_open_count() - before, 4);
  dicom_close_open_file();
}

// The fragments found once for every frame are those found frame by frame.
TEST(frame_index, indexed_fragments_equal_those_found_per_frame) {
  for (const char *name :
       {"jpeg/enhanced_ct_frag.dcm", "jpeg/enhanced_ct_sv1.dcm", "jpeg/mf40_sv1.dcm", "jpeg/mf40_j2k.dcm"}) {
    SCOPED_TRACE(name);
    auto data = file_bytes(dicom_fixture(name));
    dicom_header plain;
    ASSERT_EQ(dicom_parse(data.data(), data.size(), plain), dicom_parse_result::pixel_data);
    dicom_header indexed = plain;
    dicom_index_frames(indexed, data.data());
    ASSERT_EQ((long)indexed.frame_fragments.size(), plain.number_of_frames);
    for (long k = -1; k <= plain.number_of_frames; ++k) {
      size_t a = 0, b = 0, c = 0, d = 0;
      const bool found = dicom_frame_fragments(plain, data.data(), k, &a, &b);
      EXPECT_EQ(dicom_frame_fragments(indexed, data.data(), k, &c, &d), found) << k;
      if (found) {
        EXPECT_EQ(std::make_pair(a, b), std::make_pair(c, d)) << k;
      }
    }
  }
}
