// The write gate in the running program: scripts and File menu commands aimed
// at the document's own images, at another document, and through links to a
// device or a pipe. Image data made at test time by nibabel, pydicom, numpy
// and PIL (make_write_gate_sources.py); every entry of the folder (files by
// their bytes, links by where they lead) is compared before and after.

#include "shell_fixture.h"

#include "app/control_ids.h"
#include "core/atomic_file.h"
#include "core/landmark.h"
#include "dialog_user.h"
#include "resources/ini_config.h"
#include "resources/write_gate.h"
#include "support/command_output.h"
#include "support/file_text.h"
#include "support/made_files.h"
#include "support/scripted_port.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

// Every script function and File menu entry that writes, run in turn on a run
// of CT slices (make_thickness_tube.py, pydicom) opened as the document, whose
// folder `ct` holds nothing else, with a surface mapped for thickness.
struct writer_walk {
  struct step {
    const char *what;
    std::function<void()> act;
    bool writes() const { return std::string(what).find(" page") == std::string::npos; }
  };
  fs::path walk, ct;
  wxString in_ct; // a script's line sending its results into `ct`
  scripted_port port;
  std::optional<port_guard> guard;
  std::vector<step> steps;
  ~writer_walk() { set_text_entry_hook(nullptr); }
};

class write_gate_gui : public shell_fixture {
protected:
  void set_up_writer_walk(writer_walk &w);
  static void SetUpTestSuite() { make_suite_files("make_write_gate_sources.py", "write_gate_gui", &made); }
  static void TearDownTestSuite() { fs::remove_all(made); }
  void SetUp() override {
    shell_fixture::SetUp();
    // The choosers keep their settings in memory, not in the desktop's store.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    ASSERT_TRUE(start({"dir=" + home}));
    dir = fs::path(home.utf8_string()) / "work";
    fs::copy(made, dir, fs::copy_options::recursive);
    for (const char *name : {"posed.dq", "posed.dxi", "short.dq", "short.dxi"})
      fs::copy(fs::path(KEL_TEST_DATA) / "dq" / name, dir / name);
    log.clear();
  }
  void TearDown() override {
    set_text_entry_hook(nullptr);
    shell_fixture::TearDown();
  }
  wxString at(const std::string &name) const { return wxString::FromUTF8((dir / name).string()); }
  static wxString run(const wxString &text) { return run_script(text); }
  static bool completed(const wxString &out) { return out.Contains("Successfully completed script."); }
  // What a command said as an error or a warning: in the log, or, for a
  // script, on the Script page (a run's messages go there: a box would hold
  // the run). Each entry's text.
  std::vector<std::string> said() const {
    std::vector<std::string> out;
    for (const captured_log &e : log.entries())
      if (e.level <= wxLOG_Warning) out.push_back(e.text);
    for (const wxString &line : wxSplit(main_win->script_output->GetValue(), '\n', 0))
      if (line.StartsWith(">> ERROR: ") || line.StartsWith(">> WARNING: ")) out.push_back(line.utf8_string());
    return out;
  }
  bool said_with(const std::string &text, const std::string &also = std::string()) const {
    for (const std::string &s : said())
      if (s.find(text) != std::string::npos && s.find(also) != std::string::npos) return true;
    return false;
  }
  static wxString images_refusal(const wxString &path) {
    return ">> ERROR: " + path +
           " holds images of this document, which a save there would replace. Nothing was "
           "saved: choose another name.";
  }
  static wxString made_up_refusal(const wxString &path) {
    return ">> ERROR: " + path +
           " already exists, and a script does not replace a file whose name the program made up. Nothing was saved.";
  }
  static wxString node_refusal(const wxString &path) {
    return ">> ERROR: " + path +
           " is no regular file (a device, a pipe or a folder), which a save there would "
           "replace. Nothing was saved: choose another name.";
  }
  // Another document, name.dq showing name.dxi: the short fixture under a
  // name of its own.
  void another_document(const std::string &name) {
    std::string text = slurp(dir / "short.dq");
    const std::string line = "\nRES_BIN_IM_FILENAME short.dxi\n";
    ASSERT_NE(text.find(line), std::string::npos);
    text.replace(text.find(line), line.size(), "\nRES_BIN_IM_FILENAME " + name + ".dxi\n");
    std::ofstream(dir / (name + ".dq"), std::ios::binary) << text;
    fs::copy(dir / "short.dxi", dir / (name + ".dxi"));
  }
  static void open_image(const wxString &path) {
    run("func FILE_CLOSE\n");
    ASSERT_TRUE(main_win->try_read_other_file(path));
    settle();
  }
  static void open_data_file(const wxString &path) {
    run("func FILE_CLOSE\n");
    ASSERT_TRUE(main_win->try_read_dorvanix_file(path));
    settle();
  }

