// The Script page and the script functions in the running program: each
// function drives the program's own handlers, views and screenshots.

#include "app/control_ids.h"
#include "core/asked_in_scripts.h"
#include "core/atomic_file.h"
#include "core/file_names.h"
#include "script/script.h"
#include "script/script_names.h"
#include "shell_fixture.h"
#include "support/file_text.h"
#include "support/made_files.h"
#include "surface/surface_interp.h"
#include "tube_document.h"
#include "ui/script_watch.h"
#include "ui/thickness_task_page.h"
#include "view3d/outline_canvas.h"
#include "views/review_canvas.h"
#include "volume/document_files.h"
#include "volume/frame_export.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace {

class script_page : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
  }
  static wxString output() { return main_win->script_output->GetValue(); }
  // Runs the text as if typed and saved: the output of this run alone.
  static wxString run(const wxString &text) { return run_script(text); }
  // The lines of the output equal to `line`.
  static int count_lines(const wxString &text, const wxString &line) {
    int n = 0;
    for (const wxString &l : wxSplit(text, '\n', 0))
      n += l == line;
    return n;
  }
  wxString results_dir() const { return "results_dir " + home + "\n"; }
  static std::array<double, 6> view_axes() {
    return {res->RES_OUTLINE_VIEWX_X->read(nullptr), res->RES_OUTLINE_VIEWX_Y->read(nullptr),
            res->RES_OUTLINE_VIEWX_Z->read(nullptr), res->RES_OUTLINE_VIEWZ_X->read(nullptr),
            res->RES_OUTLINE_VIEWZ_Y->read(nullptr), res->RES_OUTLINE_VIEWZ_Z->read(nullptr)};
  }
};

TEST_F(script_page, screenshots_number_per_stem_and_restart_each_run) {
  const wxString text =
      results_dir() + "func SAVE_3D knee\nfunc SAVE_3D knee\nfunc SAVE_REVIEW knee\nfunc SAVE_3D hip\n";
  const wxString out = run(text);
  ASSERT_TRUE(out.Contains("Successfully completed script.")) << out;
  for (const char *name : {"knee000.png", "knee001.png", "knee002.png", "hip000.png"})
    EXPECT_TRUE(wxFileExists(path(name))) << name;
  EXPECT_TRUE(wxImage(path("knee002.png")).IsOk());
  // The numbers start again each run: a run after the pictures were taken
  // away writes the same names, and one that finds them there replaces none
  // of them, naming the first it meets.
  const std::string first = slurp(path("knee000.png").utf8_string());
  for (const char *name : {"knee000.png", "knee001.png", "knee002.png", "hip000.png"})
    wxRemoveFile(path(name));
  ASSERT_TRUE(run(text).Contains("Successfully completed script."));
  EXPECT_TRUE(wxFileExists(path("knee000.png")));
  EXPECT_FALSE(wxFileExists(path("knee003.png")));
  std::ofstream(path("knee000.png").utf8_string(), std::ios::binary) << first;
  const wxString again = run(text);
  EXPECT_FALSE(again.Contains("Successfully completed script.")) << again;
  EXPECT_TRUE(again.Contains(">> ERROR: " + path("knee000.png") +
                             " already exists, and a script does not replace a file whose name the program made "
                             "up. Nothing was saved."))
      << again;
  EXPECT_EQ(slurp(path("knee000.png").utf8_string()), first);
}

TEST_F(script_page, refusals_name_the_window_or_the_key) {
  struct row {
    const char *function, *line;
  } rows[] = {
      {"SAVE_RESLICE x", ">> ERROR: Window not currently active for SAVE_RESLICE"},
      {"ROTATE_RESLICE Up", ">> ERROR: ROTATE_RESLICE key type 'Up' not recognised."},
      {"ROTATE_RESLICE up", ">> ERROR: Window not currently active for ROTATE_RESLICE"},
      {"SURFACE_RESOLUTION huge", ">> ERROR: selected SURFACE_RESOLUTION 'huge' does not exist."},
      {"THICKNESS_COMPARE", ">> ERROR: THICKNESS_COMPARE is currently disabled."},
  };
  for (const row &r : rows) {
    const wxString out = run(results_dir() + "func " + r.function + "\n");
    EXPECT_EQ(count_lines(out, r.line), 1) << out;
    EXPECT_FALSE(out.Contains("Successfully completed script.")) << out;
    EXPECT_FALSE(out.Contains(">>  run ")) << out;
  }
  EXPECT_FALSE(wxFileExists(path("x000.png")));
}

