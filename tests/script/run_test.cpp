// Running a script over a fake program: files, failures, loops and repeats,
// replies, parameters, progress and undo.

#include "core/landmark.h"
#include "script_fixture.h"
#include "volume/document_files.h"

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class script_run : public script_fixture {
protected:
  void SetUp() override {
    script_fixture::SetUp();
    for (const char *name : {"f1.dq", "f2.dq", "f3.dq"}) {
      std::ofstream(dir / name) << "x";
      files.push_back(wxString((dir / name).string()));
    }
  }
  wxString open_line() const { return "open " + wxString(dir.string()) + "\n"; }
  int calls_of(const wxString &label) const {
    int n = 0;
    for (const script_call &c : host.calls)
      n += c.label == label;
    return n;
  }
  std::vector<wxString> files;
};

TEST_F(script_run, a_failure_in_the_second_file_ends_the_run) {
  host.failing_in[files[1]] = "THICKNESS_SURF_FIT";
  EXPECT_FALSE(run("script_name s\nresults_dir " + wxString(dir.string()) + "\n" + open_line() +
                   "func THICKNESS_SURF_FIT\nwrite\n"));
  EXPECT_EQ(host.opened, (std::vector<wxString>{files[0], files[1]}));
  EXPECT_EQ(host.closed, (std::vector<wxString>{files[0], files[1]}));
  EXPECT_TRUE(printed_line(">> ERROR: THICKNESS_SURF_FIT failed."));
  EXPECT_TRUE(printed_line(">> ERROR: Failed to run body, returning to original state."));
  EXPECT_FALSE(printed_line(">>  Successfully completed script."));
  EXPECT_EQ(slurp(dir / "log_s.txt"), ("1," + files[0] + ",s_(none),(none)\n").ToStdString());
  EXPECT_EQ(res->RES_IN_SCRIPT->read(nullptr), false);
}

TEST_F(script_run, every_file_in_turn_then_closed) {
  ASSERT_TRUE(run(open_line() + "func ZOOM_3D up\n")) << printed;
  EXPECT_EQ(host.opened, files);
  EXPECT_EQ(host.closed, files);
  const std::vector<wxString> expected = {"FILE_CLOSE", "FILE_OPEN", "ZOOM_3D", "FILE_CLOSE", "FILE_OPEN", "ZOOM_3D",
                                          "FILE_CLOSE", "FILE_OPEN", "ZOOM_3D", "FILE_CLOSE", "FILE_CLOSE"};
  EXPECT_EQ(host.labels(), expected);
  EXPECT_TRUE(printed_line(">>  There are 3 file(s) to process."));
  EXPECT_TRUE(printed_line(">>  Opened file: " + files[2]));
  EXPECT_TRUE(printed_line(">>  Successfully completed script."));
  EXPECT_EQ(res->RES_SCRIPT_FUNC_ARG->read(nullptr), "INITIAL_STATE");
}

TEST_F(script_run, a_file_that_does_not_open) {
  host.unopenable = {files[0]};
  EXPECT_FALSE(run(open_line() + "func ZOOM_3D up\n"));
  EXPECT_TRUE(printed_line(">> ERROR: Failed to open dq file." + files[0]));
  EXPECT_TRUE(printed_line(">> ERROR: Failed opening file: " + files[0]));
  EXPECT_EQ(calls_of("ZOOM_3D"), 0);
  EXPECT_TRUE(host.opened.empty());
}

