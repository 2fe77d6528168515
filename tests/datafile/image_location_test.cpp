// Where a data file finds its frames: imported image data saved into another
// folder names it so that the data file opens again from there, a data file
// beside its images keeps naming them by their bare name, a data file moved
// together with its images still opens, and images that cannot be found are
// reported with the places they were looked for.

#include "core/dynabuf.h"
#include "resources/frames_file.h"
#include "resources/res_catalogue.h"
#include "support/dicom_document.h"
#include "support/document_fixture.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "volume/data_file.h"
#include "volume/document_files.h"
#include "volume/frame_export.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The frames file line of a saved data file.
std::string frames_line(const fs::path &data_file) {
  const std::string text = slurp(data_file);
  const size_t at = text.find("\nRES_BIN_IM_FILENAME ");
  if (at == std::string::npos) return std::string();
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

wxString wx(const fs::path &p) { return wxString::FromUTF8(p.string()); }

class image_location : public document_fixture {
protected:
  // The DICOM document of the fixture with one contour drawn on frame 1.
  fs::path contoured_document() {
    const fs::path file = write_dicom_document(dir);
    std::ofstream(file, std::ios::binary | std::ios::app) << "CONT 0 1 1 2.00 6.00 6.50 6.00 6.50 9.25 2.00 9.25\n";
    return file;
  }

  // Saves the open document as `chosen` as File, Save as does with the first
  // filter, closes it and opens the saved file again.
  void save_as_and_reopen(const fs::path &chosen, log_capture &log) {
    const save_as_plan plan = plan_save_as(wx(chosen), res->RES_BUF_DICOM->value, 0);
    ASSERT_TRUE(can_write_targets(plan)) << log.dump();
    ASSERT_TRUE(save_document_as(plan)) << log.dump();
    close_document(wx(dir / "d_1.dq"), "d_1.dxi");
    ASSERT_TRUE(try_read_dorvanix_file(plan.data_path)) << log.dump();
  }

  scripted_port port;
  port_guard guard{&port};
};

// Open a DICOM document, draw a contour, Save as into other folders one after
// another, Close and Open each saved file: the images and the contour come
// back, and the file names the images from where it lies.
TEST_F(image_location, imported_data_saved_into_another_folder_opens_again) {
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file(wx(contoured_document()))) << log.dump();
  const document_frames before = document_frames::capture();
  ASSERT_EQ(before.pixels16.size(), 3u);
  ASSERT_EQ(res->RES_OBJECT->value[0].sets.size(), 1u);

  struct row {
    fs::path folder;
    const char *line;
  } rows[] = {
      {dir / "out", "RES_BIN_IM_FILENAME ../ct"},
      {dir / "with blanks" / u8"\u00e9t\u00e9 \u65e5", "RES_BIN_IM_FILENAME ../../ct"},
      {dir, "RES_BIN_IM_FILENAME ct"}, // beside the images: their bare name, as older versions read it
      {dir / "ct_results", "RES_BIN_IM_FILENAME ../ct"},
      {dir / "ct" / "inside", "RES_BIN_IM_FILENAME ../../ct"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.folder.string());
    fs::create_directories(r.folder);
    const fs::path saved = r.folder / "scan.dq";
    ASSERT_NO_FATAL_FAILURE(save_as_and_reopen(r.folder / "scan", log));
    EXPECT_EQ(frames_line(saved), r.line);
    const document_frames after = document_frames::capture();
    EXPECT_EQ(after.pixels16, before.pixels16);
    EXPECT_EQ(after.poses, before.poses);
    EXPECT_EQ(after.list, before.list);
    EXPECT_TRUE(res->RES_BUF_DICOM->value);
    EXPECT_EQ(res->RES_OBJECT->value[0].sets.size(), 1u);
    EXPECT_FALSE(log.contains("Error")) << log.dump();
  }
}

