// The one gate every file the program writes passes: the open document's
// images by any path, nodes that are no regular files, and names the program
// made up that are there already. Image data made by nibabel, pydicom, numpy
// and PIL at test time; every file of the folder is compared byte for byte
// before and after.

#include "core/atomic_file.h"
#include "core/dynabuf.h"
#include "resources/ini_config.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "support/document_fixture.h"
#include "support/log_capture.h"
#include "support/made_files.h"
#include "support/scripted_port.h"
#include "volume/data_file.h"
#include "volume/dicom_utility.h"
#include "volume/document_files.h"
#include "volume/frame_export.h"
#include "volume/frames_owners.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

class write_gate : public document_fixture {
protected:
  static void SetUpTestSuite() { make_suite_files("make_write_gate_sources.py", "write_gate", &made); }
  static void TearDownTestSuite() { fs::remove_all(made); }
  void SetUp() override {
    document_fixture::SetUp();
    log = std::make_unique<log_capture>();
    fs::copy(made, dir, fs::copy_options::recursive);
    fs::copy(fs::path(KEL_TEST_DATA) / "dq" / "posed.dq", dir / "posed.dq");
    fs::copy(fs::path(KEL_TEST_DATA) / "dq" / "posed.dxi", dir / "posed.dxi");
  }
  void TearDown() override {
    in_script(false);
    log.reset();
    document_fixture::TearDown();
  }
  static void in_script(bool on) {
    res->RES_IN_SCRIPT->write(on);
    base_res_t::make_pending_writes_happen();
  }
  wxString at(const std::string &name) const { return wxString::FromUTF8((dir / name).string()); }
  bool open(const std::string &name) {
    close_document(at("d_1.dq"), "d_1.dxi");
    const wxString path = at(name);
    return reads_as_data_file(path, -1) ? try_read_dorvanix_file(path) : read_other_file(path);
  }
  static write_pass pass(const std::vector<write_target> &targets) { return pass_write_gate(targets); }

  static fs::path made;
  std::unique_ptr<log_capture> log;
};
fs::path write_gate::made;

// One entry for each writer, in the order of the list's enumeration, each with
// a name of its own.
TEST_F(write_gate, every_writer_has_its_entry) {
  std::set<std::string> names;
  const std::vector<file_writer_entry> &all = file_writers();
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(static_cast<size_t>(all[i].writer), i);
    EXPECT_TRUE(names.insert(all[i].name).second) << all[i].name;
    EXPECT_EQ(file_writer_of(all[i].writer).name, all[i].name);
  }
  EXPECT_EQ(static_cast<size_t>(file_writer::script_results) + 1, all.size());
}

// The document's own images, however a path reaches them, are refused to every
// writer whatever the name's origin, in a script and out of one; the refusal
// names the path. Only the data file's save writes a raw document's own frames
// over themselves.
TEST_F(write_gate, the_documents_images_are_refused_to_every_writer_by_any_path) {
  fs::create_directories(dir / "sub");
  fs::create_symlink(dir / "png" / "img0004.png", dir / "link.png");
  fs::create_hard_link(dir / "png" / "img0007.png", dir / "hard.png");
  fs::create_symlink(dir / "posed.dxi", dir / "link.dxi");
  struct row {
    const char *open;
    std::vector<std::string> paths;
  } rows[] = {
      {"png/img0000.png",
       {"png/img0000.png", "png/img0011.png", "link.png", "hard.png", "sub/../png/img0003.png", "png/./img0005.png",
        "png//img0006.png"}},
      {"tube/tube.nii.gz", {"tube/tube.nii.gz", "tube/../tube//tube.nii.gz"}},
      {"nrrd/keep.nhdr", {"nrrd/keep.nhdr", "nrrd/other.raw.gz"}},
      {"series", {"series/slice000.dcm", "series/slice006.dcm"}},
      {"posed.dq", {"posed.dxi", "link.dxi"}},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.open);
    ASSERT_TRUE(open(r.open)) << log->dump();
    const auto before = entries_under(dir);
    for (const bool script : {false, true}) {
      in_script(script);
      for (const std::string &name : r.paths) {
        const wxString path = wxString::FromUTF8(dir.string() + "/" + name);
        for (const file_writer_entry &w : file_writers())
          for (const target_naming naming : {target_naming::chosen, target_naming::made_up, target_naming::own}) {
            if (w.writer == file_writer::frames_file && naming == target_naming::own) continue;
            SCOPED_TRACE(name + " " + w.name);
            log->clear();
            const write_pass p = pass({{w.writer, path, naming}});
            EXPECT_FALSE(p);
            EXPECT_TRUE(log->has(wxLOG_Error, (path + " holds images of this document, which a save there would "
                                                      "replace.\nNothing was saved: choose another name.")
                                                  .utf8_string()))
                << log->dump();
            // No writer opens it without the pass.
            atomic_file f(p, path);
            EXPECT_FALSE(f.ok());
          }
      }
    }
    in_script(false);
    EXPECT_TRUE(entries_under(dir) == before);
  }
  // The data file's save writes the raw document's own frames.
  ASSERT_TRUE(open("posed.dq"));
  EXPECT_TRUE(pass({{file_writer::frames_file, at("posed.dxi"), target_naming::own}}));
}