  static fs::path made;
  fs::path dir;
};
fs::path write_gate_gui::made;

// Item 1: a script imports tube.ply into the CT volume tube.nii.gz (the
// object takes the name "tube"), builds its surface and saves it as a mask:
// the mask's name is the volume's own, and the save is refused, naming it.
TEST_F(write_gate_gui, a_mask_a_script_saves_never_replaces_the_documents_volume) {
  ASSERT_NO_FATAL_FAILURE(open_image(at("tube/tube.nii.gz")));
  const auto before = entries_under(dir);
  const wxString out = run("func IMPORT_SURFACE tube.ply\nfunc SURFACE_CURRENT\nfunc SAVE_CURRENT_SURFACE nii\n");
  EXPECT_FALSE(completed(out)) << out;
  EXPECT_TRUE(out.Contains(images_refusal(at("tube/tube.nii.gz")))) << out;
  EXPECT_EQ(res->RES_OBJECT->read(nullptr)[0].name, "tube");
  EXPECT_TRUE(entries_under(dir) == before);
}

// Item 2: screenshots a script saves into the results folder, set to the
// opened run's own (where it falls without a script file): SAVE_REVIEW on a
// run of PNGs and SAVE_3D on a run of JPEGs (its name a link to one of them)
// are refused naming the file; a name there that is no image is refused too,
// the program having made it up.
TEST_F(write_gate_gui, screenshots_a_script_saves_never_replace_the_documents_images) {
  ASSERT_NO_FATAL_FAILURE(open_image(at("png/img0000.png")));
  std::ofstream(dir / "png" / "note000.png") << "a note";
  auto before = entries_under(dir);
  const wxString png = "results_dir " + at("png") + "\n";
  wxString out = run(png + "func SAVE_REVIEW img0\n");
  EXPECT_FALSE(completed(out)) << out;
  EXPECT_TRUE(out.Contains(images_refusal(at("png/img0000.png")))) << out;
  out = run(png + "func SAVE_REVIEW note\n");
  EXPECT_TRUE(out.Contains(made_up_refusal(at("png/note000.png")))) << out;
  EXPECT_TRUE(entries_under(dir) == before);

  ASSERT_NO_FATAL_FAILURE(open_image(at("jpeg/img000.jpg")));
  fs::create_symlink("img004.jpg", dir / "jpeg" / "img000.png");
  before = entries_under(dir);
  const wxString jpeg = "results_dir " + at("jpeg") + "\n";
  out = run(jpeg + "func SAVE_3D img\n");
  EXPECT_FALSE(completed(out)) << out;
  EXPECT_TRUE(out.Contains(images_refusal(at("jpeg/img000.png")))) << out;
  EXPECT_TRUE(entries_under(dir) == before);
  // Elsewhere the picture is saved.
  EXPECT_TRUE(completed(run(jpeg + "func SAVE_3D shot\n")));
  EXPECT_TRUE(fs::exists(dir / "jpeg" / "shot000.png"));
}

// Item 3, through the running program: File > Export specific frames, frames
// 0:11, the PNG type and the name img.png typed into the chooser, on a
// document opened from img0000.png ... img0011.png. Each numbered name is the
// run's own file: all are refused by name and no source file changes.
TEST_F(write_gate_gui, export_specific_frames_from_the_chooser_never_replaces_the_run) {
  ASSERT_NO_FATAL_FAILURE(open_image(at("png/img0000.png")));
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 12);
  const auto before = entries_under(dir);
  set_text_entry_hook([](const wxString &, const wxString &, wxString *typed) {
    *typed = "0:11";
    return true;
  });
  dialog_user user({{at("png/img.png"), 2}});
  command(ID_FILE_EXPORT_FRAMES);
  settle();
  EXPECT_TRUE(user.all_given());
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0], "Export specific frames as|chooser");
  for (int k = 0; k < 12; ++k) {
    const wxString file = at(wxString::Format("png/img%04d.png", k).utf8_string());
    EXPECT_TRUE(log.has(wxLOG_Error, (file + " holds images of this document, which a save there would "
                                             "replace.\nNothing was saved: choose another name.")
                                         .utf8_string()))
        << file << "\n"
        << log.dump();
  }
  EXPECT_TRUE(entries_under(dir) == before);
}

