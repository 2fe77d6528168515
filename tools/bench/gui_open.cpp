// Opening a lossless-JPEG CT file of N frames in the running program (a
// script's `open`, run by the built program from the command line, under
// xvfb-run) against loading the same file headless, in one run: each round
// runs the program once over a script that opens the file and once over one
// that opens nothing (the program's open is the difference), and the headless
// load in a process of its own (timed inside it, around the load as File, Open
// does it). The order of the three changes from round to round; the rows are
// medians of the rounds, and the ratio row the median of the rounds' ratios,
// in wall seconds and in CPU seconds (on a busy machine the start-up's wall
// time swings by more than the open costs; the CPU seconds do not).
// The open runs also log the program's stages (KEL_STAGE_TIMES): from the
// script's open to the frames loaded, to the document applied, to the first
// picture of the frames in the frame view and in the 3D view, and the close;
// their medians are printed, and the open up to both pictures against the
// headless load.
// The data, a 512 x 512 x N int16 CT-like volume, is written at run time by
// pydicom and compressed by dcmcjpeg.
//
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench_gui_open [--frames N] [--rounds R]
//      (N defaults to 300, R to 5)

#include "bench_load.h"
#include "bench_pairs.h"
#include "run_python.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string make_script(const std::string &file, long n) {
  return std::string(ct_phantom_python()) + ct_dicom_python() + "n, side, root = " + std::to_string(n) +
         ", 512, '1.2.826.0.1.3680043.9.7777.302'\n"
         "ds = ct_dataset(root, root + '.2', n, 0, side)\n"
         "ds.PixelData = np.stack([np.round(ct_slice(k, n, side) + 1024).astype(np.int16) for k in "
         "range(n)]).tobytes()\n"
         "ds.save_as('" +
         file + "', write_like_original=False)\n";
}

// The headless load of `path` in a process of its own, as that process timed
// it: wall seconds, and user and system seconds in `cpu`; wall negative when
// it failed.
process_run headless_load(const std::string &path, long frames) {
  process_run r;
  FILE *p = popen((quoted(self_path()) + " --time-load " + quoted(path) + " " + std::to_string(frames)).c_str(), "r");
  if (!p) return r;
  if (std::fscanf(p, "%lf %lf %lf", &r.wall, &r.user, &r.sys) != 3) r.wall = -1;
  if (pclose(p) != 0) r.wall = -1;
  return r;
}

// Per-round figures of one kind (wall or CPU seconds): the load, the empty
// run, the open run less the empty one, and their ratio.
struct rounds_of {
  std::vector<double> loads, empties, opens, ratios;
  void add(double load, double empty, double open) {
    loads.push_back(load);
    empties.push_back(empty);
    opens.push_back(open - empty);
    ratios.push_back((open - empty) / load);
  }
  void print(const char *kind) const {
    const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("  %s seconds: headless load %.3f, program opening nothing %.3f, the program's open (more than that) "
                "%.3f\n  %s: the program's open / headless load %.2f (rounds %.2f to %.2f)\n",
                kind, median_of(loads), median_of(empties), median_of(opens), kind, median_of(ratios), *lo, *hi);
  }
};

// The stages one open run logged, in seconds from the script's open; each
// negative when the run did not log it.
struct open_stages {
  double loaded = -1, applied = -1, frame_view = -1, view3d = -1, shown = -1, close = -1;
};

open_stages read_stages(const std::string &path) {
  open_stages s;
  std::ifstream in(path);
  std::string name;
  double t = 0, open = -1, close_asked = -1;
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.rfind(' ');
    if (space == std::string::npos) continue;
    name = line.substr(0, space);
    t = std::atof(line.c_str() + space + 1);
    if (name == "open asked") open = t;
    if (open < 0) continue;
    const double since = t - open;
    if (name == "frames loaded" && s.loaded < 0) s.loaded = since;
    if (name == "open applied" && s.applied < 0) s.applied = since;
    // The first pictures of the frames (the views may draw while the
    // document is applied).
    if (s.loaded >= 0 && name == "frame view drawn" && s.frame_view < 0) s.frame_view = since;
    if (s.loaded >= 0 && name == "3D view drawn" && s.view3d < 0) s.view3d = since;
    if (name == "close asked" && close_asked < 0) close_asked = t;
    if (name == "closed" && close_asked >= 0 && s.close < 0) s.close = t - close_asked;
  }
  if (s.frame_view >= 0 && s.view3d >= 0) s.shown = std::max(s.frame_view, s.view3d);
  return s;
}

} // namespace

