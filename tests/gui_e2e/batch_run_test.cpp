// Command-line script runs of the built program: it starts with a folder of
// its own, runs the script, writes dq_debug beside it and ends by itself with
// the run's status.

#include "hung_run.h"

#include "support/command_output.h"
#include "support/file_text.h"
#include "support/frames_claim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string program = KEL_PROGRAM;
const std::string make_run = std::string(KEL_TEST_DATA) + "/make/make_script_run.py";

class batch_run : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kel_e2e_XXXXXX";
    dir = fs::path(mkdtemp(tmpl));
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs a shell command: its exit status, or -1 when it did not end normally.
  static int shell(const std::string &command, std::string *out = nullptr) {
    int status = 0;
    const std::string text = command_output(command, &status);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Polls every tenth of a second until `ready`, at most as long as a run may go
  // before it counts as hung; what `ready` finally says.
  static bool wait_for(const std::function<bool()> &ready) {
    for (int i = 0; i < 10 * hung_after_s && !ready(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return ready();
  }
  // The program with the arguments, ended once hung (status 124 then); its
  // standard error in stderr.txt. With `mounts`, the program runs in a mount
  // namespace of its own after those shell commands (no single quotes in them)
  // have changed what it sees. Its settings folder is `settings` when given,
  // else the test's folder.
  int kelmorant(const std::vector<std::string> &args, const std::string &mounts = "",
                const fs::path &settings = {}) const {
    // Root writes into read-only folders: the program runs without that power.
    const std::string unprivileged =
        geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search,-fowner " : "";
    std::string command = "timeout " + std::to_string(hung_after_s) + " " + unprivileged + program +
                          " dir=" + (settings.empty() ? dir : settings).string();
    for (const std::string &a : args)
      command += " '" + a + "'";
    if (!mounts.empty()) command = "unshare -rm sh -c '" + mounts + " && exec \"$@\"' sh " + command;
    const int status = shell(command + " 2>" + (dir / "stderr.txt").string() + " >/dev/null");
    // A sanitized build's report ends the program with status 1, the status a failed
    // run is expected to end with: the report fails the test whatever the status.
    const std::string err = slurp(dir / "stderr.txt");
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    return status;
  }
  std::string write_script(const std::string &name, const std::string &text) const {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  static int count(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  }
  static double image_spread(const fs::path &png) {
    std::string out;
    shell("convert '" + png.string() + "' -colorspace gray -format '%[fx:standard_deviation]' info:", &out);
    return std::atof(out.c_str());
  }
  fs::path dir;
};

TEST_F(batch_run, a_script_over_a_ct_run_saves_views_and_results_then_ends) {
  std::string truth;
  ASSERT_EQ(shell("/usr/bin/python3 " + make_run + " " + (dir / "ct").string(), &truth), 0) << truth;
  std::istringstream fields(truth);
  long columns = 0, rows = 0, frames = 0;
  double spacing = 0;
  fields >> columns >> rows >> frames >> spacing;
  ASSERT_EQ(frames, 20);
  const std::string script =
      write_script("run.txt", "results_dir " + (dir / "out").string() +
                                  "\nwrite_header RES_BUF_WIDTH RES_BUF_HEIGHT RES_BUF_FRAMES RES_XSCALE\nopen " +
                                  (dir / "ct").string() +
                                  " ct_000.dcm\nfunc SAVE_REVIEW v\nfunc ZOOM_REVIEW up\nfunc SAVE_REVIEW v\nwrite\n");
  fs::create_directories(dir / "out");
  ASSERT_EQ(kelmorant({script}), 0) << slurp(dir / "stderr.txt") << slurp(dir / "dq_debug.txt");
  const std::string debug = slurp(dir / "dq_debug.txt");
  for (const char *line :
       {">>  There are 1 file(s) to process.", ">>  run FILE_OPEN", ">>  Successfully completed script."})
    EXPECT_NE(debug.find(line), std::string::npos) << line << "\n" << debug;
  const std::string log = slurp(dir / "out" / "log.txt");
  char tail[200];
  std::snprintf(tail, sizeof tail, ",%ld,%ld,%ld,%f\n", columns, rows, frames, spacing / 10);
  ASSERT_GE(log.size(), std::string(tail).size()) << log;
  EXPECT_EQ(log.substr(log.size() - std::string(tail).size()), tail) << log;
  const fs::path first = dir / "out" / "v000.png", second = dir / "out" / "v001.png";
  EXPECT_GT(image_spread(first), 0.02);
  EXPECT_GT(image_spread(second), 0.02);
  std::string differing;
  shell("compare -metric AE '" + first.string() + "' '" + second.string() + "' null: 2>&1", &differing);
  EXPECT_GT(std::atof(differing.c_str()), 0) << differing;
}

TEST_F(batch_run, failures_end_the_program_with_status_1_and_their_reasons_in_the_output) {
  ASSERT_EQ(shell("/usr/bin/python3 " + make_run + " " + (dir / "three").string() + " truncated"), 0);
  struct row {
    std::string script;
    std::vector<std::string> present, absent;
    int file_opens = 0; // ">>  run FILE_OPEN" lines
  };
  const std::string out = "results_dir " + dir.string() + "\n";
  const row rows[] = {
      {out + "func SAVE_3D a\nbogus line\n",
       {">> ERROR: In line 3 of Script. Command not recognised."},
       {"Begin running script"}},
      {out + "open " + (dir / "three").string() + " *.dcm\nfunc SAVE_REVIEW t\n",
       {">> ERROR: Failed opening file: " + (dir / "three" / "2.dcm").string()},
       {"Opened file: " + (dir / "three" / "3.dcm").string(), "Successfully completed script."},
       1},
      {out + "func ROTATE_RESLICE up\n", {">> ERROR: Window not currently active for ROTATE_RESLICE"}, {}},
      {out + "func SAVE_CURRENT_SURFACE\n", {">> ERROR: "}, {">>  run SAVE_CURRENT_SURFACE"}},
  };
  for (const row &r : rows) {
    fs::remove(dir / "dq_debug.txt");
    const std::string script = write_script("run.txt", r.script);
    EXPECT_EQ(kelmorant({script}), 1) << r.script << slurp(dir / "stderr.txt");
    const std::string debug = slurp(dir / "dq_debug.txt");
    EXPECT_NE(debug.find(">> ERROR: Error in Script. See the log " + (dir / "dq_debug.txt").string() + " for details."),
              std::string::npos)
        << debug;
    for (const std::string &p : r.present)
      EXPECT_NE(debug.find(p), std::string::npos) << p << "\n" << debug;
    for (const std::string &a : r.absent)
      EXPECT_EQ(debug.find(a), std::string::npos) << a << "\n" << debug;
    EXPECT_EQ(count(debug, ">>  run FILE_OPEN"), r.file_opens) << debug;
  }
  fs::remove(dir / "dq_debug.txt");
  EXPECT_EQ(kelmorant({(dir / "missing.txt").string()}), 1);
  EXPECT_NE(slurp(dir / "stderr.txt").find("Script file doesn't exist"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "dq_debug.txt"));
}

// A run whose output cannot be written beside its script (a read-only folder)
// fails, saying where and why.
TEST_F(batch_run, an_output_that_cannot_be_written_fails_the_run_naming_the_file_and_why) {
  const fs::path ro = dir / "ro";
  fs::create_directories(ro);
  std::ofstream(ro / "run.txt") << "results_dir " + dir.string() + "\nfunc SAVE_3D s\n";
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(kelmorant({(ro / "run.txt").string()}), 1) << slurp(dir / "stderr.txt");
  fs::permissions(ro, fs::perms::all);
  EXPECT_NE(slurp(dir / "stderr.txt")
                .find("Could not write the script output to " + (ro / "dq_debug.txt").string() + ": " +
                      std::strerror(EACCES)),
            std::string::npos)
      << slurp(dir / "stderr.txt");
  EXPECT_FALSE(fs::exists(ro / "dq_debug.txt"));
  fs::remove(dir / "s000.png");
}

// A command-line run's output and the configuration file are the program's
// own, written anew each run. As a symbolic link to a slice of the CT run the
// script opens and closes, the output is refused as what the run guarded for
// that document; as a link to an image no document opened, as image data; the
// run fails naming it. The configuration file, a link to a slice, is refused
// once at start-up and the run goes on. The images keep their bytes and the
// links stay links.
TEST_F(batch_run, a_run_writes_neither_its_output_nor_its_configuration_through_a_link_into_a_slice) {
  std::string made;
  ASSERT_EQ(shell("/usr/bin/python3 " + make_run + " " + (dir / "ct").string(), &made), 0) << made;
  fs::create_directories(dir / "other");
  fs::copy(dir / "ct" / "ct_003.dcm", dir / "other" / "kept.dcm");
  const fs::path settings = dir / "settings";
  fs::create_directories(settings);
  fs::create_symlink(dir / "ct" / "ct_004.dcm", settings / "kelmorant.ini");
  const std::string script = write_script("run.txt", "results_dir " + dir.string() + "\nopen " + (dir / "ct").string() +
                                                         " ct_000.dcm\nfunc SAVE_REVIEW v\n");
  const fs::path output = dir / "dq_debug.txt";
  const struct {
    fs::path image;
    std::string said;
  } rows[] = {
      {dir / "ct" / "ct_003.dcm", output.string() + " holds images of a document this run has closed, which a save "
                                                    "there would replace."},
      {dir / "other" / "kept.dcm", output.string() + " is a link to " + (dir / "other" / "kept.dcm").string() +
                                       ", which holds image data that a save through the link would replace."},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.image.string());
    fs::remove(output);
    fs::remove(dir / "v000.png");
    fs::create_symlink(r.image, output);
    const std::map<std::string, std::string> before = entries_under(dir);
    EXPECT_EQ(kelmorant({script}, "", settings), 1) << slurp(dir / "stderr.txt");
    const std::string err = slurp(dir / "stderr.txt");
    EXPECT_NE(err.find("Could not write the script output to " + output.string()), std::string::npos) << err;
    EXPECT_EQ(count(err, r.said), 1) << err;
    EXPECT_EQ(count(err, (settings / "kelmorant.ini").string() + " is a link to " +
                             (dir / "ct" / "ct_004.dcm").string() +
                             ", which holds image data that a save through the link would replace."),
              1)
        << err;
    EXPECT_TRUE(fs::is_symlink(output));
    EXPECT_TRUE(fs::is_symlink(settings / "kelmorant.ini"));
    std::map<std::string, std::string> after = entries_under(dir);
    EXPECT_TRUE(after.count((dir / "v000.png").string())) << "the run's picture";
    after.erase((dir / "v000.png").string());
    after.erase((dir / "stderr.txt").string());
    std::map<std::string, std::string> kept = before;
    kept.erase((dir / "stderr.txt").string());
    EXPECT_EQ(after, kept);
  }
}

// The program's own files, the configuration file, the results log and the
// run's output, each a symbolic link to the data file the script opens, to a
// slice of its folder, or (a dangling link) to a new name among its frames,
// with the script closing the document before it writes its results or not,
// or a hard link to slices of its folder, to another data file or to slices
// of a series that is not open: every one is refused, each link stays what
// it was, and nothing of the data files' folder changes. The data files were
// saved by the program over folders made by pydicom. (The configuration file
// is written as the program starts, before any document, so a dangling link
// there has nothing to be judged against; it stays a file.)
TEST_F(batch_run, the_programs_own_files_never_write_into_a_documents_data_file_slices_or_frame_places) {
  const fs::path ff = dir / "ff";
  std::string made;
  ASSERT_EQ(shell("/usr/bin/python3 " + std::string(KEL_TEST_DATA) + "/make/make_frame_files.py " + ff.string(), &made),
            0)
      << made;
  const std::string save =
      write_script("save.txt", "func FILE_OPEN " + (ff / "ct").string() + "\nfunc FILE_SAVE\nfunc FILE_OPEN " +
                                   (ff / "second").string() + "\nfunc FILE_SAVE\n");
  ASSERT_EQ(kelmorant({save}), 0) << slurp(dir / "stderr.txt") << slurp(dir / "dq_debug.txt");
  fs::path data, other;
  for (const auto &e : fs::directory_iterator(ff))
    if (e.path().extension() == ".dq")
      (e.path().stem().string().find("second") == std::string::npos ? data : other) = e.path();
  ASSERT_FALSE(data.empty());
  ASSERT_FALSE(other.empty());
  const fs::path ct = ff / "ct", second = ff / "second";
  const struct {
    const char *kind;
    fs::path config, log, output; // empty: no link
    bool hard = false;            // hard links, not symbolic ones
  } rows[] = {
      {"the data file", data, data, data},
      {"slices", ct / "IM0004.dcm", ct / "IM0005.dcm", ct / "IM0006.dcm"},
      {"new names among the frames", fs::path(), ct / "A_log.txt", ct / "A_out.txt"},
      {"hard links to slices", ct / "IM0004.dcm", ct / "IM0005.dcm", ct / "IM0006.dcm", true},
      {"hard links to another data file and its slices", other, second / "A_IM0005.dcm", second / "A_IM0006.dcm", true},
  };
  for (const auto &r : rows)
    for (const bool close : {false, true}) {
      // The document a run closed keeps its files guarded as an open one's
      // (the gate's own tests walk both for hard links).
      if (r.hard && close) continue;
      SCOPED_TRACE(std::string(r.kind) + (close ? ", the document closed first" : ""));
      const fs::path settings = dir / "settings", results = dir / "results", output = dir / "dq_debug.txt";
      fs::remove_all(settings);
      fs::remove_all(results);
      fs::remove(output);
      fs::create_directories(settings);
      fs::create_directories(results);
      const auto link = [&](const fs::path &to, const fs::path &at) {
        if (r.hard)
          fs::create_hard_link(to, at);
        else
          fs::create_symlink(to, at);
      };
      // Still the link it was: a save never makes it a file of its own.
      const auto kept = [&](const fs::path &to, const fs::path &at) {
        return r.hard ? fs::equivalent(to, at) : fs::is_symlink(at);
      };
      if (!r.config.empty()) link(r.config, settings / "kelmorant.ini");
      link(r.log, results / "log.txt");
      link(r.output, output);
      const std::string script =
          write_script("run.txt", "results_dir " + results.string() + "\nwrite_header RES_BUF_FRAMES\nfunc FILE_OPEN " +
                                      data.string() + "\n" + (close ? "func FILE_CLOSE\n" : "") + "write\n");
      const std::map<std::string, std::string> before = entries_under(ff);
      kelmorant({script}, "", settings);
      const std::string err = slurp(dir / "stderr.txt");
      EXPECT_TRUE(entries_under(ff) == before) << err;
      EXPECT_TRUE(kept(r.log, results / "log.txt"));
      EXPECT_TRUE(kept(r.output, output));
      if (!r.config.empty()) EXPECT_TRUE(kept(r.config, settings / "kelmorant.ini"));
      EXPECT_NE(err.find("Could not write the script output to " + output.string()), std::string::npos) << err;
      // The gate's refusal names the log it refused.
      EXPECT_NE(err.find((results / "log.txt").string() + " "), std::string::npos) << err;
    }
}

// A failed run started from the script's folder with the script's bare name
// names its log whole; a settings folder that is not there is said before
// the preferences fail to be written to it.
TEST_F(batch_run, a_failed_run_names_its_log_whole_and_a_missing_settings_folder_first) {
  write_script("run.txt", "func ROTATE_RESLICE up\n");
  EXPECT_EQ(shell("cd '" + dir.string() + "' && timeout " + std::to_string(hung_after_s) + " " + program +
                  " dir=" + dir.string() + " run.txt 2>/dev/null >/dev/null"),
            1);
  const std::string debug = slurp(dir / "dq_debug.txt");
  EXPECT_NE(debug.find(">> ERROR: Error in Script. See the log " + (dir / "dq_debug.txt").string() + " for details."),
            std::string::npos)
      << debug;

  const fs::path gone = dir / "gone";
  kelmorant({write_script("empty.txt", "\n")}, "", gone);
  const std::string err = slurp(dir / "stderr.txt");
  const size_t missing =
                   err.find("The settings folder " + gone.string() + " named on the command line does not exist."),
               failed = err.find("Failed to update user configuration file");
  EXPECT_NE(missing, std::string::npos) << err;
  EXPECT_TRUE(failed == std::string::npos || missing < failed) << err;
}

// A file whose name holds a byte that is no character of the locale (a
// Latin-1 0xE9 under UTF-8) is named on standard error by the byte's value,
// as the refusal of the command line names it, not as a character no font has:
// by the run itself, and by what is logged before and after it (a settings
// folder of such a name that is not there, and the settings that cannot be
// written into it).
TEST_F(batch_run, standard_error_names_a_file_by_the_bytes_of_its_name) {
  const std::string missing = (dir / "s\xE9.txt").string();
  EXPECT_EQ(kelmorant({missing}), 1);
  std::string err = slurp(dir / "stderr.txt");
  EXPECT_NE(err.find("Script file doesn't exist: " + dir.string() + "/s\\xE9.txt\n"), std::string::npos) << err;

  kelmorant({write_script("empty.txt", "\n")}, "", dir / "s\xE9t");
  err = slurp(dir / "stderr.txt");
  EXPECT_NE(err.find("The settings folder " + dir.string() + "/s\\xE9t named on the command line does not exist.\n"),
            std::string::npos)
      << err;
  // The stand-in character U+1000E9, in UTF-8, on no line; and a message that
  // brings its own line end is given no second one.
  EXPECT_EQ(err.find("\xF4\x80\x83\xA9"), std::string::npos) << err;
  EXPECT_EQ(err.find("\n\n"), std::string::npos) << err;
}

TEST_F(batch_run, the_command_line_decides_script_output_and_closing) {
  const std::string text = "results_dir " + dir.string() + "\nfunc SAVE_3D s\n";
  EXPECT_EQ(kelmorant({write_script("run.TXT", text)}), 0) << slurp(dir / "stderr.txt");
  EXPECT_NE(slurp(dir / "dq_debug.TXT").find("Successfully completed script."), std::string::npos);
  fs::remove(dir / "dq_debug.TXT");
  // Each run saves its picture anew: a script replaces none the program named.
  fs::remove(dir / "s000.png");
  EXPECT_EQ(kelmorant({"-sc", write_script("close.txt", text)}), 0);
  EXPECT_TRUE(fs::exists(dir / "dq_debug.txt"));
  fs::remove(dir / "dq_debug.txt");
  fs::remove(dir / "s000.png");
  // A script named like its output keeps its text; the output goes beside it.
  EXPECT_EQ(kelmorant({write_script("dq_debug.txt", text)}), 0);
  EXPECT_EQ(slurp(dir / "dq_debug.txt"), text);
  EXPECT_NE(slurp(dir / "dq_debug.log").find("Successfully completed script."), std::string::npos);
  fs::remove(dir / "dq_debug.txt");
  fs::remove(dir / "s000.png");
  // "-s" before a script that is not a ".txt" keeps the program running, and
  // "run.Txt" is no script: both are still running after the first has written
  // its output, and only the first wrote one.
  const fs::path kept = dir / "kept", mixed = dir / "mixed";
  fs::create_directories(kept);
  fs::create_directories(mixed);
  std::ofstream(kept / "run.scr") << text;
  std::ofstream(mixed / "run.Txt") << text;
  // In the background: the pid in "pid" at once, the status in "rc" once it ends.
  const auto launch = [](const fs::path &d, const std::string &args) {
    return "(timeout " + std::to_string(hung_after_s) + " " + program + " dir=" + d.string() + " " + args +
           " >/dev/null 2>&1 & echo $! >" + (d / "pid").string() + "; wait $!; echo $? >" + (d / "rc").string() +
           ") >/dev/null 2>&1 &";
  };
  shell(launch(kept, "-s " + (kept / "run.scr").string()) + launch(mixed, (mixed / "run.Txt").string()));
  // Polled rather than timed: a sanitizer build or a loaded machine starts the
  // program many times slower.
  EXPECT_TRUE(wait_for(
      [&] { return slurp(kept / "dq_debug.scr").find("Successfully completed script.") != std::string::npos; }));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_FALSE(fs::exists(kept / "rc"));
  EXPECT_FALSE(fs::exists(mixed / "rc"));
  EXPECT_TRUE(wait_for([&] { return fs::exists(kept / "pid") && fs::exists(mixed / "pid"); }));
  shell("kill $(cat " + (kept / "pid").string() + ") $(cat " + (mixed / "pid").string() + ")");
  EXPECT_TRUE(wait_for([&] { return fs::exists(kept / "rc") && fs::exists(mixed / "rc"); }));
  EXPECT_FALSE(fs::exists(mixed / "dq_debug.txt") || fs::exists(mixed / "dq_debug.Txt"));
}

// A mask saved as NIfTI beside the data, into a folder that cannot take it:
// the run fails, names the reason, and no file is left. Run again over the
// mask it saved, the script replaces it not.
TEST_F(batch_run, a_nifti_save_that_cannot_be_written_fails_the_run) {
  if (shell("unshare -rm true") != 0) GTEST_SKIP() << "no mount namespace for a read-only or full folder";
  const fs::path ct = dir / "data" / "ct";
  std::string made;
  ASSERT_EQ(
      shell("/usr/bin/python3 " + std::string(KEL_TEST_DATA) + "/make/make_thickness_tube.py " + ct.string(), &made), 0)
      << made;
  fs::create_directories(dir / "out");
  // The series opened from `data`, the tube imported and its mask saved beside it.
  const auto script = [&](const std::string &data) {
    return write_script("save.txt", "results_dir " + (dir / "out").string() + "\nopen " + data +
                                        " tube_000.dcm\nfunc IMPORT_SURFACE tube\nfunc SURFACE_CURRENT\n"
                                        "func SAVE_CURRENT_SURFACE nii\n");
  };
  // Writable: the mask is saved and the run succeeds.
  ASSERT_EQ(kelmorant({script(ct.string())}), 0) << slurp(dir / "stderr.txt") << slurp(dir / "dq_debug.txt");
  ASSERT_NE(slurp(dir / "dq_debug.txt").find(">>  run SAVE_CURRENT_SURFACE"), std::string::npos);
  fs::path saved;
  for (const auto &e : fs::directory_iterator(ct))
    if (e.path().string().ends_with(".nii.gz")) saved = e.path();
  ASSERT_FALSE(saved.empty()) << slurp(dir / "dq_debug.txt");
  const std::string before = slurp(saved);
  // Run again, the script names the mask it saved, which it does not replace.
  EXPECT_EQ(kelmorant({script(ct.string())}), 1) << slurp(dir / "stderr.txt");
  EXPECT_NE(slurp(dir / "dq_debug.txt")
                .find(">> ERROR: " + saved.string() +
                      " already exists, and a script does not replace a file whose name the program made up."),
            std::string::npos)
      << slurp(dir / "dq_debug.txt");
  EXPECT_EQ(slurp(saved), before);
  // Kept aside, so that the runs below meet the folder's own failure.
  const fs::path kept = dir / "kept.nii.gz";
  fs::rename(saved, kept);

  // The folder mounted read-only, and a small file system filled up around a
  // copy of it.
  const std::string full = (dir / "full").string();
  fs::create_directories(full);
  struct failing_folder {
    const char *name;
    std::string mounts;
    std::string data;    // where the script opens the series
    std::string message; // the warning, cut before its last line feed
  };
  const failing_folder folders[] = {
      {"read-only", "mount --bind " + ct.string() + " " + ct.string() + " && mount -o remount,bind,ro " + ct.string(),
       ct.string(), "Couldn't open NIfTI file '" + saved.string() + "' for writing: Read-only file system."},
      {"full",
       "mount -t tmpfs -o size=1m tmpfs " + full + " && cp -r " + ct.string() + " " + full +
           "/ct && (dd if=/dev/zero of=" + full + "/filler bs=4k 2>/dev/null; true)",
       full + "/ct",
       "Couldn't write NIfTI file '" + full + "/ct/" + saved.filename().string() + "': No space left on device."},
  };
  for (const failing_folder &f : folders) {
    SCOPED_TRACE(f.name);
    fs::remove(dir / "dq_debug.txt");
    EXPECT_EQ(kelmorant({script(f.data)}, f.mounts), 1) << slurp(dir / "stderr.txt") << slurp(dir / "dq_debug.txt");
    const std::string debug = slurp(dir / "dq_debug.txt");
    EXPECT_NE(debug.find(">> WARNING: " + f.message), std::string::npos) << debug;
    EXPECT_NE(debug.find(">> ERROR: SAVE_CURRENT_SURFACE saved no file "), std::string::npos) << debug;
    EXPECT_EQ(debug.find("Successfully completed script."), std::string::npos) << debug;
  }
  // The read-only folder took no mask (the full one went with its namespace).
  EXPECT_FALSE(fs::exists(saved));
  EXPECT_EQ(slurp(kept), before);
}

// Surface files meshio wrote, one whole and three that cannot be imported: each
// bad one fails the run with the reader's warning and the function's error.
TEST_F(batch_run, a_surface_that_cannot_be_imported_fails_the_run) {
  const fs::path ct = dir / "ct";
  std::string made;
  ASSERT_EQ(shell("/usr/bin/python3 " + make_run + " " + ct.string(), &made), 0) << made;
  ASSERT_EQ(
      shell("/usr/bin/python3 " + std::string(KEL_TEST_DATA) + "/make/make_bad_surfaces.py " + ct.string(), &made), 0)
      << made;
  fs::create_directories(dir / "out");
  const struct {
    const char *file;
    int status;
  } rows[] = {{"whole.ply", 0}, {"cut.ply", 1}, {"claims.ply", 1}, {"junk.wrl", 1}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.file);
    fs::remove(dir / "dq_debug.txt");
    const std::string script =
        write_script("import.txt", "results_dir " + (dir / "out").string() + "\nopen " + ct.string() +
                                       " ct_000.dcm\nfunc IMPORT_SURFACE " + r.file + "\nfunc SAVE_3D s\n");
    EXPECT_EQ(kelmorant({script}), r.status) << slurp(dir / "stderr.txt") << slurp(dir / "dq_debug.txt");
    const std::string debug = slurp(dir / "dq_debug.txt");
    const std::string error = ">> ERROR: IMPORT_SURFACE imported no surface from " + (ct / r.file).string();
    if (r.status == 0) {
      EXPECT_NE(debug.find(">>  run IMPORT_SURFACE"), std::string::npos) << debug;
      EXPECT_EQ(debug.find(error), std::string::npos) << debug;
      EXPECT_NE(debug.find("Successfully completed script."), std::string::npos) << debug;
    } else {
      EXPECT_NE(debug.find(">> WARNING: Could not parse the surface file"), std::string::npos) << debug;
      EXPECT_NE(debug.find(error), std::string::npos) << debug;
      EXPECT_EQ(debug.find(">>  run IMPORT_SURFACE"), std::string::npos) << debug;
      EXPECT_EQ(debug.find("Successfully completed script."), std::string::npos) << debug;
    }
  }
}

// A data file whose frame count, frame list and frame lines claim more frames
// than the DICOM file of four frames it names (pydicom's) holds: the open is
// refused at once with what the file holds, and the run fails with it.
TEST_F(batch_run, a_data_file_claiming_more_frames_than_its_dicom_file_holds_fails_the_run) {
  const fs::path data = dir / "data";
  fs::create_directories(data);
  const fs::path four = data / "four.dcm";
  std::string made;
  ASSERT_EQ(shell("/usr/bin/python3 " + std::string(KEL_TEST_DATA) + "/make/make_four_frames.py " + four.string() +
                      " " + (dir / "four.raw").string(),
                  &made),
            0)
      << made;
  for (long frames : {4L, 200L, 900000L}) {
    SCOPED_TRACE(frames);
    write_frames_claim(data / "claim.dq", frames, "four.dcm", true);
    fs::remove(dir / "dq_debug.txt");
    const std::string script = write_script("open.txt", "results_dir " + dir.string() + "\nopen " + data.string() +
                                                            " claim.dq\nfunc SAVE_3D s\n");
    const int status = kelmorant({script});
    const std::string debug = slurp(dir / "dq_debug.txt");
    if (frames == 4) {
      EXPECT_EQ(status, 0) << slurp(dir / "stderr.txt") << debug;
      EXPECT_NE(debug.find("Successfully completed script."), std::string::npos) << debug;
      continue;
    }
    EXPECT_EQ(status, 1) << slurp(dir / "stderr.txt") << debug;
    // The reason names the DICOM file; the data file refused leads it.
    EXPECT_NE(debug.find(">> ERROR: claim.dq: File specifies " + std::to_string(frames) +
                         " frames of 32 x 32 pixels, which cannot be read. The image data " + four.string() +
                         " holds no more than 4 frames."),
              std::string::npos)
        << debug;
    EXPECT_EQ(debug.find("Successfully completed script."), std::string::npos) << debug;
  }
}

// Every file under `root` with its bytes, but the run's own output and what lies
// in `skip`.
std::map<std::string, std::string> files_but_output(const fs::path &root, const fs::path &skip) {
  std::map<std::string, std::string> files = files_under(root);
  std::erase_if(files, [&](const auto &f) {
    const std::string name = fs::path(f.first).filename().string();
    return name == "dq_debug.txt" || name == "stderr.txt" || f.first.starts_with(skip.string() + "/");
  });
  return files;
}

// An open line that lists no file fails the run before its body runs: no save
// lands in the settings or the results folder, and no file changes.
TEST_F(batch_run, an_open_line_that_lists_no_file_fails_the_run_and_writes_nothing) {
  const fs::path data = dir / "data", empty = dir / "empty", out = dir / "out", settings = dir / "settings";
  for (const fs::path &p : {data, empty, out, settings})
    fs::create_directories(p);
  for (const char *name : {"a.dq", "b.dq", "c.dq"})
    std::ofstream(data / name) << "RES_BUF_FRAMES 0\n";
  const std::string opens[] = {"open " + empty.string(), "open " + data.string() + " *.DQ",
                               "open 5-9 " + data.string()};
  for (const std::string &open : opens) {
    SCOPED_TRACE(open);
    fs::remove(dir / "dq_debug.txt");
    const std::string script = write_script("run.txt", "results_dir " + out.string() + "\n" + open +
                                                           "\nfunc SURFACE_ALL\nfunc FILE_SAVE\nclose\n");
    const std::map<std::string, std::string> before = files_but_output(dir, settings);
    EXPECT_EQ(kelmorant({script}, "", settings), 1) << slurp(dir / "stderr.txt");
    const std::string debug = slurp(dir / "dq_debug.txt");
    EXPECT_NE(debug.find(">> ERROR: In line 2 of Script. Open lists no file: "), std::string::npos) << debug;
    EXPECT_EQ(debug.find("run FILE_SAVE"), std::string::npos) << debug;
    EXPECT_EQ(debug.find("Successfully completed script."), std::string::npos) << debug;
    EXPECT_TRUE(fs::is_empty(out));
    for (const auto &e : fs::recursive_directory_iterator(settings))
      EXPECT_FALSE(e.path().extension() == ".dq" || e.path().extension() == ".dxi") << e.path();
    EXPECT_EQ(files_but_output(dir, settings), before);
  }
}

// A param on what the data file says of the frames it loaded (their size and
// count, the kind of data, the frame list, the frames file and its lines) fails
// the run before the save, naming the key: the data file and its frames stay
// as they were, and a huge count hangs nothing. Another document's shorter
// frames file lies beside them.
TEST_F(batch_run, a_param_on_the_loaded_frames_size_fails_the_run_and_the_save_never_happens) {
  const fs::path data = dir / "data";
  fs::create_directories(data);
  fs::copy(fs::path(KEL_TEST_DATA) / "dq" / "posed.dq", data / "posed.dq");
  fs::copy(fs::path(KEL_TEST_DATA) / "dq" / "posed.dxi", data / "posed.dxi");
  fs::copy(fs::path(KEL_TEST_DATA) / "dq" / "short.dq", data / "short.dq");
  fs::copy(fs::path(KEL_TEST_DATA) / "dq" / "short.dxi", data / "short.dxi");
  for (const char *param :
       {"RES_BUF_WIDTH 100000", "RES_BUF_HEIGHT 3", "RES_BUF_FRAMES 500", "RES_BUF_FRAMES 1000000000",
        "RES_FRAME_SIZE 100", "RES_BUF_DICOM true", "RES_BUF_RF true", "RES_POS_REC false",
        "RES_BIN_IM_FILENAME short.dxi", "RES_DICOM_FRAME_LIST 5 6 7", "IM 0 1 2 3 4 5 6"}) {
    SCOPED_TRACE(param);
    fs::remove(dir / "dq_debug.txt");
    const std::string script =
        write_script("run.txt", "results_dir " + dir.string() + "\nopen " + data.string() + " posed.dq\nparam " +
                                    param + "\nfunc SURFACE_ALL\nfunc FILE_SAVE\n");
    const std::map<std::string, std::string> before = files_under(data);
    EXPECT_EQ(kelmorant({script}), 1) << slurp(dir / "stderr.txt");
    const std::string debug = slurp(dir / "dq_debug.txt");
    const std::string label = std::string(param).substr(0, std::string(param).find(' '));
    EXPECT_NE(debug.find(">> ERROR: " + label + " describes the loaded frames or their file"), std::string::npos)
        << debug;
    EXPECT_EQ(debug.find("run FILE_SAVE"), std::string::npos) << debug;
    EXPECT_EQ(files_under(data), before);
  }
}

// A ".txt" script named last is a batch run whatever option comes before it: the
// run ends by itself with the script's status.
TEST_F(batch_run, an_option_before_a_txt_script_still_ends_the_run_with_its_status) {
  const std::string good = "results_dir " + dir.string() + "\nfunc SAVE_3D s\n";
  const std::string bad = "results_dir " + dir.string() + "\nbogus line\n";
  const struct {
    const char *option;
    const std::string &text;
    int status;
  } rows[] = {{"-s", good, 0}, {"-s", bad, 1}, {"-sc", good, 0}, {"-sc", bad, 1}};
  for (const auto &r : rows) {
    fs::remove(dir / "dq_debug.txt");
    fs::remove(dir / "s000.png"); // saved by the row before: a script replaces no picture it named
    EXPECT_EQ(kelmorant({r.option, write_script("run.txt", r.text)}), r.status) << r.option << "\n"
                                                                                << r.text << slurp(dir / "stderr.txt");
    EXPECT_NE(slurp(dir / "dq_debug.txt").find(r.status == 0 ? "Successfully completed script." : "Error in Script."),
              std::string::npos)
        << r.option << "\n"
        << slurp(dir / "dq_debug.txt");
  }
}

// A settings folder that cannot be written (read-only, or a full disk) is reported
// on standard error; the run goes on and ends with the script's own status.
TEST_F(batch_run, a_settings_folder_that_cannot_be_written_stops_no_run) {
  const fs::path settings = dir / "settings";
  fs::create_directories(settings);
  fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string good = "results_dir " + dir.string() + "\nfunc SAVE_3D s\n";
  const std::string bad = "results_dir " + dir.string() + "\nbogus line\n";
  const struct {
    std::vector<std::string> options;
    const std::string &text;
    int status;
  } rows[] = {{{}, good, 0}, {{}, bad, 1}, {{"-s"}, good, 0}, {{"-sc"}, bad, 1}};
  for (const auto &r : rows) {
    fs::remove(dir / "dq_debug.txt");
    fs::remove(dir / "s000.png"); // saved by the row before: a script replaces no picture it named
    std::vector<std::string> args = r.options;
    args.push_back(write_script("run.txt", r.text));
    EXPECT_EQ(kelmorant(args, "", settings), r.status) << r.text << slurp(dir / "stderr.txt");
    EXPECT_NE(slurp(dir / "stderr.txt").find("Failed to update user configuration file " + settings.string()),
              std::string::npos)
        << slurp(dir / "stderr.txt");
    EXPECT_NE(slurp(dir / "dq_debug.txt").find(r.status == 0 ? "Successfully completed script." : "Error in Script."),
              std::string::npos)
        << slurp(dir / "dq_debug.txt");
  }
  EXPECT_TRUE(fs::is_empty(settings));
  fs::permissions(settings, fs::perms::owner_all);
}

// Renaming an object to a name of 5 MB from a script: the name is cut with a
// warning and the run ends as usual.
TEST_F(batch_run, a_script_renaming_an_object_to_five_megabytes_ends_the_run) {
  const std::string script = write_script("run.txt", "results_dir " + dir.string() + "\nfunc RENAME_CURRENT " +
                                                         std::string(5u << 20, 'n') + "\nfunc SAVE_3D s\n");
  EXPECT_EQ(kelmorant({script}), 0) << slurp(dir / "stderr.txt");
  const std::string debug = slurp(dir / "dq_debug.txt");
  EXPECT_NE(debug.find("Successfully completed script."), std::string::npos) << debug.substr(0, 2000);
  EXPECT_NE(debug.find("longer than 128 characters"), std::string::npos) << debug.substr(0, 2000);
}

// A fatal signal in the middle of a command-line run ends the program with the
// fatal-error notice on standard error; no box waits for a click.
TEST_F(batch_run, a_fatal_error_during_a_script_run_ends_the_program) {
  const std::string script = write_script("run.txt", "results_dir " + dir.string() +
                                                         "\nrepeat 1000000\nfunc ZOOM_3D up\nfunc ZOOM_3D down\nend\n");
  const fs::path pid = dir / "pid", rc = dir / "rc";
  shell("(" + program + " dir=" + dir.string() + " " + script + " >/dev/null 2>" + (dir / "stderr.txt").string() +
        " & echo $! >" + pid.string() + "; wait $!; echo $? >" + rc.string() + ") >/dev/null 2>&1 &");
  ASSERT_TRUE(wait_for([&] { return !slurp(pid).empty(); }));
  const std::string process = slurp(pid).substr(0, slurp(pid).find('\n'));
  // The main window is shown just before the command line is handled.
  ASSERT_TRUE(wait_for([&] { return shell("xdotool search --onlyvisible --pid " + process + " >/dev/null") == 0; }));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_FALSE(fs::exists(rc)) << "the script ended before the signal" << slurp(dir / "dq_debug.txt");
  shell("kill -SEGV " + process);
  const bool ended = wait_for([&] { return fs::exists(rc); });
  if (!ended) shell("kill -KILL " + process);
  ASSERT_TRUE(ended) << "still running long after the signal";
  // The status file may be there a moment before its number.
  wait_for([&] { return !slurp(rc).empty(); });
  EXPECT_NE(std::atoi(slurp(rc).c_str()), 0);
  EXPECT_NE(slurp(dir / "stderr.txt").find("There has been a fatal error and Kelmorant must now close."),
            std::string::npos)
      << "status " << slurp(rc) << slurp(dir / "stderr.txt");
}

} // namespace

