// Saves that would write over files the user did not choose: a data file over
// the images the document is read from, and frames over a frames file that
// another data file shows. Image data made by nibabel and pydicom.

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "support/command_output.h"
#include "support/document_fixture.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "volume/data_file.h"
#include "volume/document_files.h"
#include "volume/document_images.h"
#include "volume/frame_export.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The pixels of every frame loaded: the 16-bit ones of image data, else the
// 8-bit ones.
std::vector<std::string> frame_pixels() {
  std::vector<std::string> frames;
  for (const cip_t &im : bufp->images)
    frames.push_back(im.ptr->pixels16
                         ? std::string(reinterpret_cast<const char *>(im.ptr->pixels16), 2 * (size_t)im.ptr->size)
                         : std::string(reinterpret_cast<const char *>(im.ptr->pixels), (size_t)im.ptr->size));
  return frames;
}

class save_targets : public document_fixture {
protected:
  void SetUp() override {
    document_fixture::SetUp();
    int status = 0;
    const std::string out =
        command_output("/usr/bin/python3 " KEL_TEST_DATA "/make/make_save_sources.py " + dir.string(), &status);
    ASSERT_EQ(status, 0) << out;
    for (const char *name : {"posed.dq", "posed.dxi", "short.dq", "short.dxi"})
      fs::copy_file(fs::path(KEL_TEST_DATA) / "dq" / name, dir / name);
  }
  void TearDown() override {
    in_script(false);
    document_fixture::TearDown();
  }
  static void in_script(bool on) {
    res->RES_IN_SCRIPT->write(on);
    base_res_t::make_pending_writes_happen();
  }
  bool open(const std::string &name) {
    close_document((dir / "d_1.dq").string(), "d_1.dxi");
    const wxString path = (dir / name).string();
    return reads_as_data_file(path, -1) ? try_read_dorvanix_file(path) : read_other_file(path);
  }
};

// Each document's image files, by name and through a link, as the target of
// Save as (both types of imported data), of a save under that name and of a
// frame export: every one is refused naming the file, the document keeps its
// names, no file changes, and a data file that named the images before still
// opens them whole.
TEST_F(save_targets, no_save_writes_a_data_file_over_the_images_it_is_read_from) {
  fs::create_symlink(dir / "vol.nii", dir / "link.nii");
  struct row {
    const char *open;
    long frames;
    std::vector<const char *> targets;
  } rows[] = {
      {"pair.hdr", 12, {"pair.hdr", "pair.img"}},
      {"vol.nii", 12, {"vol.nii", "link.nii"}},
      {"series/IM0004.dcm", 12, {"series/IM0000.dcm", "series/IM0007.dcm", "series/IM0011.dcm"}},
      {"series", 12, {"series/IM0003.dcm"}},
      {"posed.dq", 120, {"posed.dxi"}},
  };
  log_capture log;
  for (const row &r : rows) {
    SCOPED_TRACE(r.open);
    ASSERT_TRUE(open(r.open)) << log.dump();
    ASSERT_EQ(res->RES_BUF_FRAMES->value, r.frames);
    const bool imported = res->RES_BUF_DICOM->value;
    const std::vector<std::string> pixels = frame_pixels();
    // A data file in another folder that names the images, as last saved.
    fs::create_directories(dir / "earlier");
    const fs::path earlier = dir / "earlier" / (fs::path(r.open).stem().string() + ".dq");
    if (imported) {
      ASSERT_TRUE(save_document_as(plan_save_as(earlier.string(), true, 0))) << log.dump();
    }
    const wxString data_name = res->RES_ASCII_FILENAME->value.GetFullPath();
    const wxString frames_name = res->RES_BIN_IM_FILENAME->value;
    const std::map<std::string, std::string> before = files_under(dir);

    for (const char *target : r.targets) {
      const wxString path = (dir / target).string();
      SCOPED_TRACE(target);
      const std::function<bool()> saves[] = {
          [&] { return save_document_as(plan_save_as(path, imported, 0)); },
          [&] { return save_document_as(plan_save_as(path, imported, 1)); },
          [&] {
            res->RES_ASCII_FILENAME->write_no_changeprocs(wxFileName(path));
            base_res_t::make_pending_writes_happen();
            const bool saved = try_write_dorvanix_file(path);
            res->RES_ASCII_FILENAME->write_no_changeprocs(wxFileName(data_name));
            base_res_t::make_pending_writes_happen();
            return saved;
          },
          [&] { return export_frames_as_data_set(parse_frame_list("0:100000", r.frames), path); },
      };
      for (const auto &save : saves) {
        log.clear();
        EXPECT_FALSE(save());
        EXPECT_TRUE(log.has(wxLOG_Error, (path + " holds images of this document, which a save there would "
                                                 "replace.\nNothing was saved: choose another name.")
                                             .utf8_string()))
            << log.dump();
        EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), data_name);
        EXPECT_EQ(res->RES_BIN_IM_FILENAME->value, frames_name);
        EXPECT_EQ(res->RES_BUF_DICOM->value, imported);
        EXPECT_EQ(res->RES_BUF_FRAMES->value, r.frames);
        EXPECT_TRUE(files_under(dir) == before);
      }
    }
    // The data file that named the images opens them as they were.
    const fs::path reopened = imported ? earlier : dir / r.open;
    ASSERT_TRUE(open(fs::relative(reopened, dir).string())) << log.dump();
    EXPECT_TRUE(frame_pixels() == pixels);
    // Any other name saves.
    ASSERT_TRUE(save_document_as(plan_save_as((dir / "fine").string(), imported, 0))) << log.dump();
    EXPECT_TRUE(fs::exists(dir / "fine.dq"));
    fs::remove(dir / "fine.dq");
    fs::remove(dir / "fine.dxi");
  }
}