// An open line that lists nothing (an empty folder, a filter in the wrong case,
// a range past the list) fails the script before anything runs, even beside an
// open line that lists files: the body never runs on the document left open.
TEST_F(script_run, an_open_line_that_lists_no_file_fails_before_anything_runs) {
  fs::create_directories(dir / "empty");
  const wxString folder = dir.string(), empty = (dir / "empty").string();
  struct row {
    wxString open; // the open lines
    wxString error;
    int line = 1; // the open line that lists nothing
  } rows[] = {
      {"open " + empty + "\n", "Open lists no file: no file under " + empty + " matches *.dq."},
      {"open " + folder + " *.DQ\n", "Open lists no file: no file under " + folder + " matches *.DQ."},
      {"open 5-9 " + folder + "\n",
       "Open lists no file: none of the 3 files under " + folder + " matching *.dq is in the range 5-9."},
      {"open " + folder + "\nopen " + empty + "\n", "Open lists no file: no file under " + empty + " matches *.dq.", 2},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.open);
    host.calls.clear();
    EXPECT_FALSE(run(r.open + "func SURFACE_ALL\nfunc FILE_SAVE\nclose\n"));
    EXPECT_TRUE(printed_line(wxString::Format(">> ERROR: In line %d of Script. ", r.line) + r.error)) << printed;
    EXPECT_TRUE(host.calls.empty()) << host.calls.size();
    EXPECT_FALSE(printed_line(">>  Begin running script"));
    EXPECT_FALSE(printed_line(">>  Successfully completed script."));
  }
  // A script without an open line still runs on the document that is open.
  host.calls.clear();
  ASSERT_TRUE(run("func FILE_SAVE\n")) << printed;
  EXPECT_EQ(host.labels(), std::vector<wxString>{"FILE_SAVE"});
}

TEST_F(script_run, repeats_run_their_commands_in_sequence) {
  struct row {
    const char *count;
    int zooms;
  } rows[] = {{"3", 3}, {"1", 1}, {"0", 0}, {"-2", 0}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.count);
    host.calls.clear();
    ASSERT_TRUE(run(wxString("repeat ") + r.count + "\nfunc ZOOM_3D up\nfunc ROTATE_3D left\nend\n")) << printed;
    EXPECT_EQ(calls_of("ZOOM_3D"), r.zooms);
    EXPECT_EQ(calls_of("ROTATE_3D"), r.zooms);
    if (r.zooms > 1) {
      EXPECT_EQ(host.calls[0].label, "ZOOM_3D");
      EXPECT_EQ(host.calls[1].label, "ROTATE_3D");
    }
  }
  ASSERT_TRUE(run("loop\nend\n"));
  EXPECT_TRUE(printed_line(">> WARNING: Command 'loop' is not implemented and will be ignored."));
  EXPECT_TRUE(printed_line(">>  Processing currently open file."));
}

TEST_F(script_run, loops_over_objects) {
  host.objects = {{"femur", "patella", "tibia"}, 0, {}};
  host.surfaces = {{"(none)", "femur", "tibia"}, 0, {}};
  ASSERT_TRUE(run("loop\nfunc ZOOM_3D up\nend\n")) << printed;
  const std::vector<wxString> all = {"CURRENT_OBJECT", "THICKNESS_SURFACE", "ZOOM_3D",
                                     "CURRENT_OBJECT", "THICKNESS_SURFACE", "ZOOM_3D"};
  EXPECT_EQ(host.labels(), all);
  EXPECT_EQ(host.calls[0].args[0], "femur");
  EXPECT_EQ(host.calls[3].args[0], "tibia");

  // A named loop: the object without a surface reports its error and still runs the body.
  host.calls.clear();
  ASSERT_TRUE(run("loop *a\nfunc ZOOM_3D up\nend\n")) << printed;
  EXPECT_EQ(host.labels(), all);
  EXPECT_EQ(host.calls[0].args[0], "patella");
  EXPECT_TRUE(printed_line(">> ERROR: Specified current surface 'patella' does not exist."));

  host.calls.clear();
  ASSERT_TRUE(run("loop nothing*\nfunc ZOOM_3D up\nend\n"));
  EXPECT_TRUE(host.calls.empty());
  host.surfaces = {{"(none)"}, 0, {}};
  ASSERT_TRUE(run("loop\nfunc ZOOM_3D up\nend\n"));
  EXPECT_TRUE(host.calls.empty());
}