int main(int argc, char **argv) {
  int status = 0;
  if (load_run(argc, argv, &status)) return status;
  if (argc == 4 && std::string(argv[1]) == "--time-load") {
    const auto t0 = bench_clock::now();
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    const bool ok = load_as_file_menu(argv[2]) == std::atol(argv[3]);
    const double wall = seconds_since(t0);
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    const auto seconds = [](const timeval &a, const timeval &b) {
      return (double)(b.tv_sec - a.tv_sec) + (b.tv_usec - a.tv_usec) * 1e-6;
    };
    std::printf("%.6f %.6f %.6f\n", wall, seconds(before.ru_utime, after.ru_utime),
                seconds(before.ru_stime, after.ru_stime));
    return ok ? 0 : 1;
  }
  long n = 300;
  int rounds = 5;
  if (!frames_and_pairs(argc, argv, "--rounds", &n, &rounds)) return 2;
  bench_dir dir("kel_bench_gui_open");
  for (const char *sub : {"data", "empty", "home", "out"})
    std::filesystem::create_directories(dir.path / sub);
  std::printf("writing a 512 x 512 x %ld int16 CT-like volume with pydicom, compressing with dcmcjpeg ...\n", n);
  std::fflush(stdout);
  std::string out;
  const std::string raw = dir / "raw.dcm", file = dir / "data/ct.dcm";
  if (!run_python(make_script(raw, n), dir.path, &out) ||
      std::system(("dcmcjpeg " + quoted(raw) + " " + quoted(file)).c_str()) != 0) {
    std::fprintf(stderr, "could not write the data (needs /usr/bin/python3 with pydicom and numpy, and dcmtk)\n");
    return 1;
  }
  std::filesystem::remove(raw);

  const std::string program = std::filesystem::path(self_path()).parent_path() / "kelmorant";
  const std::string stages = dir / "stages.txt";
  const auto script = [&](const std::string &name, const std::string &folder) {
    const std::string path = dir / name;
    // A body that does nothing: a script needs one.
    std::ofstream(path) << "results_dir " << (dir / "out") << "\nopen " << folder
                        << " ct.dcm\nrepeat 0\nfunc OFFSET_REVIEW right\nend\n";
    return "KEL_STAGE_TIMES=" + quoted(stages) + " timeout 600 " + quoted(program) + " dir=" + quoted(dir / "home") +
           " " + quoted(path) + " >/dev/null 2>&1";
  };
  const std::string open_run = script("open.txt", dir / "data"), empty_run = script("empty.txt", dir / "empty");

  rounds_of wall, cpu;
  std::vector<open_stages> staged;
  std::vector<double> shown_ratios;
  print_load_average("before the rounds");
  for (int r = 0; r < rounds; ++r) {
    process_run load, empty, open;
    for (int k = 0; k < 3; ++k) {
      switch ((k + r) % 3) {
      case 0:
        load = headless_load(file, n);
        break;
      case 1:
        empty = run_process(empty_run);
        break;
      default:
        std::filesystem::remove(stages);
        open = run_process(open_run);
        staged.push_back(read_stages(stages));
        break;
      }
    }
    if (load.wall <= 0 || empty.wall < 0 || open.wall < 0) {
      std::printf("%s failed\n", load.wall <= 0 ? "the headless load" : "kelmorant");
      return 1;
    }
    wall.add(load.wall, empty.wall, open.wall);
    if (staged.back().shown > 0) shown_ratios.push_back(staged.back().shown / load.wall);
    cpu.add(load.user + load.sys, empty.user + empty.sys, open.user + open.sys);
  }
  std::printf("one %ld-frame lossless SV1 file of 512 x 512, median of %d rounds\n", n, rounds);
  wall.print("wall");
  cpu.print("CPU (user + system)");
  const auto stage = [&](double open_stages::*field) {
    std::vector<double> v;
    for (const open_stages &o : staged)
      if (o.*field >= 0) v.push_back(o.*field);
    return v.empty() ? -1.0 : median_of(v);
  };
  std::printf("  the program's stages (wall seconds from the script's open, medians): frames loaded %.3f, document "
              "applied %.3f, frame view's first picture %.3f, 3D view's %.3f; the close took %.3f\n",
              stage(&open_stages::loaded), stage(&open_stages::applied), stage(&open_stages::frame_view),
              stage(&open_stages::view3d), stage(&open_stages::close));
  if (shown_ratios.empty()) {
    std::printf("  the program logged no pictures after the open\n");
  } else {
    const auto [lo, hi] = std::minmax_element(shown_ratios.begin(), shown_ratios.end());
    std::printf("  the program's open up to both pictures / headless load %.2f (rounds %.2f to %.2f)\n",
                median_of(shown_ratios), *lo, *hi);
  }
  print_load_average("after the rounds");
  return 0;
}
