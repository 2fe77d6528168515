// Open directory on a folder of 300 CT slices of 512 x 512 (written by pydicom
// at run time): the series loader's directory scan, its frame loop and then
// the windowing of every frame, each timed; then the data file of those frames
// saved beside the folder and opened again, each timed, and opened with every
// slice of the folder renamed, each frame then found by its UID (in rounds
// that alternate with the plain open). pydicom reads the same
// folder into an int16 volume in the same run (one python process for the whole
// folder). Then both sides run as whole processes in alternating pairs, each
// timing its work inside it too: the in-process ratio is the result, with the
// whole processes beside it and python's start-up and imports apart.
//
// Run: build/bench_series_load [slices [side]]
// (the renamed open at scale: build/bench_series_load 4000 128)

#include "bench_load.h"
#include "core/dynabuf.h"
#include "core/ui_port.h"
#include "resources/dq_resource.h"
#include "resources/res_catalogue.h"
#include "run_python.h"
#include "volume/data_file.h"
#include "volume/dicom_utility.h"
#include "volume/document_files.h"
#include "volume/document_reset.h"
#include "volume/image_frame_hooks.h"
#include "volume/volume_startup.h"
#include "volume/window_frames.h"

#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

double seconds_between(bench_clock::time_point a, bench_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Notes when the directory search ends: the loader's scan and its frame loop
// are timed apart without touching the loader.
struct timing_port final : headless_port {
  bench_clock::time_point search_done;
  void progress_end() override {
    if (search_done == bench_clock::time_point()) search_done = bench_clock::now();
  }
};

// The CT-like phantom, one file per slice.
std::string make_script(const std::string &dir, long slices, long side) {
  return std::string(ct_phantom_python()) + ct_dicom_python() + "n, side, root = " + std::to_string(slices) + ", " +
         std::to_string(side) +
         ", '1.2.826.0.1.3680043.9.7777.300'\n"
         "for k in range(n):\n"
         "    hu = ct_slice(k, n, side)\n"
         "    ds = ct_dataset(root, root + '.%d' % (k + 1), 1, k, side)\n"
         "    ds.PixelData = np.round(hu + 1024).astype(np.int16).tobytes()\n"
         "    ds.save_as('" +
         dir + "/IM%04d.dcm' % (k + 1), write_like_original=False)\n";
}

std::string read_script(const std::string &dir) {
  return "import os, time, numpy as np, pydicom\n"
         "t = time.perf_counter()\n"
         "d = '" +
         dir +
         "'\n"
         "files = sorted(os.path.join(d, f) for f in os.listdir(d) if not f.startswith('.'))\n"
         "first = pydicom.dcmread(files[0])\n"
         "vol = np.empty((len(files), first.Rows, first.Columns), dtype=np.int16)\n"
         "for i, f in enumerate(files):\n"
         "    vol[i] = pydicom.dcmread(f).pixel_array\n"
         "t = time.perf_counter() - t\n"
         "print('in-process %.6f' % t)\n"
         "print(int(vol.astype(np.int64).sum()))\n";
}

// Every file of the folder renamed to its name with the prefix, or back.
void rename_all(const std::filesystem::path &dir, const std::string &prefix, bool back) {
  std::vector<std::filesystem::path> files;
  for (const auto &e : std::filesystem::directory_iterator(dir))
    files.push_back(e.path());
  for (const auto &f : files) {
    const std::string name = f.filename().string();
    if (back && name.rfind(prefix, 0) == 0)
      std::filesystem::rename(f, dir / name.substr(prefix.size()));
    else if (!back)
      std::filesystem::rename(f, dir / (prefix + name));
  }
}

} // namespace