// Objects of one name are each visited once: the loop names the object of the
// entry it visits, not only its name, which would find the first of them twice.
TEST_F(script_run, a_loop_visits_each_of_the_objects_that_share_a_name) {
  host.objects = {{"kidney", "kidney", "spleen", "Kidney"}, 0, {0, 1, 2, 3}};
  host.surfaces = {{"(none)", "kidney", "spleen", "kidney", "Kidney"}, 0, {-1, 0, 2, 1, 3}};
  struct row {
    const char *filter;
    std::vector<long> objects; // visited in turn
  } rows[] = {{"", {0, 2, 1, 3}}, {" kid*", {0, 1}}, {" *", {0, 2, 1, 3}}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.filter);
    std::vector<long> visited, surfaces;
    host.probe = [&](const script_call &call) {
      if (call.label == "ZOOM_3D") {
        visited.push_back(host.objects.selection);
        surfaces.push_back(host.surfaces.objects[(size_t)host.surfaces.selection]);
      }
    };
    ASSERT_TRUE(run(wxString("loop") + r.filter + "\nfunc ZOOM_3D up\nend\n")) << printed;
    EXPECT_EQ(visited, r.objects);
    EXPECT_EQ(surfaces, r.objects);
  }
}

TEST_F(script_run, replies_become_lines) {
  struct row {
    const char *reply, *line;
  } rows[] = {
      {"MESSAGE run FILE_OPEN", ">>  run FILE_OPEN"},
      {"WARNING  two blanks", ">> WARNING:  two blanks"},
      {"NOTE\tsomething else", ">>  NOTE something else"},
      {"ERROR failed", ">> ERROR: failed"},
  };
  for (const row &r : rows) {
    printed.clear();
    script_reply(r.reply);
    EXPECT_EQ(printed, wxString(r.line) + "\n") << r.reply;
  }
  printed.clear();
  script_reply("INITIAL_STATE");
  EXPECT_EQ(printed, "");

  // The same reply twice is shown once.
  ASSERT_TRUE(run("func ZOOM_3D up\nfunc ZOOM_3D up\n"));
  EXPECT_EQ(calls_of("ZOOM_3D"), 2);
  EXPECT_EQ(count_of(">>  run ZOOM_3D"), 1);
  // The first reply of a run is shown even when the last run ended on it.
  ASSERT_TRUE(run("func ZOOM_3D up\n"));
  EXPECT_EQ(count_of(">>  run ZOOM_3D"), 1);
}

TEST_F(script_run, an_error_equal_to_the_reply_before_still_stops) {
  host.objects = {{"femur", "patella", "tibia"}, 0, {}};
  host.surfaces = {{"(none)", "femur", "tibia"}, 0, {}};
  // The forgiven error of the loop pass, then the same error from a function.
  host.replies["ZOOM_3D"] = "ERROR Specified current surface 'patella' does not exist.";
  EXPECT_FALSE(run("loop patella\nfunc ZOOM_3D up\nfunc ROTATE_3D up\nend\n"));
  EXPECT_EQ(count_of(">> ERROR: Specified current surface 'patella' does not exist."), 1);
  EXPECT_EQ(calls_of("ROTATE_3D"), 0);
}

TEST_F(script_run, refusals_before_the_action) {
  host.shown_planes = {1};
  struct row {
    const char *line, *printed;
  } rows[] = {
      {"func ROTATE_3D Left", ">> ERROR: ROTATE_3D key type 'Left' not recognised."},
      {"func ROTATE_RESLICE up", ">> ERROR: Window not currently active for ROTATE_RESLICE"},
      {"func ROTATE_RESLICE Up", ">> ERROR: ROTATE_RESLICE key type 'Up' not recognised."},
      {"func ORIENT_3D 1 0 0 0 1 x", ">> ERROR: ORIENT_3D should be followed by 6 floats, separated by spaces."},
      {"func LOCATE_3D 1 2 ,", ">> ERROR: LOCATE_3D should be followed by 3 floats, separated by spaces."},
      {"func SURFACE_SMOOTH_TYPE 1", ">>  ignored SURFACE_SMOOTH_TYPE - this is no longer implemented"},
  };
  for (const row &r : rows) {
    host.calls.clear();
    run(r.line);
    EXPECT_TRUE(printed_line(r.printed)) << r.line << "\n" << printed;
    EXPECT_TRUE(host.calls.empty()) << r.line;
  }

  // The forms handed to the host.
  host.calls.clear();
  ASSERT_TRUE(run("func ZOOM_ORTHO_RIGHT up 10 20\nfunc ZOOM_3D left 10\nfunc ZOOM_3D down 10 y\n"
                  "func TWIST_3D right\nfunc MOVE_3D down\nfunc SCROLL_3D 0.5 1e-1 7\n"))
      << printed;
  ASSERT_EQ(host.calls.size(), 6u);
  EXPECT_TRUE(host.calls[0].at_point);
  EXPECT_EQ(host.calls[0].x, 10);
  EXPECT_EQ(host.calls[0].y, 20);
  EXPECT_EQ(host.calls[0].wheel_rotation, 100);
  EXPECT_FALSE(host.calls[1].at_point);
  EXPECT_EQ(host.calls[1].wheel_rotation, -100);
  EXPECT_FALSE(host.calls[2].at_point);
  EXPECT_TRUE(host.calls[3].shift);
  EXPECT_EQ(host.calls[3].key_code, 316);
  EXPECT_TRUE(host.calls[4].control);
  EXPECT_EQ(host.calls[5].reals, (std::vector<double>{0.5, 0.1}));
  EXPECT_EQ(res->RES_SCRIPT_FUNC_ARG->read(nullptr), "INITIAL_STATE");
}

