/*
 * Starts the GUI shell with a chosen command line and checks what stands afterwards: the window,
 * the resources read through res, the files in the test's home folder, the captured log and the
 * message boxes. Input files are written before the start, and settle runs where an opening or a
 * closing has to be worked through before the result is read. The shared pointer main_win is null
 * once the window has gone, so it is the test for a closed program. A table of argument lists runs
 * one common check over many command lines, and a log target placed in front of the active one
 * samples the views at the moment a file is read.
 */
#include "shell_fixture.h"
#include "support/file_text.h"

#include <wx/arrstr.h>
#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "app/logic/shell_logic.h"
#include "view3d/outline_canvas.h"
#include "views/review_canvas.h"

namespace {

// The file is closed, and so written out, when f goes out of scope, which lets the caller start
// the program straight afterwards. Mode "w" creates the file even for an empty text, as the test
// of taken numbers needs.
void write_startup_file(const wxString &name, const char *text) {
  wxFFile f(name, "w");
  f.Write(text);
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a Contains
// check on the result simply fails.
wxString read_file(const wxString &name) {
  wxFFile f(name, "r");
  wxString s;
  if (f.IsOpened()) f.ReadAll(&s);
  return s;
}

// Whether the frame and 3D views had drawn (their GL set up) when the
// command-line file was read, seen from the message its read logs.
class views_at_read : public wxLog {
public:
  // The next target is borrowed, not owned: it is the one that was active before, and it has to
  // outlive this object.
  explicit views_at_read(wxLog *next) : next(next) {}
  // While read is false the other two mean nothing: they are sampled together with it, so a test
  // has to check read first.
  bool read = false, review_drawn = false, view3d_drawn = false;

protected:
  // The first matching message fixes the sample. Without the !read test a later read, logged when
  // the views had drawn in any case, would overwrite it.
  void DoLogRecord(wxLogLevel level, const wxString &message, const wxLogRecordInfo &info) override {
    if (!read && message.Contains("for reading in.") && main_win) {
      read = true;
      // A view that does not exist yet counts as not drawn; the pointer is tested before its flag
      // is looked at.
      review_drawn = main_win->review_win && !main_win->review_win->need_init_gl;
      view3d_drawn = main_win->outline_win && !main_win->outline_win->need_init_gl;
    }
    // Passed on whether it matched or not, so the target behind goes on collecting messages.
    // LogRecord is the public way in; DoLogRecord is protected in wxLog.
    if (next) next->LogRecord(level, message, info);
  }

private:
  wxLog *next;
};

} // namespace

// With dir=x the settings file is x/.kelmorant.ini, with a leading dot, and a .Kelmorant folder
// may appear neither in the home folder nor in x.
TEST_F(shell_fixture, dir_argument_uses_that_folder_only) {
  const wxString x = path("x");
  ASSERT_TRUE(wxMkdir(x));
  ASSERT_TRUE(start({"dir=" + x}));
  ASSERT_NE(main_win, nullptr);
  // Settings can still be held in memory at this point; the flush puts them on disk before the
  // file is looked for.
  config->Flush();
  EXPECT_TRUE(wxFileExists(x + "/.kelmorant.ini"));
  EXPECT_EQ(res->RES_CONFIG_DIR->read(nullptr), x);
  EXPECT_EQ(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), x + "/dorvanix_data_1.dq");
  // The frames file is held as a bare name, while the data file above is held with its full path.
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->read(nullptr), "dorvanix_data_1.dxi");
  EXPECT_FALSE(wxDirExists(path(".Kelmorant")));
  EXPECT_FALSE(wxDirExists(x + "/.Kelmorant"));
  // As the only argument it opens nothing.
  EXPECT_FALSE(log.contains("Cannot open")) << log.dump();
  EXPECT_TRUE(main_win->IsShown());
}