// Item 5, through the running program: Save as "b" typed into the chooser,
// where b.dq is another document, and Export specific frames as a data set
// named "b": the program adds ".dq", so b.dq and its frames file b.dxi are
// asked about by name, and Cancel keeps every file. Typed whole as b.dxi (the
// chooser's own question having been answered), the question names the data
// file that shows it.
TEST_F(write_gate_gui, a_name_typed_without_its_extension_never_replaces_another_document_unasked) {
  ASSERT_NO_FATAL_FAILURE(open_data_file(at("posed.dq")));
  ASSERT_NO_FATAL_FAILURE(another_document("b"));
  const auto before = entries_under(dir);
  const wxString both = "One of the files\n\n" + at("b.dq") + "\n" + at("b.dxi") + "\n\nalready exists. Overwrite?";
  {
    // The question as the user sees it, kept for a person to look at.
    wxImage shown;
    dialog_user user({{at("b"), 0}, {wxString(), 0, wxID_CANCEL}},
                     [&](wxDialog &) { shown = screen_picture("write_gate_save_as_question.png"); });
    command(ID_FILE_SAVEAS);
    settle();
    EXPECT_TRUE(shown.IsOk());
    EXPECT_TRUE(user.all_given());
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[0], "Save file as|chooser");
    EXPECT_EQ(user.seen[1], "Save file as|" + both);
  }
  EXPECT_TRUE(entries_under(dir) == before);
  EXPECT_EQ(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), at("posed.dq"));
  {
    set_text_entry_hook([](const wxString &, const wxString &, wxString *typed) {
      *typed = "0:9";
      return true;
    });
    dialog_user user({{at("b"), 0}, {wxString(), 0, wxID_CANCEL}});
    command(ID_FILE_EXPORT_FRAMES);
    settle();
    EXPECT_TRUE(user.all_given());
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[1], "Export specific frames|" + both);
  }
  EXPECT_TRUE(entries_under(dir) == before);
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 120);
  {
    scripted_port port;
    port_guard guard(&port);
    port.files.push_back(at("b.dxi"));
    port.filters.push_back(0);
    port.answer = wxNO;
    command(ID_FILE_SAVEAS);
    ASSERT_EQ(port.questions.size(), 1u);
    EXPECT_EQ(port.questions[0], "The frames file " + at("b.dxi") + " already exists and holds the images of " +
                                     at("b.dq") + ".\nDo you want to replace it?");
  }
  EXPECT_TRUE(entries_under(dir) == before);
  // The other document opens on its own frames.
  ASSERT_NO_FATAL_FAILURE(open_data_file(at("b.dq")));
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 100);
}

// Item 6: FILE_SAVEAS x on posed.dq where posed_x.dq is another document: the
// name is made from the data file's, so the script refuses it, naming it, and
// the document keeps its name.
TEST_F(write_gate_gui, a_scripts_saveas_never_replaces_another_document) {
  ASSERT_NO_FATAL_FAILURE(another_document("posed_x"));
  ASSERT_NO_FATAL_FAILURE(open_data_file(at("posed.dq")));
  const auto before = entries_under(dir);
  const wxString out = run("func FILE_SAVEAS x\n");
  EXPECT_FALSE(completed(out)) << out;
  EXPECT_TRUE(out.Contains(made_up_refusal(at("posed_x.dq")))) << out;
  EXPECT_TRUE(entries_under(dir) == before);
  EXPECT_EQ(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), at("posed.dq"));
  EXPECT_TRUE(completed(run("func FILE_SAVEAS y\n")));
  EXPECT_TRUE(fs::exists(dir / "posed_y.dq"));
}

// Item 7: FILE_SAVEAS onto a name that is a link to a character device (a node
// of the test's own, /dev/null's numbers, where the system lets it be made),
// a pipe, or a link to the pipe; and a mask saved through such a link. Each is
// refused naming the file; every node stays as it was and nothing waits.
TEST_F(write_gate_gui, saves_through_links_to_a_device_or_a_pipe_are_refused) {
  ASSERT_NO_FATAL_FAILURE(open_data_file(at("posed.dq")));
  const bool device = ::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  ASSERT_EQ(::mkfifo((dir / "posed_pipe.dq").c_str(), 0600), 0);
  fs::create_symlink(device ? dir / "null" : dir / "posed_pipe.dq", dir / "posed_full.dq");
  fs::create_symlink("posed_pipe.dq", dir / "posed_link.dq");
  auto before = entries_under(dir);
  for (const char *suffix : {"full", "pipe", "link"}) {
    const wxString out = run(wxString("func FILE_SAVEAS ") + suffix + "\n");
    EXPECT_FALSE(completed(out)) << out;
    EXPECT_TRUE(out.Contains(node_refusal(at(std::string("posed_") + suffix + ".dq")))) << out;
  }
  EXPECT_TRUE(entries_under(dir) == before);
  EXPECT_TRUE(fs::is_fifo(dir / "posed_pipe.dq"));

  ASSERT_NO_FATAL_FAILURE(open_image(at("tube/tube.nii.gz")));
  fs::create_symlink(device ? dir / "null" : dir / "posed_pipe.dq", dir / "tube" / "dev.nii.gz");
  before = entries_under(dir);
  const wxString out = run("func IMPORT_SURFACE tube.ply\nfunc RENAME_CURRENT dev\nfunc SURFACE_CURRENT\n"
                           "func SAVE_CURRENT_SURFACE nii\n");
  EXPECT_FALSE(completed(out)) << out;
  EXPECT_TRUE(out.Contains(node_refusal(at("tube/dev.nii.gz")))) << out;
  EXPECT_TRUE(entries_under(dir) == before);
}