// A file that is there and is no regular file (a device, a pipe, a folder, a
// link to one) is refused, and nothing waits on a pipe. The device is a node
// of the test's own (/dev/null's numbers), where the system lets it be made.
TEST_F(write_gate, what_is_no_regular_file_is_refused) {
  ASSERT_EQ(::mkfifo((dir / "pipe.dq").c_str(), 0600), 0);
  const bool device = ::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  fs::create_symlink(device ? dir / "null" : dir / "pipe.dq", dir / "device.dq");
  fs::create_symlink(dir / "pipe.dq", dir / "to_pipe.nii.gz");
  fs::create_directories(dir / "folder.png");
  const auto before = entries_under(dir);
  for (const bool script : {false, true}) {
    in_script(script);
    for (const char *name : {"pipe.dq", "device.dq", "to_pipe.nii.gz", "folder.png"})
      for (const target_naming naming : {target_naming::chosen, target_naming::made_up, target_naming::own}) {
        SCOPED_TRACE(name);
        log->clear();
        EXPECT_FALSE(pass({{file_writer::data_file, at(name), naming}}));
        EXPECT_TRUE(log->has(wxLOG_Error, (at(name) + " is no regular file (a device, a pipe or a folder), which a "
                                                      "save there would replace.\nNothing was saved: choose another "
                                                      "name.")
                                              .utf8_string()))
            << log->dump();
      }
  }
  EXPECT_TRUE(entries_under(dir) == before);
  EXPECT_TRUE(device ? fs::is_character_file(dir / "device.dq") : fs::is_fifo(dir / "device.dq"));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe.dq"));
}

// Names the program made up that are there are asked about in one question
// naming them (a single one in the overwrite question's own words), and
// refused in a script; a name chosen whole, the document's own files, a new
// name and a file added to are let through unasked.
TEST_F(write_gate, made_up_names_that_are_there_are_asked_about_once_and_refused_in_a_script) {
  for (const char *name : {"a.ply", "b.ply", "chosen.ply", "log.txt"})
    std::ofstream(dir / name) << "kept";
  const std::vector<write_target> set = {{file_writer::surface, at("a.ply"), target_naming::made_up},
                                         {file_writer::surface, at("new.ply"), target_naming::made_up},
                                         {file_writer::surface, at("b.ply"), target_naming::made_up},
                                         {file_writer::surface, at("chosen.ply"), target_naming::chosen},
                                         {file_writer::script_results, at("log.txt"), target_naming::made_up},
                                         {file_writer::data_file, at("posed.dq"), target_naming::own}};
  const auto before = entries_under(dir);
  scripted_port port;
  port_guard guard(&port);
  port.answer = wxCANCEL;
  EXPECT_FALSE(pass(set));
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.questions[0],
            "One of the files\n\n" + at("a.ply") + "\n" + at("b.ply") + "\n\nalready exists. Overwrite?");
  EXPECT_EQ(port.captions[0], "Overwrite files");
  EXPECT_TRUE(port.ok_cancel[0]);
  port.answer = wxOK;
  const write_pass yes = pass(set);
  ASSERT_TRUE(yes);
  for (const write_target &t : set)
    EXPECT_TRUE(yes.lets(t.path)) << t.path;
  EXPECT_FALSE(yes.lets(at("other.ply")));
  // One file alone, and under a command's own caption.
  EXPECT_TRUE(pass_write_gate({{file_writer::picture, at("a.ply"), target_naming::made_up}}, "Grab"));
  EXPECT_EQ(port.questions.back(), at("a.ply") + " already exists. Overwrite?");
  EXPECT_EQ(port.captions.back(), "Grab");
  // Nothing else is asked about.
  const size_t asked = port.questions.size();
  EXPECT_TRUE(pass({set[1], set[3], set[4], set[5]}));
  EXPECT_EQ(port.questions.size(), asked);

  in_script(true);
  log->clear();
  EXPECT_FALSE(pass(set));
  EXPECT_EQ(port.questions.size(), asked);
  for (const char *name : {"a.ply", "b.ply"})
    EXPECT_TRUE(log->has(wxLOG_Error, (at(name) + " already exists, and a script does not replace a file whose name "
                                                  "the program made up.\nNothing was saved.")
                                          .utf8_string()))
        << log->dump();
  EXPECT_TRUE(pass({set[1], set[3], set[4], set[5]})) << log->dump();
  EXPECT_TRUE(entries_under(dir) == before);
}

