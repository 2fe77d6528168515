// The thickness script of the end-to-end test over generated CT tubes, each
// run by the built program from the command line (under xvfb-run): open the
// tube, import its outer surface, rebuild the surface from the outlines, map
// thickness over it with the cortical density known and save the results.
// Each tube runs twice, once as above and once without the mapping and the
// saving, so the figures are seconds per data set, the share of them spent
// mapping and saving, and the mapped surface's vertices per second of it.
//
// Arguments (all optional): tubes, columns (= rows), slices, points round the
// tube, then "fitted" to map with every level fitted as a new user has it in
// place of CBM v1 with the cortical density given; 10 256 128 160 unless
// given.

#include "bench_common.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The vertices of the surface the mapping saved: the PLY beside its
// thickness values (the cortex's layers are saved as PLYs of their own).
long saved_vertices(const bench_dir &dir) {
  const std::string values = "_thick_dat.bin";
  for (const auto &f : std::filesystem::directory_iterator(std::filesystem::path(dir / "out"))) {
    const std::string name = f.path().string();
    if (name.size() <= values.size() || name.compare(name.size() - values.size(), values.size(), values) != 0) continue;
    std::ifstream in(name.substr(0, name.size() - values.size()) + ".ply");
    std::string word;
    while (in >> word && word != "end_header")
      if (word == "vertex") {
        long n = 0;
        in >> n;
        return n;
      }
  }
  return 0;
}

double run_script(const bench_dir &dir, const std::string &program, const std::string &tube, bool map, bool fitted) {
  const std::string script = dir / (tube + (map ? "_map.txt" : "_base.txt"));
  std::ofstream(script) << "results_dir " << (dir / "out") << "\nopen " << (dir / tube)
                        << " tube_000.dcm\nfunc IMPORT_SURFACE tube\nfunc SURFACE_CURRENT\n"
                        << (fitted ? "" : "param THICKNESS_TYPE 3\nparam THICKNESS_B 1800\n") << "loop\n"
                        << (map ? "func THICKNESS_SURF_FIT\nfunc THICKNESS_SURF_SAVE\n" : "") << "write fit\nend\n";
  return best_of(1, "timeout 1800 " + quoted(program) + " dir=" + quoted(dir / "home") + " " + quoted(script) +
                        " >/dev/null 2>&1");
}

} // namespace

int main(int argc, char **argv) {
  const int tubes = argc > 1 ? std::atoi(argv[1]) : 10;
  const std::string side = argc > 2 ? argv[2] : "256", slices = argc > 3 ? argv[3] : "128",
                    around = argc > 4 ? argv[4] : "160";
  const bool fitted = argc > 5 && std::string(argv[5]) == "fitted";
  bench_dir dir("kel_bench_thickness");
  const std::string program = std::filesystem::path(self_path()).parent_path() / "kelmorant";
  const std::string make = std::string(KEL_SOURCE_DIR) + "/tests/data/make/make_thickness_tube.py";
  std::filesystem::create_directories(dir / "home");
  std::filesystem::create_directories(dir / "out");
  long vertices = 0, mapped = 0;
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
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directories(dir / "out");
    const double with_map = run_script(dir, program, tube, true, fitted);
    mapped = saved_vertices(dir);
    const double without = run_script(dir, program, tube, false, fitted);
    if (with_map < 0 || without < 0) {
      std::printf("kelmorant failed on tube %d\n", t);
      return 1;
    }
    std::printf("tube %d: %.2f s with mapping, %.2f s without, %ld vertices mapped: %.0f vertices/s\n", t, with_map,
                without, mapped, with_map > without ? mapped / (with_map - without) : 0.0);
    full += with_map;
    base += without;
  }
  std::printf("%d tubes of %s x %s x %s (imported surface %ld vertices), %s: %.2f s per data set, %.0f%% mapping "
              "and saving\n",
              tubes, side.c_str(), side.c_str(), slices.c_str(), vertices,
              fitted ? "every level fitted" : "CBM v1 with the density given", full / tubes,
              full > 0 ? 100 * (full - base) / full : 0.0);
  return 0;
}
