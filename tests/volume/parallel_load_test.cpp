// Frames read on one, two and eight threads give the same load: pixels,
// poses, per-frame tables, timestamps, frame list, the description of the
// data and the log, all in the same order. A Cancel keeps an unbroken prefix,
// and a data file reads its imported frames again the same way.

#include "series_fixture.h"

#include "core/dynabuf.h"
#include "core/ordered_workers.h"
#include "support/made_files.h"
#include "volume/data_file.h"
#include "volume/frame_job.h"
#include "volume/image_frame_hooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Everything a load leaves behind that the threads could change.
struct load_record {
  long result = 0;
  long frames = 0;
  std::vector<std::vector<uint16_t>> pixels16;
  std::vector<std::vector<unsigned char>> pixels8; // 8-bit frames only
  std::vector<std::vector<float>> positions;
  std::vector<uint64_t> timestamps;
  std::vector<long> frame_list;
  std::vector<dicom_pose> table_pos;
  std::vector<double> table_x, table_y;
  std::vector<long> table_content;
  std::vector<std::string> log;
  std::string description;
  bool operator==(const load_record &) const = default;
};

// The fields in which two records differ, for failure output.
std::string differences(const load_record &a, const load_record &b) {
  std::string out;
  auto field = [&](const char *name, bool same) {
    if (!same) out += std::string(name) + " ";
  };
  field("result", a.result == b.result);
  field("frames", a.frames == b.frames);
  field("pixels16", a.pixels16 == b.pixels16);
  field("pixels8", a.pixels8 == b.pixels8);
  field("positions", a.positions == b.positions);
  field("timestamps", a.timestamps == b.timestamps);
  field("frame_list", a.frame_list == b.frame_list);
  field("tables", a.table_pos == b.table_pos && a.table_x == b.table_x && a.table_y == b.table_y &&
                      a.table_content == b.table_content);
  field("log", a.log == b.log);
  if (a.description != b.description) out += "description: " + a.description + " / " + b.description;
  return out;
}

load_record record_of(long result, const log_capture &log) {
  load_record r;
  r.result = result;
  r.frames = res->RES_BUF_FRAMES->value;
  for (const cip_t &im : bufp->images) {
    const long n = im.ptr->size;
    if (im.ptr->pixels16)
      r.pixels16.emplace_back(im.ptr->pixels16, im.ptr->pixels16 + n);
    else
      r.pixels8.emplace_back(im.ptr->pixels, im.ptr->pixels + n);
  }
  for (size_t i = 0; i < bufp->positions.size(); ++i)
    r.positions.emplace_back(bufp->positions[i].get(), bufp->positions[i].get() + 6);
  r.timestamps = bufp->timestamps;
  if (res->RES_DICOM_FRAME_LIST->value) r.frame_list = *res->RES_DICOM_FRAME_LIST->value;
  r.table_pos = dicom_utility::dicom_pos;
  r.table_x = dicom_utility::dicom_xscale;
  r.table_y = dicom_utility::dicom_yscale;
  r.table_content = dicom_utility::dicom_content;
  for (const captured_log &e : log.entries())
    r.log.push_back(std::to_string(e.level) + " " + e.text);
  const dicom_t &d = dicom_utility::dicom;
  r.description =
      wxString::Format("%d %d %g %g %g %d %s %s %u %d", d.loaded, d.eight_bit, d.slope, d.intercept, d.slice_thickness,
                       d.oriented, d.source, d.units, d.padding, dicom_utility::dicom_has_pos)
          .ToStdString();
  return r;
}

} // namespace

class parallel_load : public series_fixture {
protected:
  void TearDown() override {
    load_threads = 0;
    series_fixture::TearDown();
  }
  load_record load_on(unsigned threads, const std::string &path) {
    load_threads = threads;
    clear_static_resources();
    bufp->clear(0, 0);
    log->clear();
    port.choices = {0};
    const long r = load(path);
    return record_of(r, *log);
  }
  // The data file at `data` read again on that many threads.
  load_record reopen_on(unsigned threads, const std::string &data) {
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    bufp->clear(0, 0);
    log->clear();
    load_threads = threads;
    const bool ok = try_read_dorvanix_file(data);
    EXPECT_TRUE(ok) << log->dump();
    return record_of(ok, *log);
  }
  // IM0001.dcm ... in folder `to` from the fixtures given, in order.
  void put_run(const std::string &to, const std::vector<std::string> &files) {
    for (size_t k = 0; k < files.size(); ++k)
      put(files[k], to + wxString::Format("/IM%04d.dcm", (int)k + 1).ToStdString());
  }
};