// Item 3: Export specific frames of a run of twelve 16-bit PNGs, frames 0:11
// as PNG named img.png, gives the run's own names: every one is refused and
// no source file changes. Other numbered names that are there are asked about
// once.
TEST_F(write_gate, exported_frames_never_replace_the_run_they_come_from) {
  ASSERT_TRUE(open("png/img0000.png")) << log->dump();
  ASSERT_EQ(res->RES_BUF_FRAMES->value, 12);
  const auto before = entries_under(dir);
  scripted_port port;
  port_guard guard(&port);
  EXPECT_FALSE(export_frame_images(parse_frame_list("0:11", 12), at("png/img.png"), 2, grey_to_rgb));
  for (int k = 0; k < 12; ++k)
    EXPECT_TRUE(log->has(wxLOG_Error, (at(wxString::Format("png/img%04d.png", k).utf8_string()) +
                                       " holds images of this document, which a save there would replace.\nNothing "
                                       "was saved: choose another name.")
                                          .utf8_string()))
        << k;
  EXPECT_TRUE(port.questions.empty());
  EXPECT_TRUE(entries_under(dir) == before);
  // Elsewhere, the numbered names that are there make one question; No writes none.
  std::ofstream(dir / "out0003.png") << "kept";
  std::ofstream(dir / "out0005.png") << "kept";
  const auto kept = entries_under(dir);
  port.answer = wxCANCEL;
  EXPECT_FALSE(export_frame_images(parse_frame_list("3:5", 12), at("out.png"), 2, grey_to_rgb));
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.questions[0],
            "One of the files\n\n" + at("out0003.png") + "\n" + at("out0005.png") + "\n\nalready exists. Overwrite?");
  EXPECT_TRUE(entries_under(dir) == kept);
  port.answer = wxOK;
  EXPECT_TRUE(export_frame_images(parse_frame_list("3:5", 12), at("out.png"), 2, grey_to_rgb));
  EXPECT_TRUE(fs::exists(dir / "out0004.png"));
  EXPECT_NE(slurp(dir / "out0003.png"), "kept");
}