TEST_F(script_page, rotate_twice_turns_twice_with_one_success_line) {
  run("func ORIENT_3D 1 0 0 0 0 1\n");
  const auto start = view_axes();
  run("func ROTATE_3D left\n");
  const auto once = view_axes();
  run("func ORIENT_3D 1 0 0 0 0 1\n");
  const wxString out = run("func ROTATE_3D left\nfunc ROTATE_3D left\n");
  const auto twice = view_axes();
  EXPECT_EQ(count_lines(out, ">>  run ROTATE_3D"), 1) << out;
  const auto angle = [](const std::array<double, 6> &a, const std::array<double, 6> &b) {
    double dot = 0;
    for (int i = 0; i < 3; ++i)
      dot += a[i] * b[i];
    return std::acos(std::clamp(dot, -1.0, 1.0));
  };
  const double one = angle(start, once);
  ASSERT_GT(one, 0.01);
  EXPECT_NEAR(angle(start, twice), 2 * one, 1e-3);
}

TEST_F(script_page, orient_sets_the_six_view_values_and_a_word_changes_nothing) {
  const wxString out = run("func ORIENT_3D 0 1 0 0 0 1\n");
  ASSERT_TRUE(out.Contains(">>  run ORIENT_3D")) << out;
  const std::array<double, 6> expected = {0, 1, 0, 0, 0, 1};
  const auto axes = view_axes();
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(axes[i], expected[i], 1e-9) << i;
  const wxString refused = run("func ORIENT_3D 1 0 zero 0 0 1\n");
  EXPECT_EQ(count_lines(refused, ">> ERROR: ORIENT_3D should be followed by 6 floats, separated by spaces."), 1)
      << refused;
  EXPECT_EQ(view_axes(), axes);
}

TEST_F(script_page, wheel_zooms_about_the_point_or_the_centre) {
  open_test_directory("ct20");
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
  review_canvas &view = *main_win->review_win;
  // Zoomed in so far that the image overfills the view both ways: no offset is
  // clamped.
  const double z0 = res->RES_REVIEW_ZOOM->read(nullptr) * 6;
  struct offsets {
    int x, y;
  };
  double ratio = 0;
  int shown_height = 0; // the image rows the window shows before the zoom
  const auto zoom_with = [&](const wxString &args) {
    res->RES_REVIEW_ZOOM->write(z0);
    settle();
    view.view.offset_x = view.view.offset_y = 0;
    shown_height = std::min(view.view.window_height, view.view.zoomed_height);
    const wxString out = run("func ZOOM_REVIEW " + args + "\n");
    EXPECT_TRUE(out.Contains(">>  run ZOOM_REVIEW")) << out;
    ratio = res->RES_REVIEW_ZOOM->read(nullptr) / z0;
    return offsets{view.view.offset_x, view.view.offset_y};
  };
  const wxSize size = view.GetClientSize();
  // The point under the pointer stays: the offset grows by (ratio - 1) times
  // the pointer's position, its y counted from the bottom of the shown rows
  // when the display is inverted.
  const auto about = [&](int x, int y) {
    if (res->RES_INVERT_BSCAN->read(nullptr)) y = shown_height - 1 - y;
    return offsets{(int)(x * ratio - x), (int)(y * ratio - y)};
  };
  for (const bool invert : {false, true}) {
    SCOPED_TRACE(invert ? "inverted" : "upright");
    res->RES_INVERT_BSCAN->write(invert);
    const offsets at_point = zoom_with("up 10 20");
    ASSERT_GT(ratio, 1.0);
    EXPECT_EQ(at_point.x, about(10, 20).x);
    EXPECT_EQ(at_point.y, about(10, 20).y);
    const offsets centre = zoom_with("up");
    EXPECT_EQ(centre.x, about(size.x / 2, size.y / 2).x);
    EXPECT_EQ(centre.y, about(size.x / 2, size.y / 2).y);
  }
  res->RES_INVERT_BSCAN->write(false);
  const offsets at_point = zoom_with("up 10 20");
  const offsets centre = zoom_with("up");
  EXPECT_NE(centre.x, at_point.x);
  EXPECT_NE(centre.y, at_point.y);
  for (const char *args : {"up 10", "up 10 20 30", "up ten 20"}) {
    const offsets also_centre = zoom_with(args);
    EXPECT_EQ(also_centre.x, centre.x) << args;
    EXPECT_EQ(also_centre.y, centre.y) << args;
  }
}