TEST_F(script_run, calls_that_cannot_be_made) {
  script->Reset(true);
  struct row {
    script_command command;
    const char *line;
  } rows[] = {
      {{}, ">> ERROR: Error in parsing. No function name in function call command constructed by the script."},
      {{"NOPE"}, ">> ERROR: Error in parsing. Function name not recognised in call command constructed by the script."},
      {{"ORIENT_3D", "1", "2", "3", "4", "5"},
       ">> ERROR: Error in parsing. Not enough function arguments in call command constructed by the script."},
  };
  for (const row &r : rows) {
    printed.clear();
    script->success = true;
    script->RunFuncCommand(r.command);
    EXPECT_EQ(printed, wxString(r.line) + "\n");
    EXPECT_FALSE(script->success);
  }
  printed.clear();
  script->success = true;
  script->RunFuncCommand(script_command{"INITIAL_STATE"});
  EXPECT_EQ(printed, "");
  EXPECT_TRUE(script->success);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(script_run, parameters) {
  ASSERT_TRUE(run("param SURFACE_RESOLUTION 3\n")) << printed;
  EXPECT_TRUE(printed_line(">>  Set resource: RES_SURFACE_RESOLUTION 3"));
  EXPECT_EQ(res->RES_SURFACE_RESOLUTION->read(nullptr), 3);

  ASSERT_TRUE(run("param LANDMARK 2D 1 2 0 A\n")) << printed;
  const landmarks &list = *res->RES_LANDMARKS->read(nullptr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].kind, LMARK_2D);
  EXPECT_EQ(list[0].name, "A");

  const char *refused[] = {"SURFACE_RESOLUTION x",         "IN_SCRIPT false", "SCRIPT_RESULTS_DIR /tmp",
                           "SCRIPT_WRITE_MESSAGE ERROR x", "EXEC_DIR /tmp",   "CONFIG_DIR /tmp",
                           "ASCII_FILENAME /tmp/a.dq",     "RES_LANDMARKS x"};
  for (const char *p : refused) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(run(wxString("param ") + p + "\nfunc ZOOM_3D up\n"));
    const wxString text = wxString(p).StartsWith("RES_") ? wxString(p) : "RES_" + wxString(p);
    EXPECT_TRUE(printed_line(">> ERROR: Unable to load resource label value pair: " + text)) << printed;
    EXPECT_EQ(calls_of("ZOOM_3D"), 0);
  }
  EXPECT_EQ(res->RES_SURFACE_RESOLUTION->read(nullptr), 3);
  EXPECT_EQ(res->RES_EXEC_DIR->read(nullptr), ".");
}