// Item 4: Export image data as NRRD named other.nhdr where keep.nhdr names
// other.raw.gz: the detached data file's name is the program's, so it is asked
// about (No keeps every file and writes no header), refused in a script, and
// refused outright when keep.nhdr is the open document.
TEST_F(write_gate, a_detached_data_file_never_replaces_another_images_data_unasked) {
  ASSERT_TRUE(open("tube/tube.nii.gz")) << log->dump();
  fs::copy(dir / "nrrd" / "keep.nhdr", dir / "tube" / "keep.nhdr");
  fs::copy(dir / "nrrd" / "other.raw.gz", dir / "tube" / "other.raw.gz");
  const wxString header = at("tube/other.nhdr"), data = at("tube/other.raw.gz");
  const auto before = entries_under(dir);
  scripted_port port;
  port_guard guard(&port);
  port.answer = wxCANCEL;
  EXPECT_FALSE(dicom_utility::create_voxel_data(wxFileName(header), 1, -2, target_naming::chosen));
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.questions[0], data + " already exists. Overwrite?");
  EXPECT_TRUE(entries_under(dir) == before);
  in_script(true);
  EXPECT_FALSE(dicom_utility::create_voxel_data(wxFileName(header), 1, -2, target_naming::chosen));
  EXPECT_TRUE(log->has(wxLOG_Error, (data + " already exists, and a script does not replace a file whose name the "
                                            "program made up.\nNothing was saved.")
                                        .utf8_string()))
      << log->dump();
  EXPECT_TRUE(entries_under(dir) == before);
  in_script(false);

  ASSERT_TRUE(open("nrrd/keep.nhdr")) << log->dump();
  log->clear();
  EXPECT_FALSE(dicom_utility::create_voxel_data(wxFileName(at("nrrd/other.nhdr")), 1, -2, target_naming::chosen));
  EXPECT_TRUE(log->has(wxLOG_Error, (at("nrrd/other.raw.gz") + " holds images of this document, which a save there "
                                                               "would replace.\nNothing was saved: choose another "
                                                               "name.")
                                        .utf8_string()))
      << log->dump();
  EXPECT_TRUE(entries_under(dir) == before);
  // Answered OK elsewhere, the pair is written.
  port.answer = wxOK;
  EXPECT_TRUE(dicom_utility::create_voxel_data(wxFileName(header), 1, -2, target_naming::chosen)) << log->dump();
  EXPECT_NE(slurp(dir / "tube" / "other.raw.gz"), before.at((dir / "tube" / "other.raw.gz").string()));
}

// Item 5: Save as "b" where b.dq is another document: the program adds ".dq",
// so b.dq and its frames file b.dxi are asked about together; a frame export
// as a data set named "b" the same. Typed whole as "b.dxi", the other
// document's frames file, the question names the data file that shows it. No
// leaves every file as it was.
TEST_F(write_gate, a_name_given_its_extension_never_replaces_another_document_unasked) {
  ASSERT_TRUE(open("posed.dq")) << log->dump();
  fs::copy(dir / "posed.dq", dir / "b.dq");
  std::string text = slurp(dir / "b.dq");
  const std::string line = "\nRES_BIN_IM_FILENAME posed.dxi\n";
  ASSERT_NE(text.find(line), std::string::npos);
  text.replace(text.find(line), line.size(), "\nRES_BIN_IM_FILENAME b.dxi\n");
  std::ofstream(dir / "b.dq", std::ios::binary) << text;
  fs::copy(dir / "posed.dxi", dir / "b.dxi");
  const auto before = entries_under(dir);
  scripted_port port;
  port_guard guard(&port);
  port.answer = wxNO;
  EXPECT_FALSE(save_document_as(plan_save_as(at("b"), false, 0)));
  EXPECT_FALSE(export_frames_as_data_set(parse_frame_list("0:9", 120), at("b")));
  ASSERT_EQ(port.questions.size(), 2u);
  for (const wxString &q : port.questions)
    EXPECT_EQ(q, "One of the files\n\n" + at("b.dq") + "\n" + at("b.dxi") + "\n\nalready exists. Overwrite?");
  EXPECT_EQ(port.captions[0], "Save file as");
  EXPECT_EQ(port.captions[1], "Export specific frames");
  EXPECT_FALSE(save_document_as(plan_save_as(at("b.dxi"), false, 0)));
  ASSERT_EQ(port.questions.size(), 3u);
  EXPECT_EQ(port.questions[2], "The frames file " + at("b.dxi") + " already exists and holds the images of " +
                                   at("b.dq") + ".\nDo you want to replace it?");
  EXPECT_TRUE(entries_under(dir) == before);
  EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), at("posed.dq"));
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 120);
}

