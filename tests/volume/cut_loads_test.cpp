// A file cut while it loads, for every reader: a second thread truncates the
// file to a random length after a random delay while File, Open reads it,
// many times with a fixed seed. Each load must be whole, or end early with a
// message naming the file and every frame it kept right and in its place, or
// be refused naming the file; never a crash, never "in a different series",
// never a frame from another place. The files are made at test time by
// tests/data/make/make_cut_loads.py (tifffile, nibabel, pydicom, PIL, and by
// hand from the formats' descriptions).

#include "series_fixture.h"

#include "support/made_files.h"
#include "volume/mapped_file.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

struct cut_case {
  const char *folder; // made by the script
  const char *open;   // what File, Open is given in it; empty: the folder itself
  const char *cut;    // the file cut; empty: any file of the folder, drawn at random
  // The cut comes once the frame loop has begun: a file cut before the search
  // of a folder is none of the series the search finds.
  bool after_search;
  // Where the samples lie depends on the file's size (they end with it): a
  // file cut before the load is another volume, whole.
  bool placed_by_size = false;
  const char *name = nullptr; // the row's name where the folder is another row's too
};

// What a load read: per frame, the index it was read with and its pixels.
struct loaded {
  long result = 0;
  std::vector<long> indices;
  std::vector<std::vector<unsigned short>> pixels;
};

class cut_loads : public series_fixture, public ::testing::WithParamInterface<cut_case> {
protected:
  static void SetUpTestSuite() { make_suite_files("make_cut_loads.py", "cut_loads", &made); }
  static void TearDownTestSuite() {
    if (!made.empty()) fs::remove_all(made);
  }
  static fs::path made;

  loaded load_now(const std::string &path) {
    loaded out;
    out.result = load(path);
    if (out.result == 1) {
      out.indices = frame_list();
      for (const cip_t &im : bufp->images) {
        const shared_image &c = *im.ptr;
        out.pixels.emplace_back();
        if (c.pixels16)
          out.pixels.back().assign(c.pixels16, c.pixels16 + c.size);
        else
          out.pixels.back().assign(c.pixels, c.pixels + c.size);
      }
    }
    clear_static_resources();
    return out;
  }

  bool said(const std::function<bool(const std::string &)> &what) const {
    for (const captured_log &e : log->entries())
      if (e.level <= wxLOG_Warning && what(e.text)) return true;
    return false;
  }
};

fs::path cut_loads::made;

std::string row_name(const cut_case &c) { return c.name ? c.name : c.folder; }

void PrintTo(const cut_case &c, std::ostream *os) { *os << row_name(c); }

std::string name_of(const fs::path &p) { return p.filename().string(); }

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

const cut_case cut_cases[] = {
    {"tiff", "stack.tif", "stack.tif", false},
    {"tiff_deflate", "stack.tif", "stack.tif", false},
    {"nii", "ct.nii", "ct.nii", false},
    {"niigz", "ct.nii.gz", "ct.nii.gz", false},
    {"analyze", "ct.hdr", "ct.img", false},
    {"nrrd", "ct.nrrd", "ct.nrrd", false},
    {"nrrd_gzip", "ct.nrrd", "ct.nrrd", false},
    {"mhd", "ct.mhd", "ct.raw", false},
    {"mhd_tail", "ct.mhd", "ct.raw", false, true},
    {"qct", "scan.qct", "scan.qct", false},
    {"dicom_mf", "mf.dcm", "mf.dcm", false},
    {"dicom", "", "", true},
    {"dicom_nouid", "", "", true},
    // The series' files as a numbered run, from its first file.
    {"dicom", "IM0001.dcm", "", false, false, "dicom_run"},
    {"png", "img_0001.png", "", false},
};

