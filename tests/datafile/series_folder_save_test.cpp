// Files written into the folder a DICOM series was opened from: the frame list
// names each frame by its place in the folder's sorted listing, which a new file
// there shifts. Each data file written must read back the frames it was saved
// with, and the open document must go on naming its own files. A pydicom series
// of 12 slices whose pixels tell which slice they come from.

#include "core/atomic_file.h"
#include "core/dynabuf.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "support/contour_shapes.h"
#include "support/dicom_document.h"
#include "support/document_fixture.h"
#include "support/log_capture.h"
#include "support/made_files.h"
#include "support/scripted_port.h"
#include "volume/data_file.h"
#include "volume/document_files.h"
#include "volume/document_images.h"
#include "volume/frame_export.h"
#include "volume/resliced_export.h"
#include "volume/rgb_image_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// A plane of 16 x 12 pixels that gives a flat image and no contours.
struct flat_source final : reslice_slice_source {
  std::vector<unsigned char> pixels = std::vector<unsigned char>(16 * 12, 90);
  reslice_info plane() const override {
    reslice_info p;
    p.width = 16;
    p.height = 12;
    return p;
  }
  void extent(double *near_offset, double *far_offset) override {
    *near_offset = 0;
    *far_offset = -0.5;
  }
  bool set_step(int step) override { return step != 1; }
  const unsigned char *image(double) override { return pixels.data(); }
  std::vector<contour> contours(long, double) override { return {}; }
  void restore(double) override {}
};

class series_folder_save : public document_fixture {
protected:
  void SetUp() override {
    document_fixture::SetUp();
    log = std::make_unique<log_capture>();
    std::string out;
    const fs::path made = make_files("make_save_sources.py", "series_save", &out);
    ASSERT_FALSE(made.empty()) << out;
    fs::copy(made / "series", dir / "made");
    fs::remove_all(made);
  }
  void TearDown() override {
    atomic_file_fault = nullptr;
    log.reset();
    document_fixture::TearDown();
  }
  // A fresh copy of the slices in dir/name, the folder the test works in.
  void use_series(const std::string &name) {
    series = dir / name;
    fs::copy(dir / "made", series);
  }
  wxString path(const std::string &name) const { return wxString::FromUTF8((series / name).string()); }
  static void close() { close_document("/nowhere/d_1.dq", "d_1.dxi"); }
  // Opens the series folder as the File menu's Open directory does, and puts a
  // square on frame 7.
  void open_series() {
    close();
    ASSERT_TRUE(read_other_file(wxString::FromUTF8(series.string()))) << log->dump();
    ASSERT_EQ(res->RES_BUF_FRAMES->value, 12);
    res->RES_OBJECT->value[0].insert_at_frame(7, square(3, 2, 5));
  }
  // The document read from the data file: the frames and the square as saved.
  void expect_reopened(const wxString &data_file, const document_frames &saved, const std::vector<long> &frames) {
    SCOPED_TRACE("reopened " + data_file.utf8_string());
    close();
    ASSERT_TRUE(try_read_dorvanix_file(data_file)) << log->dump();
    const document_frames read = document_frames::capture();
    ASSERT_EQ(read.pixels16.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
      EXPECT_TRUE(read.pixels16[i] == saved.pixels16[(size_t)frames[i]]) << "frame " << i;
    const std::vector<contour_set> &sets = res->RES_OBJECT->value[0].sets;
    const auto on7 = std::find(frames.begin(), frames.end(), 7);
    ASSERT_EQ(sets.size(), on7 == frames.end() ? 0u : 1u);
    if (sets.empty()) return;
    EXPECT_EQ(sets[0].frame, on7 - frames.begin());
    ASSERT_EQ(sets[0].contours.size(), 1u);
    EXPECT_EQ(sets[0].contours[0].vertices, square(3, 2, 5).vertices);
  }
  // The files the open document names are the slices, in order.
  void expect_document_names_the_slices(const std::vector<long> &frames) {
    std::vector<std::string> named, slices;
    for (const wxString &file : document_image_files())
      named.push_back(file.utf8_string());
    for (long k : frames)
      slices.push_back((series / wxString::Format("IM%04ld.dcm", k).utf8_string()).string());
    EXPECT_EQ(named, slices);
  }

  fs::path series;
  std::unique_ptr<log_capture> log; // made once the toolkit is up
};

const std::vector<long> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Save as of the opened folder into the folder itself, under a name that sorts
// before the slices, among them or after them, saved again over itself; then,
// reopened, a second file by a script's save beside it. Each reopens with
// every frame from its own slice and the square on the image it was drawn on.
TEST_F(series_folder_save, data_files_saved_among_the_slices_read_back_the_same_frames) {
  for (const char *name : {"A.dq", "IM0005b.dq", "z.dq"}) {
    SCOPED_TRACE(name);
    use_series("series_" + fs::path(name).stem().string());
    ASSERT_NO_FATAL_FAILURE(open_series());
    const document_frames opened = document_frames::capture();
    // The document's data file lies beside the folder, where Save as starts.
    EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetPath(), dir.string());
    // A save whose data file cannot be put in place leaves the folder, and the
    // document's names for its files, as they were.
    atomic_file_fault = [](atomic_step step, const wxString &) { return step == atomic_step::rename; };
    EXPECT_FALSE(save_document_as(plan_save_as(path(name), true, 0)));
    atomic_file_fault = nullptr;
    EXPECT_FALSE(fs::exists(series / name));
    expect_document_names_the_slices(all);
    ASSERT_TRUE(save_document_as(plan_save_as(path(name), true, 0))) << log->dump();
    expect_document_names_the_slices(all);
    // Saved again under its own name: nothing new in the folder.
    ASSERT_TRUE(try_write_dorvanix_file(path(name))) << log->dump();
    ASSERT_NO_FATAL_FAILURE(expect_reopened(path(name), opened, all));
    // As a script's FILE_SAVEAS names it: beside the data file.
    const std::string second = fs::path(name).stem().string() + "_second.dq";
    res->RES_ASCII_FILENAME->write_no_changeprocs(wxFileName(path(second)));
    base_res_t::make_pending_writes_happen();
    ASSERT_TRUE(try_write_dorvanix_file(path(second))) << log->dump();
    expect_document_names_the_slices(all);
    ASSERT_NO_FATAL_FAILURE(expect_reopened(path(second), opened, all));
  }
}

