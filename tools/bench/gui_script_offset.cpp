// A script that steps the frame view 500 times (`repeat 500` of
// `func OFFSET_REVIEW right`) over a 20-frame posed CT run, run by the built
// program from the command line (under xvfb-run), with the default graphics and
// with `param RES_TRANSLUCENT_LAYERS 0`. Each figure is milliseconds per
// function: the run with 500 steps less the same run with none, over 500; the
// ratio row compares the two settings.

#include "bench_common.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int steps = 500;

// Seconds of the best of three runs of the program over a script of `steps`
// steps after `setting`.
double run_script(const bench_dir &dir, const std::string &program, const std::string &setting, int count) {
  const std::string script = dir / ("run_" + std::to_string(count) + ".txt");
  std::ofstream(script) << "results_dir " << dir.path.string() << "\nopen " << (dir / "ct") << " ct_000.dcm\n"
                        << setting << "repeat " << count << "\nfunc OFFSET_REVIEW right\nend\n";
  return best_of(3, "timeout 600 " + quoted(program) + " dir=" + quoted(dir / "home") + " " + quoted(script) +
                        " >/dev/null 2>&1");
}

} // namespace

int main() {
  bench_dir dir("kel_bench_script");
  const std::string program = std::filesystem::path(self_path()).parent_path() / "kelmorant";
  const std::string make = std::string(KEL_SOURCE_DIR) + "/tests/data/make/make_script_run.py";
  if (std::system(("/usr/bin/python3 " + quoted(make) + " " + quoted(dir / "ct") + " >/dev/null").c_str()) != 0) {
    std::printf("could not make the CT run\n");
    return 1;
  }
  std::filesystem::create_directories(dir / "home");
  double per_function[2] = {};
  const char *names[2] = {"default graphics", "RES_TRANSLUCENT_LAYERS 0"};
  const std::string settings[2] = {"", "param RES_TRANSLUCENT_LAYERS 0\n"};
  for (int i = 0; i < 2; ++i) {
    const double full = run_script(dir, program, settings[i], steps);
    const double none = run_script(dir, program, settings[i], 0);
    if (full < 0 || none < 0) {
      std::printf("%-44s kelmorant failed\n", names[i]);
      return 1;
    }
    per_function[i] = (full - none) / steps;
    std::printf("OFFSET_REVIEW right, %-24s %8.3f ms per function (%d in %.2f s, start-up %.2f s)\n", names[i],
                per_function[i] * 1000, steps, full, none);
  }
  print_row("ms per function: layers 0 vs default", per_function[1], "default", per_function[0]);
  return 0;
}
