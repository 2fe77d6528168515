// Data files saved by the program over folders made by pydicom and PIL (a CT
// series, a subset of it, a DICOM file of several frames, runs of PNG, JPEG
// and TIFF images), then the folder changed: files added before and among the
// frames, renamed, swapped, removed or replaced by other images, a second
// series of the same geometry sorting first, a slice without a position. Each
// data file opens on the images it was saved with, checked by the values read,
// or is refused naming the frame and its file; a frame found in another file
// is said once and is a change to save. Files and folders whose names are not
// UTF-8 (a Latin-1 "é", the one byte 0xE9, as old archives hold them) are
// read like any other, and a data file writes such names and reads them back.

#include "core/dynabuf.h"
#include "core/file_names.h"
#include "resources/res_catalogue.h"
#include "support/document_fixture.h"
#include "support/log_capture.h"
#include "support/made_files.h"
#include "support/open_said.h"
#include "support/scripted_port.h"
#include "volume/data_file.h"
#include "volume/dicom_open_file.h"
#include "volume/document_files.h"
#include "volume/frame_export.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The values of every frame held: its 16-bit pixels, else its 8-bit ones.
std::vector<std::vector<int>> frame_values() {
  std::vector<std::vector<int>> frames;
  for (const cip_t &im : bufp->images) {
    const long n = im.ptr->size;
    std::vector<int> v((size_t)n);
    for (long k = 0; k < n; ++k)
      v[(size_t)k] = im.ptr->pixels16 ? im.ptr->pixels16[k] : im.ptr->pixels[k];
    frames.push_back(std::move(v));
  }
  return frames;
}