// While frames are loaded, what the data file says of them describes what the
// frame buffer holds and where it was read from: their size and count, the
// kind of data, the frame list, the frames file and the frame lines. A param
// that would change any of them is refused naming the key, and nothing after
// it runs. With no frames loaded the values are free to set as before.
TEST_F(script_run, parameters_that_describe_the_loaded_frames_are_refused_while_they_are_loaded) {
  res->RES_BUF_WIDTH->write_no_changeprocs(16);
  res->RES_BUF_HEIGHT->write_no_changeprocs(12);
  res->RES_FRAME_SIZE->write_no_changeprocs(16 * 12);
  res->RES_BUF_FRAMES->write_no_changeprocs(120);
  res->RES_BIN_IM_FILENAME->write_no_changeprocs(wxString("posed.dxi"));
  base_res_t::make_pending_writes_happen();
  const char *refused[] = {"RES_BUF_WIDTH 100000",
                           "BUF_HEIGHT 5",
                           "RES_BUF_FRAMES 500",
                           "RES_BUF_FRAMES 1000000000",
                           "RES_FRAME_SIZE 7",
                           "RES_BUF_DICOM true",
                           "BUF_RF true",
                           "RES_POS_REC false",
                           "RES_BIN_IM_FILENAME short.dxi",
                           "RES_DICOM_FRAME_LIST 1 2 3",
                           "IM 0 1 2 3 4 5 6",
                           "RES_END_HEADER 1"};
  for (const char *p : refused) {
    SCOPED_TRACE(p);
    host.calls.clear();
    EXPECT_FALSE(run(wxString("param ") + p + "\nfunc FILE_SAVE\n"));
    const wxString label = wxString(p).BeforeFirst(' ');
    const wxString full = label.StartsWith("RES_") || label == "IM" ? label : "RES_" + label;
    EXPECT_TRUE(printed_line(">> ERROR: " + full +
                             " describes the loaded frames or their file: it cannot be set "
                             "while they are loaded."))
        << printed;
    EXPECT_EQ(calls_of("FILE_SAVE"), 0);
    EXPECT_EQ(res->RES_BUF_WIDTH->read(nullptr), 16);
    EXPECT_EQ(res->RES_BUF_HEIGHT->read(nullptr), 12);
    EXPECT_EQ(res->RES_FRAME_SIZE->read(nullptr), 16 * 12);
    EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 120);
    EXPECT_FALSE(res->RES_BUF_DICOM->read(nullptr));
    EXPECT_FALSE(res->RES_BUF_RF->read(nullptr));
    EXPECT_TRUE(res->RES_POS_REC->read(nullptr));
    EXPECT_EQ(res->RES_BIN_IM_FILENAME->read(nullptr), "posed.dxi");
    EXPECT_TRUE(res->RES_DICOM_FRAME_LIST->read(nullptr)->empty());
  }
  // Other values of the data file are set as before.
  ASSERT_TRUE(run("param RES_XSCALE 0.02\n")) << printed;
  EXPECT_DOUBLE_EQ(res->RES_XSCALE->read(nullptr), 0.02);

  res->RES_BUF_FRAMES->write_no_changeprocs(0);
  base_res_t::make_pending_writes_happen();
  ASSERT_TRUE(run("param RES_BUF_WIDTH 64\n")) << printed;
  EXPECT_EQ(res->RES_BUF_WIDTH->read(nullptr), 64);
}

TEST_F(script_run, a_script_that_does_not_parse_leaves_the_data_set_open) {
  EXPECT_FALSE(run(open_line() + "func ZOOM_3D\n"));
  EXPECT_TRUE(host.calls.empty());
  EXPECT_FALSE(printed_line(">>  Begin running script"));
  EXPECT_FALSE(run("script_name x\n"));
  EXPECT_TRUE(printed_line(">> ERROR: There is nothing in this script to run."));
  EXPECT_FALSE(printed_line(">>  Begin running script"));
}

TEST_F(script_run, unsaved_changes_are_asked_about_first) {
  res->RES_BUF_FRAMES->write(3);
  res->CONT->write(0, 0, 0, -2);
  ASSERT_FALSE(unsaved_changes_question().empty());
  host.answer_close = false;
  EXPECT_FALSE(run(open_line() + "func ZOOM_3D up\n"));
  EXPECT_EQ(host.close_questions, std::vector<wxString>{unsaved_changes_question()});
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(printed_line(">> ERROR: Cancelled by user: the open data set has unsaved changes."));

  host.answer_close = true;
  EXPECT_TRUE(run(open_line() + "func ZOOM_3D up\n"));
  EXPECT_EQ(calls_of("ZOOM_3D"), 3);

  // A command-line batch asks nothing; a script without files closes nothing.
  host.close_questions.clear();
  host.calls.clear();
  script->batch = true;
  EXPECT_TRUE(run(open_line() + "func ZOOM_3D up\n"));
  script->batch = false;
  EXPECT_TRUE(run("func ZOOM_3D up\n"));
  EXPECT_TRUE(host.close_questions.empty());
  EXPECT_EQ(calls_of("FILE_CLOSE"), 5);
}