// The document's data file is guarded from every other writer as its images
// are, by any path; only the data file's own save writes it. A raw document's
// frames file likewise, but for the data file's save of its frames.
TEST_F(write_gate, the_documents_data_file_and_frames_file_are_refused_to_every_other_writer_by_any_path) {
  ASSERT_TRUE(open("posed.dq")) << log->dump();
  const std::vector<fs::path> data = ways_to(dir / "posed.dq", "data");
  const std::vector<fs::path> frames = ways_to(dir / "posed.dxi", "frames");
  const auto before = entries_under(dir);
  for (const bool script : {false, true}) {
    in_script(script);
    for (const file_writer_entry &w : file_writers())
      for (const target_naming naming : {target_naming::chosen, target_naming::made_up, target_naming::own}) {
        for (const fs::path &way : data) {
          const wxString name = wxString::FromUTF8(way.string());
          SCOPED_TRACE(way.string() + " " + w.name);
          log->clear();
          const bool passed = static_cast<bool>(pass({{w.writer, name, naming}}));
          if (w.writer == file_writer::data_file) {
            // Save, and Save as under the document's own name, as before.
            EXPECT_FALSE(log->contains("is the data file of this document")) << log->dump();
            continue;
          }
          EXPECT_FALSE(passed);
          EXPECT_TRUE(log->has(wxLOG_Error, (name + " is the data file of this document, which a save there "
                                                    "would replace.\nNothing was saved: choose another name.")
                                                .utf8_string()))
              << log->dump();
        }
        for (const fs::path &way : frames) {
          const wxString name = wxString::FromUTF8(way.string());
          if (w.writer == file_writer::frames_file && naming == target_naming::own) continue;
          SCOPED_TRACE(way.string() + " " + w.name);
          log->clear();
          EXPECT_FALSE(pass({{w.writer, name, naming}}));
          EXPECT_TRUE(log->has(wxLOG_Error, (name + " holds images of this document, which a save there would "
                                                    "replace.\nNothing was saved: choose another name.")
                                                .utf8_string()))
              << log->dump();
        }
      }
  }
  in_script(false);
  EXPECT_TRUE(entries_under(dir) == before);
  // The document's own save goes on: the data file and its frames.
  EXPECT_TRUE(pass({{file_writer::data_file, at("posed.dq"), target_naming::own},
                    {file_writer::frames_file, at("posed.dxi"), target_naming::own}}));
}

// A run (a script, a command-line run) keeps what the gate guarded for a
// document after the run closes it: its slices and its data file, by any
// path, to every writer. Opened again in the run, the document saves itself;
// once the run is over, nothing is kept.
TEST_F(write_gate, a_run_keeps_a_closed_documents_files_guarded) {
  ASSERT_TRUE(open("series")) << log->dump();
  const wxString data_file = at("series_0.dq");
  ASSERT_TRUE(save_document_as(plan_save_as(data_file, true, 0))) << log->dump();
  const std::vector<fs::path> slice = ways_to(dir / "series" / "slice003.dcm", "slice");
  const std::vector<fs::path> data = ways_to(dir / "series_0.dq", "data");
  const auto before = entries_under(dir);
  {
    const write_gate_run run;
    in_script(true);
    close_document(at("d_1.dq"), "d_1.dxi");
    for (const file_writer_entry &w : file_writers())
      for (const target_naming naming : {target_naming::chosen, target_naming::made_up, target_naming::own}) {
        if ((w.writer == file_writer::data_file || w.writer == file_writer::frames_file) &&
            naming == target_naming::own)
          continue;
        for (const fs::path &way : slice) {
          const wxString name = wxString::FromUTF8(way.string());
          SCOPED_TRACE(way.string() + " " + w.name);
          log->clear();
          EXPECT_FALSE(pass({{w.writer, name, naming}}));
          EXPECT_TRUE(log->has(wxLOG_Error, (name + " holds images of a document this run has closed (" + data_file +
                                             "), which a save there would replace.\nNothing was saved: choose "
                                             "another name.")
                                                .utf8_string()))
              << log->dump();
        }
        for (const fs::path &way : data) {
          const wxString name = wxString::FromUTF8(way.string());
          SCOPED_TRACE(way.string() + " " + w.name);
          log->clear();
          EXPECT_FALSE(pass({{w.writer, name, naming}}));
          EXPECT_TRUE(log->has(wxLOG_Error, (name + " is the data file of a document this run has closed, which "
                                                    "a save there would replace.\nNothing was saved: choose "
                                                    "another name.")
                                                .utf8_string()))
              << log->dump();
        }
      }
    EXPECT_TRUE(entries_under(dir) == before);
    // Opened again, it is the document, whose own save goes on.
    ASSERT_TRUE(open("series_0.dq")) << log->dump();
    EXPECT_TRUE(try_write_dorvanix_file(data_file)) << log->dump();
    in_script(false);
  }
  close_document(at("d_1.dq"), "d_1.dxi");
  log->clear();
  EXPECT_TRUE(pass({{file_writer::picture, at("series/slice_link.txt"), target_naming::chosen}})) << log->dump();
}