class frame_files : public document_fixture {
protected:
  static void SetUpTestSuite() { make_suite_files("make_frame_files.py", "frame_files", &made); }
  static void TearDownTestSuite() { fs::remove_all(made); }
  void SetUp() override {
    document_fixture::SetUp();
    log = std::make_unique<log_capture>();
  }
  void TearDown() override {
    log.reset();
    document_fixture::TearDown();
  }
  static wxString wx(const fs::path &p) { return path_text(p.string()); }
  static void close() { close_document("/nowhere/d_1.dq", "d_1.dxi"); }
  // A fresh copy of the made files under dir/r.
  fs::path fresh() {
    const fs::path r = dir / "r";
    fs::remove_all(r);
    fs::copy(made, r, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    return r;
  }
  // Opens `source` as the File menu opens it, keeps the values of its frames in
  // *values, and saves its data file, of every frame or (subset) of frames 3
  // to 8 exported as a data set; the data file's path.
  fs::path saved_data_file(const fs::path &source, bool subset, std::vector<std::vector<int>> *values) {
    close();
    EXPECT_TRUE(read_other_file(wx(source))) << log->dump();
    *values = frame_values();
    fs::path data = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath().utf8_string();
    if (subset) {
      data = source.parent_path() / "subset.dq";
      EXPECT_TRUE(export_frames_as_data_set(parse_frame_list("3:8", (long)values->size()), wx(data))) << log->dump();
    } else {
      EXPECT_TRUE(try_write_dorvanix_file(wx(data))) << log->dump();
    }
    close();
    return data;
  }
  // The frames File, Open reads from `source`, as their values.
  std::vector<std::vector<int>> opened(const fs::path &source) {
    close();
    log->clear();
    EXPECT_TRUE(read_other_file(wx(source))) << log->dump();
    return frame_values();
  }
  // What the open said to the user, but the advice every run of images without
  // positions gets, and (twice) the notice every open of frames that hold one
  // slice twice gives.
  std::vector<captured_log> said(bool twice = false) const {
    std::vector<captured_log> shown;
    for (const captured_log &e : log->entries())
      if (e.level <= wxLOG_Message &&
          e.text.rfind("This data contains multiple 2D frames with no locations.", 0) != 0 &&
          !(twice && e.text.rfind("This file appears to be a stack of image frames.", 0) == 0))
        shown.push_back(e);
    return shown;
  }

  static fs::path made;
  std::unique_ptr<log_capture> log;
};
fs::path frame_files::made;

void rename_file(const fs::path &folder, const char *from, const char *to) { fs::rename(folder / from, folder / to); }

void swap_files(const fs::path &folder, const char *a, const char *b) {
  fs::rename(folder / a, folder / "swap.tmp");
  fs::rename(folder / b, folder / a);
  fs::rename(folder / "swap.tmp", folder / b);
}

TEST_F(frame_files, each_data_file_opens_on_the_images_it_was_saved_with_or_names_the_frame_and_file_that_changed) {
  using change = std::function<void(const fs::path &r)>;
  struct row {
    const char *name;
    const char *source; // under the made files
    bool subset;
    change changed;
    std::vector<int> frames;  // the saved frames read, by their place among those saved; empty: refused
    const char *found = "";   // a frame found elsewhere: "frame k was found in 'name'"
    const char *refused = ""; // the refusal: "its frame k is read from 'name'"
    const char *why = "";     // and what changed
    const char *unsaved = "Frames found at new places in their folder"; // the change a found frame makes
    change prepared = nullptr;                                          // before the data file is saved
    bool twice = false;                                                 // the frames hold one slice twice
  };
  const auto add = [](const char *from, const char *to) {
    return [=](const fs::path &r) { fs::copy(r / from, r / to); };
  };
  const auto link = [](const char *to, const char *at) {
    return [=](const fs::path &r) { fs::create_symlink(r / to, r / at); };
  };
  const auto over = [](const char *from, const char *to) {
    return [=](const fs::path &r) { fs::copy(r / from, r / to, fs::copy_options::overwrite_existing); };
  };
  // The data file's RES_FRAME_FILE lines, each given to `edit`.
  const auto edit_records = [](std::function<void(std::vector<std::string> &)> edit) {
    return [=](const fs::path &r) {
      for (const auto &e : fs::recursive_directory_iterator(r)) {
        if (e.path().extension() != ".dq") continue;
        std::vector<std::string> lines, records;
        std::istringstream in(slurp(e.path()));
        for (std::string line; std::getline(in, line);) {
          if (line.rfind("RES_FRAME_FILE ", 0) == 0) records.push_back(line);
          lines.push_back(line);
        }
        std::vector<std::string> edited = records;
        edit(edited);
        std::string text;
        size_t k = 0;
        for (const std::string &line : lines)
          text += (line.rfind("RES_FRAME_FILE ", 0) == 0 ? edited.at(k++) : line) + "\n";
        std::ofstream(e.path(), std::ios::binary) << text;
      }
    };
  };
  // Frame `to`'s line made a copy of frame `from`'s.
  const auto repeat_line = [&](int from, int to) {
    return edit_records([=](std::vector<std::string> &records) { records.at((size_t)to) = records.at((size_t)from); });
  };
  // Frame k's line names frame `within` of its file.
  const auto frame_in_file = [&](int k, int within) {
    return edit_records([=](std::vector<std::string> &records) {
      std::string &line = records.at((size_t)k);
      const size_t at = std::string("RES_FRAME_FILE ").size(), end = line.find(' ', at);
      line = line.substr(0, at) + std::to_string(within) + line.substr(end);
    });
  };
  // The data file as one saved before what each frame holds was recorded.
  const auto without_pixels = [](const fs::path &r) {
    for (const auto &e : fs::recursive_directory_iterator(r)) {
      if (e.path().extension() != ".dq") continue;
      std::istringstream in(slurp(e.path()));
      std::string text;
      for (std::string line; std::getline(in, line);)
        if (line.rfind("RES_FRAME_PIXELS ", 0) != 0) text += line + "\n";
      std::ofstream(e.path(), std::ios::binary) << text;
    }
  };
  const auto both = [](change a, change b) {
    return [=](const fs::path &r) {
      a(r);
      b(r);
    };
  };
  const char *const written_again = "Frames whose files were written again";
  const auto all = numbers(0, 11), part = numbers(0, 5), six = numbers(0, 5);
  const row rows[] = {
      {"nothing changed", "ct", false, [](const fs::path &) {}, all},
      {"a README first", "ct", false, add("extras/A_README.txt", "ct/A_README.txt"), all},
      {"a DICOMDIR among the slices", "ct", false, add("extras/DICOMDIR", "ct/DICOMDIR"), all},
      {"a copy of a slice first", "ct", false, add("ct/IM0005.dcm", "ct/A_copy.dcm"), all},
      {"a link to a slice first", "ct", false, link("ct/IM0011.dcm", "ct/A_link.dcm"), all},
      {"hidden files and a folder", "ct", false,
       [](const fs::path &r) {
         fs::copy(r / "ct" / "IM0002.dcm", r / "ct" / ".A_hidden.dcm");
         fs::create_directories(r / "ct" / "A_sub");
         fs::copy(r / "ct" / "IM0002.dcm", r / "ct" / "A_sub" / "IM0000.dcm");
       },
       all},
      {"a second series sorting first", "ct", false,
       [](const fs::path &r) {
         for (const auto &e : fs::directory_iterator(r / "second"))
           fs::copy(e.path(), r / "ct" / e.path().filename());
       },
       all},
      {"a slice without a position first", "ct", false, add("extras/unposed.dcm", "ct/A_unposed.dcm"), all},
      {"a slice renamed", "ct", false, [](const fs::path &r) { rename_file(r / "ct", "IM0003.dcm", "Z_3.dcm"); }, all,
       "frame 3 was found in 'Z_3.dcm'"},
      {"two slices swapped", "ct", false, [](const fs::path &r) { swap_files(r / "ct", "IM0003.dcm", "IM0004.dcm"); },
       all, "frame 3 was found in 'IM0004.dcm'"},
      {"a slice removed",
       "ct",
       false,
       [](const fs::path &r) { fs::remove(r / "ct" / "IM0006.dcm"); },
       {},
       "",
       "its frame 6 is read from 'IM0006.dcm'",
       "which is missing"},
      {"a slice replaced by one at another position",
       "ct",
       false,
       over("ct/IM0007.dcm", "ct/IM0004.dcm"),
       {},
       "",
       "its frame 4 is read from 'IM0004.dcm'",
       "which holds another slice now"},
      {"a slice replaced by one without a position",
       "ct",
       false,
       over("extras/unposed.dcm", "ct/IM0005.dcm"),
       {},
       "",
       "its frame 5 is read from 'IM0005.dcm'",
       "which holds another slice now"},
      {"a slice written again at another position, its UID kept",
       "ct",
       false,
       over("extras/moved3.dcm", "ct/IM0003.dcm"),
       {},
       "",
       "its frame 3 is read from 'IM0003.dcm'",
       "which holds the slice at (-0.4, -0.4, 100) mm where the data file records (-0.4, -0.4, 7.5) mm"},
      {"a repeated frame line",
       "ct",
       false,
       repeat_line(3, 4),
       {},
       "",
       "its frames 3 and 4 are both read from 'IM0003.dcm'",
       "which the data file names twice"},
      {"a copy beside a slice when saved, the original removed", "ct", false,
       [](const fs::path &r) { fs::remove(r / "ct" / "IM0005.dcm"); }, numbers(0, 12),
       "frame 5 was found in 'Z_copy.dcm'", "", "", "Frames found at new places in their folder",
       add("ct/IM0005.dcm", "ct/Z_copy.dcm"), true},
      {"two files of one UID, the original removed: the one at its position", "ct", false,
       [](const fs::path &r) {
         fs::copy(r / "extras" / "moved3.dcm", r / "ct" / "A_moved.dcm");
         fs::copy(r / "ct" / "IM0003.dcm", r / "ct" / "B_copy.dcm");
         fs::remove(r / "ct" / "IM0003.dcm");
       },
       all, "frame 3 was found in 'B_copy.dcm'"},
      {"a subset, a README first", "ct", true, add("extras/A_README.txt", "ct/A_README.txt"), part},
      {"a subset, a slice renamed", "ct", true,
       [](const fs::path &r) { rename_file(r / "ct", "IM0005.dcm", "A_5.dcm"); }, part,
       "frame 2 was found in 'A_5.dcm'"},
      {"a subset, a slice before it removed", "ct", true,
       [](const fs::path &r) { fs::remove(r / "ct" / "IM0000.dcm"); }, part},
      {"a subset, a second series sorting first", "ct", true,
       [](const fs::path &r) {
         for (const auto &e : fs::directory_iterator(r / "second"))
           fs::copy(e.path(), r / "ct" / e.path().filename());
       },
       part},
      {"the folder moved with its data file", "ct", false,
       [](const fs::path &r) {
         fs::create_directories(r / "moved");
         fs::rename(r / "ct", r / "moved" / "ct");
         for (const auto &e : fs::directory_iterator(r))
           if (e.path().extension() == ".dq") fs::rename(e.path(), r / "moved" / e.path().filename());
       },
       all},
      {"slices without UIDs: two swapped", "nouid", false,
       [](const fs::path &r) { swap_files(r / "nouid", "IM0001.dcm", "IM0002.dcm"); }, six,
       "frame 1 was found in 'IM0002.dcm'"},
      {"slices without UIDs: one replaced",
       "nouid",
       false,
       over("nouid/IM0004.dcm", "nouid/IM0003.dcm"),
       {},
       "",
       "its frame 3 is read from 'IM0003.dcm'",
       "which holds another image now"},
      {"slices without UIDs: one written again with another header field", "nouid", false,
       over("extras/described3.dcm", "nouid/IM0003.dcm"), six, "the file 'IM0003.dcm' of frame 3 was written again", "",
       "", written_again},
      {"a numbered run: an image after it, two swapped", "png/img000.png", false,
       [](const fs::path &r) {
         fs::copy(r / "png" / "img005.png", r / "png" / "img012.png");
         swap_files(r / "png", "img003.png", "img004.png");
       },
       all, "frame 3 was found in 'img004.png'"},
      {"a numbered run: an image removed",
       "png/img000.png",
       false,
       [](const fs::path &r) { fs::remove(r / "png" / "img007.png"); },
       {},
       "",
       "its frame 7 is read from 'img007.png'",
       "which is missing"},
      {"a file of several frames", "multi/enhanced.dcm", false, [](const fs::path &) {}, six},
      {"a file of several frames replaced",
       "multi/enhanced.dcm",
       false,
       over("extras/other.dcm", "multi/enhanced.dcm"),
       {},
       "",
       "its frame 0 is read from frame 0 of 'enhanced.dcm'",
       "which holds another slice now"},
      {"a slice compressed without loss, its UID kept", "ct", false, over("extras/lossless3.dcm", "ct/IM0003.dcm"),
       all},
      {"a file of several frames compressed without loss, its UID kept", "multi/enhanced.dcm", false,
       over("extras/lossless_enhanced.dcm", "multi/enhanced.dcm"), six},
      {"a file of several frames: a frame inserted", "multi/enhanced.dcm", false,
       over("extras/inserted.dcm", "multi/enhanced.dcm"), six, "frame 2 was found in frame 3 of 'enhanced.dcm'"},
      {"a file of several frames: two frames exchanged", "multi/enhanced.dcm", false,
       over("extras/swapped.dcm", "multi/enhanced.dcm"), six, "frame 2 was found in frame 3 of 'enhanced.dcm'"},
      {"a file of several frames: a frame taken out",
       "multi/enhanced.dcm",
       false,
       over("extras/removed.dcm", "multi/enhanced.dcm"),
       {},
       "",
       "its frame 2 is read from frame 2 of 'enhanced.dcm'",
       "which holds another image now"},
      {"a frame line naming a frame its file does not hold, in a data file that records nothing of what it holds",
       "multi/enhanced.dcm",
       false,
       both(frame_in_file(2, 9), without_pixels),
       {},
       "",
       "its frame 2 is read from frame 9 of 'enhanced.dcm'",
       "which holds 6 frames, not a frame 9"},
      {"a frame line naming a frame its file does not hold", "multi/enhanced.dcm", false, frame_in_file(2, 9), six,
       "frame 2 was found in frame 2 of 'enhanced.dcm', where the data file names frame 9 of 'enhanced.dcm'"},
      {"a frame line naming another frame of its file",
       "multi/enhanced.dcm",
       false,
       frame_in_file(2, 4),
       {},
       "",
       "its frames 2 and 4 are both read from frame 4 of 'enhanced.dcm'",
       "which the data file names twice"},
      {"a slice's frame line naming a frame 3",
       "ct",
       false,
       frame_in_file(5, 3),
       {},
       "",
       "its frame 5 is read from frame 3 of 'IM0005.dcm'",
       "which holds one frame only, not a frame 3"},
      {"PNG: an image written again in other bytes", "png", false, over("extras/recoded002.png", "png/img002.png"), all,
       "the file 'img002.png' of frame 2 was written again", "", "", written_again},
      {"PNG: an image first", "png", false, add("png/img005.png", "png/frame.png"), all},
      {"PNG: a link first", "png", false, link("png/img011.png", "png/a_link.png"), all},
      {"PNG: an image removed",
       "png",
       false,
       [](const fs::path &r) { fs::remove(r / "png" / "img003.png"); },
       {},
       "",
       "its frame 3 is read from 'img003.png'",
       "which is missing"},
      {"PNG: an image renamed", "png", false, [](const fs::path &r) { rename_file(r / "png", "img003.png", "zz.png"); },
       all, "frame 3 was found in 'zz.png'"},
      {"PNG: two images swapped", "png", false,
       [](const fs::path &r) { swap_files(r / "png", "img003.png", "img004.png"); }, all,
       "frame 3 was found in 'img004.png'"},
      {"PNG: an image replaced",
       "png",
       false,
       over("png/img009.png", "png/img002.png"),
       {},
       "",
       "its frame 2 is read from 'img002.png'",
       "which holds another image now"},
      {"JPEG: an image first, two swapped", "jpg", false,
       [](const fs::path &r) {
         fs::copy(r / "jpg" / "img005.jpg", r / "jpg" / "a.jpg");
         swap_files(r / "jpg", "img000.jpg", "img001.jpg");
       },
       all, "frame 0 was found in 'img001.jpg'"},
      {"TIFF: an image first, one renamed", "tif", false,
       [](const fs::path &r) {
         fs::copy(r / "tif" / "img005.tif", r / "tif" / "a.tif");
         rename_file(r / "tif", "img007.tif", "z.tif");
       },
       all, "frame 7 was found in 'z.tif'"},
      {"TIFF: an image removed",
       "tif",
       false,
       [](const fs::path &r) { fs::remove(r / "tif" / "img011.tif"); },
       {},
       "",
       "its frame 11 is read from 'img011.tif'",
       "which is missing"},
  };
  // One row: the open, and what it said; a failed assertion ends the row.
  const auto check = [&](const row &w) {
    const fs::path r = fresh();
    if (w.prepared) w.prepared(r);
    std::vector<std::vector<int>> values;
    fs::path data = saved_data_file(r / w.source, w.subset, &values);
    if (w.subset) values = std::vector<std::vector<int>>(values.begin() + 3, values.begin() + 9);
    w.changed(r);
    if (!fs::exists(data)) data = r / "moved" / data.filename();
    fs::path folder = fs::path(w.source).has_extension() ? (r / w.source).parent_path() : r / w.source;
    if (!fs::exists(folder)) folder = r / "moved" / w.source;
    const auto before = entries_under(r);
    log->clear();
    const bool opened = try_read_dorvanix_file(wx(data));
    EXPECT_TRUE(entries_under(r) == before);
    if (w.frames.empty()) {
      EXPECT_FALSE(opened);
      EXPECT_TRUE(bufp->images.empty());
      EXPECT_TRUE(log->contains("The data file " + data.string() + " cannot be read: " + w.refused + " in the folder " +
                                folder.string() + ", " + w.why))
          << log->dump();
      return;
    }
    ASSERT_TRUE(opened) << log->dump();
    const auto read = frame_values();
    ASSERT_EQ(read.size(), w.frames.size()) << log->dump();
    for (size_t i = 0; i < w.frames.size(); ++i)
      EXPECT_TRUE(read[i] == values[(size_t)w.frames[i]]) << "frame " << i;
    if (*w.found) {
      ASSERT_EQ(said(w.twice).size(), 1u) << log->dump();
      EXPECT_EQ(said(w.twice)[0].level, wxLOG_Warning);
      EXPECT_TRUE(log->contains("The folder " + folder.string() + " has changed since the data file " + data.string() +
                                " was saved: "))
          << log->dump();
      EXPECT_TRUE(log->contains(w.found)) << log->dump();
      // The change is named as what it is.
      EXPECT_EQ(unsaved_changes_question(), std::string("There are unsaved changes for:\n\n - ") + w.unsaved +
                                                "\n\nSelect OK to ignore these changes");
      // Saved, it opens on the same images without a word.
      ASSERT_TRUE(try_write_dorvanix_file(wx(data))) << log->dump();
      close();
      log->clear();
      ASSERT_TRUE(try_read_dorvanix_file(wx(data))) << log->dump();
      EXPECT_TRUE(frame_values() == read);
    }
    EXPECT_TRUE(said(w.twice).empty()) << log->dump();
    EXPECT_EQ(unsaved_changes_question(), "");
  };
  for (const row &w : rows) {
    SCOPED_TRACE(w.name);
    check(w);
    close();
  }
}

// A frame's file renamed while the document is open: the save finds it by
// its image and names it, and the data file reopens on the same images
// without a word; one taken away refuses the save, naming the frame and the
// file that is gone, and leaves the data file as it was. No save names a
// place twice.
TEST_F(frame_files, a_save_finds_a_renamed_frame_file_and_refuses_one_that_is_gone) {
  const struct {
    const char *folder, *renamed, *to, *removed;
  } rows[] = {{"png", "img003.png", "zz.png", "img006.png"}, {"ct", "IM0003.dcm", "Z_3.dcm", "IM0006.dcm"}};
  for (const auto &w : rows) {
    SCOPED_TRACE(w.folder);
    const fs::path r = fresh();
    close();
    ASSERT_TRUE(read_other_file(wx(r / w.folder))) << log->dump();
    const auto values = frame_values();
    const fs::path data = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath().utf8_string();
    ASSERT_TRUE(try_write_dorvanix_file(wx(data))) << log->dump();
    rename_file(r / w.folder, w.renamed, w.to);
    ASSERT_TRUE(try_write_dorvanix_file(wx(data))) << log->dump();
    close();
    log->clear();
    ASSERT_TRUE(try_read_dorvanix_file(wx(data))) << log->dump();
    EXPECT_TRUE(frame_values() == values);
    EXPECT_TRUE(said().empty()) << log->dump();

    fs::remove(r / w.folder / w.removed);
    const std::string saved = slurp(data);
    log->clear();
    EXPECT_FALSE(try_write_dorvanix_file(wx(data)));
    EXPECT_TRUE(log->contains("The data file " + data.string() + " cannot be saved: its frame 6 was read from '" +
                              w.removed + "' in the folder " + (r / w.folder).string() + ", which is gone now"))
        << log->dump();
    EXPECT_EQ(slurp(data), saved);
    close();
  }
}

// A data file saved among the images of its own folder names that folder as
// its own ("."), which older versions read too: the folder renamed with it,
// it opens on the same images. The save was asked about, once, as a new file
// among the frames of the data file saved before.
TEST_F(frame_files, a_data_file_among_its_frames_names_their_folder_as_its_own) {
  const fs::path r = fresh();
  close();
  ASSERT_TRUE(read_other_file(wx(r / "png"))) << log->dump();
  const auto values = frame_values();
  ASSERT_TRUE(try_write_dorvanix_file(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath())) << log->dump();
  scripted_port port;
  port_guard guard(&port);
  port.answer = wxYES;
  ASSERT_TRUE(save_document_as(plan_save_as(wx(r / "png" / "A.dq"), true, 0))) << log->dump();
  ASSERT_EQ(port.captions.size(), 1u);
  EXPECT_EQ(port.captions[0], "Save file as");
  EXPECT_EQ(data_file_frames_name(wx(r / "png" / "A.dq")), ".");
  close();
  fs::rename(r / "png", r / "renamed");
  log->clear();
  ASSERT_TRUE(try_read_dorvanix_file(wx(r / "renamed" / "A.dq"))) << log->dump();
  EXPECT_TRUE(frame_values() == values);
  EXPECT_TRUE(said().empty()) << log->dump();
  EXPECT_EQ(unsaved_changes_question(), "");
  close();
}

// Reading a data file that names its slices' files maps and parses each
// slice once: the look that finds each frame's file holds it for the read.
TEST_F(frame_files, each_recorded_slice_is_opened_once) {
  const fs::path r = fresh();
  std::vector<std::vector<int>> values;
  const fs::path data = saved_data_file(r / "ct", false, &values);
  const long before = dicom_open_count();
  ASSERT_TRUE(try_read_dorvanix_file(wx(data))) << log->dump();
  EXPECT_EQ(dicom_open_count() - before, (long)values.size());
  EXPECT_TRUE(frame_values() == values);
  close();
}

// A Latin-1 "é".
const std::string e_acute = "\xE9";

void rename_each(const fs::path &folder, const std::function<std::string(const std::string &)> &name) {
  std::vector<fs::path> files;
  for (const fs::directory_entry &e : fs::directory_iterator(folder))
    files.push_back(e.path());
  for (const fs::path &f : files)
    fs::rename(f, folder / name(f.filename().string()));
}

TEST_F(frame_files, every_file_of_a_folder_or_run_is_read_whatever_bytes_its_name_holds) {
  const fs::path r = fresh();
  const auto ct = opened(r / "ct"), png = opened(r / "png"), run = opened(r / "png" / "img000.png"),
             tif = opened(r / "tif");
  ASSERT_EQ(ct.size(), 12u);
  ASSERT_EQ(png.size(), 12u);
  ASSERT_EQ(run.size(), 12u);
  ASSERT_EQ(tif.size(), 12u);
  struct row {
    const char *name;
    std::function<fs::path(const fs::path &r)> named; // renames, and gives what File, Open is given
    const std::vector<std::vector<int>> &values;
  };
  const row rows[] = {
      {"a DICOM slice",
       [](const fs::path &r) {
         fs::rename(r / "ct" / "IM0003.dcm", r / "ct" / ("IM0003" + e_acute + ".dcm"));
         return r / "ct";
       },
       ct},
      {"every DICOM slice, and the series' folder",
       [](const fs::path &r) {
         rename_each(r / "ct", [](const std::string &n) { return e_acute + n; });
         fs::rename(r / "ct", r / ("s" + e_acute + "rie"));
         return r / ("s" + e_acute + "rie");
       },
       ct},
      {"a PNG image of a folder",
       [](const fs::path &r) {
         fs::rename(r / "png" / "img003.png", r / "png" / ("img003" + e_acute + ".png"));
         return r / "png";
       },
       png},
      {"every PNG image of a numbered run",
       [](const fs::path &r) {
         rename_each(r / "png", [](const std::string &n) { return "im" + e_acute + n.substr(2); });
         return r / "png" / ("im" + e_acute + "g004.png");
       },
       run},
      {"the folder of a numbered PNG run",
       [](const fs::path &r) {
         fs::rename(r / "png", r / (e_acute + "png"));
         return r / (e_acute + "png") / "img000.png";
       },
       run},
      {"every TIFF image of a folder, and the folder",
       [](const fs::path &r) {
         rename_each(r / "tif", [](const std::string &n) { return e_acute + n; });
         fs::rename(r / "tif", r / ("t" + e_acute + "f"));
         return r / ("t" + e_acute + "f");
       },
       tif},
  };
  for (const row &w : rows) {
    SCOPED_TRACE(w.name);
    const fs::path opened_path = w.named(fresh());
    const auto values = opened(opened_path);
    EXPECT_TRUE(values == w.values) << values.size() << " frames\n" << log->dump();
    EXPECT_TRUE(said().empty()) << log->dump();
  }
}

TEST_F(frame_files, a_data_file_writes_its_frames_names_and_reads_them_back) {
  const fs::path r0 = fresh();
  const auto ct = opened(r0 / "ct"), png = opened(r0 / "png");
  struct row {
    const char *name;
    std::function<fs::path(const fs::path &r)> named;    // before the load: what File, Open is given
    std::function<fs::path(const fs::path &dq)> changed; // after the save: where the data file is now
    const std::vector<std::vector<int>> &values;
    std::string recorded; // the name a frame line records, as the data file holds it
    std::string found;    // a frame found in another file: said so, naming it
  };
  const auto same = [](const fs::path &dq) { return dq; };
  const row rows[] = {
      {"DICOM: a slice and the folder named in Latin-1, moved with the data file",
       [](const fs::path &r) {
         fs::rename(r / "ct" / "IM0003.dcm", r / "ct" / ("IM0003" + e_acute + ".dcm"));
         fs::rename(r / "ct", r / ("st" + e_acute));
         return r / ("st" + e_acute);
       },
       [](const fs::path &dq) {
         const fs::path to = dq.parent_path() / ("moved" + e_acute);
         fs::create_directories(to);
         fs::rename(dq.parent_path() / ("st" + e_acute), to / ("st" + e_acute));
         fs::rename(dq, to / dq.filename());
         return to / dq.filename();
       },
       ct, "IM0003%E9.dcm"},
      {"DICOM: a slice renamed to a Latin-1 name after the save", [](const fs::path &r) { return r / "ct"; },
       [](const fs::path &dq) {
         fs::rename(dq.parent_path() / "ct" / "IM0003.dcm", dq.parent_path() / "ct" / ("Z_3" + e_acute + ".dcm"));
         return dq;
       },
       ct, "Z_3%E9.dcm", "frame 3 was found in 'Z_3" + e_acute + ".dcm'"},
      {"PNG: an image of a folder named in Latin-1",
       [](const fs::path &r) {
         fs::rename(r / "png" / "img003.png", r / "png" / ("img003" + e_acute + ".png"));
         return r / "png";
       },
       same, png, "img003%E9.png"},
  };
  for (const row &w : rows) {
    SCOPED_TRACE(w.name);
    std::vector<std::vector<int>> values;
    const fs::path dq = w.changed(saved_data_file(w.named(fresh()), false, &values));
    ASSERT_TRUE(values == w.values) << log->dump();
    for (int pass = 0; pass < 2; ++pass) {
      log->clear();
      ASSERT_TRUE(try_read_dorvanix_file(wx(dq))) << log->dump();
      EXPECT_TRUE(frame_values() == w.values) << log->dump();
      // Told once where a frame was found; saved, the data file names it.
      if (pass == 0 && !w.found.empty()) {
        ASSERT_EQ(said().size(), 1u) << log->dump();
        EXPECT_NE(said()[0].text.find(path_text(w.found).utf8_string()), std::string::npos) << log->dump();
        ASSERT_TRUE(try_write_dorvanix_file(wx(dq))) << log->dump();
      } else {
        EXPECT_TRUE(said().empty()) << log->dump();
      }
      EXPECT_NE(slurp(dq).find(" " + w.recorded + "\n"), std::string::npos) << slurp(dq);
      close();
    }
  }
}

} // namespace

