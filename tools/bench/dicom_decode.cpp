// Opening lossless-JPEG (SV1) and JPEG 2000 CT data through the loader, as
// File, Open does, each load a whole process of its own, against the DICOM
// toolkits decoding the same files as whole processes in the same run:
//  - one N-frame SV1 file: our load against one dcmdjpeg;
//  - the same at 100 frames, and what the N-frame load costs over the 100-frame one;
//  - an N-file SV1 series: our load of the folder against dcmdjpeg over the
//    same files in as many processes as the machine has cores (dcmdjpeg takes
//    one file per run, so each of those processes runs it file after file);
//  - one N-frame JPEG 2000 file: our load against gdcmconv --raw.
// The data, a 512 x 512 x N int16 CT-like volume, is written at run time by
// pydicom and compressed by dcmcjpeg and gdcmconv.
//
// Run: build/bench_dicom_decode [--frames N]   (N defaults to 300)

#include "bench_load.h"
#include "run_python.h"

#include <thread>

namespace {

constexpr long SIDE = 512;

// Writes series/IM*.dcm (one frame each), multi.dcm with all n frames and, for
// n above 100, multi100.dcm with the first 100.
std::string make_script(const std::string &dir, long n) {
  return std::string(ct_phantom_python()) + ct_dicom_python() +
         "import os\n"
         "d, n, side, root = '" +
         dir + "', " + std::to_string(n) + ", " + std::to_string(SIDE) +
         ", '1.2.826.0.1.3680043.9.7777.301'\n"
         "os.makedirs(d + '/series')\n"
         "slices = []\n"
         "for k in range(n):\n"
         "    px = np.round(ct_slice(k, n, side) + 1024).astype(np.int16)\n"
         "    slices.append(px)\n"
         "    ds = ct_dataset(root, root + '.1.%d' % (k + 1), 1, k, side)\n"
         "    ds.PixelData = px.tobytes()\n"
         "    ds.save_as(d + '/series/IM%04d.dcm' % (k + 1), write_like_original=False)\n"
         "for frames, name in ((n, 'multi'), (100, 'multi100')):\n"
         "    if name == 'multi100' and n <= 100: continue\n"
         "    ds = ct_dataset(root, root + '.2.%d' % frames, frames, 0, side)\n"
         "    ds.PixelData = np.stack(slices[:frames]).tobytes()\n"
         "    ds.save_as(d + '/%s.dcm' % name, write_like_original=False)\n";
}

// The files of a folder split into `parts` shell loops running `tool IN OUT`
// on each, OUT the same name in `out_dir` (or /dev/null when empty).
std::vector<std::string> loops(const std::string &tool, const std::string &in_dir, const std::string &out_dir,
                               long files, long parts) {
  std::vector<std::string> commands(parts);
  for (long k = 0; k < files; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/IM%04ld.dcm", k + 1);
    std::string &c = commands[k % parts];
    c += (c.empty() ? "" : " && ") + tool + " " + quoted(in_dir + name) + " " +
         (out_dir.empty() ? std::string("/dev/null") : quoted(out_dir + name));
  }
  return commands;
}

} // namespace

int main(int argc, char **argv) {
  int status = 0;
  if (load_run(argc, argv, &status)) return status;
  long n = 300;
  if (argc == 3 && std::string(argv[1]) == "--frames") n = std::atol(argv[2]);
  if (n < 2) {
    std::fprintf(stderr, "usage: %s [--frames N]   (N >= 2)\n", argv[0]);
    return 2;
  }
  const long cores = std::max(1u, std::thread::hardware_concurrency());
  bench_dir dir("kel_bench_dicom");
  std::printf("writing a %ld x %ld x %ld int16 CT-like volume with pydicom, compressing with dcmcjpeg and "
              "gdcmconv ...\n",
              SIDE, SIDE, n);
  std::fflush(stdout);
  std::string out;
  if (!run_python(make_script(dir.path.string(), n), dir.path, &out)) {
    std::fprintf(stderr, "could not write the data (needs /usr/bin/python3 with pydicom and numpy)\n");
    return 1;
  }
  std::filesystem::create_directories(dir.path / "sv1");
  const bool has100 = n > 100;
  std::vector<std::string> make = loops("dcmcjpeg", dir / "series", dir / "sv1", n, cores);
  make.push_back("dcmcjpeg " + quoted(dir / "multi.dcm") + " " + quoted(dir / "multi_sv1.dcm"));
  make.push_back("gdcmconv --j2k " + quoted(dir / "multi.dcm") + " " + quoted(dir / "multi_j2k.dcm"));
  if (has100) make.push_back("dcmcjpeg " + quoted(dir / "multi100.dcm") + " " + quoted(dir / "multi100_sv1.dcm"));
  if (time_processes(make) < 0) {
    std::fprintf(stderr, "could not compress the data (needs dcmtk and gdcm's tools)\n");
    return 1;
  }

  std::printf("512 x 512 int16 CT, whole processes, best of 2 unless said; %ld cores\n", cores);
  const int runs = 2;
  char what[128];
  const double ours_multi = best_of(runs, load_command(dir / "multi_sv1.dcm", n));
  const double dcmtk_multi = best_of(runs, "dcmdjpeg " + quoted(dir / "multi_sv1.dcm") + " /dev/null");
  std::snprintf(what, sizeof what, "lossless SV1, one %ld-frame file", n);
  print_row(what, ours_multi, "dcmdjpeg", dcmtk_multi);
  std::snprintf(what, sizeof what, "lossless SV1, one %ld-frame file, 1 thread", n);
  print_row(what, best_of(runs, load_command(dir / "multi_sv1.dcm", n, 1)), "dcmdjpeg", dcmtk_multi);
  if (has100) {
    const double ours_100 = best_of(runs, load_command(dir / "multi100_sv1.dcm", 100));
    const double dcmtk_100 = best_of(runs, "dcmdjpeg " + quoted(dir / "multi100_sv1.dcm") + " /dev/null");
    print_row("lossless SV1, one 100-frame file", ours_100, "dcmdjpeg", dcmtk_100);
    if (ours_100 > 0 && ours_multi > 0 && dcmtk_100 > 0 && dcmtk_multi > 0)
      std::printf("%ld-frame load / 100-frame load: kelmorant %.2f, dcmdjpeg %.2f (frames %.2f)\n", n,
                  ours_multi / ours_100, dcmtk_multi / dcmtk_100, n / 100.0);
  }
  std::snprintf(what, sizeof what, "lossless SV1, %ld-file series", n);
  print_row(what, best_of(runs, load_command(dir / "sv1", n)), "dcmdjpeg",
            best_of(runs, loops("dcmdjpeg", dir / "sv1", "", n, cores)));
  std::printf("  (dcmdjpeg in %ld processes at once, one run per file in each)\n", cores);
  // One run each: the JPEG 2000 decode is the slowest here by far.
  std::snprintf(what, sizeof what, "JPEG 2000, one %ld-frame file (one run)", n);
  print_row(what, best_of(1, load_command(dir / "multi_j2k.dcm", n)), "gdcmconv",
            best_of(1, "gdcmconv --raw " + quoted(dir / "multi_j2k.dcm") + " /dev/null"));
  return 0;
}