// The pixels of every frame held.
std::vector<std::string> frame_pixels() {
  std::vector<std::string> frames;
  for (const cip_t &im : bufp->images)
    frames.emplace_back(reinterpret_cast<const char *>(im.ptr->pixels16), 2 * (size_t)im.ptr->size);
  return frames;
}

// With the results folder set to a DICOM series folder, a script opens the
// folder, saves the data file and then saves a screenshot whose name sorts
// ahead of every slice: it would move the places the data file reads its
// frames by, so the script refuses it, naming the data file, and the folder
// stays as it was. One sorting after the slices is saved; the data file still
// opens on the same slices, without a word.
TEST_F(write_gate_gui, a_picture_saved_into_a_series_folder_leaves_the_saved_data_file_its_frames) {
  run("func FILE_CLOSE\n");
  const wxString series = at("series");
  wxString out = run("results_dir " + series + "\nfunc FILE_OPEN " + series + "\nfunc FILE_SAVE\n");
  ASSERT_TRUE(completed(out)) << out;
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 12);
  const std::vector<std::string> pixels = frame_pixels();
  const wxString data_file = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath();
  ASSERT_TRUE(wxFileExists(data_file));
  const auto before = entries_under(dir);
  out = run("results_dir " + series + "\nfunc SAVE_REVIEW a\n");
  EXPECT_FALSE(completed(out)) << out;
  EXPECT_TRUE(out.Contains(">> ERROR: " + at("series/a000.png") + " would take a place among the frames that " +
                           data_file + " names by their places in the folder " + series +
                           ", and move them: a script does not move them. Nothing was saved."))
      << out;
  EXPECT_TRUE(entries_under(dir) == before);
  EXPECT_TRUE(completed(run("results_dir " + series + "\nfunc SAVE_REVIEW z\n")));
  ASSERT_TRUE(fs::exists(dir / "series" / "z000.png"));
  log.clear();
  ASSERT_NO_FATAL_FAILURE(open_data_file(data_file));
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 12);
  EXPECT_TRUE(frame_pixels() == pixels);
  EXPECT_FALSE(log.contains("Failed to read")) << log.dump();
  EXPECT_FALSE(log.contains("has changed since")) << log.dump();
}

} // namespace