// Without dir= the settings go to .Kelmorant in the home folder, in a kelmorant.ini without a
// leading dot. The old file has to be gone from its first place and its setting found in the new
// one, which shows a move and not a copy.
TEST_F(shell_fixture, home_folder_is_made_and_old_ini_moved_in) {
  write_startup_file(path("kelmorant.ini"), "RES_EXPERT_MODE=1\n");
  ASSERT_TRUE(start());
  EXPECT_TRUE(wxDirExists(path(".Kelmorant/volumes")));
  EXPECT_TRUE(wxDirExists(path(".Kelmorant/materials")));
  EXPECT_FALSE(wxFileExists(path("kelmorant.ini")));
  config->Flush();
  EXPECT_TRUE(read_file(path(".Kelmorant/kelmorant.ini")).Contains("RES_EXPERT_MODE=1"));
  EXPECT_EQ(res->RES_CONFIG_DIR->read(nullptr), path(".Kelmorant"));
  // The moved preferences are the ones in use: Expert mode starts ticked.
  EXPECT_TRUE(main_win->menu_edit->IsChecked(ID_EDIT_EXPERT));
  // The default save names live in the home directory, not in the folder.
  EXPECT_EQ(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), path("dorvanix_data_1.dq"));
}

// A frames file alone is enough to take a number: with dorvanix_data_1.dxi present both default
// names go to 2, so that the pair keeps one number.
TEST_F(shell_fixture, default_names_skip_taken_numbers_and_dxi_stands_for_dq) {
  write_startup_file(path("dorvanix_data_1.dxi"), "");
  // The extension is in capitals on purpose: scan.DXI has to be matched regardless of case, and
  // its twin is then named scan.DQ, in capitals too.
  ASSERT_TRUE(start({"dir=" + home, path("scan.DXI")}));
  EXPECT_EQ(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), path("dorvanix_data_2.dq"));
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->read(nullptr), "dorvanix_data_2.dxi");
  // The data file named stands for its twin, which does not exist: it is not
  // read, and the message says so.
  EXPECT_TRUE(log.has(wxLOG_Warning,
                      ("The file " + path("scan.DQ") + " named on the command line does not exist.").utf8_string()))
      << log.dump();
}

// Image data named after "dir=" is not opened, and the user is told which file
// and why, where nothing opened without a word.
TEST_F(shell_fixture, image_data_named_after_the_folder_is_named_as_not_opened) {
  const wxString image = path("ct.nii.gz");
  ASSERT_TRUE(wxCopyFile(KEL_TEST_DATA "/nifti/ct_int16.nii.gz", image));
  ASSERT_TRUE(start({"dir=" + home, image}));
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  EXPECT_TRUE(log.has(wxLOG_Warning, ("The image data " + image +
                                      " named on the command line was not opened: image data is opened from the "
                                      "command line only when it is named alone.\nOpen it using 'file', 'open'.")
                                         .utf8_string()))
      << log.dump();
}

// Every form of the command line, as the program starts with it: what opens,
// whether the window stays, and the first line of what the user is told. An
// "@" in an argument or a message stands for the test's home folder.
struct command_line_row {
  // Also the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits and underscores, as GoogleTest requires.
  const char *name;
  std::vector<const char *> args;
  long frames;       // loaded after start-up; -1: the window closed after a script that ran
  const char *first; // how the one message begins; "" for none
};

// Fills the home folder with one of each thing a row can name, so that a row needs no set-up of
// its own.
class command_lines : public shell_fixture, public ::testing::WithParamInterface<command_line_row> {
protected:
  void SetUp() override {
    // Has to come first, since the copies below go into the home folder of the base fixture.
    shell_fixture::SetUp();
    namespace fs = std::filesystem;
    const fs::path h(home.utf8_string());
    // Both halves of the pair are needed: a row naming either posed.dq or posed.dxi expects the
    // same 120 frames.
    for (const char *ext : {".dq", ".dxi"})
      fs::copy_file(fs::path(KEL_TEST_DATA) / "dq" / (std::string("posed") + ext), h / (std::string("posed") + ext));
    fs::copy_file(fs::path(KEL_TEST_DATA) / "nifti/ct_int16.nii.gz", h / "ct.nii.gz");
    // The same image under a second name, so that the row with two files names two that could be
    // opened.
    fs::copy_file(fs::path(KEL_TEST_DATA) / "nifti/ct_int16.nii.gz", h / "other.nii.gz");
    // For a folder, fs::copy without options creates the target and copies the files directly
    // inside, without going into subfolders.
    fs::copy(fs::path(KEL_TEST_DATA) / "dicom/ct", h / "ct");
    // The same script under two extensions: the .txt is named as a plain argument, the .scr
    // follows -s or -sc.
    write_startup_file(path("run.txt"), "param THICKNESS_TYPE 3\n");
    write_startup_file(path("run.scr"), "param THICKNESS_TYPE 3\n");
  }
  // Replaces each "@" in the argument. The outcome has to agree with the home folder plus "/" put
  // into the expected message, or a correct message would not match.
  wxString argument(const char *a) const {
    wxString out(a);
    out.Replace("@", path(""));
    return out;
  }
};