// numpy's six-insert phantom as a CT series, its ends marked by two landmarks in
// the first frame; the calibration's three results go to the results file.
TEST_F(batch_run, a_script_calibrates_a_phantom_series_to_bone_mineral_density) {
  const std::string make = std::string(KEL_TEST_DATA) + "/make/make_bmd_phantoms.py";
  ASSERT_EQ(shell("/usr/bin/python3 " + make + " " + (dir / "bmd").string()), 0);
  double truth_scale = 0, truth_offset = 0;
  std::istringstream truth(slurp(dir / "bmd" / "six.txt"));
  for (std::string word; truth >> word;)
    if (word == "truth") truth >> truth_scale >> truth_offset;
  ASSERT_GT(truth_scale, 0);
  fs::create_directories(dir / "out");
  auto script = [&](const std::string &b_x) {
    return write_script("run.txt", "results_dir " + (dir / "out").string() +
                                       "\nwrite_header RES_DICOM_BMD_SCALE RES_DICOM_BMD_OFFSET "
                                       "RES_DICOM_BMD_PHANTOM\nopen " +
                                       (dir / "bmd" / "six_dicom").string() +
                                       " ct_000.dcm\nparam LANDMARK 2D 5 12.5 0 A\nparam LANDMARK 2D " + b_x +
                                       " 12.5 0 B\nfunc DICOM_CALIBRATE\nwrite\n");
  };
  ASSERT_EQ(kelmorant({script("20")}), 0) << slurp(dir / "stderr.txt") << slurp(dir / "dq_debug.txt");
  std::string last;
  std::istringstream lines(slurp(dir / "out" / "log.txt"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) last = line;
  std::vector<std::string> fields;
  std::istringstream split(last);
  for (std::string f; std::getline(split, f, ',');)
    fields.push_back(f);
  ASSERT_GE(fields.size(), 3u) << last;
  const double scale = std::atof(fields[fields.size() - 3].c_str()),
               offset = std::atof(fields[fields.size() - 2].c_str());
  EXPECT_NEAR(scale, truth_scale, 0.005 * truth_scale) << last;
  EXPECT_NEAR(offset, truth_offset, 0.005 * std::fabs(truth_offset)) << last;
  EXPECT_EQ(fields.back(), "QRM-BDC 6 insert HA") << last;

  // The far end beyond the image: the run fails with the notice.
  fs::remove(dir / "dq_debug.txt");
  EXPECT_EQ(kelmorant({script("40")}), 1) << slurp(dir / "stderr.txt");
  EXPECT_NE(slurp(dir / "dq_debug.txt")
                .find(">> ERROR: Calibration is not possible: one of the landmarks is outside the CT data"),
            std::string::npos)
      << slurp(dir / "dq_debug.txt");
}