TEST_F(parallel_load, one_two_and_eight_threads_load_the_same) {
  put_ct20("ct20");
  put_run("ct", {"dicom/ct/IM0001.dcm", "dicom/ct/IM0002.dcm", "dicom/ct/IM0003.dcm"});
  // A run with frames of another size and another series among them.
  put_run("foreign", {"dicom/ct20/IM0001.dcm", "dicom/ct20/IM0002.dcm", "dicom/other_size.dcm", "dicom/ct20/IM0004.dcm",
                      "dicom/other_series.dcm", "dicom/ct20/IM0006.dcm"});
  // One slice in every compression, and some no decoder takes.
  put_run("codecs", {"dicom/jpeg/ct_sv1.dcm", "dicom/jpeg/ct_sv2.dcm", "dicom/jpeg/ct_sv7.dcm",
                     "dicom/jpeg/ct_sv1_pt2.dcm", "dicom/jpeg/ct_rle.dcm", "dicom/jpeg/ct_j2k.dcm",
                     "dicom/jpeg/ct_jpls.dcm", "dicom/jpeg/ct_gdcm.dcm", "dicom/truncated.dcm"});
  put_run("grey8", {"dicom/jpeg/grey8_sv1.dcm", "dicom/jpeg/grey8_rle.dcm", "dicom/jpeg/grey8_j2k.dcm",
                    "dicom/jpeg/grey8_baseline.dcm", "dicom/grey8.dcm"});
  const std::vector<std::string> sources = {
      at("ct20"),
      at("ct/IM0001.dcm"),
      at("foreign/IM0001.dcm"),
      at("codecs/IM0001.dcm"),
      at("grey8/IM0001.dcm"),
      put("dicom/mf40.dcm", "mf/a.dcm"),
      put("dicom/jpeg/mf40_sv1.dcm", "mf/b.dcm"),
      put("dicom/jpeg/mf40_j2k.dcm", "mf/c.dcm"),
      put("dicom/jpeg/enhanced_ct_frag.dcm", "mf/d.dcm"),
      put("dicom/enhanced_ct.dcm", "mf/e.dcm"),
      // Readers that stay on one thread.
      put("nifti/ct_int16.nii.gz", "nii/ct.nii.gz"),
      put("image/stack100.tif", "tif/stack.tif"),
  };
  for (const std::string &source : sources) {
    SCOPED_TRACE(source);
    const load_record one = load_on(1, source);
    EXPECT_EQ(one.result, 1) << log->dump();
    EXPECT_GT(one.frames, 2);
    for (unsigned threads : {2u, 8u}) {
      const load_record many = load_on(threads, source);
      EXPECT_TRUE(many == one) << threads << " threads: " << differences(one, many);
    }
  }
}

TEST_F(parallel_load, cancel_keeps_the_frames_read_so_far_in_order) {
  const std::string file = put("dicom/jpeg/mf40_sv1.dcm", "c/frames.dcm");
  const load_record all = load_on(1, file);
  ASSERT_EQ(all.frames, 40);
  for (unsigned threads : {1u, 8u}) {
    for (int cancel_at : {0, 7, 38}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, cancel at " << cancel_at);
      port.updates = 0;
      port.cancel_after = cancel_at;
      const load_record part = load_on(threads, file);
      port.cancel_after = -1;
      // The frame whose update saw the Cancel was read: it is kept.
      const size_t kept = (size_t)cancel_at + 1;
      EXPECT_EQ(part.result, 1);
      EXPECT_EQ(part.frames, (long)kept);
      ASSERT_EQ(part.pixels16.size(), kept);
      EXPECT_TRUE(std::equal(part.pixels16.begin(), part.pixels16.end(), all.pixels16.begin()));
      EXPECT_EQ(part.positions, std::vector<std::vector<float>>(all.positions.begin(), all.positions.begin() + kept));
      EXPECT_EQ(part.timestamps, std::vector<uint64_t>(all.timestamps.begin(), all.timestamps.begin() + kept));
      EXPECT_EQ(part.frame_list, std::vector<long>(all.frame_list.begin(), all.frame_list.begin() + kept));
      EXPECT_EQ(part.table_pos, std::vector<dicom_pose>(all.table_pos.begin(), all.table_pos.begin() + kept));
      EXPECT_EQ(part.table_content, std::vector<long>(all.table_content.begin(), all.table_content.begin() + kept));
      EXPECT_TRUE(part.log.empty()) << log->dump();
    }
  }
}