// A file of the program's own (the configuration file, a command-line run's
// output, a script's results) that is a link leading to image data, or a hard
// link (another name of it), is refused: a DICOM slice, a PNG, a gzip NIfTI
// volume, a NRRD header, raw frames. Through a link to a text file it is
// written as before, the link staying a link, and a hard link to one becomes
// a file of its own, leaving the other.
TEST_F(write_gate, an_own_file_never_writes_through_a_link_into_image_data) {
  close_document(at("d_1.dq"), "d_1.dxi");
  std::ofstream(dir / "notes.txt") << "notes\n";
  std::ofstream(dir / "other_notes.txt") << "other notes\n";
  const std::vector<std::string> images = {"series/slice003.dcm", "png/img0003.png", "tube/tube.nii.gz",
                                           "nrrd/keep.nhdr", "posed.dxi"};
  for (size_t k = 0; k < images.size(); ++k) {
    fs::create_symlink(dir / images[k], dir / ("own" + std::to_string(k) + ".ini"));
    fs::create_hard_link(dir / images[k], dir / ("hard" + std::to_string(k) + ".ini"));
  }
  fs::create_symlink(dir / "notes.txt", dir / "to_notes.ini");
  fs::create_hard_link(dir / "other_notes.txt", dir / "hard_notes.ini");
  const auto before = entries_under(dir);
  for (const file_writer writer : {file_writer::preferences, file_writer::script_output, file_writer::script_results})
    for (size_t k = 0; k < images.size(); ++k) {
      SCOPED_TRACE(std::string(file_writer_of(writer).name) + ", " + images[k]);
      const wxString link = at("own" + std::to_string(k) + ".ini"), hard = at("hard" + std::to_string(k) + ".ini");
      log->clear();
      EXPECT_FALSE(pass({{writer, link, target_naming::own}}));
      EXPECT_TRUE(log->has(wxLOG_Error, (link + " is a link to " + at(images[k]) +
                                         ", which holds image data that a save through the link would "
                                         "replace.\nNothing was saved.")
                                            .utf8_string()))
          << log->dump();
      log->clear();
      EXPECT_FALSE(pass({{writer, hard, target_naming::own}}));
      EXPECT_TRUE(log->has(wxLOG_Error, (hard + " is a hard link, one of the 2 names of a file that holds image data, "
                                                "which a save there would change.\nNothing was saved.")
                                            .utf8_string()))
          << log->dump();
    }
  EXPECT_TRUE(entries_under(dir) == before);
  // The configuration file itself: said once, then kept for the session.
  for (const char *name : {"own0.ini", "hard0.ini"}) {
    ini_config config(at(name), wxCONFIG_USE_LOCAL_FILE);
    config.Write("RES_EXPERT_MODE", 1);
    log->clear();
    EXPECT_FALSE(config.Flush());
    config.Write("RES_EXPERT_MODE", 0);
    EXPECT_FALSE(config.Flush());
    EXPECT_EQ(log->entries().size(), 1u) << log->dump();
  }
  EXPECT_TRUE(entries_under(dir) == before);
  {
    const write_pass text = pass({{file_writer::script_output, at("to_notes.ini"), target_naming::own}});
    ASSERT_TRUE(text) << log->dump();
    EXPECT_TRUE(write_file_atomically(text, at("to_notes.ini"), "output\n", nullptr));
    const write_pass hard = pass({{file_writer::preferences, at("hard_notes.ini"), target_naming::own}});
    ASSERT_TRUE(hard) << log->dump();
    EXPECT_TRUE(write_file_atomically(hard, at("hard_notes.ini"), "[settings]\n", nullptr));
  }
  EXPECT_TRUE(fs::is_symlink(dir / "to_notes.ini"));
  EXPECT_EQ(slurp(dir / "notes.txt"), "output\n");
  EXPECT_EQ(slurp(dir / "hard_notes.ini"), "[settings]\n");
  EXPECT_EQ(slurp(dir / "other_notes.txt"), "other notes\n");
}

