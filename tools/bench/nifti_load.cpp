// Opening a 512 x 512 x N int16 CT-like .nii.gz through the loader, as File,
// Open does (frames in the frame buffer), against nibabel building the whole
// volume from the same file; both whole processes, in the same run. The file
// is written at run time by nibabel.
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
  const std::string file = dir / "ct.nii.gz";
  if (!write_ct_nifti(dir, file, slices)) return 1;
  const std::string python = "/usr/bin/python3 -c " + quoted("import numpy as np, nibabel as nib\n"
                                                             "v = np.asanyarray(nib.load('" +
                                                             file +
                                                             "').dataobj)\n"
                                                             "assert v.shape[2] == " +
                                                             std::to_string(slices) + "\n");
  const std::string imports = "/usr/bin/python3 -c 'import numpy, nibabel'";
  std::printf(".nii.gz of 512 x 512 x %ld int16 CT, whole processes, best of 3\n", slices);
  print_row("load", best_of(3, load_command(file, slices)), "nibabel", best_of(3, python));
  std::printf("  (of nibabel's time, starting python and importing numpy and nibabel: %.3f s)\n", best_of(3, imports));
  return 0;
}