TEST_F(script_page, load_of_a_missing_file_reports_once) {
  scripted_port port;
  port_guard guard(&port);
  main_win->script_editor->ChangeValue("func SAVE_3D kept\n");
  main_win->script_output->AppendText("old line\n");
  port.files = {path("missing.txt"), path("missing.txt")};
  button(ID_SCRIPT_EDITOR_OPEN);
  EXPECT_EQ(output(), ">>  Script file doesn't exist.\n");
  EXPECT_EQ(main_win->script_editor->GetValue(), "func SAVE_3D kept\n");
  EXPECT_EQ(res->RES_SCRIPT_FILENAME->read(nullptr).GetFullPath(), "");
  button(ID_SCRIPT_EDITOR_OPEN);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(port.chooser_messages.front(), "Choose script file");
}

TEST_F(script_page, save_names_the_output_after_the_saved_time) {
  scripted_port port;
  port_guard guard(&port);
  main_win->script_saved_time = [](const wxString &) {
    return wxDateTime(2, wxDateTime::Mar, 2025, 14, 5, 9).FromTimezone(wxDateTime::UTC);
  };
  main_win->script_editor->ChangeValue("func SAVE_3D a\n");
  port.files = {path("run.txt")};
  button(ID_SCRIPT_EDITOR_SAVE);
  EXPECT_EQ(slurp(path("run.txt").utf8_string()), "func SAVE_3D a\n");
  EXPECT_EQ(res->RES_SCRIPT_FILENAME->read(nullptr).GetFullPath(), path("run.txt"));
  EXPECT_EQ(res->RES_DEBUG_FILENAME->read(nullptr).GetFullPath(), path("run_debug_02-03-25__15-05-09.txt"));
  EXPECT_FALSE(main_win->script_editor->IsModified());
}

// The editor's Save and the output's Save replace their files whole: a file
// linked to the old one keeps the old text. A save that cannot be written
// says so, keeps the old file and the names, and a run that needed it runs
// nothing.
TEST_F(script_page, saves_replace_the_file_whole_or_keep_the_old_one) {
  scripted_port port;
  port_guard guard(&port);
  // The fault hook fails the step with EIO.
  for (const atomic_step failing_step : {atomic_step::create, atomic_step::write, atomic_step::rename}) {
    SCOPED_TRACE((int)failing_step);
    std::ofstream(path("run.txt").utf8_string()) << "old script\n";
    std::ofstream(path("out.txt").utf8_string()) << "old output\n";
    res->RES_SCRIPT_FILENAME->write(wxFileName(path("kept.txt")));
    res->RES_DEBUG_FILENAME->write(wxFileName(path("kept_debug.txt")));
    main_win->script_editor->ChangeValue(results_dir() + "func SAVE_3D failed\n");
    main_win->script_editor->MarkDirty();
    main_win->script_output->ChangeValue("new output\n");
    static atomic_step failing;
    failing = failing_step;
    atomic_file_fault = [](atomic_step step, const wxString &) { return step == failing; };
    log.clear();
    port.files = {path("run.txt"), path("out.txt")};
    button(ID_SCRIPT_EDITOR_RUN);
    button(ID_SCRIPT_DEBUG_SAVE);
    atomic_file_fault = nullptr;
    EXPECT_TRUE(log.has(
        wxLOG_Error, ("Couldn't write the script file '" + path("run.txt") + "': Input/output error.").utf8_string()))
        << log.dump();
    EXPECT_TRUE(log.has(
        wxLOG_Error, ("Couldn't write the script output '" + path("out.txt") + "': Input/output error.").utf8_string()))
        << log.dump();
    EXPECT_EQ(slurp(path("run.txt").utf8_string()), "old script\n");
    EXPECT_EQ(slurp(path("out.txt").utf8_string()), "old output\n");
    EXPECT_EQ(res->RES_SCRIPT_FILENAME->read(nullptr).GetFullPath(), path("kept.txt"));
    EXPECT_EQ(res->RES_DEBUG_FILENAME->read(nullptr).GetFullPath(), path("kept_debug.txt"));
    EXPECT_TRUE(main_win->script_editor->IsModified());
    EXPECT_FALSE(wxFileExists(path("failed000.png")));
  }

  // Saved: linked names keep the old text, the saved names hold the new.
  std::filesystem::create_hard_link(path("run.txt").utf8_string(), path("run_link.txt").utf8_string());
  std::filesystem::create_hard_link(path("out.txt").utf8_string(), path("out_link.txt").utf8_string());
  main_win->script_editor->ChangeValue(wxString::FromUTF8("func SAVE_3D \xc3\xa9\n"));
  port.files = {path("run.txt"), path("out.txt")};
  button(ID_SCRIPT_EDITOR_SAVE);
  button(ID_SCRIPT_DEBUG_SAVE);
  EXPECT_EQ(slurp(path("run.txt").utf8_string()), "func SAVE_3D \xc3\xa9\n");
  EXPECT_EQ(slurp(path("out.txt").utf8_string()), "new output\n");
  EXPECT_EQ(slurp(path("run_link.txt").utf8_string()), "old script\n");
  EXPECT_EQ(slurp(path("out_link.txt").utf8_string()), "old output\n");
  EXPECT_EQ(res->RES_SCRIPT_FILENAME->read(nullptr).GetFullPath(), path("run.txt"));
  EXPECT_EQ(res->RES_DEBUG_FILENAME->read(nullptr).GetFullPath(), path("out.txt"));
  EXPECT_FALSE(main_win->script_editor->IsModified());
}