// Every script that can close the open document asks once, before anything
// runs: one listing files, and one whose body opens or closes a data set, in a
// loop or a repeat too. Cancel runs nothing; a batch run asks nothing. A
// script that closes nothing asks nothing.
TEST_F(script_run, every_script_that_can_close_the_document_asks_once_first) {
  const struct {
    wxString text;
    bool closes;
  } rows[] = {
      {open_line() + "func ZOOM_3D up\n", true},
      {"func FILE_CLOSE\n", true},
      {"func FILE_OPEN " + files[1] + "\n", true},
      {"func Q_DQC_FILE_OPEN " + files[1] + "\n", true},
      {"repeat 2\nfunc ZOOM_3D up\nfunc FILE_CLOSE\nend\n", true},
      {"loop a\nfunc FILE_OPEN " + files[1] + "\nend\n", true},
      {"func ZOOM_3D up\nfunc FILE_SAVE\n", false},
      {"param THICKNESS_SMOOTH 4\n", false},
  };
  host.objects = {{"a"}, 0, {}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.text.utf8_string());
    for (const bool batch : {false, true}) {
      res->RES_BUF_FRAMES->write(3);
      res->CONT->write(0, 0, 0, -2);
      const wxString question = unsaved_changes_question();
      ASSERT_FALSE(question.empty());
      host.calls.clear();
      host.close_questions.clear();
      host.answer_close = false;
      script->batch = batch;
      const bool ran = run(r.text);
      script->batch = false;
      const bool asked = r.closes && !batch;
      EXPECT_EQ(host.close_questions, asked ? std::vector<wxString>{question} : std::vector<wxString>{});
      if (asked) {
        EXPECT_FALSE(ran);
        EXPECT_TRUE(host.calls.empty()) << host.labels().front();
        EXPECT_EQ(count_of(">> ERROR: Cancelled by user: the open data set has unsaved changes."), 1) << printed;
        EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 3) << "the document stays";
      } else {
        EXPECT_TRUE(ran) << printed;
      }
    }
  }
}

// A FILE_OPEN of what cannot be read closes nothing: the document stays open
// and the reply says why, naming the path.
TEST_F(script_run, an_open_of_what_cannot_be_read_closes_nothing) {
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::none);
  std::ofstream(dir / "hidden.dq") << "x";
  fs::permissions(dir / "hidden.dq", fs::perms::none);
  const bool root = ::access((dir / "hidden.dq").c_str(), R_OK) == 0;
  const struct {
    wxString path, reply;
  } rows[] = {
      {at("missing.dq"), "The file or folder " + at("missing.dq") + " does not exist."},
      {at("no/such/folder"), "The file or folder " + at("no/such/folder") + " does not exist."},
      {at("locked"), "The folder " + at("locked") + " cannot be read: Permission denied."},
      {at("hidden.dq"), "The file " + at("hidden.dq") + " cannot be read: Permission denied."},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.path.utf8_string());
    if (root && !r.reply.Contains("does not exist")) continue;
    res->RES_BUF_FRAMES->write(3);
    host.calls.clear();
    EXPECT_FALSE(run("func FILE_OPEN " + r.path + "\nfunc ZOOM_3D up\n"));
    EXPECT_TRUE(host.calls.empty()) << host.labels().front();
    EXPECT_EQ(count_of(">> ERROR: " + r.reply), 1) << printed;
    EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 3) << "the document stays";
  }
  fs::permissions(dir / "locked", fs::perms::owner_all);
  fs::permissions(dir / "hidden.dq", fs::perms::owner_all);
}