// The program's own files (the configuration file, a run's output, a
// script's results), each as its writer names it: through a link to a data
// file, the open document's or another, and through a dangling link to a new
// name among the open document's frames, or among those of a document the
// run has closed, each is refused naming why; so is any writer's new file
// among the closed document's frames while the run lasts. The same through
// hard links: to either data file, to a frame's image, to a slice of a series
// that is not open. Nothing is written.
TEST_F(write_gate, an_own_file_never_writes_through_a_link_into_a_data_file_or_among_the_frames) {
  ASSERT_TRUE(open("png")) << log->dump();
  ASSERT_TRUE(save_document_as(plan_save_as(at("png_0.dq"), true, 0))) << log->dump();
  fs::copy(dir / "png_0.dq", dir / "other.dq");
  fs::create_symlink(dir / "png_0.dq", dir / "to_open.txt");
  fs::create_symlink(dir / "other.dq", dir / "to_other.txt");
  fs::create_symlink(dir / "png" / "a_new.txt", dir / "to_frames.txt");
  fs::create_hard_link(dir / "png_0.dq", dir / "hard_open.txt");
  fs::create_hard_link(dir / "other.dq", dir / "hard_other.txt");
  fs::create_hard_link(dir / "png" / "img0004.png", dir / "hard_frame.txt");
  fs::create_hard_link(dir / "series" / "slice005.dcm", dir / "hard_slice.txt");
  const auto before = entries_under(dir);
  const struct {
    file_writer writer;
    target_naming naming;
  } own[] = {{file_writer::preferences, target_naming::own},
             {file_writer::script_output, target_naming::own},
             {file_writer::script_results, target_naming::made_up}};
  const wxString among = at("to_frames.txt") + " (a link to " + at("png/a_new.txt") +
                         ") would take a place among the frames that " + at("png_0.dq") +
                         " names by their places in the folder " + at("png") +
                         ", and move them: the program's own files are not written there.\nNothing was saved.";
  for (const bool closed : {false, true}) {
    const write_gate_run run;
    if (closed) close_document(at("d_1.dq"), "d_1.dxi");
    for (const auto &o : own) {
      SCOPED_TRACE(std::string(file_writer_of(o.writer).name) + (closed ? ", closed in the run" : ""));
      const struct {
        const char *link;
        wxString said;
      } rows[] = {
          {"to_open.txt", closed ? at("to_open.txt") + " is the data file of a document this run has closed, which a "
                                                       "save there would replace.\nNothing was saved: choose another "
                                                       "name."
                                 : at("to_open.txt") + " is the data file of this document, which a save there would "
                                                       "replace.\nNothing was saved: choose another name."},
          {"to_other.txt", at("to_other.txt") + " is a link to " + at("other.dq") +
                               ", which is a data file that a save through the link would replace.\nNothing was "
                               "saved."},
          {"to_frames.txt", among},
          {"hard_open.txt", closed ? at("hard_open.txt") + " is the data file of a document this run has closed, "
                                                           "which a save there would replace.\nNothing was saved: "
                                                           "choose another name."
                                   : at("hard_open.txt") + " is the data file of this document, which a save there "
                                                           "would replace.\nNothing was saved: choose another name."},
          {"hard_other.txt", at("hard_other.txt") + " is a hard link, one of the 2 names of a file that is a data "
                                                    "file, which a save there would change.\nNothing was saved."},
          {"hard_frame.txt", closed ? at("hard_frame.txt") + " holds images of a document this run has closed (" +
                                          at("png_0.dq") +
                                          "), which a save there would replace.\nNothing was saved: choose another "
                                          "name."
                                    : at("hard_frame.txt") + " holds images of this document, which a save there "
                                                             "would replace.\nNothing was saved: choose another name."},
          {"hard_slice.txt", at("hard_slice.txt") + " is a hard link, one of the 2 names of a file that holds image "
                                                    "data, which a save there would change.\nNothing was saved."},
      };
      for (const auto &r : rows) {
        log->clear();
        EXPECT_FALSE(pass({{o.writer, at(r.link), o.naming}}));
        EXPECT_TRUE(log->has(wxLOG_Error, r.said.utf8_string())) << log->dump();
      }
    }
    // Any other writer of the run: the closed document's frame places stay
    // guarded as its files are.
    if (closed) {
      in_script(true);
      log->clear();
      EXPECT_FALSE(pass({{file_writer::picture, at("png/a000.png"), target_naming::made_up}}));
      EXPECT_TRUE(log->has(wxLOG_Error, (at("png/a000.png") + " would take a place among the frames that " +
                                         at("png_0.dq") + " names by their places in the folder " + at("png") +
                                         ", and move them: a script does not move them.\nNothing was saved.")
                                            .utf8_string()))
          << log->dump();
      in_script(false);
    }
  }
  EXPECT_TRUE(entries_under(dir) == before);
}