TEST_F(script_page, run_after_typing_asks_for_a_name_and_cancel_runs_nothing) {
  scripted_port port;
  port_guard guard(&port);
  main_win->script_editor->ChangeValue(results_dir() + "func SAVE_3D typed\n");
  main_win->script_editor->MarkDirty();
  button(ID_SCRIPT_EDITOR_RUN);
  ASSERT_EQ(port.chooser_messages.size(), 1u);
  EXPECT_EQ(port.chooser_messages[0], "Script file must be saved to run (include .txt)");
  EXPECT_EQ(output(), "");
  EXPECT_FALSE(wxFileExists(path("typed000.png")));
}

TEST_F(script_page, the_page_under_xvfb) {
  command(ID_TASK_SCRIPT);
  run(results_dir() + "func SAVE_3D shot\nfunc ROTATE_RESLICE up\n");
  settle();
  const wxImage screen = screen_picture("script_page.png");
  ASSERT_TRUE(screen.IsOk());
  EXPECT_TRUE(output().Contains(">> ERROR: Window not currently active for ROTATE_RESLICE")) << output();
}

TEST(script_watch, problems_logged_are_kept) {
  log_capture log;
  scripted_port outer;
  port_guard guard(&outer);
  {
    script_watch watch;
    wxLogError("Broken file.");
    wxLogWarning("Odd file.");
    wxLogMessage("Fine.");
    EXPECT_EQ(watch.errors, std::vector<wxString>{"Broken file."});
    EXPECT_EQ(watch.warnings, std::vector<wxString>{"Odd file."});
  }
  // The messages still reached the log, and the program's port is back.
  EXPECT_TRUE(log.has(wxLOG_Error, "Broken file."));
  EXPECT_EQ(&ui(), &outer);
}

// Only a question asked in scripts too, in a command-line run, is answered
// cautiously (and fails the function); the Script page shows it, and any other
// question goes to the program's port, which answers it unasked.
TEST(script_watch, questions_asked_in_scripts_are_answered_cautiously_only_in_a_command_line_run) {
  struct row {
    bool batch, marked, confirm, cancel;
    int answer; // the question's answer (1/0 for a confirmation)
    bool asked; // the program's port got the question
  };
  const row rows[] = {
      {false, true, true, false, 1, true},       {false, true, false, true, wxYES, true},
      {false, false, false, false, wxYES, true}, {true, false, false, false, wxYES, true},
      {true, false, true, false, 1, true},       {true, true, false, true, wxCANCEL, false},
      {true, true, false, false, wxNO, false},   {true, true, true, false, 0, false},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message() << "batch " << r.batch << " marked " << r.marked << " confirm " << r.confirm
                                    << " cancel " << r.cancel);
    scripted_port outer;
    outer.answer = wxYES;
    port_guard guard(&outer);
    script_watch::batch = r.batch;
    {
      script_watch watch;
      std::optional<asked_in_scripts> asked;
      if (r.marked) asked.emplace();
      const int answer = r.confirm ? (int)ui().confirm("Really?", "Save") : ui().question("Really?", "Save", r.cancel);
      EXPECT_EQ(answer, r.answer);
      EXPECT_EQ(outer.questions.size(), r.asked ? 1u : 0u);
      EXPECT_EQ(watch.errors, r.asked ? std::vector<wxString>{} : std::vector<wxString>{"Really?"});
    }
    script_watch::batch = false;
  }
}