int main(int argc, char **argv) {
  int status = 0;
  if (load_run(argc, argv, &status)) return status;
  const long slices = argc > 1 ? std::atol(argv[1]) : 300;
  const long side = argc > 2 ? std::atol(argv[2]) : 512;
  wxInitializer init;
  wxLog::SetLogLevel(wxLOG_Warning);
  const bench_dir tmp("kel_bench_series");
  const auto dir = tmp.path / "ct";
  std::filesystem::create_directories(dir);

  std::string out;
  std::printf("writing %ld CT slices of %ld x %ld with pydicom ...\n", slices, side, side);
  std::fflush(stdout);
  if (!run_python(make_script(dir.string(), slices, side), tmp.path, &out)) {
    std::fprintf(stderr, "could not write the series with pydicom\n");
    return 1;
  }

  print_load_average("before");
  res = new resource_t;
  bufp = new dynabuf;
  install_volume_code();
  install_image_frame_hooks();
  timing_port port;
  ui_port *old = set_ui_port(&port);

  // As File, Open directory does it: reset, postpone, load, apply.
  set_default_resources();
  base_res_t::set_postpone_writes(true);
  const auto t0 = bench_clock::now();
  const long ok = dicom_utility::load_dicom_files(wxFileName(dir.string()));
  const auto t1 = bench_clock::now();
  base_res_t::set_postpone_writes(false);
  base_res_t::make_pending_writes_happen();
  const long frames = (long)bufp->images.size();

  const auto t2 = bench_clock::now();
  window_frames(bufp->images.data(), bufp->images.size()); // each through dicom_utility::window_dicom
  const auto t3 = bench_clock::now();
  unsigned long long checksum = 0;
  for (long k = 0; k < frames; ++k) {
    const shared_image *im = bufp->images[k].ptr;
    checksum += im->pixels16[(k * 9973) % (side * side)] + im->pixels[(k * 7919) % (side * side)];
  }

  const double scan = seconds_between(t0, port.search_done), load = seconds_between(port.search_done, t1),
               ours = seconds_between(t0, t1), window = seconds_between(t2, t3);
  std::printf("Open directory, %ld CT files of %ld x %ld int16 (%ld frames loaded, checksum %llu)\n", slices, side,
              side, frames, checksum);
  std::printf("  kelmorant scan:             %.3f s\n", scan);
  std::printf("  kelmorant load:             %.3f s (%.0f frames/s)\n", load, frames / load);
  std::printf("  kelmorant load_dicom_files: %.3f s (scan + load)\n", ours);
  std::printf("  kelmorant window:           %.3f s (%.0f frames/s)\n", window, frames / window);

  // The document saved as a data file naming the folder, and opened again, in
  // rounds: the medians are printed.
  const wxString data_file = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath();
  std::vector<double> saves, opens, renamed_opens;
  bool saved = true, opened = true, renamed_opened = true;
  long reopened = 0, renamed_frames = 0;
  for (int round = 0; round < 5 && saved && opened && renamed_opened; ++round) {
    const auto t4 = bench_clock::now();
    saved = try_write_dorvanix_file(data_file);
    const auto t5 = bench_clock::now();
    close_document("/nowhere/d_1.dq", "d_1.dxi");
    const auto t6 = bench_clock::now();
    opened = saved && try_read_dorvanix_file(data_file);
    const auto t7 = bench_clock::now();
    reopened = (long)bufp->images.size();
    saves.push_back(seconds_between(t4, t5));
    opens.push_back(seconds_between(t6, t7));
    // The same data file with every slice renamed: each frame found by its
    // UID. Not saved, so that the plain open stays plain.
    close_document("/nowhere/d_1.dq", "d_1.dxi");
    rename_all(dir, "R_", false);
    const auto t8 = bench_clock::now();
    renamed_opened = opened && try_read_dorvanix_file(data_file);
    const auto t9 = bench_clock::now();
    renamed_frames = (long)bufp->images.size();
    renamed_opens.push_back(seconds_between(t8, t9));
    close_document("/nowhere/d_1.dq", "d_1.dxi");
    rename_all(dir, "R_", true);
    opened = opened && try_read_dorvanix_file(data_file);
  }
  std::printf("  data file save:             %.3f s%s (median of %zu)\n", median_of(saves), saved ? "" : " (failed)",
              saves.size());
  std::printf("  data file open:             %.3f s%s, %ld frames (median of %zu)\n", median_of(opens),
              opened ? "" : " (failed)", reopened, opens.size());
  std::printf("  data file open, renamed:    %.3f s%s, %ld frames (median of %zu), %.2f x the plain open\n",
              median_of(renamed_opens), renamed_opened ? "" : " (failed)", renamed_frames, renamed_opens.size(),
              median_of(renamed_opens) / median_of(opens));
  print_load_average("after");

  const std::string script = (tmp.path / "pydicom_series.py").string();
  std::ofstream(script) << read_script(dir.string());
  const run_pairs pairs = alternate(5, load_command(dir.string(), slices), "/usr/bin/python3 " + quoted(script));
  if (pairs.ok && !pairs.peer.empty()) {
    const double theirs = median_of(walls(pairs.peer, &process_run::inside));
    std::printf("  pydicom, folder to int16 volume: %.3f s\n", theirs);
    std::printf("  %.2f x faster (pydicom / load_dicom_files + window)\n", theirs / (ours + window));
  }
  print_load_average("now");
  std::printf("whole processes, median of 5 alternating pairs:\n");
  print_pairs_inside("Open directory, load and apply", pairs, "pydicom",
                     "starting python, importing numpy and pydicom, exit");

  set_ui_port(old);
  delete_document_globals();
  return ok == 1 && frames == slices && opened && reopened == slices && renamed_opened && renamed_frames == slices ? 0
                                                                                                                   : 1;
}