// Every save looks at the document's images to keep its data file off them,
// but only as files: none is opened again after the load, whatever the count
// of slices. Seen by the system's own file watch on each image file while the
// document is saved over its data file and saved as another.
TEST_F(save_targets, a_save_opens_none_of_the_documents_images) {
  log_capture log;
  for (const char *name : {"series/IM0004.dcm", "vol.nii", "pair.hdr"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(open(name)) << log.dump();
    const wxString data_file = (dir / "saved.dq").string(), other = (dir / "other.dq").string();
    ASSERT_TRUE(save_document_as(plan_save_as(data_file, true, 0))) << log.dump();
    ASSERT_TRUE(save_document_as(plan_save_as(other, true, 0))) << log.dump();
    const std::vector<wxString> images = document_image_files();
    ASSERT_FALSE(images.empty());
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    for (const wxString &image : images)
      ASSERT_GE(::inotify_add_watch(watch, image.fn_str(), IN_OPEN | IN_ACCESS), 0) << image;
    EXPECT_TRUE(try_write_dorvanix_file(other)) << log.dump();
    EXPECT_TRUE(save_document_as(plan_save_as(data_file, true, 0))) << log.dump();
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    ::close(watch);
    EXPECT_LE(got, 0) << "an image file was opened";
    fs::remove(data_file.utf8_string());
    fs::remove(other.utf8_string());
  }
}

// Saved as raw frames, a NIfTI volume's frames file that is the volume under
// another name (through a link, as a hard link of it, by a way through another
// folder) counts as writing over the image data, as its own name does, so
// Save as asks first; a name of its own does not.
TEST_F(save_targets, raw_frames_over_the_volume_by_any_name_overwrite_the_image_data) {
  fs::create_directories(dir / "sub");
  fs::create_symlink(dir / "vol.nii", dir / "link.nii");
  fs::create_hard_link(dir / "vol.nii", dir / "hard.nii");
  ASSERT_TRUE(open("vol.nii"));
  struct row {
    const char *chosen;
    bool overwrites;
  } rows[] = {{"vol.ni", true}, {"sub/../vol.ni", true}, {"link.ni", true}, {"hard.ni", true}, {"other.ni", false}};
  for (const row &r : rows)
    EXPECT_EQ(overwrites_image_data(plan_save_as((dir / r.chosen).string(), true, 1)), r.overwrites) << r.chosen;
}

class frames_owned : public save_targets {
protected:
  // The question Save as asks before the plan's files are written (none: ""),
  // answered No.
  static wxString question_for(const save_as_plan &plan) {
    scripted_port port;
    port_guard guard(&port);
    port.answer = wxNO;
    const bool passed = (bool)plan_pass(plan, "Save file as");
    EXPECT_EQ(passed, port.questions.empty());
    return port.questions.empty() ? wxString() : port.questions[0];
  }
  void SetUp() override {
    save_targets::SetUp();
    // Folder Q: study_v2.dq shows the frames of study.dxi; orphan.dxi is shown
    // by no data file.
    fs::create_directories(dir / "Q");
    std::string text = slurp(dir / "posed.dq");
    const std::string line = "\nRES_BIN_IM_FILENAME posed.dxi\n";
    ASSERT_NE(text.find(line), std::string::npos);
    text.replace(text.find(line), line.size(), "\nRES_BIN_IM_FILENAME study.dxi\n");
    std::ofstream(dir / "Q" / "study_v2.dq", std::ios::binary) << text;
    fs::copy_file(dir / "posed.dxi", dir / "Q" / "study.dxi");
    fs::copy_file(dir / "posed.dxi", dir / "Q" / "orphan.dxi");
    // Another study is open.
    ASSERT_TRUE(open("short.dq"));
    ASSERT_EQ(res->RES_BUF_FRAMES->value, 100);
  }
};

// Save as asks before it replaces a frames file that is there, naming the data
// files that show it; never about the document's own data file and frames.
TEST_F(frames_owned, save_as_asks_before_replacing_a_frames_file_naming_who_shows_it) {
  const std::string q = (dir / "Q").string();
  struct row {
    std::string chosen, question;
  } rows[] = {
      {q + "/study", "The frames file " + q + "/study.dxi already exists and holds the images of " + q +
                         "/study_v2.dq.\nDo you want to replace it?"},
      {q + "/orphan", "The frames file " + q + "/orphan.dxi already exists.\nDo you want to replace it?"},
      {q + "/new", ""},
      {(dir / "short").string(), ""},
      {(dir / "short.dq").string(), ""},
  };
  for (const row &r : rows)
    EXPECT_EQ(question_for(plan_save_as(r.chosen, false, 0)), r.question) << r.chosen;
  // A data file beside it that the save writes anew shows the frames as its
  // own; ".dq" added to the name typed, it is asked about with them.
  std::ofstream(dir / "Q" / "orphan.dq", std::ios::binary) << "RES_BIN_IM_FILENAME orphan.dxi\n";
  EXPECT_EQ(question_for(plan_save_as(q + "/orphan", false, 0)),
            "One of the files\n\n" + q + "/orphan.dq\n" + q + "/orphan.dxi\n\nalready exists. Overwrite?");
}

// A data file shows its frames however its lines end and however its frames
// line is laid out, as long as the data file reader takes it: one whose lines
// end in CR alone (older systems), CR LF, or whose frames line starts with
// blanks is named too.
TEST_F(frames_owned, data_files_are_found_as_the_reader_reads_their_lines) {
  log_capture log;
  const std::string q = (dir / "Q").string();
  const std::string text = slurp(dir / "Q" / "study_v2.dq");
  const auto with_ends = [&](const std::string &end, const std::string &frames_line) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
      const size_t nl = std::min(text.find('\n', at), text.size());
      std::string line = text.substr(at, nl - at);
      if (line == "RES_BIN_IM_FILENAME study.dxi") line = frames_line;
      out += line + end;
      at = nl + 1;
    }
    return out;
  };
  struct row {
    const char *data_file, *end, *frames_line;
  } rows[] = {
      {"study_cr.dq", "\r", "RES_BIN_IM_FILENAME study.dxi"},
      {"study_crlf.dq", "\r\n", "RES_BIN_IM_FILENAME study.dxi"},
      {"study_blanks.dq", "\n", " \tRES_BIN_IM_FILENAME\t study.dxi "},
  };
  fs::remove(dir / "Q" / "study_v2.dq");
  for (const row &r : rows) {
    SCOPED_TRACE(r.data_file);
    const fs::path data_file = dir / "Q" / r.data_file;
    std::ofstream(data_file, std::ios::binary) << with_ends(r.end, r.frames_line);
    // The reader opens it on the frames of study.dxi.
    ASSERT_TRUE(open("Q/" + std::string(r.data_file))) << log.dump();
    EXPECT_EQ(res->RES_BIN_IM_FILENAME->value, "study.dxi");
    ASSERT_TRUE(open("short.dq")) << log.dump();
    EXPECT_EQ(question_for(plan_save_as(q + "/study", false, 0)),
              "The frames file " + q + "/study.dxi already exists and holds the images of " + data_file.string() +
                  ".\nDo you want to replace it?");
    fs::remove(data_file);
  }
}

