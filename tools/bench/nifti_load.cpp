// Opening a 512 x 512 x N CT-like NIfTI through the loader, as File, Open
// does (frames in the frame buffer), against nibabel's load(...).get_fdata()
// on the same file, in the same run. Four files, written at run time by
// nibabel: int16 and float32 samples, each compressed (.nii.gz) and plain
// (.nii). Float samples that are not whole numbers are surveyed before any
// slice is stored.
//
// Each side runs as a whole process in alternating pairs and times its work
// inside the process as well; the result is the in-process ratio, with the
// whole processes beside it and nibabel's start-up (python, numpy, nibabel)
// apart, and each side's peak memory (the frames' 16-bit pixels take 0.5 MB a
// slice). The rows are repeated with both sides pinned to two CPUs (taskset).
//
// Run: build/bench_nifti_load [--frames N] [--pairs P]   (N defaults to 300, P to 5)

#include "bench_load.h"
#include "bench_pairs.h"
#include "run_python.h"

#include <fstream>
#include <string>

namespace {

// nibabel's side: the volume as get_fdata gives it, timed after the imports.
std::string nibabel_script(const std::string &file, long slices) {
  return "import time\n"
         "import numpy as np, nibabel as nib\n"
         "t = time.perf_counter()\n"
         "v = nib.load('" +
         file +
         "').get_fdata()\n"
         "t = time.perf_counter() - t\n"
         "assert v.shape[2] == " +
         std::to_string(slices) + "\nprint('in-process %.6f' % t)\n";
}

} // namespace

int main(int argc, char **argv) {
  int status = 0;
  if (load_run(argc, argv, &status)) return status;
  long slices = 300;
  int pairs = 5;
  if (!frames_and_pairs(argc, argv, "--pairs", &slices, &pairs)) return 2;
  bench_dir dir("kel_bench_nifti");
  const std::string pinned = first_cpus(2);
  const char *outside = "starting python, importing numpy and nibabel, exit";
  std::printf("kelmorant's load as File, Open does it against nibabel's load(...).get_fdata(), median of %d "
              "alternating pairs of whole processes, each timing its work inside it too; first on the %u CPUs this "
              "program may use, then %s\n",
              pairs, load_thread_count(),
              pinned.empty() ? "(fewer than two CPUs: no pinned rows)"
                             : ("both pinned to CPUs " + pinned + " with taskset").c_str());
  print_load_average("before");
  for (const char *type : {"int16", "float32"})
    for (const char *ext : {".nii", ".nii.gz"}) {
      const std::string file = dir / (std::string("ct_") + type + ext);
      if (!write_ct_nifti(dir, file, slices, type)) return 1;
      const std::string script = dir / "peer_get_fdata.py";
      std::ofstream(script) << nibabel_script(file, slices);
      const std::string ours = load_command(file, slices), peer = "/usr/bin/python3 " + quoted(script);
      const std::string what = std::string(ext) + " of 512 x 512 x " + std::to_string(slices) + " " + type;
      print_pairs_inside(what.c_str(), alternate(pairs, ours, peer), "nibabel", outside);
      if (!pinned.empty()) {
        const std::string pin = "taskset -c " + pinned + " ";
        print_pairs_inside((what + ", 2 CPUs").c_str(), alternate(pairs, pin + ours, pin + peer), "nibabel", outside);
      }
      print_load_average("now");
      std::remove(file.c_str());
    }
  return 0;
}
