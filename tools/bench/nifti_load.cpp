// Loads a 512 x 512 x 300 signed 16-bit .nii.gz through the NIfTI reader's
// protocol (header read, then every slice in order), and has nibabel load the
// same file in the same run; prints both times and their ratio.
//
// Run: build/bench_nifti_load [slices]

#include "resources/dq_resource.h"
#include "resources/res_catalogue.h"
#include "run_python.h"
#include "volume/dicom_utility.h"

#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char **argv) {
  const long slices = argc > 1 ? std::atol(argv[1]) : 300;
  wxInitializer init;
  wxLog::SetLogLevel(wxLOG_Warning);
  const auto dir = std::filesystem::temp_directory_path() / ("kel_bench_nifti_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "ct.nii.gz").string();

  std::string out;
  const std::string make = "import nibabel as nib, numpy as np\n"
                           "rng = np.random.default_rng(1)\n"
                           "d = rng.integers(-1024, 3000, size=(512, 512, " +
                           std::to_string(slices) +
                           "), dtype=np.int16)\n"
                           "nib.save(nib.Nifti1Image(d, np.diag([0.7, 0.7, 1.0, 1.0])), '" +
                           file + "')\n";
  if (!run_python(make, dir, &out)) {
    std::fprintf(stderr, "could not make the volume with nibabel\n");
    return 1;
  }

  res = new resource_t;
  auto t0 = std::chrono::steady_clock::now();
  long frames = 0, failed = 0;
  unsigned long long checksum = 0;
  if (dicom_utility::read_dicom_data(wxFileName(file), -1, 0, nullptr, nullptr, nullptr) > 0) {
    base_res_t::make_pending_writes_happen();
    const long w = res->RES_BUF_WIDTH->value, h = res->RES_BUF_HEIGHT->value;
    frames = res->RES_BUF_FRAMES->value;
    std::vector<unsigned short> p16((size_t)(w * h));
    std::vector<unsigned char> p8((size_t)(w * h));
    float pose[6];
    for (long k = 0; k < frames; ++k) {
      if (dicom_utility::read_dicom_data(wxFileName(file), k, k, p16.data(), p8.data(), pose) <= 0) ++failed;
      checksum += p16[(size_t)(k % (w * h))];
    }
  }
  const double ours = seconds_since(t0);

  const std::string load = "import time, nibabel as nib, numpy as np\n"
                           "t = time.perf_counter()\n"
                           "d = np.asanyarray(nib.load('" +
                           file +
                           "').dataobj)\n"
                           "print(time.perf_counter() - t)\n";
  const bool py_ok = run_python(load, dir, &out);
  const double theirs = py_ok ? std::atof(out.c_str()) : 0;

  std::printf("NIfTI .nii.gz load, 512 x 512 x %ld int16 (%ld frames read, %ld failed, checksum %llu)\n", slices,
              frames, failed, checksum);
  std::printf("  kelmorant read_hdr_data: %.3f s (%.1f frames/s)\n", ours, frames / ours);
  if (py_ok)
    std::printf("  nibabel (same file):     %.3f s\n  ratio nibabel / kelmorant: %.2f\n", theirs, theirs / ours);
  else
    std::printf("  nibabel: could not run\n");
  delete res;
  res = nullptr;
  std::filesystem::remove_all(dir);
  return failed == 0 && frames == slices ? 0 : 1;
}