namespace {

// What the gate was asked about during one command; with `refuse` set it also
// refuses every file, so that the names a command makes up are learnt without
// anything being written.
struct gate_record {
  static inline std::vector<write_target> targets;
  static inline bool refuse = false;
  static bool watch(const write_target &t) {
    targets.push_back(t);
    return refuse;
  }
};

// Sets up `w` under work/walk; the steps answer their choosers with names in `ct`.
void write_gate_gui::set_up_writer_walk(writer_walk &w) {
  w.walk = dir / "walk";
  w.ct = w.walk / "ct";
  int made_status = 0;
  const std::string made_text = command_output(
      "/usr/bin/python3 " KEL_TEST_DATA "/make/make_thickness_tube.py " + w.ct.string() + " 2>&1", &made_status);
  ASSERT_EQ(made_status, 0) << made_text;
  fs::rename(w.ct / "tube.ply", w.walk / "tube.ply");
  // On the screen, as a user's: a view not shown has nothing to grab.
  main_win->Show();
  settle(20);
  ASSERT_TRUE(main_win->try_read_other_file(wxString::FromUTF8((w.ct / "tube_000.dcm").string())));
  w.in_ct = "results_dir " + wxString::FromUTF8(w.ct.string()) + "\n";
  const wxString setup =
      run_script(w.in_ct + "func IMPORT_SURFACE " + wxString::FromUTF8((w.walk / "tube.ply").string()) +
                 "\nfunc SURFACE_CURRENT\nfunc THICKNESS_SURFACE tube\nparam THICKNESS_TYPE 3\nparam THICKNESS_B 1800\n"
                 "func THICKNESS_SURF_FIT\n");
  ASSERT_TRUE(setup.Contains("Successfully completed script.")) << setup;

  w.guard.emplace(&w.port);
  set_text_entry_hook([](const wxString &, const wxString &, wxString *typed) {
    *typed = "0:3";
    return true;
  });
  const auto choose = [&w](const char *name, int filter) {
    w.port.files.push_back(wxString::FromUTF8((w.ct / name).string()));
    w.port.filters.push_back(filter);
  };
  const auto script = [&w](const char *lines) { return [&w, lines] { run_script(w.in_ct + lines); }; };
  const auto menu = [&w, choose](int id, const char *name, int filter) {
    return [&w, choose, id, name, filter] {
      if (id == ID_FILE_EXPORT_VOXELS) w.port.choices.push_back(0);
      if (name) choose(name, filter);
      command(id);
      settle(2);
    };
  };
  w.steps = {
      {"FILE_SAVE", script("func FILE_SAVE\n")},
      {"FILE_SAVEAS", script("func FILE_SAVEAS x\n")},
      {"SAVE_CURRENT_SURFACE", script("func SAVE_CURRENT_SURFACE\n")},
      {"SAVE_CURRENT_SURFACE ply", script("func SAVE_CURRENT_SURFACE ply\n")},
      {"SAVE_CURRENT_SURFACE nii", script("func SAVE_CURRENT_SURFACE nii\n")},
      {"THICKNESS_SURF_SAVE", script("func THICKNESS_SURF_SAVE\n")},
      {"THICKNESS_SAVE_ALTERNATE", script("func THICKNESS_ALTERNATE tube\nfunc THICKNESS_SAVE_ALTERNATE\n")},
      {"SAVE_3D", script("func SAVE_3D p\n")},
      {"SAVE_REVIEW", script("func SAVE_REVIEW p\n")},
      {"write", script("write r\n")},
      {"Save", menu(ID_FILE_SAVE, nullptr, 0)},
      {"Save as", menu(ID_FILE_SAVEAS, "s", 0)},
      {"Save as 8-bit", menu(ID_FILE_SAVEAS, "e", 1)},
      {"Save settings as", menu(ID_SETTINGS_SAVEAS, "settings", 0)},
      {"Export image data NIfTI", menu(ID_FILE_EXPORT_DATA, "d.nii", 0)},
      {"Export image data NRRD", menu(ID_FILE_EXPORT_DATA, "d.nhdr", 3)},
      {"Export specific frames as images", menu(ID_FILE_EXPORT_FRAMES, "f.png", 2)},
      {"Export specific frames as a data set", menu(ID_FILE_EXPORT_FRAMES, "g", 0)},
      {"Grab review window", menu(ID_REVIEW_SAVE, "grab", 0)},
      {"Grab 3D window", menu(ID_OUTLINE_SAVE, "grab3", 1)},
      {"Grab centre/left window", menu(ID_LEFT_SAVE, "left", 0)},
      {"Grab right window", menu(ID_RIGHT_SAVE, "right", 0)},
      {"Reslice page", [] { command(ID_VISUAL_RESLICE); }},
      {"SAVE_RESLICE", script("func SAVE_RESLICE p\n")},
      {"Export resliced data", menu(ID_FILE_EXPORT_VOXELS, "v", 0)},
      {"Orthogonal page", [] { command(ID_VISUAL_ORTHO); }},
      {"SAVE_ORTHO_LEFT", script("func SAVE_ORTHO_LEFT p\n")},
      {"SAVE_ORTHO_RIGHT", script("func SAVE_ORTHO_RIGHT p\n")},
  };
}

// Must show 2: every script function and File menu entry that writes, against
// a folder whose every file is the document's own image. Each command is first
// run with the gate refusing everything, which gives the names it would write;
// a link to one of the slices is then put at each name that is not there, so
// that every file of the folder is an image of the document, and the command
// is run again: it changes nothing, each file refused by name. Every writer
// these commands reach is on the gate's list.
TEST_F(write_gate_gui, every_writer_a_script_or_the_file_menu_reaches_leaves_a_folder_of_the_documents_images_whole) {
  writer_walk w;
  ASSERT_NO_FATAL_FAILURE(set_up_writer_walk(w));
  const fs::path &walk = w.walk, &ct = w.ct;
  const auto slices = entries_under(ct);
  std::set<file_writer> writers;
  for (const writer_walk::step &s : w.steps) {
    SCOPED_TRACE(s.what);
    const bool writes = s.writes();
    // The names the command would write.
    gate_record::targets.clear();
    gate_record::refuse = true;
    write_gate_watch = &gate_record::watch;
    s.act();
    write_gate_watch = nullptr;
    if (!writes) continue;
    EXPECT_FALSE(gate_record::targets.empty()) << "the command reached no writer\n" << log.dump();
    for (const write_target &t : gate_record::targets) {
      const fs::path p(t.path.utf8_string());
      if (p.parent_path() != ct) continue; // the configuration file
      std::error_code ec;
      if (!fs::exists(fs::symlink_status(p, ec))) fs::create_symlink("tube_007.dcm", p);
    }
    // Every file of the folder an image of the document: nothing changes.
    const auto before = entries_under(walk);
    gate_record::targets.clear();
    gate_record::refuse = false;
    write_gate_watch = &gate_record::watch;
    log.clear();
    main_win->script_output->Clear();
    s.act();
    write_gate_watch = nullptr;
    EXPECT_TRUE(entries_under(walk) == before);
    for (const write_target &t : gate_record::targets) {
      if (fs::path(t.path.utf8_string()).parent_path() != ct) continue;
      writers.insert(t.writer);
      EXPECT_TRUE(said_with((t.path + " holds images of this document").utf8_string()))
          << t.path << "\n"
          << log.dump() << main_win->script_output->GetValue();
    }
  }
  // The slices themselves are as they were, and every writer of a file of the
  // document's kind was met.
  for (const auto &[path, bytes] : slices)
    EXPECT_TRUE(entries_under(ct).at(path) == bytes) << path;
  for (const file_writer w :
       {file_writer::data_file, file_writer::frames_file, file_writer::resliced_data, file_writer::voxel_data,
        file_writer::frame_images, file_writer::picture, file_writer::surface, file_writer::thickness_files,
        file_writer::settings_file, file_writer::script_results})
    EXPECT_TRUE(writers.count(w)) << file_writer_of(w).name;
}

} // namespace