// A script asks nobody. Frames changed before it ran (masked, say) and saved
// by the script under a new data file name would change the images of the
// data file that shows them: the save fails and no file changes. Saved under
// that data file's own name, or outside a script, they go.
TEST_F(frames_owned, a_script_does_not_replace_frames_another_data_file_shows) {
  log_capture log;
  bufp->images[0].ptr->pixels[0] ^= 0xFF;
  res->RES_BIN_IM_FILENAME->write(res->RES_BIN_IM_FILENAME->value);
  base_res_t::make_pending_writes_happen();
  const std::map<std::string, std::string> before = files_under(dir);
  const wxString data = (dir / "short.dq").string(), renamed = (dir / "short_v2.dq").string();
  // As FILE_SAVEAS renames the data file and saves it.
  const auto save_as_v2 = [&] {
    res->RES_ASCII_FILENAME->write_no_changeprocs(wxFileName(renamed));
    base_res_t::make_pending_writes_happen();
    return try_write_dorvanix_file(renamed);
  };
  in_script(true);
  EXPECT_FALSE(save_as_v2());
  EXPECT_TRUE(log.has(wxLOG_Error, "The frames file " + (dir / "short.dxi").string() + " holds the images of " +
                                       data.utf8_string() + ", which a script does not replace.\nNothing was saved."))
      << log.dump();
  EXPECT_TRUE(files_under(dir) == before);

  // Under its own name the data file takes its changed frames.
  res->RES_ASCII_FILENAME->write_no_changeprocs(wxFileName(data));
  base_res_t::make_pending_writes_happen();
  ASSERT_TRUE(try_write_dorvanix_file(data)) << log.dump();
  EXPECT_NE(slurp(dir / "short.dxi"), before.at((dir / "short.dxi").string()));

  // Outside a script the save goes, as the user asked for it.
  in_script(false);
  bufp->images[0].ptr->pixels[0] ^= 0xFF;
  res->RES_BIN_IM_FILENAME->write(res->RES_BIN_IM_FILENAME->value);
  base_res_t::make_pending_writes_happen();
  ASSERT_TRUE(save_as_v2()) << log.dump();
  EXPECT_TRUE(slurp(dir / "short.dxi") == before.at((dir / "short.dxi").string()));
}

} // namespace
