// Data files stored with the folder listing of every plain file, sorted by
// name, read the slices they were saved with: in folders where other files
// lie before and among the slices, where two series share the folder, and
// after files were added to the folder or taken from it since, each frame is
// read from the slice its frame line records, or the data file is refused
// naming the folder, the frame and what changed. The folders and the data
// files are written by make_stored_places.py (pydicom, PIL), the data files'
// places counted there by Python's own sort; every entry of the folder is
// compared before and after each open.

#include "core/dynabuf.h"
#include "core/file_names.h"
#include "resources/res_catalogue.h"
#include "support/dicom_document.h"
#include "support/document_fixture.h"
#include "support/log_capture.h"
#include "support/made_files.h"
#include "support/open_said.h"
#include "support/scripted_port.h"
#include "volume/data_file.h"
#include "volume/dicom_utility.h"
#include "volume/document_files.h"
#include "volume/folder_frames.h"
#include "volume/name_rules.h"
#include "volume/series_scan.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class stored_places : public document_fixture {
protected:
  static void SetUpTestSuite() { make_suite_files("make_stored_places.py", "stored_places", &made); }
  static void TearDownTestSuite() { fs::remove_all(made); }
  void SetUp() override {
    document_fixture::SetUp();
    log = std::make_unique<log_capture>();
    fs::copy(made, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  void TearDown() override {
    log.reset();
    document_fixture::TearDown();
  }
  wxString at(const std::string &name) const { return wxString::FromUTF8((dir / name).string()); }
  static void close() { close_document("/nowhere/d_1.dq", "d_1.dxi"); }
  bool open_data_file(const std::string &name) {
    close();
    log->clear();
    return try_read_dorvanix_file(at(name));
  }
  // The 16-bit pixels of each slice of a folder holding one series, opened as
  // the File menu opens a folder.
  std::vector<std::vector<unsigned short>> slices_of(const std::string &folder) {
    close();
    EXPECT_TRUE(read_other_file(at(folder))) << log->dump();
    return document_frames::capture().pixels16;
  }
  // A folder holding copies of the files of `from` whose names begin with `stem`.
  void copy_files(const std::string &from, const std::string &stem, const std::string &to) {
    fs::create_directories(dir / to);
    for (const auto &e : fs::directory_iterator(dir / from))
      if (e.path().filename().string().rfind(stem, 0) == 0) fs::copy(e.path(), dir / to / e.path().filename());
  }
  // Whether the loaded frames are the slices numbered `numbers`.
  static void expect_frames(const std::vector<std::vector<unsigned short>> &slices, const std::vector<int> &numbers) {
    const document_frames read = document_frames::capture();
    ASSERT_EQ(read.pixels16.size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
      EXPECT_TRUE(read.pixels16[i] == slices[(size_t)numbers[i]]) << "frame " << i;
  }
  std::vector<captured_log> said() const { return said_to_user(*log); }
  // The 8-bit pixels of each frame held.
  static std::vector<std::string> pixels8() {
    std::vector<std::string> frames;
    for (const cip_t &im : bufp->images)
      frames.emplace_back(reinterpret_cast<const char *>(im.ptr->pixels), (size_t)im.ptr->size);
    return frames;
  }

  static fs::path made;
  std::unique_ptr<log_capture> log;
};
fs::path stored_places::made;

// A README before the slices and notes among them, a part and the whole of
// the slices; two series and a raw file in one folder, each series named by
// its places among them all. Each reads its own slices without a word.
TEST_F(stored_places, data_files_of_the_stored_listing_read_their_own_slices) {
  copy_files("two", "IN", "series_b");
  const auto a = slices_of("series"), b = slices_of("series_b");
  ASSERT_EQ(a.size(), 12u);
  ASSERT_EQ(b.size(), 12u);
  ASSERT_FALSE(a[0] == b[0]);
  const struct {
    const char *data_file;
    const std::vector<std::vector<unsigned short>> &slices;
    std::vector<int> numbers;
  } rows[] = {
      {"readme_part.dq", a, numbers(0, 5)},
      {"readme_all.dq", a, numbers(0, 11)},
      {"two_a.dq", a, numbers(0, 11)},
      {"two_b.dq", b, numbers(0, 11)},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.data_file);
    const auto before = entries_under(dir);
    ASSERT_TRUE(open_data_file(r.data_file)) << log->dump();
    expect_frames(r.slices, r.numbers);
    EXPECT_TRUE(said().empty()) << log->dump();
    EXPECT_EQ(unsaved_changes_question(), "");
    EXPECT_TRUE(entries_under(dir) == before);
  }
}

// Files added among the slices since the data files were saved: a DICOMDIR,
// a JPEG preview, a raw file whose first bytes read as a DICOM element, a
// README, a slice of the series that gives no position. Each data file reads the slices it recorded, found at their new
// places, says once that the folder changed, and takes the new places as a
// change to save; saved, it opens without a word.
TEST_F(stored_places, frames_moved_by_files_added_later_are_read_from_the_slices_they_recorded) {
  const auto a = slices_of("series");
  const struct {
    const char *added;
    const char *data_file;
    std::vector<int> numbers;
  } rows[] = {
      {"DICOMDIR", "later.dq", numbers(0, 11)},       {"DICOMDIR", "later_part.dq", numbers(3, 8)},
      {"IM0005.jpg", "later.dq", numbers(0, 11)},     {"IM0003.raw", "later.dq", numbers(0, 11)},
      {"IM0003.raw", "later_part.dq", numbers(3, 8)}, {"A_README.txt", "later.dq", numbers(0, 11)},
      {"A_unposed.dcm", "later.dq", numbers(0, 11)},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(std::string(r.added) + " " + r.data_file);
    fs::copy(dir / "extras" / r.added, dir / "later" / r.added);
    const auto before = entries_under(dir);
    ASSERT_TRUE(open_data_file(r.data_file)) << log->dump();
    expect_frames(a, r.numbers);
    ASSERT_EQ(said().size(), 1u) << log->dump();
    EXPECT_EQ(said()[0].level, wxLOG_Warning);
    EXPECT_TRUE(log->contains("The folder " + (dir / "later").string() + " has changed since the data file " +
                              (dir / r.data_file).string() + " was saved"))
        << log->dump();
    EXPECT_NE(unsaved_changes_question(), "");
    EXPECT_TRUE(entries_under(dir) == before);
    ASSERT_TRUE(try_write_dorvanix_file(at(r.data_file))) << log->dump();
    ASSERT_TRUE(open_data_file(r.data_file)) << log->dump();
    expect_frames(a, r.numbers);
    EXPECT_TRUE(said().empty()) << log->dump();
    // The folder as it was, for the next row; the data file as saved before.
    fs::remove(dir / "later" / r.added);
    std::ofstream(dir / r.data_file, std::ios::binary) << slurp(made / r.data_file);
  }
}

// A folder changed so that a frame's slice is gone, or lies at its place
// changed (another size, series or position, or none): the data file is
// refused, naming the folder, the frame, its file and what changed; nothing
// in the folder changes and no document stays.
TEST_F(stored_places, a_frame_whose_slice_cannot_be_found_refuses_the_data_file_naming_what_changed) {
  const std::string later = (dir / "later").string();
  const struct {
    const char *data_file;
    std::function<void()> change;
    std::string said;
  } rows[] = {
      {"later.dq",
       [&] {
         fs::copy(dir / "extras" / "IM0004.dcm", dir / "later" / "IM0004.dcm", fs::copy_options::overwrite_existing);
       },
       "frame 4 is now read from 'IM0004.dcm' at place 4, a slice of 8 x 6 pixels where the data file records 16 x "
       "12, and no other file of the folder holds the slice the data file records for it."},
      {"later.dq",
       [&] {
         fs::remove(dir / "later" / "IM0006.dcm");
         fs::copy(dir / "extras" / "A_README.txt", dir / "later" / "A_README.txt");
       },
       "frame 6 is now read from 'IM0005.dcm' at place 6, a slice at (-0.4, -0.4, 12.5) mm where the data file "
       "records (-0.4, -0.4, 15) mm, and no other file of the folder holds the slice the data file records for it."},
      {"later_unposed.dq", [&] { fs::copy(dir / "extras" / "A_README.txt", dir / "later" / "A_README.txt"); },
       "frame 0 is now read from 'A_README.txt' at place 0, which holds no DICOM image, and the data file records "
       "no position by which its slice could be found elsewhere."},
      {"later.dq",
       [&] {
         fs::copy(dir / "two" / "IN0007.dcm", dir / "later" / "IM0007.dcm", fs::copy_options::overwrite_existing);
       },
       "frame 7 is now read from 'IM0007.dcm' at place 7, a slice of the series 1.2.826.0.1.3680043.9.7777.631 "
       "where its other frames are of 1.2.826.0.1.3680043.9.7777.630, and no other file of the folder holds the "
       "slice the data file records for it."},
      {"later.dq",
       [&] {
         fs::copy(dir / "later" / "IM0007.dcm", dir / "later" / "IM0004.dcm", fs::copy_options::overwrite_existing);
       },
       "frame 4 is now read from 'IM0004.dcm' at place 4, a slice at (-0.4, -0.4, 17.5) mm where the data file "
       "records (-0.4, -0.4, 10) mm, and no other file of the folder holds the slice the data file records for it."},
      {"later.dq",
       [&] {
         fs::copy(dir / "extras" / "A_unposed.dcm", dir / "later" / "IM0005.dcm", fs::copy_options::overwrite_existing);
       },
       "frame 5 is now read from 'IM0005.dcm' at place 5, a slice that gives no position where the data file "
       "records (-0.4, -0.4, 12.5) mm, and no other file of the folder holds the slice the data file records for "
       "it."},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.said);
    fs::remove_all(dir / "later");
    fs::copy(made / "later", dir / "later");
    r.change();
    const auto before = entries_under(dir);
    EXPECT_FALSE(open_data_file(r.data_file));
    EXPECT_TRUE(log->contains("The data file " + (dir / r.data_file).string() +
                              " reads its frames by their places among the files of the folder " + later +
                              ", which has changed since it was saved: "))
        << log->dump();
    EXPECT_TRUE(log->contains(r.said)) << log->dump();
    EXPECT_TRUE(bufp->images.empty());
    EXPECT_TRUE(entries_under(dir) == before);
  }
}