namespace {

// The folder whose files fail to be written, and the step at which they fail.
struct failing_writes {
  static inline std::string folder;
  static inline atomic_step at = atomic_step::create;
  static bool fault(atomic_step step, const wxString &target) {
    return step == at && fs::path(target.utf8_string()).parent_path().string() == folder;
  }
};

// Every command of the walk, with each file it writes into the folder failing
// as it is made, or as it is written (the system's EIO): the command says it
// failed in one message that names a file it was writing and the system's
// reason, and leaves the folder as it was.
TEST_F(write_gate_gui, every_writer_a_script_or_the_file_menu_reaches_names_the_file_and_why_it_failed) {
  writer_walk w;
  ASSERT_NO_FATAL_FAILURE(set_up_writer_walk(w));
  const auto before = entries_under(w.walk);
  // A visual page that shows the lower views, so that their grabs reach the writer.
  command(ID_VISUAL_ORTHO);
  settle(10);
  failing_writes::folder = w.ct.string();
  const std::string reason = wxSysErrorMsgStr(EIO).utf8_string();
  for (const atomic_step step : {atomic_step::create, atomic_step::write}) {
    failing_writes::at = step;
    for (const writer_walk::step &s : w.steps) {
      // The results table is added to, never replaced, and has a test of its own.
      if (std::string(s.what) == "write") continue;
      SCOPED_TRACE(std::string(s.what) + (step == atomic_step::create ? " (made)" : " (written)"));
      gate_record::targets.clear();
      gate_record::refuse = false;
      write_gate_watch = &gate_record::watch;
      atomic_file_fault = &failing_writes::fault;
      log.clear();
      main_win->script_output->Clear();
      s.act();
      atomic_file_fault = nullptr;
      write_gate_watch = nullptr;
      if (!s.writes()) continue;
      bool named = false;
      for (const write_target &t : gate_record::targets)
        named = named || said_with(t.path.utf8_string(), reason);
      EXPECT_TRUE(named) << log.dump() << main_win->script_output->GetValue();
      EXPECT_TRUE(entries_under(w.walk) == before);
    }
  }
}

} // namespace