TEST_P(cut_loads, a_file_cut_while_it_loads_ends_the_load_by_name_with_every_frame_kept_in_its_place) {
  const cut_case &c = GetParam();
  constexpr int runs = 25;
  const long faults_before = mapped_file::cuts();
  const std::string name = row_name(c);
  std::seed_seq seed(name.begin(), name.end());
  std::mt19937 random(seed);
  {
    const fs::path source = made / c.folder, work = dir.path / c.folder;
    fs::copy(source, work, fs::copy_options::recursive);
    const std::string open = (std::string(c.open).empty() ? work : work / c.open).string();
    std::vector<fs::path> cuttable;
    if (std::string(c.cut).empty()) {
      for (const fs::directory_entry &e : fs::directory_iterator(work))
        cuttable.push_back(e.path().filename());
      std::sort(cuttable.begin(), cuttable.end());
    } else {
      cuttable.push_back(c.cut);
    }

    // The whole file, as the reference, and how long a load takes.
    std::vector<double> took;
    loaded whole;
    for (int k = 0; k < 3; ++k) {
      log->clear();
      const auto t0 = clock_type::now();
      whole = load_now(open);
      took.push_back(std::chrono::duration<double>(clock_type::now() - t0).count());
    }
    ASSERT_EQ(whole.result, 1) << log->dump();
    ASSERT_GE(whole.indices.size(), 20u) << log->dump();
    EXPECT_FALSE(said([](const std::string &) { return true; })) << log->dump();
    std::sort(took.begin(), took.end());
    const double load_seconds = took[1];
    std::map<long, const std::vector<unsigned short> *> by_index;
    for (size_t j = 0; j < whole.indices.size(); ++j)
      by_index[whole.indices[j]] = &whole.pixels[j];

    int complete = 0, partial = 0, refused = 0, failures = 0;
    for (int run = 0; run < runs && failures < 3; ++run) {
      const fs::path target = cuttable[std::uniform_int_distribution<size_t>(0, cuttable.size() - 1)(random)];
      fs::copy_file(source / target, work / target, fs::copy_options::overwrite_existing);
      // As much cut off the end as one byte or the whole file, small cuts
      // as often as large ones (a file still being written lacks its end).
      const auto bytes = (off_t)fs::file_size(work / target);
      const double removed = std::exp(std::uniform_real_distribution<double>(0, std::log((double)bytes))(random));
      const off_t length = std::clamp<off_t>(bytes - (off_t)removed, 0, bytes - 1);
      const auto cut_now = [&] { EXPECT_EQ(::truncate((work / target).c_str(), length), 0); };
      // Cut before the load; once its header is read, before its frames are;
      // as the load takes a frame (between two steps of the reader); or by
      // another thread at any moment, early ones the more often (a load reads
      // its files in its first part).
      const int mode = run % 5 == 0 && c.placed_by_size ? 1 : run % 5;
      const enum {
        before,
        at_header,
        at_frame,
        meanwhile
      } when = mode == 0   ? before
               : mode == 1 ? at_header
               : mode == 4 ? meanwhile
                           : at_frame;
      const long at_update = std::uniform_int_distribution<long>(0, (long)whole.indices.size() - 1)(random);
      const double u = std::uniform_real_distribution<double>(0, 1.1)(random);
      const auto delay = std::chrono::duration<double>(u * u * load_seconds);
      // Samples placed by the file's size are placed once the load has
      // measured it, before its frames begin: a cut that comes earlier makes
      // another volume, whole, so another thread cuts only after that.
      std::atomic<bool> begun{!c.after_search && !c.placed_by_size}, done{false};
      long updates = 0;
      // Of a folder, "before" is once the search found the series.
      port.when_begun = [&](const wxString &title) {
        if (title != "File Open") return;
        begun = true;
        if (when == at_header || (when == before && c.after_search)) cut_now();
      };
      port.when_updated = [&](int) {
        if (when == at_frame && begun && updates++ == at_update) cut_now();
      };
      if (when == before && !c.after_search) cut_now();
      std::thread cutter([&] {
        if (when != meanwhile) return;
        while (!begun && !done)
          std::this_thread::sleep_for(std::chrono::microseconds(20));
        std::this_thread::sleep_for(delay);
        cut_now();
      });
      log->clear();
      const loaded got = load_now(open);
      done = true;
      cutter.join();
      port.when_begun = nullptr;
      port.when_updated = nullptr;

      const std::string run_text = "run " + std::to_string(run) + ": " + target.string() + " cut to " +
                                   std::to_string(length) + " of " + std::to_string(bytes) + " bytes " +
                                   (when == before      ? std::string("before the load")
                                    : when == at_header ? std::string("once the header was read")
                                    : when == at_frame  ? "at progress update " + std::to_string(at_update)
                                                        : "after " + std::to_string(delay.count() * 1e3) + " ms") +
                                   "\n" + log->dump();
      const auto names_file = [&](const std::string &text) {
        return contains(text, name_of(target)) || contains(text, name_of(open));
      };
      std::string wrong; // what was wrong, for the failure's text
      bool right = !said([](const std::string &t) { return contains(t, "in a different series"); });
      if (got.result != 1) {
        ++refused;
        right = right && said(names_file);
      } else {
        const size_t n = got.indices.size();
        n == whole.indices.size() ? ++complete : ++partial;
        // The frames kept are the first ones, each read from its own place.
        right = right && n <= whole.indices.size() &&
                std::equal(got.indices.begin(), got.indices.end(), whole.indices.begin());
        if (!right) wrong = std::to_string(n) + " frames, not the first ones";
        for (size_t j = 0; right && j < n; ++j)
          if (!(right = *by_index[got.indices[j]] == got.pixels[j])) wrong = "frame " + std::to_string(j) + " wrong";
        if (n < whole.indices.size())
          right = right && said([&](const std::string &t) {
                    return (contains(t, "ends early") || contains(t, "cut short")) && names_file(t);
                  });
      }
      if (!right) {
        ++failures;
        ADD_FAILURE() << wrong << "; " << run_text;
      }
      // The file whole again for the next run.
      fs::copy_file(source / target, work / target, fs::copy_options::overwrite_existing);
    }
    std::printf("%s: %d whole, %d ended early, %d refused (a load %.1f ms); %ld reads past a mapped file's end\n",
                name.c_str(), complete, partial, refused, load_seconds * 1e3, mapped_file::cuts() - faults_before);
    EXPECT_GT(partial + refused, 0) << "no load was cut";
  }
}

INSTANTIATE_TEST_SUITE_P(readers, cut_loads, ::testing::ValuesIn(cut_cases),
                         [](const ::testing::TestParamInfo<cut_case> &i) { return row_name(i.param); });

} // namespace