namespace {

// A frame's file cut short since the data file was saved: the open is refused,
// and the file that was cut is named, a DICOM slice as the reader reads it, an
// image by the frame read from it.
TEST_F(frame_files, a_frame_file_cut_short_is_named) {
  const struct {
    const char *folder, *cut;
    wxLogLevel level;
    const char *said; // before and after the cut file's path
    const char *after;
  } rows[] = {{"ct", "IM0004.dcm", wxLOG_Warning, "The pixel data of the DICOM file ", " is damaged or cut short."},
              {"png", "img004.png", wxLOG_Error, "Frame 4 is read from ", ", whose image is damaged or cut short."}};
  for (const auto &w : rows) {
    SCOPED_TRACE(w.cut);
    const fs::path r = fresh();
    std::vector<std::vector<int>> values;
    const fs::path data = saved_data_file(r / w.folder, false, &values);
    const fs::path cut = r / w.folder / w.cut;
    fs::resize_file(cut, fs::file_size(cut) * 3 / 4);
    const auto before = entries_under(r);
    log->clear();
    EXPECT_FALSE(try_read_dorvanix_file(wx(data)));
    EXPECT_TRUE(log->has(w.level, w.said + cut.string() + w.after)) << log->dump();
    EXPECT_TRUE(bufp->images.empty());
    EXPECT_TRUE(entries_under(r) == before);
    close();
  }
}

} // namespace
