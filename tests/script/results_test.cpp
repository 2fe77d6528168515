// Result lines and the results file of a run.

#include "script_fixture.h"

#include "resources/write_gate.h"

#include <sys/resource.h>
#include <wx/log.h>

#include <csignal>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class script_results : public script_fixture {
protected:
  void SetUp() override {
    script_fixture::SetUp();
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "trial" / "knee");
    std::ofstream(dir / "trial" / "knee" / "scan1.dq") << "x";
  }
};

TEST_F(script_results, lines_appended_per_write_and_per_run) {
  host.surfaces = {{"(none)", "tibia bone "}, 1, {}};
  const wxString script_text = "script_name study\nresults_dir " + at("out") + " 0,-1\nwrite_header XSCALE\nopen " +
                               at("trial/knee") + L"\nwrite left\nwrite l\u00e9\n";
  ASSERT_TRUE(run(script_text)) << printed;
  const wxString log = at("out/log_study.txt");
  EXPECT_TRUE(printed_line(">>  Writing results to file '" + log + "' in results directory."));
  const wxString scan = at("trial/knee/scan1.dq");
  const std::string header = "File number,Full file name,Results file name,Current surface,RES_XSCALE\n";
  const std::string first = ("1," + scan + ",scan1_knee_left_study_tibia_bone,tibia bone ,0.010000\n").utf8_string();
  const std::string second =
      ("1," + scan + L",scan1_knee_l\u00e9_study_tibia_bone,tibia bone ,0.010000\n").utf8_string();
  EXPECT_EQ(slurp(log.ToStdString()), header + first + second);
  EXPECT_EQ(res->RES_SCRIPT_RESULTS_NAME->read(nullptr), "INITIAL_STATE"); // reset after the run

  // A second run appends; the file stays UTF-8 without a byte-order mark.
  ASSERT_TRUE(run(script_text));
  const std::string both = slurp(log.ToStdString());
  EXPECT_EQ(both, header + first + second + header + first + second);
  EXPECT_NE(both.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(both.find('\r'), std::string::npos);
}

TEST_F(script_results, fields_without_files_or_surface) {
  // No file list: the line starts with the full path; no folder set: the script's folder.
  res->RES_SCRIPT_FILENAME->write(wxFileName(at("out/s.txt")));
  res->RES_ASCII_FILENAME->write(wxFileName(at("trial/knee/scan1.dq")));
  host.surfaces = {{"(none)"}, 0, {}};
  ASSERT_TRUE(run("write t\nwrite\n")) << printed;
  EXPECT_EQ(slurp(dir / "out" / "log.txt"),
            ("" + at("trial/knee/scan1.dq") + ",t_(none),(none)\n" + at("trial/knee/scan1.dq") + ",(none),(none)\n")
                .ToStdString());
  EXPECT_FALSE(fs::exists("INITIAL_STATE"));
}

TEST_F(script_results, an_unwritable_results_file_stops_the_run) {
  fs::create_directories(dir / "out" / "log_study.txt"); // a folder where the file should be
  EXPECT_FALSE(run("script_name study\nresults_dir " + at("out") + "\nwrite a\nfunc ZOOM_3D up\n"));
  // The gate's refusal before it says why.
  EXPECT_TRUE(printed_line(">> ERROR: Unable to write to results log file '" + at("out/log_study.txt") + "'"))
      << printed;
  EXPECT_TRUE(host.calls.empty());
  EXPECT_FALSE(printed_line(">>  Successfully completed script."));
}

TEST_F(script_results, a_results_write_cut_short_leaves_the_earlier_results_as_they_were) {
  const std::string earlier = "1,a.dq,a,(none)\n";
  std::ofstream(dir / "out" / "log_study.txt") << earlier;
  // The file may grow by a few bytes only: the append stops part way.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = earlier.size() + 5;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ran = run("script_name study\nresults_dir " + at("out") + "\nwrite a\nfunc ZOOM_3D up\n");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(printed_line(">> ERROR: Unable to write to results log file '" + at("out/log_study.txt") +
                           "': " + wxSysErrorMsgStr(EFBIG)))
      << printed;
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(slurp(dir / "out" / "log_study.txt"), earlier);
}

// A line the write gate refused is dropped: the script's end does not try it
// again, although the gate would now let it through (as it did when the
// refusal was for a document the script had closed since).
TEST_F(script_results, a_line_the_gate_refused_is_never_written_later) {
  static std::vector<wxString> asked;
  asked.clear();
  write_gate_watch = [](const write_target &t) {
    asked.push_back(t.path);
    return asked.size() == 1; // refuses the first file it is asked about
  };
  const bool ran = run("script_name study\nresults_dir " + at("out") + "\nwrite a\n");
  write_gate_watch = nullptr;
  EXPECT_FALSE(ran);
  const wxString log_file = at("out/log_study.txt");
  EXPECT_EQ(asked, (std::vector<wxString>{log_file}));
  EXPECT_FALSE(fs::exists(log_file.utf8_string()));
  EXPECT_TRUE(printed_line(">> ERROR: Unable to write to results log file '" + log_file + "'")) << printed;
}

TEST_F(script_results, screenshots_numbered_per_stem_in_each_run) {
  host.shown_planes = {0};
  ASSERT_TRUE(run("results_dir " + at("out") +
                  "\nfunc SAVE_3D knee\nfunc SAVE_3D knee\nfunc SAVE_REVIEW knee\nfunc SAVE_ORTHO_LEFT knee\n"
                  "func SAVE_3D hip\nfunc SAVE_3D ../x\n") == false);
  std::vector<wxString> paths;
  for (const script_call &c : host.calls)
    paths.push_back(c.picture_path);
  // The orthogonal view was not shown: refused, and its number not used.
  EXPECT_EQ(paths, (std::vector<wxString>{at("out/knee000.png"), at("out/knee001.png"), at("out/knee002.png")}));
  EXPECT_TRUE(printed_line(">> ERROR: Window not currently active for SAVE_ORTHO_LEFT"));
  host.calls.clear();
  ASSERT_TRUE(run("results_dir " + at("out") + "\nfunc SAVE_RESLICE knee\nfunc SAVE_3D ../x\n")) << printed;
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0].picture_path, at("out/knee000.png"));
  EXPECT_EQ(host.calls[1].picture_path, at("out/___x000.png"));
}

} // namespace
