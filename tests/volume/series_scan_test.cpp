// Opening a directory: the walk, the series records, the rows of the choice
// and the source handed to the loader. Folders are copies of the pydicom
// fixtures (tests/data/make/make_dicom.py, make_series.py) and of ImageMagick's
// PNG images (make_series.py).

#include "series_fixture.h"

#include "volume/series_scan.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;

class series_scan : public series_fixture {};

TEST(series_rows, directory_drops_what_lies_above_the_chosen_one) {
  struct row_case {
    const char *series, *chosen, *shown;
  };
  for (const row_case c :
       {row_case{"/data/study/ct1", "/data/study", "/study/ct1"}, row_case{"/data/study", "/data/study", "/study"},
        row_case{"/data/study/a/b", "/data/study", "/study/a/b"}, row_case{"/study/x", "/study", "/study/x"}})
    EXPECT_EQ(row_directory(c.series, c.chosen), c.shown) << c.series;
}

TEST(series_rows, each_kind_of_series_has_its_text) {
  auto record = [](bool dicom, long frames, const char *description) {
    dir_class c;
    c.file = wxFileName("/data/study/ct1/IM0001.dcm");
    c.is_dicom = dicom;
    c.frames = frames;
    c.width = 512;
    c.height = 256;
    c.description = description;
    return c;
  };
  struct text_case {
    dir_class series;
    const char *text;
  };
  for (const text_case &c : {
           text_case{record(true, 1, "chest"), "DICOM image 'IM0001.dcm', size 512 x 256. In '/study/ct1'."},
           text_case{record(true, 20, ""),
                     "DICOM series of 20 frames, size 512 x 256. In '/study/ct1', file 'IM0001.dcm'."},
           text_case{record(true, 20, "chest"),
                     "DICOM series of 20 frames, size 512 x 256 (chest). In '/study/ct1', file 'IM0001.dcm'."},
           text_case{record(false, 2, ""), "Sequence of 2 images, size 512 x 256. In '/study/ct1', file 'IM0001.dcm'."},
       })
    EXPECT_EQ(series_row(c.series, "/data/study"), c.text);
}

// A folder that gives no series says what it holds that opens as a file of
// its own, and how to open it; one with nothing of the kind says there is no
// image data in it.
TEST_F(series_scan, a_folder_without_a_series_names_the_files_that_open_alone) {
  const struct {
    const char *folder;
    std::vector<std::pair<const char *, const char *>> files; // fixture, place in the folder
    const char *said;
  } cases[] = {
      {"one_nifti",
       {{"nifti/ct_int16.nii.gz", "ct.nii.gz"}},
       "This directory holds no DICOM series or sequence of images; it holds image data that opens as a file of its "
       "own: ct.nii.gz.\nOpen it using 'file', 'open' and choosing the file."},
      {"two_below",
       {{"nifti/ct_int16.nii.gz", "sub/b.nii.gz"}, {"nifti/flat2d.nii", "a.nii"}},
       "This directory holds no DICOM series or sequence of images; it holds image data that opens as a file of its "
       "own: a.nii, sub/b.nii.gz.\nOpen one using 'file', 'open' and choosing the file."},
      {"notes",
       {{"nifti/flat2d.nii", "notes.txt"}},
       "There are no DICOM or image data files in this directory.\nTry opening a file directly instead."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.folder);
    log->clear();
    for (const auto &[from, to] : c.files) {
      const fs::path place = dir.path / c.folder / to;
      fs::create_directories(place.parent_path());
      fs::copy_file(fs::path(KEL_TEST_DATA) / from, place);
    }
    EXPECT_EQ(load(at(c.folder)), 0);
    EXPECT_TRUE(log->has(wxLOG_Warning, c.said)) << log->dump();
  }
}