// After File > Save, what a script sets from the Script page is a change of
// the document like the user's own: File > Close asks, naming its group, and
// Cancel keeps the document open. Opening a data file, from the menu or from
// a script, leaves the document saved.
TEST_F(script_page, what_a_script_sets_after_a_save_is_asked_about_on_close) {
  open_test_data_file("posed");
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 120);
  struct row {
    const char *script, *group;
  } rows[] = {
      {"param THICKNESS_SMOOTH 9", "Thickness display settings"},
      {"func SURFACE_RESOLUTION Low", "Object properties"},
      {"func ORIENT_3D 0 1 0 0 0 1", "General display settings"},
      {"func OBJECT_OPACITY Liver 0.3", "Object contour data"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.script);
    command(ID_FILE_SAVE);
    settle(2);
    ASSERT_EQ(unsaved_changes_question(), "") << "saved";
    const wxString out = run(wxString(r.script) + "\n");
    ASSERT_TRUE(out.Contains("Successfully completed script.")) << out;
    boxes.clear();
    box_answer = wxID_CANCEL;
    command(ID_FILE_CLOSE);
    settle(2);
    ASSERT_EQ(boxes.size(), 1u) << "File > Close asks";
    EXPECT_EQ(boxes[0].message,
              "There are unsaved changes for:\n\n - " + wxString(r.group) + "\n\nSelect OK to ignore these changes");
    ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 120) << "Cancel keeps the document";
  }
  box_answer = wxID_OK;
  command(ID_FILE_CLOSE);
  settle(2);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);

  EXPECT_EQ(res->RES_THICKNESS_SMOOTH->read(nullptr), 0) << "the user's own value again";

  std::filesystem::copy_file(KEL_TEST_DATA "/nifti/ct_int16.nii", (home + "/ct_int16.nii").utf8_string());
  struct open_row {
    const char *what;
    std::function<void()> open;
  } opens[] = {
      {"a data file a script opens",
       [this] { ASSERT_TRUE(run("func FILE_OPEN " + path("posed.dq") + "\n").Contains("Successfully completed")); }},
      {"image data a script opens",
       [this] {
         ASSERT_TRUE(run("func FILE_OPEN " + path("ct_int16.nii") + "\n").Contains("Successfully completed"));
       }},
      {"a DICOM folder opened from the menu", [this] { open_test_directory("ct"); }},
  };
  for (const open_row &o : opens) {
    SCOPED_TRACE(o.what);
    o.open();
    ASSERT_GT(res->RES_BUF_FRAMES->read(nullptr), 0);
    if (wxString(o.what).StartsWith("a data file")) {
      EXPECT_EQ(res->RES_THICKNESS_SMOOTH->read(nullptr), 9) << "the saved value";
    }
    EXPECT_EQ(unsaved_changes_question(), "") << "nothing changed yet";
    boxes.clear();
    command(ID_FILE_CLOSE);
    settle(2);
    EXPECT_TRUE(boxes.empty()) << "nothing to ask about";
    ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  }
}

