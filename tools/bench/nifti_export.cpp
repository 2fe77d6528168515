// Exporting a 512 x 512 x N int16 CT-like volume as .nii.gz: the program
// opens the volume as File, Open does and writes it through the exporter, as
// File, Export image data does; nibabel loads the same file and saves the same
// array as .nii.gz. Both are whole processes in the same run; the loads alone
// are timed too, so the export's share can be told apart (the loads in
// alternating pairs, each also timed inside its process).
//
// The exporter compresses at zlib's default level (6), in chunks deflated on
// every core; nibabel's own default is level 1, which is several times faster
// than level 6 for a file about 2 % larger. The peer is timed at both levels:
// level 6 is the same work, level 1 what a nibabel user gets by default. Our
// export is timed on one thread too, and every row gives the CPU time (user
// and system) of one run beside the wall-clock time, so a loaded machine shows
// as wall time well above CPU time over the threads.
//
// Run: build/bench_nifti_export [slices]   (defaults to 300)

#include "bench_load.h"
#include "bench_pairs.h"
#include "run_python.h"

#include "volume/load_checks.h"

#include <sys/resource.h>

namespace {

// "--export IN OUT FRAMES [THREADS]": loads IN and exports it to OUT on that
// many threads (all cores when not given); status 0 when the load gave FRAMES
// frames and OUT was written.
bool export_run(int argc, char **argv, int *status) {
  if ((argc != 5 && argc != 6) || std::strcmp(argv[1], "--export") != 0) return false;
  if (argc == 6) load_threads = (unsigned)std::atol(argv[5]);
  *status = 1;
  if (load_as_file_menu(argv[2]) != std::atol(argv[4])) return true;
  check_for_image_stack(true);
  base_res_t::make_pending_writes_happen();
  res->RES_IN_SCRIPT->write_no_changeprocs(true);
  dicom_utility::create_voxel_data(wxFileName(wxString::FromUTF8(argv[3])), 0, -2, target_naming::chosen);
  *status = std::filesystem::exists(argv[3]) ? 0 : 1;
  return true;
}

struct timing {
  double wall = -1; // the best of the runs, s
  double cpu = 0;   // user and system time of one run on average, s
};

timing timed(int runs, const std::string &command) {
  const auto cpu_of_children = [] {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
  };
  const double before = cpu_of_children();
  timing t;
  t.wall = best_of(runs, command);
  t.cpu = (cpu_of_children() - before) / runs;
  return t;
}

void print_cpu(const timing &ours, const timing &peer) {
  std::printf("  CPU time of a run: ours %.3f s (wall %.3f s), nibabel %.3f s (wall %.3f s)\n", ours.cpu, ours.wall,
              peer.cpu, peer.wall);
}

} // namespace

int main(int argc, char **argv) {
  int status = 0;
  if (load_run(argc, argv, &status) || export_run(argc, argv, &status)) return status;
  const long slices = argc > 1 ? std::atol(argv[1]) : 300;
  if (slices < 1) return 2;
  bench_dir dir("kel_bench_nifti_export");
  const std::string file = dir / "ct.nii.gz", ours = dir / "ours.nii.gz", theirs = dir / "nibabel";
  if (!write_ct_nifti(dir, file, slices)) return 1;
  const std::string n = std::to_string(slices);
  const std::string export_ours = quoted(self_path()) + " --export " + quoted(file) + " " + quoted(ours) + " " + n;
  const std::string load_peer = "import numpy as np, nibabel as nib\n"
                                "img = nib.load('" +
                                file + "')\nv = np.asanyarray(img.dataobj)\n";
  // The load alone, timed inside the process too.
  const std::string timed_load_peer = "import time\nimport numpy as np, nibabel as nib\n"
                                      "t = time.perf_counter()\nimg = nib.load('" +
                                      file +
                                      "')\nv = np.asanyarray(img.dataobj)\n"
                                      "print('in-process %.6f' % (time.perf_counter() - t))\n";
  // nibabel's openers take their level from this class attribute.
  const auto save_peer = [&](int level) {
    return load_peer + "nib.openers.Opener.default_compresslevel = " + std::to_string(level) +
           "\nnib.save(nib.Nifti1Image(v, img.affine, img.header), '" + theirs + std::to_string(level) + ".nii.gz')\n";
  };
  std::printf(".nii.gz of 512 x 512 x %ld int16 CT, whole processes, best of 3, %u cores\n", slices,
              load_thread_count());
  const run_pairs loads = alternate(3, load_command(file, slices), "/usr/bin/python3 -c " + quoted(timed_load_peer));
  print_pairs_inside("load (median of 3 alternating pairs)", loads, "nibabel",
                     "starting python, importing numpy and nibabel, exit");
  if (!loads.ok) return 1;
  const auto cpu_of = [](const std::vector<process_run> &runs) {
    return median_of(walls(runs, &process_run::user)) + median_of(walls(runs, &process_run::sys));
  };
  // The best wall time, as the export rows take theirs.
  const auto best_wall = [](const std::vector<process_run> &runs) {
    const std::vector<double> w = walls(runs);
    return *std::min_element(w.begin(), w.end());
  };
  const timing ours_load{best_wall(loads.ours), cpu_of(loads.ours)};
  const timing peer_load{best_wall(loads.peer), cpu_of(loads.peer)};
  print_cpu(ours_load, peer_load);
  const timing ours_all = timed(3, export_ours);
  const timing ours_serial = timed(3, export_ours + " 1");
  for (const int level : {6, 1}) {
    const timing peer_all = timed(3, "/usr/bin/python3 -c " + quoted(save_peer(level)));
    const std::string row = "load + export, nibabel at gzip level " + std::to_string(level);
    print_row(row.c_str(), ours_all.wall, "nibabel", peer_all.wall);
    print_cpu(ours_all, peer_all);
    const double ours_alone = ours_all.wall - ours_load.wall, peer_alone = peer_all.wall - peer_load.wall;
    std::printf("  export alone: ours %.3f s, nibabel %.3f s, nibabel / ours %.2f\n", ours_alone, peer_alone,
                peer_alone / ours_alone);
    std::printf("  sizes: ours %ju bytes, nibabel %ju bytes\n", (uintmax_t)std::filesystem::file_size(ours),
                (uintmax_t)std::filesystem::file_size(theirs + std::to_string(level) + ".nii.gz"));
  }
  std::printf("load + export, ours on one thread: wall %.3f s, CPU %.3f s; all cores %.2f x faster\n", ours_serial.wall,
              ours_serial.cpu, ours_serial.wall / ours_all.wall);
  return 0;
}