// Must show 2: the open-directory path, the series scan and the data file
// loader list one folder alike: every plain, visible file (a link to a file
// too; not a hidden file, a folder or a link to one), sorted by name, as
// Python lists it. The series scan classifies each file at its place there,
// the frames of a series opened from the folder are named by those places,
// and a data file stored with them reads the same frames.
TEST_F(stored_places, the_folder_is_listed_alike_by_every_reader_of_it) {
  std::vector<std::string> listed;
  {
    std::ifstream in(dir / "two_listing.txt");
    for (std::string name; std::getline(in, name);)
      listed.push_back((dir / "two" / name).string());
  }
  ASSERT_GT(listed.size(), 24u);
  forget_folder_files();
  EXPECT_EQ(sorted_folder_files(dir / "two"), listed);
  for (size_t k = 0; k < listed.size(); ++k)
    EXPECT_EQ(dicom_utility::name_for_index(at("two"), (long)k, true), wxString::FromUTF8(listed[k]));
  EXPECT_EQ(dicom_utility::name_for_index(at("two"), (long)listed.size(), true), at("two"));
  EXPECT_EQ(dicom_utility::directory_file_count(at("two")), (long)listed.size());

  // The scan: each series starts at its first file's place; nothing else is a series.
  scripted_port port;
  port_guard guard(&port);
  port.choices = {0};
  series_source chosen;
  ASSERT_TRUE(choose_series(at("two"), scan_pulse_us, &chosen));
  ASSERT_EQ(dir_info.size(), 2u);
  const auto place = [&](const std::string &name) {
    return (long)(std::find(listed.begin(), listed.end(), (dir / "two" / name).string()) - listed.begin());
  };
  EXPECT_EQ(dir_info[0].first_index, place("IM0000.dcm"));
  EXPECT_EQ(dir_info[1].first_index, place("IN0000.dcm"));

  // Opened from the folder, each series' frames are named by the places the
  // stored data file gives them; that data file reads the same frames.
  for (const auto &[choice, data_file] : std::vector<std::pair<int, std::string>>{{0, "two_a.dq"}, {1, "two_b.dq"}}) {
    SCOPED_TRACE(data_file);
    close();
    port.choices = {choice};
    ASSERT_TRUE(read_other_file(at("two"))) << log->dump();
    const document_frames opened = document_frames::capture();
    std::string line = slurp(dir / data_file);
    line = line.substr(line.find("RES_DICOM_FRAME_LIST ") + 21);
    std::istringstream numbers_in(line.substr(0, line.find('\n')));
    std::vector<long> stored;
    for (long k; numbers_in >> k;)
      stored.push_back(k);
    EXPECT_EQ(opened.list, stored);
    EXPECT_EQ(document_folder_frames().listed.size(), listed.size());
    ASSERT_TRUE(open_data_file(data_file)) << log->dump();
    EXPECT_TRUE(document_frames::capture().pixels16 == opened.pixels16);
  }
}

