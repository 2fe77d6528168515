// The built program asked on its command line what it does not do: "--help"
// answers on standard output with the forms the line takes and ends with
// status 0, with no display to open a window on; an option the program lacks
// is told on standard error with the same forms, and the program ends with a
// status other than 0 without waiting for anyone. A file that is not a script,
// given to -s, is refused in the window too, and a long message stands whole on
// the screen; those screens are saved for a person to look at.

#include "hung_run.h"
#include "support/command_output.h"
#include "support/file_text.h"

#include "app/logic/shell_logic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string command_program = KEL_PROGRAM;

class command_line : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kel_e2e_XXXXXX";
    dir = fs::path(mkdtemp(tmpl));
  }
  void TearDown() override { fs::remove_all(dir); }

  struct answer {
    int status = -1;
    std::string out, err;
  };
  // The program with the arguments ("@" stands for the test's folder), with or
  // without the display; ended once hung (status 124 then).
  answer run(const std::vector<std::string> &args, bool display, const std::string &locale = "") const {
    // A home of its own: nothing the program might write lands elsewhere.
    std::string command = "timeout " + std::to_string(hung_after_s) + " env " + (display ? "" : "-u DISPLAY ") +
                          (locale.empty() ? "" : "LC_ALL=" + locale + " ") + "HOME='" + dir.string() + "' " + command_program;
    for (const std::string &a : args)
      command += " '" + placed(a) + "'";
    int status = 0;
    command_output(command + " >" + (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string(), &status);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out.txt"), slurp(dir / "err.txt")};
  }
  std::string placed(std::string a) const {
    for (size_t at; (at = a.find('@')) != std::string::npos;)
      a.replace(at, 1, dir.string() + "/");
    return a;
  }

  static std::string output(const std::string &command) {
    int status = 0;
    return command_output(command, &status);
  }

  fs::path dir;
};

TEST_F(command_line, help_and_options_the_program_lacks_are_answered_where_they_were_asked) {
  const std::string forms = command_line_forms().utf8_string() + "\n";
  fs::copy_file(fs::path(KEL_TEST_DATA) / "nifti/ct_int16.nii.gz", dir / "ct.nii.gz");
  struct row {
    const char *name;
    std::vector<std::string> args;
    bool display;
    int status;
    std::string out, err;
  };
  const row rows[] = {
      {"help without a display", {"--help"}, false, 0, forms, ""},
      {"help among other arguments", {"dir=@", "--help", "@ct.nii.gz"}, false, 0, forms, ""},
      {"help with a display", {"--help"}, true, 0, forms, ""},
      {"an option the program lacks",
       {"--foo"},
       true,
       usage_status,
       "",
       "The argument --foo is not an option of Kelmorant.\n\n" + forms},
      {"an option before a file",
       {"dir=@", "-x", "@ct.nii.gz"},
       true,
       usage_status,
       "",
       "The argument -x is not an option of Kelmorant.\n\nThe image data " + (dir / "ct.nii.gz").string() +
           " named on the command line was not opened: image data is opened from the command line only when it is "
           "named alone.\nOpen it using 'file', 'open'.\n\n" +
           forms},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    const answer a = run(r.args, r.display);
    EXPECT_EQ(a.status, r.status);
    EXPECT_EQ(a.out, r.out);
    EXPECT_EQ(a.err, r.err);
    // Nothing was started: no settings were written.
    EXPECT_FALSE(fs::exists(dir / ".kelmorant.ini"));
    EXPECT_FALSE(fs::exists(dir / ".Kelmorant"));
  }
  // A file named in Latin-1 (the one byte 0xE9) reaches the program by its
  // bytes, under a locale of UTF-8, where it has no form, and of ASCII alike;
  // the byte is told by its value.
  fs::copy_file(fs::path(KEL_TEST_DATA) / "nifti/ct_int16.nii.gz", dir / "c\xE9.nii.gz");
  for (const char *locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    const answer a = run({"dir=@", "-x", "@c\xE9.nii.gz"}, true, locale);
    EXPECT_EQ(a.status, usage_status);
    EXPECT_EQ(a.err, "The argument -x is not an option of Kelmorant.\n\nThe image data " + dir.string() +
                         "/c\\xE9.nii.gz named on the command line was not opened: image data is opened from the "
                         "command line only when it is named alone.\nOpen it using 'file', 'open'.\n\n" +
                         forms);
  }
}

// What the program says in its window about its command line: a file that is
// not a script given to -s, and image data named after the settings folder
// (whose message, with a long folder name, is wider than any screen unless it
// is wrapped). Each box comes up in the window, whole and within the screen.
TEST_F(command_line, what_the_window_says_about_the_line_stands_whole_on_the_screen) {
  const fs::path deep = dir / (std::string(70, 'a') + "_folder_named_at_length") / std::string(60, 'b');
  fs::create_directories(deep);
  fs::copy_file(fs::path(KEL_TEST_DATA) / "nifti/ct_int16.nii.gz", deep / "ct.nii.gz");
  const std::string screen = output("xdotool getdisplaygeometry");
  const int screen_w = std::atoi(screen.c_str()), screen_h = std::atoi(screen.substr(screen.find(' ') + 1).c_str());
  ASSERT_GT(screen_w, 0) << screen;
  struct row {
    const char *name;
    std::vector<std::string> args;
    const char *caption; // the end of the box's caption
    std::string err;     // what standard error holds too
    const char *picture;
  };
  const row rows[] = {
      {"a binary file given to -s",
       {"dir=" + dir.string(), "-s", (deep / "ct.nii.gz").string()},
       " Error$",
       "The script " + (deep / "ct.nii.gz").string() + " was not run: it holds binary data, not the text of a script.",
       "command_line_refusal.png"},
      {"image data after the settings folder",
       {"dir=" + deep.string(), (deep / "ct.nii.gz").string()},
       " Warning$",
       "",
       "command_line_long_message.png"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string command =
        "exec timeout " + std::to_string(hung_after_s) + " env HOME='" + dir.string() + "' " + command_program;
    for (const std::string &a : r.args)
      command += " '" + a + "'";
    command += " 2>'" + (dir / "err.txt").string() + "' >/dev/null";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    std::string found;
    for (int i = 0; i < 10 * hung_after_s && found.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      found = output(std::string("xdotool search --onlyvisible --name '") + r.caption + "' 2>/dev/null");
    }
    int x = -1, y = -1, w = 0, h = 0;
    if (!found.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500)); // laid out and painted
      output("import -window root '" + (fs::current_path() / r.picture).string() + "'");
      const std::string window = found.substr(0, found.find('\n'));
      std::istringstream in(output("xdotool getwindowgeometry --shell " + window));
      for (std::string line; std::getline(in, line);) {
        const int v = std::atoi(line.substr(line.find('=') + 1).c_str());
        if (line.rfind("X=", 0) == 0) x = v;
        if (line.rfind("Y=", 0) == 0) y = v;
        if (line.rfind("WIDTH=", 0) == 0) w = v;
        if (line.rfind("HEIGHT=", 0) == 0) h = v;
      }
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_FALSE(found.empty()) << "no box in the window";
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, screen_w) << "wider than the screen: " << w;
    EXPECT_LE(y + h, screen_h) << "taller than the screen: " << h;
    if (!r.err.empty()) {
      EXPECT_NE(slurp(dir / "err.txt").find(r.err), std::string::npos) << slurp(dir / "err.txt");
    }
  }
}

} // namespace
