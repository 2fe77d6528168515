// The thickness script of the end-to-end test over generated CT tubes, each
// run by the built program from the command line (under xvfb-run): open the
// tube, import its outer surface, rebuild the surface from the outlines, map
// thickness over it with the cortical density known and save the results.
// Each tube runs twice, once as above and once without the mapping and the
// saving, so the figures are seconds per data set and the share of them spent
// mapping and saving.
//
// Arguments (all optional): tubes, columns (= rows), slices, points round the
// tube; 10 256 128 160 unless given.

#include "bench_common.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

double run_script(const bench_dir &dir, const std::string &program, const std::string &tube, bool map) {
  const std::string script = dir / (tube + (map ? "_map.txt" : "_base.txt"));
  std::ofstream(script) << "results_dir " << (dir / "out") << "\nopen " << (dir / tube)
                        << " tube_000.dcm\nfunc IMPORT_SURFACE tube\nfunc SURFACE_CURRENT\n"
                        << "param THICKNESS_TYPE 3\nparam THICKNESS_B 1800\nloop\n"
                        << (map ? "func THICKNESS_SURF_FIT\nfunc THICKNESS_SURF_SAVE\n" : "") << "write fit\nend\n";
  return best_of(1, "timeout 1800 " + quoted(program) + " dir=" + quoted(dir / "home") + " " + quoted(script) +
                        " >/dev/null 2>&1");
}

} // namespace

int main(int argc, char **argv) {
  const int tubes = argc > 1 ? std::atoi(argv[1]) : 10;
  const std::string side = argc > 2 ? argv[2] : "256", slices = argc > 3 ? argv[3] : "128",
                    around = argc > 4 ? argv[4] : "160";
  bench_dir dir("kel_bench_thickness");
  const std::string program = std::filesystem::path(self_path()).parent_path() / "kelmorant";
  const std::string make = std::string(KEL_SOURCE_DIR) + "/tests/data/make/make_thickness_tube.py";
  std::filesystem::create_directories(dir / "home");
  std::filesystem::create_directories(dir / "out");
  long vertices = 0;
  double full = 0, base = 0;
  for (int t = 0; t < tubes; ++t) {
    const std::string tube = "tube" + std::to_string(t);
    const std::string made = dir / (tube + ".n");
    if (std::system(("/usr/bin/python3 " + quoted(make) + " " + quoted(dir / tube) + " " + side + " " + slices + " " +
                     around + " >" + quoted(made))
                        .c_str()) != 0) {
      std::printf("could not make tube %d\n", t);
      return 1;
    }
    std::ifstream(made) >> vertices;
    const double with_map = run_script(dir, program, tube, true);
    const double without = run_script(dir, program, tube, false);
    if (with_map < 0 || without < 0) {
      std::printf("kelmorant failed on tube %d\n", t);
      return 1;
    }
    std::printf("tube %d: %.2f s with mapping, %.2f s without\n", t, with_map, without);
    full += with_map;
    base += without;
  }
  std::printf("%d tubes of %s x %s x %s (imported surface %ld vertices): %.2f s per data set, %.0f%% mapping and "
              "saving\n",
              tubes, side.c_str(), side.c_str(), slices.c_str(), vertices, full / tubes,
              full > 0 ? 100 * (full - base) / full : 0.0);
  return 0;
}