TEST_F(series_scan, walk_lists_visible_folders_sorted_without_following_links) {
  for (const char *d : {"top/b/deep", "top/a", "top/.hidden/inner", "top/B"})
    fs::create_directories(dir.path / d);
  // A link back up would make the walk endless; a link to a folder elsewhere
  // would list its content twice.
  fs::create_directory_symlink("..", dir.path / "top/a/loop");
  fs::create_directory_symlink(dir.path / "top/b", dir.path / "top/link_to_b");
  const wxArrayString dirs = directory_list(at("top"));
  std::vector<std::string> got;
  for (const wxString &d : dirs)
    got.push_back(d.ToStdString());
  EXPECT_EQ(got, (std::vector<std::string>{at("top"), at("top/B"), at("top/a"), at("top/b"), at("top/b/deep")}));
}

TEST_F(series_scan, folder_series_comes_before_the_subfolder_series) {
  put_all({{"dicom/ct/IM0001.dcm", "study/IM0001.dcm"},
           {"dicom/ct/IM0002.dcm", "study/IM0002.dcm"},
           {"dicom/ct/IM0003.dcm", "study/IM0003.dcm"},
           {"dicom/ct/IM0001.dcm", "study/.hidden/IM0001.dcm"},
           {"dicom/ct/IM0002.dcm", "study/.IM0009.dcm"}});
  put_ct20("study/sub");
  port.choices = {1};
  ASSERT_EQ(load(at("study")), 1) << log->dump();
  ASSERT_EQ(port.choice_items.size(), 1u);
  EXPECT_EQ(port.chooser_messages.back(), "Which series do you want to load?");
  const wxArrayString &rows = port.choice_items[0];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "DICOM series of 3 frames, size 32 x 32 (test series). In '/study', file 'IM0001.dcm'.");
  EXPECT_EQ(rows[1], "DICOM series of 20 frames, size 64 x 64 (ct20 phantom). In '/study/sub', file 'IM0001.dcm'.");
  EXPECT_EQ(port.progress_titles.front(), "Directory search");

  // The second row: the subfolder, as series 1.
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 20);
  EXPECT_EQ(bufp->images.size(), 20u);
  EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), at("study/sub_1.dq"));
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->value, "sub");
  EXPECT_FALSE(warned()) << log->dump();
}

TEST_F(series_scan, lone_png_is_no_series_and_a_pair_loads_without_a_question) {
  put("image/run/img_0040.png", "one/a.png");
  EXPECT_EQ(load(at("one")), 0);
  // The folder holds an image that opens as a file: the message says so.
  EXPECT_TRUE(log->has(wxLOG_Warning, "This directory holds no DICOM series or sequence of images; it holds image "
                                      "data that opens as a file of its own: a.png.\nOpen it using 'file', 'open' "
                                      "and choosing the file."))
      << log->dump();
  EXPECT_TRUE(dir_info.empty());

  log->clear();
  put("image/run/img_0040.png", "two/a.png");
  put("image/run/img_0041.png", "two/b.png");
  ASSERT_EQ(load(at("two")), 1) << log->dump();
  EXPECT_TRUE(port.choice_items.empty());
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 2);
  EXPECT_EQ(bufp->images[1].ptr->pixels[0], 11);
  EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), at("two_0.dq"));
  EXPECT_FALSE(warned()) << log->dump();
}

TEST_F(series_scan, multi_frame_file_beside_another_series_is_read_as_a_file) {
  // mf41.dcm is another series whose name follows mf40.dcm's number.
  put_all({{"dicom/mf40.dcm", "mixed/mf40.dcm"}, {"dicom/ct/IM0001.dcm", "mixed/mf41.dcm"}});
  series_source chosen;
  ASSERT_TRUE(choose_series(at("mixed"), scan_pulse_us, &chosen));
  ASSERT_EQ(port.choice_items.size(), 1u);
  const wxArrayString rows = port.choice_items[0];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "DICOM series of 40 frames, size 16 x 16 (forty frames). In '/mixed', file 'mf40.dcm'.");
  EXPECT_EQ(rows[1], "DICOM image 'mf41.dcm', size 32 x 32. In '/mixed'.");
  EXPECT_FALSE(chosen.is_dir);
  EXPECT_EQ(chosen.source.GetFullPath(), at("mixed/mf40.dcm"));
  EXPECT_EQ(chosen.initial, 40);
  EXPECT_EQ(chosen.series, 0);

  ASSERT_EQ(load(at("mixed")), 1) << log->dump();
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 40);
  EXPECT_EQ(bufp->images.size(), 40u);
  EXPECT_EQ(bufp->positions.size(), 40u);
  EXPECT_EQ(frame_list().back(), 39);
  EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), at("mixed/mf40.dq"));
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->value, "mf40.dcm");
  EXPECT_FALSE(warned()) << log->dump();
}