TEST_F(parallel_load, a_data_file_reads_its_frames_again_the_same_on_every_thread_count) {
  install_image_frame_hooks();
  for (const char *file : {"dicom/jpeg/mf40_sv1.dcm", "dicom/mf40.dcm"}) {
    SCOPED_TRACE(file);
    const std::string source = put(file, "d/frames.dcm");
    ASSERT_EQ(load_on(1, source).result, 1) << log->dump();
    ASSERT_TRUE(try_write_dorvanix_file(at("d/frames.dq"))) << log->dump();
    std::vector<load_record> reopened;
    for (unsigned threads : {1u, 2u, 8u})
      reopened.push_back(reopen_on(threads, at("d/frames.dq")));
    EXPECT_EQ(reopened[0].pixels16.size(), 40u);
    EXPECT_TRUE(reopened[1] == reopened[0]) << differences(reopened[0], reopened[1]);
    EXPECT_TRUE(reopened[2] == reopened[0]) << differences(reopened[0], reopened[2]);
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    std::filesystem::remove(at("d/frames.dq"));
  }
}

namespace {
// The raw volume files of every kind (tests/data/make/make_raw_volumes.py).
std::filesystem::path raw_volumes;

// The bytes of a load's frames, frame after frame.
std::vector<unsigned char> frame_bytes(const load_record &r) {
  std::vector<unsigned char> bytes;
  for (const std::vector<uint16_t> &f : r.pixels16)
    bytes.insert(bytes.end(), reinterpret_cast<const unsigned char *>(f.data()),
                 reinterpret_cast<const unsigned char *>(f.data() + f.size()));
  for (const std::vector<unsigned char> &f : r.pixels8)
    bytes.insert(bytes.end(), f.begin(), f.end());
  return bytes;
}
} // namespace

class parallel_raw_load : public parallel_load {
protected:
  static void SetUpTestSuite() { make_suite_files("make_raw_volumes.py", "raw_volumes", &raw_volumes); }
  static void TearDownTestSuite() { std::filesystem::remove_all(raw_volumes); }
  std::string raw(const char *name) const { return (raw_volumes / name).string(); }
};