// A script's FILE_OPEN with a document open closes it first, as FILE_CLOSE
// does: run from the Script page or as a batch, the frames are those of the
// file opened (values compared), never the old document's with the new one's
// added; nothing is left unsaved. A data file refused says why once, beside
// the reply naming it. The folder is pydicom's.
TEST_F(script_page, a_scripts_open_over_an_open_document_closes_it_first) {
  std::string made_out;
  const std::filesystem::path made = make_files("make_frame_files.py", "script_open", &made_out);
  ASSERT_FALSE(made.empty()) << made_out;
  const wxString ct = wxString::FromUTF8((made / "ct").string()), subset = path("subset.dq");
  const auto values = [] {
    std::vector<std::vector<unsigned short>> frames;
    for (const cip_t &im : bufp->images)
      frames.emplace_back(im.ptr->pixels16, im.ptr->pixels16 + im.ptr->size);
    return frames;
  };
  ASSERT_TRUE(run("func FILE_OPEN " + ct + "\n").Contains("Successfully completed"));
  const auto slices = values();
  ASSERT_EQ(slices.size(), 12u);
  ASSERT_TRUE(export_frames_as_data_set(parse_frame_list("3:8", 12), subset)) << log.dump();
  command(ID_FILE_CLOSE);
  settle(2);
  const std::vector<std::vector<unsigned short>> part(slices.begin() + 3, slices.begin() + 9);
  const struct {
    wxString first, second;
    const std::vector<std::vector<unsigned short>> &frames;
  } rows[] = {{subset, ct, slices}, {ct, subset, part}};
  for (const auto &r : rows) {
    const wxString text = "func FILE_OPEN " + r.first + "\nfunc FILE_OPEN " + r.second + "\n";
    for (const bool batch : {false, true}) {
      SCOPED_TRACE((batch ? "batch: " : "Script page: ") + text.utf8_string());
      wxString out;
      if (batch) {
        std::ofstream(path("open.txt").utf8_string()) << text.utf8_string();
        EXPECT_TRUE(main_win->RunScriptFile(path("open.txt"), path("open_output.txt")));
        out = wxString::FromUTF8(slurp(path("open_output.txt").utf8_string()));
      } else {
        out = run(text);
      }
      EXPECT_TRUE(out.Contains("Successfully completed script.")) << out;
      EXPECT_FALSE(out.Contains("Discarding")) << out;
      EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), (long)r.frames.size());
      EXPECT_TRUE(values() == r.frames);
      EXPECT_EQ(unsaved_changes_question(), "");
      command(ID_FILE_CLOSE);
      settle(2);
      ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
    }
  }
  // A data file refused: the open says why once, and the reply names the file.
  std::filesystem::remove(made / "ct" / "IM0005.dcm");
  const wxString out = run("func FILE_OPEN " + subset + "\n");
  EXPECT_FALSE(out.Contains("Successfully completed script.")) << out;
  EXPECT_EQ(count_lines(out, ">> ERROR: The data file " + subset +
                                 " cannot be read: its frame 2 is read from "
                                 "'IM0005.dcm' in the folder " +
                                 ct +
                                 ", which is missing, and no file of the folder "
                                 "holds the slice it was saved with. Unable to load this file."),
            1)
      << out;
  EXPECT_EQ(count_lines(out, ">> ERROR: Failed to open dq file. " + subset), 1) << out;
  int errors = 0;
  for (const wxString &l : wxSplit(out, '\n', 0))
    errors += l.StartsWith(">> ERROR");
  EXPECT_EQ(errors, 2) << out;
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  // A data file of no frames opens, and says so.
  std::ofstream(path("empty.dxi").utf8_string(), std::ios::binary) << "";
  std::ofstream(path("empty.dq").utf8_string(), std::ios::binary)
      << "RES_BUF_FRAMES 0\nRES_BUF_WIDTH 0\nRES_BUF_HEIGHT 0\nRES_POS_REC true\nRES_END_HEADER\n"
         "RES_BIN_IM_FILENAME empty.dxi\n";
  const wxString empty = run("func FILE_OPEN " + path("empty.dq") + "\n");
  EXPECT_TRUE(empty.Contains("Successfully completed script.")) << empty;
  EXPECT_EQ(count_lines(empty, ">>  run FILE_OPEN"), 1) << empty;
  std::filesystem::remove_all(made);
}