namespace {

// Must show 3: the writers the walk above cannot reach from a script or the
// File menu (object, landmark and spine tables, material and volume-rendering
// files, the configuration file, the Script page's saves, a command-line
// run's output), each aimed at the document's images, its data file and its
// frames file, by plain name, symbolic link, hard link and a path through a
// linked folder: each is refused by name, nothing in the folder changes.
TEST_F(write_gate_gui, every_other_writer_leaves_the_documents_files_whole_by_any_path) {
  main_win->Show();
  settle(20);
  const fs::path script = dir / "run.txt";
  std::ofstream(script) << "results_dir " << dir.string() << "\n";
  using step = std::function<void(scripted_port &, const wxString &)>;
  const auto chosen = [](int id, int filter) -> step {
    return [id, filter](scripted_port &port, const wxString &target) {
      port.files.push_back(target);
      port.filters.push_back(filter);
      shell_fixture::button(id);
    };
  };
  const struct {
    const char *writer;
    step act;
    bool names_dq; // reaches a name ending .dq or .dxi (a run's output is never written there)
  } writers[] = {
      {"object table", chosen(ID_SAVE_ALL_SURFACE, 4), true},
      {"landmark table", chosen(ID_SAVE_LANDMARKS, 0), true},
      {"spine table", chosen(ID_SPINE_DATA_SAVE, 0), true},
      {"material file", chosen(ID_MATERIAL_SAVE, 0), true},
      {"volume-rendering file", chosen(ID_VOLUME_SAVE, 0), true},
      {"configuration file",
       [](scripted_port &, const wxString &target) {
         ini_config config(target, wxCONFIG_USE_LOCAL_FILE);
         config.Write("RES_EXPERT_MODE", 1);
         config.Flush();
       },
       true},
      {"Script page script", chosen(ID_SCRIPT_EDITOR_SAVE, 0), true},
      {"Script page output", chosen(ID_SCRIPT_DEBUG_SAVE, 0), true},
      {"command-line output",
       [&script](scripted_port &, const wxString &target) {
         main_win->RunScriptFile(wxString::FromUTF8(script.string()), target);
       },
       false},
  };
  struct target {
    fs::path file;
    const char *said;
  };
  const struct {
    std::function<void()> open;
    std::vector<target> files;
  } documents[] = {
      {[&] {
         open_image(at("series"));
         ASSERT_TRUE(completed(run("func FILE_SAVE\n")));
       },
       {{dir / "series" / "slice003.dcm", " holds images of this document"},
        {dir / "series_0.dq", " is the data file of this document"}}},
      {[&] { open_data_file(at("posed.dq")); },
       {{dir / "posed.dxi", " holds images of this document"},
        {dir / "posed.dq", " is the data file of this document"}}},
  };
  std::set<std::string> reached;
  int made = 0;
  for (const auto &d : documents) {
    ASSERT_NO_FATAL_FAILURE(d.open());
    res->RES_LANDMARKS->value->add({0.1, 0.2, 0.3}, "First", LMARK_DATA);
    for (const target &t : d.files) {
      const std::vector<fs::path> ways = ways_to(t.file, "way" + std::to_string(made++));
      for (const auto &w : writers)
        for (size_t k = 0; k < ways.size(); ++k) {
          const bool dq_name = k == 0 || k == 3;
          if (!w.names_dq && dq_name) continue;
          const wxString path = wxString::FromUTF8(ways[k].string());
          SCOPED_TRACE(std::string(w.writer) + " at " + ways[k].string());
          const auto before = entries_under(dir);
          scripted_port port;
          port_guard guard(&port);
          gate_record::targets.clear();
          gate_record::refuse = false;
          write_gate_watch = &gate_record::watch;
          log.clear();
          w.act(port, path);
          write_gate_watch = nullptr;
          const bool asked = std::any_of(gate_record::targets.begin(), gate_record::targets.end(),
                                         [&](const write_target &g) { return g.path == path; });
          EXPECT_TRUE(asked) << "the writer was not asked about " << ways[k].string() << "\n" << log.dump();
          if (asked) reached.insert(file_writer_of(gate_record::targets.back().writer).name);
          // A command-line run gives its errors in its own output.
          const wxString refusal =
              path + t.said + ", which a save there would replace.\nNothing was saved: choose another name.";
          EXPECT_TRUE(log.has(wxLOG_Error, refusal.utf8_string()) ||
                      main_win->script_output->GetValue().Contains(">> ERROR: " + refusal))
              << log.dump();
          EXPECT_TRUE(entries_under(dir) == before);
        }
    }
  }
  for (const file_writer w :
       {file_writer::object_table, file_writer::landmark_table, file_writer::spine_table, file_writer::preset_file,
        file_writer::preferences, file_writer::script_text, file_writer::script_output})
    EXPECT_TRUE(reached.count(file_writer_of(w).name)) << file_writer_of(w).name;
}

// The results log, a hard link or a symbolic link to a slice of the data file
// a script opens, or to that data file itself, or either reached through a
// linked results folder: the script's `write` is refused naming the file and
// the run fails; the refused line is dropped, so the script's end, when the
// document has closed, writes nothing either, and the slice and the data file
// keep their bytes.
TEST_F(write_gate_gui, a_results_line_the_gate_refused_is_never_written_into_an_image) {
  open_image(at("series"));
  ASSERT_TRUE(completed(run("func FILE_SAVE\n")));
  const wxString data_file = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath();
  run("func FILE_CLOSE\n");
  const fs::path slice = dir / "series" / "slice003.dcm", data(data_file.utf8_string());
  const char *const images = " holds images of this document", *const data_said = " is the data file of this document";
  const struct {
    const char *form;
    std::function<void(const fs::path &)> link;
    const char *folder; // the results folder the script names
    const char *said;
  } rows[] = {
      {"hard link to a slice", [&](const fs::path &log) { fs::create_hard_link(slice, log); }, "res", images},
      {"symbolic link to a slice", [&](const fs::path &log) { fs::create_symlink(slice, log); }, "res", images},
      {"linked folder, a slice", [&](const fs::path &log) { fs::create_hard_link(slice, log); }, "res_link", images},
      {"hard link to the data file", [&](const fs::path &log) { fs::create_hard_link(data, log); }, "res", data_said},
      {"symbolic link to the data file", [&](const fs::path &log) { fs::create_symlink(data, log); }, "res", data_said},
      {"linked folder, the data file", [&](const fs::path &log) { fs::create_symlink(data, log); }, "res_link",
       data_said},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.form);
    log.clear();
    fs::remove_all(dir / "res");
    fs::remove(dir / "res_link");
    fs::create_directories(dir / "res");
    fs::create_directory_symlink(dir / "res", dir / "res_link");
    r.link(dir / "res" / "log.txt");
    const auto before = entries_under(dir);
    const wxString out = run("results_dir " + at(r.folder) + "\nopen " + wxFileName(data_file).GetPath() + " " +
                             wxFileName(data_file).GetFullName() + "\nwrite t\n");
    EXPECT_FALSE(completed(out)) << out;
    const wxString log_file = at(std::string(r.folder) + "/log.txt");
    EXPECT_TRUE(out.Contains(">> ERROR: Unable to write to results log file '" + log_file + "'")) << out;
    EXPECT_TRUE(out.Contains(">> ERROR: " + log_file + r.said +
                             ", which a save there would replace.\nNothing was saved: choose another name."))
        << out;
    EXPECT_TRUE(entries_under(dir) == before);
  }
}

