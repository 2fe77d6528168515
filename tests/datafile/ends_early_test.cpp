// A volume file whose data end before its last slice opens with the slices
// it holds, and the load names the file once, saying how many were read: the
// reader that met the end says nothing of its own. Before, "Unable to read
// data from NIfTI or Analyze file." (and its NRRD and MetaImage forms), which
// names no file, came first. Where the samples lie in a data file of their own
// (MetaImage, a detached NRRD, Analyze), that is the file named as ending,
// not the header opened. The files are the committed fixtures, cut here.

#include "support/document_fixture.h"
#include "support/file_text.h"
#include "support/imported_document.h"
#include "support/log_capture.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

class ends_early : public document_fixture {};

std::string data(const std::string &rel) { return std::string(KEL_TEST_DATA) + "/" + rel; }

// The first bytes of the file at `from`, written to `to`.
void cut(const fs::path &from, const fs::path &to, size_t bytes) {
  const std::string b = slurp(from);
  ASSERT_LT(bytes, b.size());
  std::ofstream(to, std::ios::binary).write(b.data(), (std::streamsize)bytes);
}

TEST_F(ends_early, a_file_cut_short_is_named_once_by_the_load_with_the_slices_it_holds) {
  // Each of 16 x 12 x 5 samples: 384 bytes a 16-bit slice, 192 an 8-bit one.
  const size_t slice = 16 * 12 * 2, nifti = 352, nrrd = slurp(data("nrrd/ct_short.nrrd")).size() - 5 * slice;
  fs::copy_file(data("mhd/ct_short.mhd"), dir / "ct_short.mhd");
  cut(data("mhd/ct_short.raw"), dir / "ct_short.raw", 3 * slice + 100);
  fs::copy_file(data("nrrd/bytes.nhdr"), dir / "bytes.nhdr");
  cut(data("nrrd/bytes.raw"), dir / "bytes.raw", 3 * slice / 2 + 100);
  fs::copy_file(data("nifti/analyze.hdr"), dir / "analyze.hdr");
  cut(data("nifti/analyze.img"), dir / "analyze.img", 3 * slice + 100);
  cut(data("nifti/ct_int16.nii"), dir / "cut.nii", nifti + 3 * slice + 100);
  cut(data("nrrd/ct_short.nrrd"), dir / "cut.nrrd", nrrd + 3 * slice + 100);
  // A compressed stream cut: what inflates of it is read.
  fs::copy_file(dir / "cut.nii", dir / "gz.nii");
  ASSERT_EQ(std::system(("gzip -n -f '" + (dir / "gz.nii").string() + "'").c_str()), 0);
  const size_t gz = slurp(dir / "gz.nii.gz").size();
  cut(dir / "gz.nii.gz", dir / "cut.nii.gz", gz - 20);
  // The file opened, and the one that ends where that is another: the data
  // file a header names.
  const struct {
    const char *opened, *ended;
  } rows[] = {{"cut.nii", nullptr},        {"cut.nii.gz", nullptr},
              {"cut.nrrd", nullptr},       {"ct_short.mhd", "ct_short.raw"},
              {"bytes.nhdr", "bytes.raw"}, {"analyze.hdr", "analyze.img"}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.opened);
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    const std::string path = (dir / row.opened).string();
    log_capture log;
    ASSERT_TRUE(read_other_file(path)) << log.dump();
    EXPECT_EQ(bufp->images.size(), 3u);
    const std::string named =
        (row.ended ? "The file '" + (dir / row.ended).string() + "' ends early" : std::string("The file ends early")) +
        ": only 3 of 5 frames were read from '" + path + "'.";
    EXPECT_TRUE(log.has(wxLOG_Warning, named)) << log.dump();
    EXPECT_FALSE(log.contains("Unable to read data")) << log.dump();
    EXPECT_EQ(std::count_if(log.entries().begin(), log.entries().end(),
                            [](const captured_log &e) { return e.text.find("ends early") != std::string::npos; }),
              1)
        << log.dump();
  }
}

} // namespace
