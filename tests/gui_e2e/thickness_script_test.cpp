// A command-line script maps cortical thickness over an imported surface of a
// CT tube and saves the results: the program ends by itself with success, and
// the saved set holds one value per vertex of the surface saved beside it,
// measuring the tube's wall.

#include "hung_run.h"

#include "support/command_output.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

const std::string script_program = KEL_PROGRAM;
const std::string make_tube = std::string(KEL_TEST_DATA) + "/make/make_thickness_tube.py";

int shell(const std::string &command, std::string *out = nullptr) {
  int status = 0;
  const std::string text = command_output(command, &status);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The one file in dir whose name ends with suffix, or an empty path.
fs::path one_ending(const fs::path &dir, const std::string &suffix) {
  fs::path found;
  for (const auto &e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
      if (!found.empty()) return fs::path();
      found = e.path();
    }
  }
  return found;
}

// Writes the CT tube into dir/ct, then runs the program on a script that opens
// it, imports and updates the tube's surface, runs the given lines and maps
// the thickness in a loop, its results going to dir/out. Gives the run's
// exit status; the run's log stays in dir/dq_debug.txt.
int run_tube_script(const fs::path &dir, const std::string &settings, const std::string &loop_body) {
  std::string made;
  if (shell("/usr/bin/python3 " + make_tube + " " + (dir / "ct").string(), &made) != 0) {
    ADD_FAILURE() << made;
    return -1;
  }
  fs::create_directories(dir / "out");
  const fs::path script = dir / "tube.txt";
  std::ofstream(script) << "results_dir " << (dir / "out").string() << "\nopen " << (dir / "ct").string()
                        << " tube_000.dcm\nfunc IMPORT_SURFACE tube\nfunc SURFACE_CURRENT\n"
                        << settings << "loop\n"
                        << loop_body << "end\n";
  return shell("timeout " + std::to_string(hung_after_s) + " " + script_program + " dir=" + dir.string() + " '" +
               script.string() + "' 2>" + (dir / "stderr.txt").string() + " >/dev/null");
}

TEST(thickness_script, a_batch_run_maps_a_ct_tube_and_saves_its_thickness) {
  char tmpl[] = "/tmp/kel_tube_XXXXXX";
  const fs::path dir(mkdtemp(tmpl));
  const int status = run_tube_script(dir, "param THICKNESS_TYPE 3\nparam THICKNESS_B 1800\n",
                                     "func THICKNESS_SURF_FIT\nfunc THICKNESS_SURF_SAVE\nwrite fit\n");
  const std::string debug = slurp(dir / "dq_debug.txt");
  ASSERT_EQ(status, 0) << slurp(dir / "stderr.txt") << debug;
  EXPECT_EQ(debug.find("ERROR"), std::string::npos) << debug;

  const fs::path values = one_ending(dir / "out", "_thick_dat.bin");
  ASSERT_FALSE(values.empty()) << debug;
  // The set's files share the stem; the surface is saved beside them.
  const std::string stem = values.string().substr(0, values.string().size() - std::string("_thick_dat.bin").size());
  const fs::path errors = stem + "_thick_err.bin", mesh = stem + ".ply";
  ASSERT_TRUE(fs::exists(errors) && fs::exists(mesh)) << stem;
  // The saved surface's vertices as VTK reads them, and the wall's median
  // thickness over the vertices measured.
  const std::string check = "import os, sys, numpy as np, vtk\n"
                            "r = vtk.vtkPLYReader(); r.SetFileName(sys.argv[1]); r.Update()\n"
                            "n = r.GetOutput().GetNumberOfPoints()\n"
                            "v = np.fromfile(sys.argv[2], '<f8', offset=256)\n"
                            "e = np.fromfile(sys.argv[3], '<f8')\n"
                            "ok = e < 1e10\n"
                            "print(n, os.path.getsize(sys.argv[2]), ok.sum(), np.median(v[ok]) if ok.any() else -1)\n";
  std::ofstream(dir / "check.py") << check;
  std::string answer;
  ASSERT_EQ(shell("/usr/bin/python3 " + (dir / "check.py").string() + " " + mesh.string() + " " + values.string() +
                      " " + errors.string(),
                  &answer),
            0)
      << answer;
  std::istringstream fields(answer);
  long vertices = 0, bytes = 0, measured = 0;
  double median = -1;
  fields >> vertices >> bytes >> measured >> median;
  EXPECT_GT(vertices, 100);
  EXPECT_EQ(bytes, 256 + 8 * vertices);
  EXPECT_GT(measured, vertices / 2);
  std::printf("tube by script: %ld of %ld vertices measured, median thickness %.4f mm\n", measured, vertices, median);
  // The tube's wall is 2.0 mm thick.
  EXPECT_NEAR(median, 2.0, 0.2) << answer;

  // The run's log line names the object mapped.
  const fs::path log = one_ending(dir / "out", ".txt");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(slurp(log).find("tube"), std::string::npos) << slurp(log);
  fs::remove_all(dir);
}

// A setting the measurement cannot use fails the script's mapping, naming the
// setting, and the run ends with failure; before, the run mapped garbage (or
// another technique) and reported success.
TEST(thickness_script, a_setting_the_measurement_cannot_use_fails_the_run_naming_it) {
  struct refused_case {
    const char *line;
    const char *setting;
  };
  for (const refused_case &k : {refused_case{"param THICKNESS_GAUSS -0.03", "RES_THICKNESS_GAUSS"},
                                refused_case{"param THICKNESS_TYPE 99", "RES_THICKNESS_TYPE"}}) {
    SCOPED_TRACE(k.line);
    char tmpl[] = "/tmp/kel_tube_XXXXXX";
    const fs::path dir(mkdtemp(tmpl));
    const int status = run_tube_script(dir, std::string(k.line) + "\n", "func THICKNESS_SURF_FIT\nwrite fit\n");
    const std::string debug = slurp(dir / "dq_debug.txt");
    EXPECT_EQ(status, 1) << debug;
    EXPECT_NE(debug.find(std::string("ERROR: Thickness was not mapped: ") + k.setting), std::string::npos) << debug;
    EXPECT_EQ(debug.find("Successfully completed script"), std::string::npos) << debug;
    fs::remove_all(dir);
  }
}

} // namespace