// A data file saved away from its images still opens when both are moved
// together, and when it is put beside the images (the older reading of a name).
TEST_F(image_location, a_data_file_moved_with_its_images_opens) {
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file(wx(contoured_document()))) << log.dump();
  const document_frames before = document_frames::capture();
  fs::create_directories(dir / "study" / "out");
  fs::rename(dir / "ct", dir / "study" / "ct");
  close_document(wx(dir / "d_1.dq"), "d_1.dxi");
  // The images moved first: opened again from their new folder, then saved away from them.
  fs::rename(dir / "ct_0.dq", dir / "study" / "ct_0.dq");
  ASSERT_TRUE(try_read_dorvanix_file(wx(dir / "study" / "ct_0.dq"))) << log.dump();
  ASSERT_NO_FATAL_FAILURE(save_as_and_reopen(dir / "study" / "out" / "scan", log));
  ASSERT_EQ(frames_line(dir / "study" / "out" / "scan.dq"), "RES_BIN_IM_FILENAME ../ct");
  close_document(wx(dir / "d_1.dq"), "d_1.dxi");

  struct row {
    const char *what;
    fs::path from, to; // moved from, to
    fs::path data_file;
  } rows[] = {
      {"the whole study moved", dir / "study", dir / "moved" / "study", dir / "moved" / "study" / "out" / "scan.dq"},
      {"the data file put beside the images", dir / "moved" / "study" / "out" / "scan.dq",
       dir / "moved" / "study" / "scan.dq", dir / "moved" / "study" / "scan.dq"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    fs::create_directories(r.to.parent_path());
    fs::rename(r.from, r.to);
    ASSERT_TRUE(try_read_dorvanix_file(wx(r.data_file))) << log.dump();
    const document_frames after = document_frames::capture();
    EXPECT_EQ(after.pixels16, before.pixels16);
    EXPECT_EQ(res->RES_OBJECT->value[0].sets.size(), 1u);
    close_document(wx(dir / "d_1.dq"), "d_1.dxi");
  }
}

// Images that are not where the data file says are reported with every place
// they were looked for, and the document stays empty, though images lie
// beside the data file.
TEST_F(image_location, missing_images_are_reported_with_where_they_were_looked_for) {
  fs::create_directories(dir / "docs");
  // The data file lies among other images, which are never taken for its own.
  for (const auto &e : fs::directory_iterator(fs::path(KEL_TEST_DATA) / "dicom" / "ct"))
    fs::copy_file(e.path(), dir / "docs" / e.path().filename());
  // A name with a folder part is followed from the data file's folder as the
  // system resolves it.
  const fs::path real = fs::canonical(dir);
  struct row {
    const char *name;
    std::string places;
  } rows[] = {
      {"ct", (dir / "docs" / "ct").string()},
      {"../gone/ct", (real / "gone" / "ct").string() + " and " + (dir / "docs" / "ct").string()},
      {"/elsewhere/ct", (dir / "docs" / "ct").string()},
      // Names with blanks at their ends are written as such ways: beside the
      // data file they are looked for under their own name, never as the
      // data file's own folder.
      {"./ct /.", (real / "docs" / "ct ").string() + " and " + (dir / "docs" / "ct ").string()},
      {"../gone/ c t /.", (real / "gone" / " c t ").string() + " and " + (dir / "docs" / " c t ").string()},
      {"./ ct", (real / "docs" / " ct").string() + " and " + (dir / "docs" / " ct").string()},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    std::ofstream(dir / "docs" / "lost.dq", std::ios::binary)
        << "RES_BUF_FRAMES 3\nRES_BUF_WIDTH 32\nRES_BUF_HEIGHT 32\nRES_POS_REC false\nRES_BUF_DICOM true\n"
           "RES_END_HEADER\nRES_BIN_IM_FILENAME "
        << r.name << "\nIM 0\nIM 1\nIM 2\n";
    log_capture log;
    EXPECT_FALSE(try_read_dorvanix_file(wx(dir / "docs" / "lost.dq")));
    EXPECT_TRUE(log.has(wxLOG_Error, "Error opening data file for reading in.\n")) << log.dump();
    EXPECT_TRUE(log.has(wxLOG_Error, std::string("The frames named ") + r.name + " were looked for at " + r.places +
                                         " and not found."))
        << log.dump();
    EXPECT_TRUE(bufp->images.empty());
  }
}