// One message is picked for comparison: the first error or warning in the script output if there
// is one, otherwise the first log entry that is a warning or worse.
TEST_P(command_lines, start_opens_what_the_line_names_and_says_what_it_did_not) {
  const command_line_row &r = GetParam();
  wxArrayString args;
  for (const char *a : r.args)
    args.push_back(argument(a));
  ASSERT_TRUE(app().start_up(args));
  settle();
  std::string said;
  // After a batch script the window has closed and main_win is null, so the output is looked at
  // just while there is a window to hold it.
  if (main_win && main_win->script_output && !main_win->script_output->GetValue().empty()) {
    // A script run tells its output, the refusal of its script among it.
    for (const wxString &line : wxSplit(main_win->script_output->GetValue(), '\n'))
      if (line.StartsWith(">> ERROR: ") || line.StartsWith(">> WARNING: ")) {
        // Cuts at the first two spaces: ">> ERROR: The script ..." loses ">>" and then "ERROR:",
        // leaving "The script ...", the form used in the table.
        said = line.AfterFirst(' ').AfterFirst(' ').utf8_string();
        break;
      }
  }
  // In wxLog a lower level is more severe, so <= takes warnings and errors and leaves out plain
  // messages. Once said is filled, later entries are passed over.
  for (const captured_log &e : log.entries())
    if (said.empty() && e.level <= wxLOG_Warning) said = e.text.substr(0, e.text.find('\n'));
  std::string first = r.first;
  for (size_t at; (at = first.find('@')) != std::string::npos;)
    first.replace(at, 1, (home + "/").utf8_string());
  // Just the beginning is compared, cut to the length of the row's text. With an empty text this
  // compares two empty strings and passes whatever was said, which is why the next check exists.
  EXPECT_EQ(said.substr(0, first.size()), first) << log.dump();
  if (!*r.first) {
    EXPECT_EQ(said, "") << log.dump();
  }
  // The frame count is not read for a closed window; the exit status tells a script that ran from
  // one that failed.
  if (r.frames < 0) {
    EXPECT_EQ(main_win, nullptr);
    EXPECT_EQ(app().exit_status, 0); // the script ran
  } else {
    ASSERT_NE(main_win, nullptr);
    EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), r.frames) << log.dump();
  }
}

// The rows that expect a message expect 0 frames as well. For example, @ct.nii.gz alone loads 5
// frames, but with -x in front of it nothing is loaded.
const command_line_row command_line_rows[] = {
    // The forms the README shows.
    {"nothing", {}, 0, ""},
    {"settings_folder", {"dir=@"}, 0, ""},
    {"data_file", {"dir=@", "@posed.dq"}, 120, ""},
    {"frames_file_names_its_data_file", {"dir=@", "@posed.dxi"}, 120, ""},
    {"image_alone", {"@ct.nii.gz"}, 5, ""},
    {"dicom_folder_alone", {"@ct"}, 3, ""},
    {"image_after_the_settings_folder",
     {"dir=@", "@ct.nii.gz"},
     0,
     "The image data @ct.nii.gz named on the command line was not opened"},
    {"batch_script", {"dir=@", "@run.txt"}, -1, ""},
    {"script_after_start_then_close", {"dir=@", "-sc", "@run.scr"}, -1, ""},
    {"script_after_start", {"dir=@", "-s", "@run.scr"}, 0, ""},
    // Forms the command line does not take, each named.
    {"image_as_script",
     {"dir=@", "-s", "@ct.nii.gz"},
     0,
     "The script @ct.nii.gz was not run: it holds binary data, not the text of a script."},
    {"missing_file", {"@nosuch.nii"}, 0, "The file @nosuch.nii named on the command line does not exist."},
    {"unknown_option", {"dir=@", "--foo"}, 0, "The argument --foo is not an option of Kelmorant."},
    {"unknown_option_before_a_file", {"-x", "@ct.nii.gz"}, 0, "The argument -x is not an option of Kelmorant."},
    {"two_files",
     {"@other.nii.gz", "@ct.nii.gz"},
     0,
     "The argument @other.nii.gz was not used: only the last argument names a file to open."},
};