// Every raw reader reads the slices of a plain file on the load's workers,
// straight from the file into the frames, with the load of one thread:
// pixels, poses, tables, the description and the log, also for a file that
// ends early. Compressed data, and pages whose samples need decoding, are read
// in order on the loading thread. Where the samples alone give the stored
// values (signed ones held 32768 or 128 on), the frames hold those.
TEST_F(parallel_raw_load, raw_volumes_read_their_slices_on_every_core_with_the_result_of_one_thread) {
  ASSERT_FALSE(raw_volumes.empty());
  struct raw_case {
    const char *file;
    long frames; // loaded
    long jobs;   // slices read on the workers; negative: at least that many, less the sign
  };
  for (const raw_case c : {
           raw_case{"int16.nii", 12, 11},        raw_case{"uint16.nii", 12, 11},
           raw_case{"int8.nii", 12, 11},         raw_case{"uint8.nii", 12, 11},
           raw_case{"int16_air.nii", 12, 11},    raw_case{"int16_turned.nii", 12, 11},
           raw_case{"uint8_turned.nii", 12, 11}, raw_case{"int32.nii", 12, 11},
           raw_case{"float32.nii", 12, 11},      raw_case{"float32_whole.nii", 12, 11},
           raw_case{"analyze.hdr", 12, 11},      raw_case{"analyze_gap.hdr", 12, 11},
           raw_case{"int16_cut.nii", 7, -7},     raw_case{"float32_cut.nii", 5, -5},
           raw_case{"int16.nii.gz", 12, 0},      raw_case{"int16.nrrd", 12, 11},
           raw_case{"uint8_skip.nhdr", 12, 11},  raw_case{"int8.nrrd", 12, 11},
           raw_case{"int16_cut.nrrd", 4, -4},    raw_case{"uint16_gzip.nrrd", 12, 0},
           raw_case{"int16.mhd", 12, 11},        raw_case{"uint16_msb.mhd", 12, 11},
           raw_case{"int8.mhd", 12, 11},         raw_case{"int16_cut.mhd", 9, -9},
           raw_case{"uint16.tif", 12, 11},       raw_case{"int16.tif", 12, 11},
           raw_case{"uint8.tif", 12, 11},        raw_case{"int8.tif", 12, 11},
           raw_case{"uint16_be.tif", 12, 0},     raw_case{"uint16_deflate.tif", 12, 0},
           raw_case{"uint16_mixed.tif", 12, 5},  raw_case{"uint16_thumb.tif", 12, 11},
       }) {
    SCOPED_TRACE(c.file);
    const std::string source = raw(c.file);
    const load_record one = load_on(1, source);
    EXPECT_EQ(one.result, 1) << log->dump();
    EXPECT_EQ((long)(one.pixels16.size() + one.pixels8.size()), c.frames);
    std::ifstream stored(source + ".stored", std::ios::binary);
    if (stored) {
      const std::vector<unsigned char> expected{std::istreambuf_iterator<char>(stored), {}};
      EXPECT_TRUE(frame_bytes(one) == expected);
    }
    for (unsigned threads : {2u, 8u}) {
      const long before = frame_job::raw_prepared;
      const load_record many = load_on(threads, source);
      EXPECT_TRUE(many == one) << threads << " threads: " << differences(one, many);
      const long jobs = frame_job::raw_prepared - before;
      if (c.jobs >= 0)
        EXPECT_EQ(jobs, c.jobs) << threads << " threads";
      else
        EXPECT_GE(jobs, -c.jobs) << threads << " threads";
    }
  }
}

// A data file reads the frames of its raw volume again on every core, the
// same as on one thread.
TEST_F(parallel_raw_load, a_data_file_reads_a_raw_volume_again_the_same_on_every_thread_count) {
  ASSERT_FALSE(raw_volumes.empty());
  install_image_frame_hooks();
  for (const char *file : {"int16.nii", "float32.nii", "int16.nrrd", "uint16_msb.mhd", "uint16.tif", "int8.tif"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(load_on(1, raw(file)).result, 1) << log->dump();
    const std::string data = (std::filesystem::path(raw(file)).replace_extension(".dq")).string();
    ASSERT_TRUE(try_write_dorvanix_file(data)) << log->dump();
    std::vector<load_record> reopened;
    long jobs = 0;
    for (unsigned threads : {1u, 2u, 8u}) {
      const long before = frame_job::raw_prepared;
      reopened.push_back(reopen_on(threads, data));
      jobs = frame_job::raw_prepared - before;
    }
    EXPECT_EQ(reopened[0].pixels16.size() + reopened[0].pixels8.size(), 12u);
    EXPECT_TRUE(reopened[1] == reopened[0]) << differences(reopened[0], reopened[1]);
    EXPECT_TRUE(reopened[2] == reopened[0]) << differences(reopened[0], reopened[2]);
    EXPECT_EQ(jobs, 11);
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    std::filesystem::remove(data);
  }
}

// The ordered run itself: items taken in order, an end stops the workers, and
// an exception reaches the caller at its item's turn.
TEST(ordered_workers, items_are_taken_in_order_and_an_end_stops_the_run) {
  for (unsigned threads : {1u, 2u, 8u}) {
    std::vector<long> taken;
    const long n = run_ordered<long>(
        100, threads, [](long i) { return i * i; },
        [&](long i, long v) {
          taken.push_back(v);
          return i < 49;
        });
    EXPECT_EQ(n, 50);
    ASSERT_EQ(taken.size(), 50u);
    for (long i = 0; i < 50; ++i)
      EXPECT_EQ(taken[(size_t)i], i * i);
    long seen = 0;
    EXPECT_THROW(run_ordered<long>(
                     20, threads,
                     [](long i) {
                       if (i == 7) throw std::runtime_error("bad");
                       return i;
                     },
                     [&](long, long) {
                       ++seen;
                       return true;
                     }),
                 std::runtime_error);
    EXPECT_EQ(seen, 7);
  }
}