// The recipe through the running program: a run of PNGs opened as a folder
// and saved as png_0.dq; File > Export specific frames, frame 5, the PNG type
// and the name png/frame.png given to the chooser. The one question, captioned
// as a new file among the frames, names png_0.dq, whose frames the new file
// would move, its paths on lines of their own; Cancel writes nothing. Then a
// frame's file renamed: png_0.dq, opened again, finds it and says so, and
// File > Close names that change as what it is. The screens of both questions
// are saved as new_file_question.png and moved_frames_question.png to look at.
TEST_F(write_gate_gui, a_frame_exported_among_the_runs_frames_is_asked_about_naming_the_data_file) {
  ASSERT_NO_FATAL_FAILURE(open_image(at("png")));
  {
    scripted_port port;
    port_guard guard(&port);
    port.files.push_back(at("png_0.dq"));
    port.filters.push_back(0);
    command(ID_FILE_SAVEAS);
  }
  ASSERT_TRUE(fs::exists(dir / "png_0.dq")) << log.dump();
  const auto before = entries_under(dir);
  set_text_entry_hook([](const wxString &, const wxString &, wxString *typed) {
    *typed = "5";
    return true;
  });
  {
    dialog_user user({{at("png/frame.png"), 2}, {wxString(), 0, wxID_CANCEL}},
                     [](wxDialog &) { screen_picture("new_file_question.png"); });
    command(ID_FILE_EXPORT_FRAMES);
    settle();
    EXPECT_TRUE(user.all_given());
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[0], "Export specific frames as|chooser");
    EXPECT_EQ(user.seen[1], "New file among the frames|" + at("png/frame.png") +
                                "\nwould take a place among the frames that\n" + at("png_0.dq") +
                                "\nnames by their places in the folder\n" + at("png") +
                                "\nand move them: read by those places, png_0.dq would open on other images.\nSave "
                                "it anyway?");
  }
  EXPECT_TRUE(entries_under(dir) == before);

  fs::rename(dir / "png" / "img0003.png", dir / "png" / "zz.png");
  command(ID_FILE_CLOSE);
  settle(2);
  log.clear();
  ASSERT_TRUE(main_win->try_read_dorvanix_file(at("png_0.dq"))) << log.dump();
  EXPECT_TRUE(log.contains("frame 3 was found in 'zz.png', where the data file names 'img0003.png'")) << log.dump();
  set_message_box_hook(nullptr); // the program's own box
  dialog_user user({{wxString(), 0, wxID_CANCEL}}, [](wxDialog &) { screen_picture("moved_frames_question.png"); });
  command(ID_FILE_CLOSE);
  settle();
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0], "Ignore changes|There are unsaved changes for:\n\n - Frames found at new places in their "
                          "folder\n\nSelect OK to ignore these changes");
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 12) << "Cancel keeps the document";
}

} // namespace