// Cases are named after their rows, so a failure ends in "/two_files" and not in an index that
// shifts when a row is added.
INSTANTIATE_TEST_SUITE_P(forms, command_lines, ::testing::ValuesIn(command_line_rows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(shell_fixture, views_draw_before_a_command_line_file_is_read) {
  // A data file whose frames are missing: read, and refused.
  ASSERT_TRUE(wxCopyFile(KEL_TEST_DATA "/dq/short.dq", path("scan.dq")));
  views_at_read watch(wxLog::GetActiveTarget());
  wxLog *before = wxLog::SetActiveTarget(&watch);
  // The result is kept and asserted after the old target is back. A failed ASSERT returns at once,
  // and wxLog would then still point at watch, which is a local object.
  const bool started = start({"dir=" + home, path("scan.dq")});
  wxLog::SetActiveTarget(before);
  ASSERT_TRUE(started);
  // Without this, views that had not drawn could not be told from a file that was not read.
  ASSERT_TRUE(watch.read) << log.dump();
  // Their GL programs were compiled before the file was taken up, so an open
  // goes from the frames loaded straight to their pictures.
  EXPECT_TRUE(watch.review_drawn);
  EXPECT_TRUE(watch.view3d_drawn);
}

// MESSAGE is not a command the script knows, so this is the failing counterpart of the
// batch_script row: the window closes in the same way, but the exit status is 1 and not 0.
TEST_F(shell_fixture, txt_argument_is_a_batch_script_then_the_window_closes) {
  write_startup_file(path("a.txt"), "MESSAGE hello\n");
  ASSERT_TRUE(start({path("a.txt")}));
  // The script does not parse: its output says so, and the run counts as failed.
  const std::string output = slurp(path("dq_debug.txt").utf8_string());
  EXPECT_NE(output.find(">> ERROR: In line 1 of Script. Command not recognised."), std::string::npos) << output;
  EXPECT_NE(
      output.find(">> ERROR: Error in Script. See the log " + path("dq_debug.txt").utf8_string() + " for details."),
      std::string::npos)
      << output;
  EXPECT_EQ(app().exit_status, 1);
  // Closed without the unsaved-changes question and without the version note.
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(main_win, nullptr);
}

// No data set is loaded, so the items that save, close or export one have to start disabled, while
// those that open data or change settings start enabled.
TEST_F(shell_fixture, title_menus_and_initial_states) {
  ASSERT_TRUE(start({"dir=" + home}));
  EXPECT_EQ(main_win->GetTitle(), "Kelmorant 7.31");
  wxMenuBar *bar = main_win->GetMenuBar();
  // Stops the test on a wrong count, since the loop below asks the bar for positions 0 to 6.
  ASSERT_EQ(bar->GetMenuCount(), 7u);
  const char *titles[] = {"&File", "&Edit", "Vie&w", "&Configure", "&Task", "&Visual", "&Help"};
  for (size_t i = 0; i < 7; ++i)
    EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);

  struct {
    int id;
    const char *label;
    const char *help;
    bool enabled;
  } items[] = {
      {ID_FILE_OPEN, "&Open...\tCtrl+O", "Open a new data set", true},
      {ID_DIR_OPEN, "&Open directory...\tCtrl+D", "Search a directory for files", true},
      {ID_FILE_SAVE, "&Save\tCtrl+S", "Save the current data", false},
      {ID_FILE_SAVEAS, "Save &as...\tCtrl+A", "Save the current data as a new file name", false},
      {ID_FILE_CLOSE, "&Close\tCtrl+C", "Close the current data set", false},
      {ID_FILE_COMMENT, "Edit comment", "Add, edit or view a comment saved with this data", false},
      {ID_FILE_EXPORT_DATA, "Export image data", "Export loaded image data in alternative data formats", false},
      {ID_FILE_EXPORT_FRAMES, "Export specific frames",
       "Export individual frames and contours in Dorvanix or image formats", false},
      {ID_FILE_EXPORT_VOXELS, "Export resliced data", "Export data aligned to the current reslice in Dorvanix format",
       false},
      {ID_REVIEW_SAVE, "Grab review window", "Grab the review window and save to an image file", true},
      {ID_LEFT_SAVE, "Grab centre/left window", "Grab the lower centre or left hand window and save to an image file",
       false},
      {ID_RIGHT_SAVE, "Grab right window", "Grab the lower right hand window and save to an image file", false},
      {ID_FILE_QUIT, "&Quit\tCtrl+Q", "Exit kelmorant.", true},
      {ID_EDIT_UNDO, "Undo", "Nothing to undo", false},
      {ID_EDIT_REDO, "Redo", "Nothing to redo", false},
      {ID_EDIT_UNDO_SETTINGS, "&Undo settings", "Undo/redo status and settings", true},
      {ID_EDIT_EXPERT, "E&xpert mode", "Enable or disable some of the warning messages", true},
      {ID_GUI_SIZE, "Set 3D window &size", "Set a specific size for the 3D window", true},
      {ID_GUI_BOTH, "Controls &both sides", "Put task pages on the left and visualisation pages on the right", true},
      {ID_CONFIG_GRAPHICS, "&Graphics and lighting", "Graphics options, lights and lighting model", true},
      {ID_TASK_SSM, "&Fit shape model", "Fit shape model", true},
      {ID_VISUAL_BLANK, "&None", "Clear the lower visual pane", true},
      {ID_HELP_INDEX, "&Help window \tF1", "", true},
      {ID_HELP_UPDATE, "Check for &updates", "Check for any more recent software releases", true},
      {ID_HELP_ABOUT, "&About...\tShift+F1", "", true},
  };
  for (const auto &it : items) {
    // The search covers submenus too, so an item is found by its id wherever it is nested.
    wxMenuItem *item = bar->FindItem(it.id);
    ASSERT_NE(item, nullptr) << it.id;
    // GetItemLabel returns the text with its "&" and the shortcut after the tab, so a changed
    // access key or shortcut fails here as well as a changed word.
    EXPECT_EQ(item->GetItemLabel(), it.label) << it.id;
    EXPECT_EQ(item->GetHelp(), it.help) << it.id;
    EXPECT_EQ(item->IsEnabled(), it.enabled) << it.id;
  }
  EXPECT_TRUE(bar->FindItem(ID_EDIT_EXPERT)->IsCheckable());
  EXPECT_FALSE(bar->FindItem(ID_EDIT_EXPERT)->IsChecked());
  // Positions count separators, which puts the undo submenu at 1 and not at 0.
  EXPECT_TRUE(main_win->menu_edit->FindItemByPosition(0)->IsSeparator());
  EXPECT_EQ(main_win->menu_edit->FindItemByPosition(1)->GetSubMenu(), main_win->menu_undo);
  // Without the optional tasks: five task items, five visual items.
  EXPECT_EQ(main_win->menu_task->GetMenuItemCount(), 5u);
  EXPECT_EQ(main_win->menu_visual->GetMenuItemCount(), 5u);
  // A null result means that the item was left out of the menus, not merely disabled.
  EXPECT_EQ(bar->FindItem(ID_TASK_PRESSURE), nullptr);
}

// The setting is put in kelmorant.ini, without the leading dot, in the folder that dir= names, and
// has to take effect from there.
TEST_F(shell_fixture, pressure_task_adds_its_items_and_pages) {
  write_startup_file(path("kelmorant.ini"), "RES_PRESSURE_TASK=1\n");
  ASSERT_TRUE(start({"dir=" + home}));
  // The pressure task brings one task item and two visual items, added after the usual five: 5 + 1
  // = 6 here and 5 + 2 = 7 below, so the new ones start at position 5.
  ASSERT_EQ(main_win->menu_task->GetMenuItemCount(), 6u);
  EXPECT_EQ(main_win->menu_task->FindItemByPosition(5)->GetId(), ID_TASK_PRESSURE);
  ASSERT_EQ(main_win->menu_visual->GetMenuItemCount(), 7u);
  EXPECT_EQ(main_win->menu_visual->FindItemByPosition(5)->GetId(), ID_VISUAL_PRESSURE);
  EXPECT_EQ(main_win->menu_visual->FindItemByPosition(6)->GetId(), ID_VISUAL_PANORAMA);
}

// The ini does not mention the pressure task. Seven task items are 5 + 1 for pressure + 1 for
// spine, and eight visual items are 5 + 2 + 1; the spine task alone would give six of each.
TEST_F(shell_fixture, spine_task_turns_the_pressure_task_on) {
  write_startup_file(path("kelmorant.ini"), "RES_SPINE_TASK=1\n");
  ASSERT_TRUE(start({"dir=" + home}));
  EXPECT_EQ(main_win->menu_task->GetMenuItemCount(), 7u);
  EXPECT_EQ(main_win->menu_visual->GetMenuItemCount(), 8u);
}

TEST_F(shell_fixture, close_with_unsaved_changes_asks_and_cancel_keeps_the_window) {
  ASSERT_TRUE(start({"dir=" + home}));
  // A frame count is enough to make the close ask; no file has to be loaded. The question needs
  // this as well as the unsaved value below.
  res->RES_BUF_FRAMES->write(3);
  res->RES_BUF_RF->write(true); // a data-file header value, now unsaved
  wxString groups;
  // Confirms that there is something unsaved before the window is closed, and collects in groups
  // the text that the question has to show.
  ASSERT_TRUE(base_res_t::file_needs_save(3, &groups));
  box_answer = wxID_CANCEL;
  // Without force the close can be refused, and the false returned says that it was.
  EXPECT_FALSE(main_win->Close(false));
  settle();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Ignore changes");
  EXPECT_EQ(boxes[0].message, "There are unsaved changes for:\n\n" + groups + "\nSelect OK to ignore these changes");
  EXPECT_TRUE(groups.Contains(res_group_msg[4])) << groups;
  // The mask leaves the two button bits, so the icon or other style bits do not affect the check.
  EXPECT_EQ(boxes[0].style & (wxOK | wxCANCEL), wxOK | wxCANCEL);
  ASSERT_NE(main_win, nullptr);
  EXPECT_TRUE(main_win->IsShown());

  box_answer = wxID_OK;
  main_win->Close(false);
  // wxWidgets deletes a closed frame later, from the event loop, so main_win is checked after the
  // pending events have run.
  settle();
  // The list still holds the first question, so 2 means that the second close asked once.
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(main_win, nullptr);
}

TEST_F(shell_fixture, close_without_frames_asks_nothing_and_exit_writes_the_ini) {
  ASSERT_TRUE(start({"dir=" + home}));
  res->RES_BUF_RF->write(true); // unsaved, but with no frames there is nothing to lose
  res->RES_EXPERT_MODE->write(true);
  main_win->Close(false);
  settle();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(main_win, nullptr);
  // The test makes no flush of its own, so the settings read below have to be written by the close
  // or by this call.
  app().delete_globals();
  const wxString ini = read_file(path(".kelmorant.ini"));
  // This test does not set the icon size; finding it shows that the ini holds more than the
  // settings changed here.
  EXPECT_TRUE(ini.Contains("RES_ICON_SIZE=-1")) << ini;
  EXPECT_TRUE(ini.Contains("RES_EXPERT_MODE=1")) << ini;
}

TEST_F(shell_fixture, start_up_values_count_no_unsaved_changes_and_name_the_program_folder) {
  ASSERT_TRUE(start({"dir=" + home}));
  // The start-up writes (names, folders) count nothing. The reset of the objects
  // raises the OBJECT flag, and flags count even while loading.
  for (base_res_t *r = base_res_t::all_resources; r; r = r->next_resource)
    if (!dynamic_cast<flag_res_t *>(r)) {
      // The resource's name is added because the loop runs this one check over the whole list.
      EXPECT_EQ(r->needs_save, 0) << r->name;
    }
  EXPECT_EQ(res->RES_EXEC_DIR->read(nullptr), executable_dir());
  // The test program itself has to lie in the folder reported, which ties the resource to the disk
  // and not just to the helper function.
  EXPECT_TRUE(wxFileExists(res->RES_EXEC_DIR->read(nullptr) + "/test_gui"));
  // The script name starts as a folder without a file: the path is the home folder and the name
  // part is empty.
  EXPECT_EQ(res->RES_SCRIPT_FILENAME->read(nullptr).GetPath(), home);
  EXPECT_EQ(res->RES_SCRIPT_FILENAME->read(nullptr).GetFullName(), "");
}

TEST_F(shell_fixture, idle_handler_is_bound_only_while_the_idle_resource_is_watched) {
  ASSERT_TRUE(start({"dir=" + home}));
  EXPECT_FALSE(app().idle_handler_bound);
  int pulses = 0;
  // The lambda captures nothing, so it reaches the count through a static pointer, which is set
  // again in each run because pulses is a local.
  static int *counter;
  counter = &pulses;
  plain_functor watcher([] { ++*counter; });
  res->RES_IDLE_EVENT->add_proc(&watcher);
  EXPECT_TRUE(app().idle_handler_bound);
  settle(5);
  // A lower bound, since the number of idle events is not fixed; a single one is enough to reach
  // it.
  EXPECT_GE(pulses, 2); // two pulses per idle event
  // Has to happen before the test ends: the watcher is a local, and the resource was given its
  // address.
  res->RES_IDLE_EVENT->remove_worry(&watcher);
  EXPECT_FALSE(app().idle_handler_bound);
  const int after = pulses;
  settle(5);
  EXPECT_EQ(pulses, after);
}

TEST_F(shell_fixture, closing_during_playback_stops_it_before_the_window_goes) {
  ASSERT_TRUE(start({"dir=" + home}));
  main_win->tool_bar->EnableTool(ID_PLAY_PAUSE, true);
  main_win->tool_bar->ToggleTool(ID_PLAY_PAUSE, true);
  // ToggleTool changes the button without sending an event, so the watch on the idle resource is
  // added by hand to imitate playback.
  res->RES_IDLE_EVENT->add_proc(main_win->changed_proc);
  ASSERT_TRUE(app().idle_handler_bound);
  main_win->Close(false);
  // Checked before settle on purpose. The watcher is reached through the window, so the idle
  // pulses have to stop before the event loop gets the chance to delete it.
  EXPECT_FALSE(app().idle_handler_bound);
  settle();
  EXPECT_EQ(main_win, nullptr);
}

TEST_F(shell_fixture, toolbar_icons_leave_the_other_image_handlers_registered) {
  ASSERT_TRUE(start({"dir=" + home}));
  // wxImage takes ownership of the handlers, so they are not deleted here. They have to be
  // registered before the icons are loaded, since the test is whether loading leaves them in
  // place.
  wxImage::AddHandler(new wxJPEGHandler);
  wxImage::AddHandler(new wxTIFFHandler);
  wxImage::AddHandler(new wxPNMHandler);
  main_win->LoadToolbarIcons(2);
  for (wxBitmapType type :
       {wxBITMAP_TYPE_BMP, wxBITMAP_TYPE_JPEG, wxBITMAP_TYPE_TIFF, wxBITMAP_TYPE_PNM, wxBITMAP_TYPE_PNG})
    EXPECT_NE(wxImage::FindHandler(type), nullptr) << type;
  // Size 2 means icons of 48 by 48 pixels; one bitmap is sampled, and the toolbar has to have
  // taken the same size.
  EXPECT_EQ(main_win->toolbar_bitmaps[3].GetWidth(), 48);
  EXPECT_EQ(main_win->tool_bar->GetToolBitmapSize(), wxSize(48, 48));
}