// Files that other writers put into the folder after the document was read
// (a surface saved beside its data file, say) sort before or among the slices:
// the document, saved again, still names its own slices, opened from the
// folder itself as from a data file there.
TEST_F(series_folder_save, a_save_after_other_files_joined_the_folder_keeps_the_frames) {
  for (const bool from_data_file : {false, true}) {
    SCOPED_TRACE(from_data_file ? "read from a data file in the folder" : "opened as a folder");
    use_series(from_data_file ? "series_read" : "series_opened");
    ASSERT_NO_FATAL_FAILURE(open_series());
    const document_frames opened = document_frames::capture();
    const wxString data_file = path("z.dq");
    ASSERT_TRUE(save_document_as(plan_save_as(data_file, true, 0))) << log->dump();
    if (from_data_file) {
      close();
      ASSERT_TRUE(try_read_dorvanix_file(data_file)) << log->dump();
    }
    for (const char *name : {"Aorta.wrl", "IM0005_liver.ply"})
      std::ofstream(series / name) << "a surface\n";
    // The last slice, whose place a surface took, is still the document's.
    expect_document_names_the_slices(all);
    EXPECT_FALSE(save_document_as(plan_save_as(path("IM0011.dcm"), true, 0)));
    ASSERT_TRUE(try_write_dorvanix_file(data_file)) << log->dump();
    expect_document_names_the_slices(all);
    ASSERT_NO_FATAL_FAILURE(expect_reopened(data_file, opened, all));
  }
}

// A data file saved beside the series names its slices by their places among
// every file of the folder. Files the program writes among them later (another
// data set, a data file saved among the slices) are asked about first, naming
// the data file whose frames they would move; one sorting after the slices (a
// picture) is not: data files that name their frames by places alone would
// read other slices. Written all the same, they leave every data file saved
// before opening on its own slices, read from the files it names.
TEST_F(series_folder_save, files_written_into_the_folder_after_a_save_leave_every_saved_data_file_its_frames) {
  use_series("series");
  ASSERT_NO_FATAL_FAILURE(open_series());
  const document_frames opened = document_frames::capture();
  const wxString beside = res->RES_ASCII_FILENAME->value.GetFullPath();
  ASSERT_TRUE(try_write_dorvanix_file(beside)) << log->dump();
  scripted_port port;
  port_guard guard(&port);
  ASSERT_TRUE(save_document_as(plan_save_as(path("B.dq"), true, 0))) << log->dump();
  // A screenshot as a script names it, after every slice.
  const wxString picture = path("a000.png");
  const std::vector<unsigned char> rgb(4 * 3 * 3, 200);
  ASSERT_TRUE(write_rgb_image(pass_write_gate({{file_writer::picture, picture, target_naming::made_up}}), rgb.data(), 4,
                              3, nullptr, picture, wxBITMAP_TYPE_PNG));
  ASSERT_TRUE(save_document_as(plan_save_as(path("A.dq"), true, 0))) << log->dump();
  const wxString folder = wxString::FromUTF8(series.string());
  ASSERT_EQ(port.questions.size(), 2u);
  EXPECT_EQ(port.questions[0], path("B.dq") + "\nwould take a place among the frames that\n" + beside +
                                   "\nnames by their places in the folder\n" + folder +
                                   "\nand move them: read by those places, " + wxFileName(beside).GetFullName() +
                                   " would open on other images.\nSave it anyway?");
  EXPECT_EQ(port.questions[1], path("A.dq") + "\nwould take a place among the frames that\n" + path("B.dq") +
                                   "\nnames by their places in the folder\n" + folder +
                                   "\nand move them: read by those places, B.dq would open on other images.\nSave "
                                   "it anyway?");
  // Each reads its slices from the files it names, wherever they lie now.
  for (const wxString &data_file : {beside, path("B.dq"), path("A.dq")}) {
    log->clear();
    ASSERT_NO_FATAL_FAILURE(expect_reopened(data_file, opened, all));
    EXPECT_FALSE(log->contains("has changed since the data file")) << log->dump();
  }
}