// Image data of other kinds and other ways of giving it: a NIfTI volume and a
// DICOM folder given by a path relative to the working folder, saved away from
// it, open again with the same frames.
TEST_F(image_location, other_image_data_saved_elsewhere_opens_again) {
  fs::create_directories(dir / "src");
  fs::copy_file(fs::path(KEL_TEST_DATA) / "nifti" / "ct_int16.nii", dir / "src" / "ct_int16.nii");
  fs::copy(fs::path(KEL_TEST_DATA) / "dicom" / "ct", dir / "src" / "ct");
  const fs::path working = fs::current_path();
  struct restore_working {
    fs::path to;
    ~restore_working() { fs::current_path(to); }
  } restore{working};
  fs::current_path(dir);

  struct row {
    const char *opened; // as given to the loader, from the working folder dir
    const char *line;
  } rows[] = {
      {"src/ct_int16.nii", "RES_BIN_IM_FILENAME ../src/ct_int16.nii"},
      {"src/ct", "RES_BIN_IM_FILENAME ../src/ct"},
      {"./src/../src/ct/", "RES_BIN_IM_FILENAME ../src/ct"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.opened);
    log_capture log;
    for (const fs::path &old : {dir / "src" / "ct_int16.dq", dir / "src" / "ct_0.dq"})
      fs::remove(old);
    ASSERT_TRUE(read_other_file(r.opened)) << log.dump();
    const document_frames before = document_frames::capture();
    ASSERT_FALSE(before.pixels16.empty());
    fs::create_directories(dir / "saved");
    ASSERT_NO_FATAL_FAILURE(save_as_and_reopen(dir / "saved" / "scan", log));
    EXPECT_EQ(frames_line(dir / "saved" / "scan.dq"), r.line);
    EXPECT_EQ(document_frames::capture().pixels16, before.pixels16);
    close_document(wx(dir / "d_1.dq"), "d_1.dxi");
  }
}

// Raw frames saved as a new data file in another folder get their frames file
// beside it, written whole even where a frames file of that name lies already.
TEST_F(image_location, raw_frames_saved_elsewhere_are_written_beside_the_new_data_file) {
  fs::copy_file(fs::path(KEL_TEST_DATA) / "dq" / "posed.dq", dir / "posed.dq");
  fs::copy_file(fs::path(KEL_TEST_DATA) / "dq" / "posed.dxi", dir / "posed.dxi");
  const std::string frames = slurp(dir / "posed.dxi");
  struct row {
    const char *what;
    fs::path folder;
    bool stale; // a frames file of another data set lies there already
  } rows[] = {
      {"fresh folder", dir / "fresh", false},
      {"over an older frames file", dir / "older", true},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    fs::create_directories(r.folder);
    if (r.stale) std::ofstream(r.folder / "posed.dxi", std::ios::binary) << std::string(frames.size(), '\x7f');
    log_capture log;
    ASSERT_TRUE(try_read_dorvanix_file(wx(dir / "posed.dq"))) << log.dump();
    ASSERT_NO_FATAL_FAILURE(save_as_and_reopen(r.folder / "posed", log));
    EXPECT_EQ(frames_line(r.folder / "posed.dq"), "RES_BIN_IM_FILENAME posed.dxi");
    EXPECT_EQ(slurp(r.folder / "posed.dxi"), frames);
    ASSERT_EQ(bufp->images.size(), 120u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bufp->images[7].ptr->pixels), 16 * 12),
              frames.substr(7 * 16 * 12, 16 * 12));
    close_document(wx(dir / "d_1.dq"), "d_1.dxi");
  }
}