// A new file that would take a place among the frames a data file reads by
// their places in a folder (the document's png_0.dq reading the PNG run) is
// asked about naming that data file, and refused in a script; one sorting
// after every frame, or outside the folder, is not. Frame 5 exported as
// png/frame.png: No writes nothing; Yes writes it, and png_0.dq, which names
// each frame's file, still opens on its own frames.
TEST_F(write_gate, a_new_file_among_a_folders_frames_is_asked_about_naming_the_data_file) {
  ASSERT_TRUE(open("png")) << log->dump();
  ASSERT_TRUE(save_document_as(plan_save_as(at("png_0.dq"), true, 0))) << log->dump();
  const wxString frame = at("png/frame.png");
  const wxString moving = frame + " would take a place among the frames that " + at("png_0.dq") +
                          " names by their places in the folder " + at("png") + ", and move them";
  std::ofstream(dir / "kept.ply") << "kept";
  const auto before = entries_under(dir);
  scripted_port port;
  port_guard guard(&port);
  port.answer = wxCANCEL;
  EXPECT_FALSE(export_frame_images(parse_frame_list("5", 12), frame, 2, grey_to_rgb));
  ASSERT_EQ(port.questions.size(), 1u);
  // The paths on lines of their own, so that the box can wrap them; nothing
  // is there to overwrite.
  EXPECT_EQ(port.questions[0], frame + "\nwould take a place among the frames that\n" + at("png_0.dq") +
                                   "\nnames by their places in the folder\n" + at("png") +
                                   "\nand move them: read by those places, png_0.dq would open on other "
                                   "images.\nSave it anyway?");
  EXPECT_EQ(port.captions[0], "New file among the frames");
  EXPECT_TRUE(port.ok_cancel[0]);
  // With another file of the save, one question naming both.
  EXPECT_FALSE(pass({{file_writer::surface, at("png/a.ply"), target_naming::made_up},
                     {file_writer::surface, at("kept.ply"), target_naming::made_up}}));
  ASSERT_EQ(port.questions.size(), 2u);
  EXPECT_EQ(port.questions[1], "Saving would change what other files hold or show:\n\n" + at("png/a.ply") +
                                   " would take a place among the frames that " + at("png_0.dq") +
                                   " names by their places in the folder " + at("png") + ", and move them\n" +
                                   at("kept.ply") + " already exists\n\nSave anyway?");
  // A Save as into the folder, before the frames: asked too.
  EXPECT_FALSE(save_document_as(plan_save_as(at("png/A.dq"), true, 0)));
  EXPECT_EQ(port.questions.size(), 3u);
  EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), at("png_0.dq"));
  // After the frames, or elsewhere: not asked.
  EXPECT_TRUE(pass({{file_writer::picture, at("png/zz.png"), target_naming::made_up},
                    {file_writer::picture, at("else.png"), target_naming::made_up}}));
  EXPECT_EQ(port.questions.size(), 3u);
  in_script(true);
  log->clear();
  EXPECT_FALSE(pass({{file_writer::picture, frame, target_naming::made_up}}));
  EXPECT_TRUE(log->has(wxLOG_Error, (moving + ": a script does not move them.\nNothing was saved.").utf8_string()))
      << log->dump();
  in_script(false);
  EXPECT_EQ(port.questions.size(), 3u);
  EXPECT_TRUE(entries_under(dir) == before);

  port.answer = wxOK;
  std::vector<std::string> frames;
  for (const cip_t &im : bufp->images)
    frames.emplace_back(reinterpret_cast<const char *>(im.ptr->pixels), (size_t)im.ptr->size);
  EXPECT_TRUE(export_frame_images(parse_frame_list("5", 12), frame, 2, grey_to_rgb)) << log->dump();
  ASSERT_TRUE(fs::exists(dir / "png" / "frame.png"));
  // The data file names its frames' files: it reads them, frame.png aside.
  log->clear();
  ASSERT_TRUE(open("png_0.dq")) << log->dump();
  ASSERT_EQ(bufp->images.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bufp->images[i].ptr->pixels), frames[i].size()), frames[i]);
  EXPECT_FALSE(log->contains("records nothing by which to tell")) << log->dump();
}

} // namespace