// A script from the Script page that can close the document (FILE_OPEN,
// FILE_CLOSE) asks once before it runs, over unsaved changes and over mapped
// thickness results no thickness file holds: Cancel runs nothing and leaves
// the document, its changes and its results as they were. A FILE_OPEN of a
// file that does not exist closes nothing; a command-line run asks nothing.
TEST_F(script_page, a_script_that_can_close_the_document_asks_first) {
  open_tube_folder(home, [] { settle(30); });
  build_tube_surface(2);
  command(ID_TASK_THICKNESS);
  settle(10);
  ASSERT_TRUE(main_win->thick->map->IsEnabled()) << "the surface built is current";
  button(ID_THICKNESS_SURF_FIT);
  settle(5);
  surface_interp *mapped = res->RES_SURFACE->read(nullptr)[2];
  ASSERT_TRUE(mapped && mapped->results_unsaved()) << log.dump();
  const uint32_t results = mapped->results_fingerprint();
  command(ID_FILE_SAVE);
  settle(2);
  for (const char *ext : {".dq", ".dxi"})
    std::filesystem::copy_file(std::string(KEL_TEST_DATA "/dq/posed") + ext,
                               path(wxString("other") + ext).utf8_string());

  const auto document_as_it_was = [&](size_t comments) {
    EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
    EXPECT_EQ(res->RES_SURFACE->read(nullptr)[2], mapped);
    EXPECT_EQ(mapped->results_fingerprint(), results);
    EXPECT_TRUE(mapped->results_unsaved());
    EXPECT_EQ(res->COMMENT->read(nullptr)->size(), comments);
  };
  const size_t comments = res->COMMENT->read(nullptr)->size();
  for (const bool comment : {false, true}) {
    if (comment) {
      comment_list_t *lines = res->COMMENT->read(nullptr);
      lines->push_back("Left knee, second scan");
      res->COMMENT->write(lines);
    }
    const wxString question = unsaved_changes_question();
    ASSERT_TRUE(question.Contains(wxString(unsaved_results_heading) + ":\n\n - ")) << question;
    ASSERT_EQ(question.Contains("There are unsaved changes for"), comment) << question;
    for (const wxString &text : {"func FILE_OPEN " + path("other.dq") + "\n", wxString("func FILE_CLOSE\n")}) {
      SCOPED_TRACE(text.utf8_string() + (comment ? " with a comment" : ""));
      boxes.clear();
      box_answer = wxID_CANCEL;
      const wxString out = run(text);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].caption, "Ignore changes");
      EXPECT_EQ(boxes[0].message, question);
      EXPECT_EQ(count_lines(out, ">> ERROR: Cancelled by user: the open data set has unsaved changes."), 1) << out;
      EXPECT_FALSE(out.Contains(">>  run FILE_")) << out;
      document_as_it_was(comments + comment);
    }
  }

  // A file that is not there closes nothing, though the user agreed to it.
  boxes.clear();
  box_answer = wxID_OK;
  const wxString missing = path("missing.dq");
  const wxString out = run("func FILE_OPEN " + missing + "\n");
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(count_lines(out, ">> ERROR: The file or folder " + missing + " does not exist."), 1) << out;
  document_as_it_was(comments + 1);

  // A command-line run asks nothing, as before.
  boxes.clear();
  std::ofstream(path("close.txt").utf8_string()) << "func FILE_CLOSE\n";
  EXPECT_TRUE(main_win->RunScriptFile(path("close.txt"), path("close_output.txt")));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
}

// A file whose name holds a byte that is no character of the locale (a
// Latin-1 0xE9) is named in the output by the byte's value, as a message box
// names it, not as a character no font has.
TEST_F(script_page, the_output_names_a_file_by_the_bytes_of_its_name) {
  const wxString missing = path_text(path_bytes(home) + "/c\xE9.dq");
  const wxString out = run("func FILE_OPEN " + missing + "\n");
  EXPECT_EQ(count_lines(out, ">> ERROR: The file or folder " + home + "/c\\xE9.dq does not exist."), 1) << out;
}

// What a function says while a script runs from the Script page goes into
// the output, as in a command-line run: no box holds the run until someone
// presses OK. Only the run's failure is logged, once it has ended.
TEST_F(script_page, a_run_from_the_page_is_held_by_no_box) {
  std::ofstream(path("broken.dq").utf8_string()) << "not a data file\n";
  log.clear();
  const wxString out = run("func FILE_OPEN " + path("broken.dq") + "\nfunc FILE_CLOSE\n");
  EXPECT_EQ(count_lines(out, ">> ERROR: Failed to open dq file. " + path("broken.dq")), 1) << out;
  int errors = 0;
  for (const captured_log &e : log.entries())
    if (e.level <= wxLOG_Warning) {
      ++errors;
      EXPECT_EQ(e.text, script_failed_text(wxString()).utf8_string());
    }
  EXPECT_EQ(errors, 1) << log.dump();
}

} // namespace