// A name is read back from its line without the blanks at its ends and up to
// the first line break: a name with blanks at its ends is written as a way
// that reads back as the same images, by a plain Save and by Save as, beside
// the images or elsewhere; image data whose name holds a line break is not
// saved as a data file naming it, and the user is told why.
TEST_F(image_location, image_names_are_written_to_read_back_and_those_the_line_cannot_hold_are_refused) {
  struct row {
    std::string folder;   // of the imported images
    bool saved_elsewhere; // named by a way from another folder, "../" and the name
    bool saved_beside;    // named by the bare name
  } rows[] = {
      {"ct ", true, true},    {" ct", true, true},  {" c t  ", true, true},       {"c\nt", false, false},
      {"c\rt", false, false}, {"c\tt", true, true}, {"c t \xc3\xa9", true, true},
  };
  for (const row &r : rows) {
    SCOPED_TRACE("\"" + r.folder + "\"");
    const fs::path images = dir / r.folder;
    fs::copy(fs::path(KEL_TEST_DATA) / "dicom" / "ct", images);
    log_capture log;
    ASSERT_TRUE(read_other_file(wx(images))) << log.dump();
    {
      // A plain Save, under the name the import gave.
      const wxString data = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath();
      const document_frames before = document_frames::capture();
      EXPECT_EQ(try_write_dorvanix_file(data), r.saved_beside) << log.dump();
      EXPECT_EQ(log.has(wxLOG_Error, "The frames " + r.folder +
                                         " cannot be named in a data file: a name that holds a line break would not "
                                         "be read back whole.\nNothing was saved: rename them."),
                !r.saved_beside)
          << log.dump();
      if (r.saved_beside) {
        close_document(wx(dir / "d_1.dq"), "d_1.dxi");
        ASSERT_TRUE(try_read_dorvanix_file(data)) << log.dump();
        EXPECT_EQ(document_frames::capture().pixels16, before.pixels16);
      }
      fs::remove(data.utf8_string());
    }
    const std::pair<fs::path, bool> targets[] = {{dir / "out" / "scan", r.saved_elsewhere},
                                                 {dir / "scan", r.saved_beside}};
    for (const auto &[chosen, saved] : targets) {
      SCOPED_TRACE(chosen.string());
      fs::create_directories(chosen.parent_path());
      const save_as_plan plan = plan_save_as(wx(chosen), true, 0);
      fs::remove(plan.data_path.utf8_string());
      log.clear();
      EXPECT_EQ(save_document_as(plan), saved) << log.dump();
      EXPECT_EQ(fs::exists(plan.data_path.utf8_string()), saved);
      const std::string reason = "The images " + images.string() +
                                 " cannot be named in a data file: a name that holds a line break would not be read "
                                 "back whole.\nSave them as a Dorvanix 8-bit data file instead, or rename them.";
      EXPECT_EQ(log.has(wxLOG_Error, reason), !saved) << log.dump();
      if (!saved) continue;
      const document_frames before = document_frames::capture();
      close_document(wx(dir / "d_1.dq"), "d_1.dxi");
      ASSERT_TRUE(try_read_dorvanix_file(plan.data_path)) << log.dump();
      EXPECT_EQ(document_frames::capture().pixels16, before.pixels16);
    }
    close_document(wx(dir / "d_1.dq"), "d_1.dxi");
    fs::remove_all(images);
  }
}

// Turning image data into raw frames asks before the frames file takes the
// place of the images themselves, however the data file names them.
TEST_F(image_location, converting_onto_the_images_themselves_is_noticed) {
  res->RES_ASCII_FILENAME->write(wxFileName(wx(dir / "docs" / "a.dq")));
  res->RES_BIN_IM_FILENAME->write("../img/scan.dxi");
  struct row {
    fs::path chosen;
    bool overwrites;
  } rows[] = {
      {dir / "img" / "scan", true},
      {dir / "docs" / ".." / "img" / "scan.dq", true},
      {dir / "docs" / "scan", false},
      {dir / "img" / "other", false},
  };
  for (const row &r : rows)
    EXPECT_EQ(overwrites_image_data(plan_save_as(wx(r.chosen), true, 1)), r.overwrites) << r.chosen;
}

// Chosen frames of imported data exported as a new data set into another
// folder name the images from there and open again.
TEST_F(image_location, frames_of_imported_data_exported_elsewhere_open_again) {
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file(wx(write_dicom_document(dir)))) << log.dump();
  const document_frames before = document_frames::capture();
  fs::create_directories(dir / "export");
  ASSERT_TRUE(export_frames_as_data_set(parse_frame_list("1:2", 3), wx(dir / "export" / "two"))) << log.dump();
  EXPECT_EQ(frames_line(dir / "export" / "two.dq"), "RES_BIN_IM_FILENAME ../ct");
  close_document(wx(dir / "d_1.dq"), "d_1.dxi");
  ASSERT_TRUE(try_read_dorvanix_file(wx(dir / "export" / "two.dq"))) << log.dump();
  const document_frames after = document_frames::capture();
  ASSERT_EQ(after.pixels16.size(), 2u);
  EXPECT_EQ(after.pixels16[0], before.pixels16[1]);
  EXPECT_EQ(after.pixels16[1], before.pixels16[2]);
}

} // namespace