// A resliced export into the folder, after which the open document, saved,
// still reads its own frames; then a frame export into it, which reads back the
// frames it kept.
TEST_F(series_folder_save, exports_into_the_folder_leave_every_data_file_its_frames) {
  use_series("series");
  ASSERT_NO_FATAL_FAILURE(open_series());
  const document_frames opened = document_frames::capture();
  flat_source source;
  EXPECT_EQ(unsaved_changes_question(), "");
  ASSERT_TRUE(export_resliced_data(source, 12, path("A_resliced"))) << log->dump();
  ASSERT_TRUE(fs::exists(series / "A_resliced.dxi"));
  expect_document_names_the_slices(all);
  // A data file saved before would name the places the slices had.
  EXPECT_NE(unsaved_changes_question(), "");
  const wxString beside = res->RES_ASCII_FILENAME->value.GetFullPath();
  ASSERT_TRUE(try_write_dorvanix_file(beside)) << log->dump();
  ASSERT_NO_FATAL_FAILURE(expect_reopened(beside, opened, all));

  const std::vector<long> kept = {2, 7, 9};
  ASSERT_TRUE(export_frames_as_data_set(parse_frame_list("2,7,9", 12), path("A_cut"))) << log->dump();
  expect_document_names_the_slices(kept);
  ASSERT_NO_FATAL_FAILURE(expect_reopened(path("A_cut.dq"), opened, kept));
}

// Saved as raw frames into the folder, the document is raw data from then on,
// whatever is undone or redone after: the save is no step of the history, nor
// is one that failed and left the document image data. Saved again after an
// Undo and a Redo, it reopens on the frames and contours it held.
TEST_F(series_folder_save, saved_as_raw_frames_the_document_stays_raw_through_undo_and_redo) {
  use_series("series");
  ASSERT_NO_FATAL_FAILURE(open_series());
  const auto pixels8 = [] {
    std::vector<std::string> frames;
    for (const cip_t &im : bufp->images)
      frames.emplace_back(reinterpret_cast<const char *>(im.ptr->pixels), (size_t)im.ptr->size);
    return frames;
  };
  base_res_t::enable_undo();
  res->RES_OBJECT->value[0].insert_at_frame(9, square(4, 4, 3));
  updated_object(false, true, false, 0, 9, 0, true);
  base_res_t::make_pending_writes_happen();
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);

  atomic_file_fault = [](atomic_step step, const wxString &) { return step == atomic_step::rename; };
  EXPECT_FALSE(save_document_as(plan_save_as(path("A"), true, 1)));
  atomic_file_fault = nullptr;
  EXPECT_TRUE(res->RES_BUF_DICOM->value);
  EXPECT_EQ(base_res_t::undo_list.size(), 1u);

  ASSERT_TRUE(save_document_as(plan_save_as(path("A"), true, 1))) << log->dump();
  ASSERT_FALSE(res->RES_BUF_DICOM->value);
  const std::vector<std::string> saved = pixels8();
  EXPECT_EQ(base_res_t::undo_list.size(), 1u);
  ASSERT_TRUE(base_res_t::undo()) << log->dump();
  EXPECT_FALSE(res->RES_BUF_DICOM->value);
  EXPECT_EQ(res->RES_OBJECT->value[0].sets.size(), 1u);
  ASSERT_TRUE(base_res_t::redo()) << log->dump();
  EXPECT_FALSE(res->RES_BUF_DICOM->value);
  ASSERT_EQ(res->RES_OBJECT->value[0].sets.size(), 2u);
  ASSERT_TRUE(try_write_dorvanix_file(path("A.dq"))) << log->dump();
  base_res_t::disable_undo();

  close();
  ASSERT_TRUE(try_read_dorvanix_file(path("A.dq"))) << log->dump();
  EXPECT_FALSE(res->RES_BUF_DICOM->value);
  EXPECT_TRUE(pixels8() == saved);
  const std::vector<contour_set> &sets = res->RES_OBJECT->value[0].sets;
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].frame, 7);
  EXPECT_EQ(sets[1].frame, 9);
  EXPECT_EQ(sets[1].contours[0].vertices, square(4, 4, 3).vertices);
}

} // namespace