TEST_F(series_scan, one_dicom_file_is_series_zero_without_a_dialog) {
  put("dicom/grey8.dcm", "single/x.dcm");
  series_source chosen;
  ASSERT_TRUE(choose_series(at("single"), scan_pulse_us, &chosen));
  EXPECT_TRUE(port.choice_items.empty());
  EXPECT_TRUE(chosen.is_dir);
  EXPECT_EQ(chosen.series, 0);
  EXPECT_EQ(chosen.initial, 1);
  EXPECT_EQ(chosen.source.GetFullPath(), at("single"));
}

// Every plain file of a folder is listed, whatever its kind: a pair of images
// among two DICOM series is a series of its own, between them in file order.
TEST_F(series_scan, two_dicom_series_and_a_pair_of_images_give_three_rows_in_file_order) {
  put_all({{"dicom/ct/IM0001.dcm", "three/a1.dcm"},
           {"image/run/img_0040.png", "three/b.png"},
           {"dicom/other_series.dcm", "three/c.dcm"},
           {"dicom/ct/IM0002.dcm", "three/d.dcm"},
           {"image/run/img_0041.png", "three/e.png"},
           {"dicom/other_series.dcm", "three/f.dcm"}});
  series_source chosen;
  port.choices = {2};
  ASSERT_TRUE(choose_series(at("three"), scan_pulse_us, &chosen));
  const wxArrayString rows = port.choice_items.at(0);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "DICOM series of 2 frames, size 32 x 32 (test series). In '/three', file 'a1.dcm'.");
  EXPECT_EQ(rows[1], "Sequence of 2 images, size 8 x 6. In '/three', file 'b.png'.");
  EXPECT_EQ(rows[2], "DICOM series of 2 frames, size 32 x 32 (test series). In '/three', file 'c.dcm'.");
  EXPECT_EQ(chosen.series, 2);
  EXPECT_EQ(chosen.first_index, 2);
  EXPECT_EQ(chosen.frames, 2);
  EXPECT_EQ(chosen.initial, 6);
}

// A run of images beside a file of another kind is a series, counted in the
// listing of every file.
TEST_F(series_scan, a_pair_of_images_beside_other_files_is_a_sequence) {
  put_all({{"image/run/img_0040.png", "two/b.png"}, {"image/run/img_0041.png", "two/e.png"}});
  std::ofstream(at("two") + "/a_notes.txt") << "not an image";
  series_source chosen;
  ASSERT_TRUE(choose_series(at("two"), scan_pulse_us, &chosen));
  EXPECT_EQ(chosen.series, 0);
  EXPECT_EQ(chosen.first_index, 1);
  EXPECT_EQ(chosen.frames, 2);
  EXPECT_EQ(chosen.initial, 3);
}

TEST_F(series_scan, cancel_fails_silently_in_the_search_and_in_the_choice) {
  put_all({{"dicom/ct/IM0001.dcm", "c/a.dcm"}, {"dicom/other_series.dcm", "c/b.dcm"}});
  // The search: the first pulse comes at once and reports Cancel.
  port.keep_going = false;
  scan_result scan;
  EXPECT_FALSE(scan_directories(at("c"), 0, &scan));
  EXPECT_EQ(port.progress_ended, 1);
  EXPECT_EQ(dir_info.size(), 1u); // what was found so far
  // The choice.
  port.keep_going = true;
  port.choices = {-1};
  EXPECT_EQ(load(at("c")), 0);
  EXPECT_EQ(port.choice_items.size(), 1u);
  EXPECT_TRUE(bufp->images.empty());
  EXPECT_TRUE(log->entries().empty()) << log->dump();
}

} // namespace
