// Opening lossless-JPEG (SV1) and JPEG 2000 CT data through the loader, as
// File, Open does, each load a whole process of its own, against the DICOM
// toolkits decoding the same files as whole processes, in alternating pairs
// (median of the pairs, see bench_pairs.h):
//  - one N-frame SV1 file: our load against one dcmdjpeg, on all the CPUs
//    this program may use and with both pinned to one CPU (taskset);
//  - the same at 100 frames, and what the N-frame load costs over the 100-frame one;
//  - an N-file SV1 series: our load of the folder against GDCM's reader going
//    through the same files in one python process (both read the whole series
//    in one process; GDCM decodes on one thread, so the one-thread load is
//    shown beside it). Both sides also time the work inside their process:
//    the in-process ratio is the row's result, and python's start-up and
//    imports are shown apart;
//  - one N-frame JPEG 2000 file: our load against gdcmconv --raw.
// The data, a 512 x 512 x N int16 CT-like volume, is written at run time by
// pydicom and compressed by dcmcjpeg and gdcmconv.
//
// Run: build/bench_dicom_decode [--frames N] [--pairs P]   (N defaults to 300, P to 5)

#include "bench_load.h"
#include "bench_pairs.h"
#include "run_python.h"

#include "core/usable_cpus.h"

#include <fstream>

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

// GDCM's python reader over every file of a folder, in name order, into one
// int16 volume (the way pydicom's GDCM handler takes the pixels); prints the
// time of that work after the imports, and the sum as a check that every
// frame was decoded.
std::string gdcm_series_script(const std::string &dir) {
  return "import os, sys, time, numpy as np, gdcm\n"
         "t = time.perf_counter()\n"
         "d = '" +
         dir +
         "'\n"
         "files = sorted(os.path.join(d, f) for f in os.listdir(d))\n"
         "vol = None\n"
         "for i, f in enumerate(files):\n"
         "    r = gdcm.ImageReader()\n"
         "    r.SetFileName(f)\n"
         "    if not r.Read(): sys.exit(1)\n"
         "    img = r.GetImage()\n"
         "    px = np.frombuffer(img.GetBuffer().encode('utf-8', 'surrogateescape'), dtype=np.int16)\n"
         "    if vol is None: vol = np.empty((len(files), px.size), dtype=np.int16)\n"
         "    vol[i] = px\n"
         "print('in-process %.6f' % (time.perf_counter() - t))\n"
         "print(int(vol.astype(np.int64).sum()))\n";
}

} // namespace

int main(int argc, char **argv) {
  int status = 0;
  if (load_run(argc, argv, &status)) return status;
  long n = 300;
  int pairs = 5;
  if (!frames_and_pairs(argc, argv, "--pairs", &n, &pairs)) return 2;
  const long cores = usable_cpus();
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

  const std::string pin = "taskset -c " + first_cpus(1) + " ";
  std::printf("512 x 512 int16 CT, whole processes, median of %d alternating pairs; %ld CPUs\n", pairs, cores);
  char what[128];
  const std::string dcmdjpeg_multi = "dcmdjpeg " + quoted(dir / "multi_sv1.dcm") + " /dev/null";
  std::snprintf(what, sizeof what, "lossless SV1, one %ld-frame file", n);
  const run_pairs multi = alternate(pairs, load_command(dir / "multi_sv1.dcm", n), dcmdjpeg_multi);
  print_pairs(what, multi, "dcmdjpeg", true);
  std::snprintf(what, sizeof what, "lossless SV1, one %ld-frame file, one CPU", n);
  print_pairs(what, alternate(pairs, pin + load_command(dir / "multi_sv1.dcm", n), pin + dcmdjpeg_multi), "dcmdjpeg",
              true);
  if (has100) {
    const run_pairs p100 = alternate(pairs, load_command(dir / "multi100_sv1.dcm", 100),
                                     "dcmdjpeg " + quoted(dir / "multi100_sv1.dcm") + " /dev/null");
    print_pairs("lossless SV1, one 100-frame file", p100, "dcmdjpeg");
    if (multi.ok && p100.ok)
      std::printf("%ld-frame load / 100-frame load: kelmorant %.2f, dcmdjpeg %.2f (frames %.2f)\n", n,
                  median_of(walls(multi.ours)) / median_of(walls(p100.ours)),
                  median_of(walls(multi.peer)) / median_of(walls(p100.peer)), n / 100.0);
  }
  std::ofstream(dir / "gdcm_series.py") << gdcm_series_script(dir / "sv1");
  const std::string gdcm_series = "/usr/bin/python3 " + quoted(dir / "gdcm_series.py");
  const char *outside = "starting python, importing numpy and gdcm, exit";
  std::snprintf(what, sizeof what, "lossless SV1, %ld-file series", n);
  print_pairs_inside(what, alternate(pairs, load_command(dir / "sv1", n), gdcm_series), "GDCM", outside);
  std::snprintf(what, sizeof what, "lossless SV1, %ld-file series, 1 thread", n);
  print_pairs_inside(what, alternate(pairs, load_command(dir / "sv1", n, 1), gdcm_series), "GDCM", outside);
  std::printf("  (GDCM: its python reader over every file in one process, one thread)\n");
  std::snprintf(what, sizeof what, "JPEG 2000, one %ld-frame file", n);
  print_pairs(what,
              alternate(pairs, load_command(dir / "multi_j2k.dcm", n),
                        "gdcmconv --raw " + quoted(dir / "multi_j2k.dcm") + " /dev/null"),
              "gdcmconv");
  return 0;
}