// A run of PNGs saved as png_0.dq, whose data file holds nothing of each image
// but its size. A file of another kind that takes a frame's place refuses the
// data file by name, an image of another size there names its file and size;
// an image of the frames' size before or among them (a frame exported there, a
// copy) cannot be told from a frame and pushes the last frame's image past the
// frames' places, and that is said once rather than read silently. Nothing is
// said where no image of the frames' size lies after the last frame's place:
// the run as saved, a part of it whose images before it the data file counts,
// an image of another size after the frames.
TEST_F(stored_places, a_run_of_images_says_what_its_data_file_cannot_tell) {
  const std::string png = (dir / "png").string();
  ASSERT_TRUE(open_data_file("png_0.dq")) << log->dump();
  EXPECT_TRUE(said().empty()) << log->dump();
  const std::vector<std::string> images = pixels8();
  ASSERT_EQ(images.size(), 12u);

  fs::copy(dir / "extras" / "Thumbs.db", dir / "png" / "Thumbs.db");
  auto before = entries_under(dir);
  EXPECT_FALSE(open_data_file("png_0.dq"));
  EXPECT_TRUE(log->contains("The data file " + (dir / "png_0.dq").string() +
                            " reads its frames by their places among the files of the folder " + png +
                            ", which has changed since it was saved: frame 0 is now read from 'Thumbs.db' at place 0, "
                            "which holds no image, and the data file records nothing by which its image could be "
                            "found elsewhere."))
      << log->dump();
  EXPECT_TRUE(entries_under(dir) == before);
  fs::remove(dir / "png" / "Thumbs.db");

  // The first two push img011.png from the frames' places; the last, whose
  // name is not UTF-8 (a Latin-1 "é"), lies after them.
  const struct {
    std::string added, after;
  } extra[] = {{"frame.png", "img011.png"}, {"img003 - Copy.png", "img011.png"}, {"z\xE9.png", "z\xE9.png"}};
  for (const auto &[added, after] : extra) {
    SCOPED_TRACE(added);
    fs::copy(dir / "png" / "img005.png", dir / "png" / added);
    before = entries_under(dir);
    ASSERT_TRUE(open_data_file("png_0.dq")) << log->dump();
    ASSERT_EQ(said().size(), 1u) << log->dump();
    EXPECT_TRUE(log->has(wxLOG_Warning,
                         ("The data file " + (dir / "png_0.dq").string() +
                          " reads its frames by their places among the files of the folder " + png +
                          ", and records nothing by which to tell its frames from the image after its last frame's "
                          "place ('" +
                          path_text(after).utf8_string() +
                          "'): had a file been added to the folder before its frames or taken from "
                          "among them since the data file was saved, its frames would now be other images than those "
                          "it was saved with. Saved, the data file records the file of each frame.")))
        << log->dump();
    EXPECT_TRUE(entries_under(dir) == before);
    fs::remove(dir / "png" / added);
  }
  // An image of another size in a frame's place: the frame that cannot be
  // read names its file and why.
  const std::string img003 = slurp(dir / "png" / "img003.png");
  fs::copy(dir / "extras" / "small.png", dir / "png" / "img003.png", fs::copy_options::overwrite_existing);
  before = entries_under(dir);
  EXPECT_FALSE(open_data_file("png_0.dq"));
  EXPECT_TRUE(log->has(wxLOG_Error, "Failed to read binary data from binary file.\n")) << log->dump();
  EXPECT_TRUE(log->has(wxLOG_Error, "Frame 3 is read from " + (dir / "png" / "img003.png").string() +
                                        ", which holds an image of 12 x 10 pixels where the data file records 24 "
                                        "x 20."))
      << log->dump();
  EXPECT_TRUE(entries_under(dir) == before);
  std::ofstream(dir / "png" / "img003.png", std::ios::binary) << img003;
  // The run as it was opens as before, without a word; so do its last six
  // frames, and the run with an image of another size after it.
  ASSERT_TRUE(open_data_file("png_0.dq")) << log->dump();
  EXPECT_TRUE(said().empty()) << log->dump();
  EXPECT_TRUE(pixels8() == images);
  ASSERT_TRUE(open_data_file("png_part.dq")) << log->dump();
  EXPECT_TRUE(said().empty()) << log->dump();
  EXPECT_TRUE(pixels8() == std::vector<std::string>(images.begin() + 6, images.end()));
  fs::copy(dir / "extras" / "small.png", dir / "png" / "zz_small.png");
  ASSERT_TRUE(open_data_file("png_0.dq")) << log->dump();
  EXPECT_TRUE(said().empty()) << log->dump();
  EXPECT_TRUE(pixels8() == images);
}

} // namespace
