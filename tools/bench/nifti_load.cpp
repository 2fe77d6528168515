// Opening a 512 x 512 x N CT-like NIfTI through the loader, as File, Open
// does (frames in the frame buffer), against nibabel building the whole
// volume from the same file; both whole processes, in the same run. Four
// files, written at run time by nibabel: int16 and float32 samples, each
// compressed (.nii.gz) and plain (.nii). Float samples that are not whole
// numbers are surveyed before any slice is stored.
//
// Run: build/bench_nifti_load [slices]   (defaults to 300)

#include "bench_load.h"
#include "run_python.h"

int main(int argc, char **argv) {
  int status = 0;
  if (load_run(argc, argv, &status)) return status;
  const long slices = argc > 1 ? std::atol(argv[1]) : 300;
  if (slices < 1) return 2;
  bench_dir dir("kel_bench_nifti");
  const std::string imports = "/usr/bin/python3 -c 'import numpy, nibabel'";
  print_load_average("before");
  for (const char *type : {"int16", "float32"})
    for (const char *ext : {".nii.gz", ".nii"}) {
      const std::string file = dir / (std::string("ct_") + type + ext);
      if (!write_ct_nifti(dir, file, slices, type)) return 1;
      // nibabel maps a plain file and reads nothing of it until asked:
      // without the map it reads the volume into memory, as the load does.
      const std::string python = "/usr/bin/python3 -c " + quoted("import numpy as np, nibabel as nib\n"
                                                                 "v = np.asanyarray(nib.load('" +
                                                                 file +
                                                                 "', mmap=False).dataobj)\n"
                                                                 "assert v.shape[2] == " +
                                                                 std::to_string(slices) + "\n");
      const std::string what = std::string(ext) + " of 512 x 512 x " + std::to_string(slices) + " " + type;
      print_row(what.c_str(), best_of(3, load_command(file, slices)), "nibabel", best_of(3, python));
      std::remove(file.c_str());
    }
  std::printf("  (best of 3, whole processes; of nibabel's time, starting python and importing numpy and nibabel: "
              "%.3f s)\n",
              best_of(3, imports));
  print_load_average("after");
  return 0;
}