// A FILE_OPEN with a document open closes it first, as FILE_CLOSE does; with
// none open it only opens.
TEST_F(script_run, an_open_over_an_open_document_closes_it_first) {
  // Each file opened holds frames.
  host.probe = [](const script_call &c) {
    if (c.label == "FILE_OPEN") res->RES_BUF_FRAMES->write(3);
  };
  res->RES_BUF_FRAMES->write(3);
  EXPECT_TRUE(run("func FILE_OPEN " + files[0] + "\nfunc FILE_OPEN " + files[1] + "\n"));
  const std::vector<wxString> expected = {"FILE_CLOSE", "FILE_OPEN", "FILE_CLOSE", "FILE_OPEN"};
  EXPECT_EQ(host.labels(), expected);
  EXPECT_EQ(count_of(">>  run FILE_CLOSE"), 2);
  EXPECT_EQ(host.opened, (std::vector<wxString>{files[0], files[1]}));
}

TEST_F(script_run, progress_and_undo) {
  base_res_t::enable_undo();
  std::vector<std::pair<int64_t, int64_t>> at_open; // steps done and estimate as each file opens
  std::vector<bool> undo_during;
  host.probe = [&](const script_call &c) {
    undo_during.push_back(base_res_t::undo_enabled);
    if (c.label == "FILE_OPEN") at_open.emplace_back(script->steps_done, script->step_estimate);
  };
  ASSERT_TRUE(run(open_line() + "func ZOOM_3D up\nfunc ROTATE_3D up\n")) << printed;
  EXPECT_EQ(progress.titles, std::vector<wxString>{"Running script"});
  EXPECT_EQ(progress.ended, 1);
  ASSERT_EQ(at_open.size(), 3u);
  EXPECT_EQ(at_open[0], (std::pair<int64_t, int64_t>{0, 12})); // (2 + 2) x 3 files
  EXPECT_EQ(at_open[1], (std::pair<int64_t, int64_t>{4, 12}));
  EXPECT_EQ(at_open[2], (std::pair<int64_t, int64_t>{8, 12}));
  EXPECT_EQ(progress.values.front(), 0);
  for (int v : progress.values)
    EXPECT_LE(v, 9999);
  EXPECT_EQ(std::count(undo_during.begin(), undo_during.end(), true), 0);
  EXPECT_TRUE(base_res_t::undo_enabled);

  // A loop over two surfaces takes more steps than parsed: the first file's
  // steps correct the estimate for the files after it.
  at_open.clear();
  host.objects = {{"a", "b"}, 0, {}};
  host.surfaces = {{"(none)", "a", "b"}, 0, {}};
  ASSERT_TRUE(run(open_line() + "loop\nfunc ZOOM_3D up\nend\n")) << printed;
  ASSERT_EQ(at_open.size(), 3u);
  EXPECT_EQ(at_open[0], (std::pair<int64_t, int64_t>{0, 15})); // (3 + 2) x 3 files
  EXPECT_EQ(at_open[1], (std::pair<int64_t, int64_t>{9, 27})); // 9 steps for one file of three
  EXPECT_EQ(at_open[2], (std::pair<int64_t, int64_t>{18, 27}));

  // An estimate too low: the value stops at 9999.
  progress.values.clear();
  host.objects = {{"a", "b"}, 0, {}};
  host.surfaces = {{"(none)", "a", "b"}, 0, {}};
  ASSERT_TRUE(run("loop\nfunc ZOOM_3D up\nend\nfunc ZOOM_3D down\nfunc ZOOM_3D left\n"));
  EXPECT_EQ(progress.values.back(), 9999);

  // Cancel: the running file is still closed and the run fails.
  progress.values.clear();
  progress.cancel_at = 2;
  host.opened.clear();
  host.closed.clear();
  EXPECT_FALSE(run(open_line() + "func ZOOM_3D up\nfunc ROTATE_3D up\n"));
  EXPECT_TRUE(printed_line(">> ERROR: Cancelled by user from the progress dialog."));
  EXPECT_EQ(host.opened, std::vector<wxString>{files[0]});
  EXPECT_EQ(host.closed, std::vector<wxString>{files[0]});

  // A script that switches undo off leaves it off.
  progress.cancel_at = -1;
  ASSERT_TRUE(run("param UNDO_ENABLED false\n"));
  EXPECT_FALSE(base_res_t::undo_enabled);
}

} // namespace
