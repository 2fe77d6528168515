// Saves and opens a document of 500 frames of 512 x 512 pixels with positions
// and 100,000 contours (50 objects x 500 frames x 4 contours of 40 vertices),
// made in a temporary folder, and prints the seconds each takes.

#include "core/dynabuf.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "volume/data_file.h"
#include "volume/document_reset.h"
#include "volume/volume_startup.h"

#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main() {
  wxInitializer init;
  wxLog::SetLogLevel(wxLOG_Warning);
  const long frames = 500, side = 512, objects = 50, per_frame = 4, vertices = 40;
  namespace fs = std::filesystem;
  // The process id keeps runs that overlap in time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("kel_bench_datafile_" + std::to_string(::getpid()));
  fs::create_directories(dir);

  res = new resource_t;
  bufp = new dynabuf(frames);
  install_volume_code();

  for (long i = 0; i < frames; ++i) {
    auto *pixels = new unsigned char[side * side];
    // A byte ramp that starts one higher in each frame. As 512 is a multiple of 256, the rows
    // within a frame are identical.
    for (long k = 0; k < side * side; ++k)
      pixels[k] = static_cast<unsigned char>((k + i) & 0xff);
    bufp->images.emplace_back(pixels, nullptr, side * side);
    bufp->positions.emplace_back(new float[6]{0.0f, 0.0f, 0.1f * i, 0.0f, 0.0f, 0.0f});
    bufp->timestamps.push_back(static_cast<uint64_t>(i));
  }
  contour_object *table = res->RES_OBJECT->value;
  for (long o = 0; o < objects; ++o)
    for (long f = 0; f < frames; ++f)
      for (long c = 0; c < per_frame; ++c) {
        contour ct;
        ct.closed = true;
        for (long v = 0; v < vertices; ++v) {
          // Circles of radius 20 centred 50 apart, at x = 100, 150, 200 and 250, so the four in a
          // frame do not touch. Each object is moved by another 0.01, at most 0.49 for the last.
          const double a = 2 * M_PI * v / vertices;
          ct.vertices.emplace_back(100 + 50 * c + 20 * std::cos(a) + 0.01 * o, 200 + 20 * std::sin(a));
        }
        table[o].insert_at_frame(static_cast<int>(f), ct);
      }
  const std::string name = (dir / "bench.dq").string();
  // These sizes must agree with the buffers filled above: 500 frames of 262,144 bytes.
  res->RES_BUF_FRAMES->write_no_changeprocs(frames);
  res->RES_BUF_WIDTH->write_no_changeprocs(side);
  res->RES_BUF_HEIGHT->write_no_changeprocs(side);
  res->RES_FRAME_SIZE->write_no_changeprocs(side * side);
  res->RES_ASCII_FILENAME->write_no_changeprocs(wxFileName(name));
  res->RES_BIN_IM_FILENAME->write_no_changeprocs("bench.dxi");
  // The contours were inserted straight into the table, so the change is announced here. Pending
  // writes are then carried out before the clock starts, which keeps them out of the save time.
  updated_object(true, true, false, -1, -1, -1, false);
  base_res_t::make_pending_writes_happen();

  auto t0 = std::chrono::steady_clock::now();
  const bool saved = try_write_dorvanix_file(name);
  const double save_s = seconds_since(t0);
  // file_size throws when the file does not exist, so it is asked only after a successful save.
  const auto dq_bytes = saved ? fs::file_size(dir / "bench.dq") : 0;

  // Clearing also happens before the clock restarts, so the load time covers the reading alone.
  clear_static_resources();
  base_res_t::make_pending_writes_happen();
  t0 = std::chrono::steady_clock::now();
  // After a failed save the load is skipped and counts as failed too, with a time near zero.
  const bool read = saved && try_read_dorvanix_file(name);
  const double load_s = seconds_since(t0);
  // Counted from the table after loading instead of computed from the constants; a complete round
  // trip gives 50 * 500 * 4 = 100,000.
  long contours = 0;
  for (long o = 0; o < objects; ++o)
    for (const contour_set &s : res->RES_OBJECT->value[o].sets)
      contours += static_cast<long>(s.contours.size());

  std::printf("data file: %ld frames of %ld x %ld, %ld contours of %ld vertices (%.1f MB of text)\n", frames, side,
              side, contours, vertices, dq_bytes / 1e6);
  std::printf("save: %.2f s%s\n", save_s, saved ? "" : " (failed)");
  std::printf("load: %.2f s%s, %zu frames\n", load_s, read ? "" : " (failed)", bufp->images.size());

  // This has to follow the printing, which still reads the frame count from bufp.
  delete_document_globals();
  fs::remove_all(dir);
  return saved && read ? 0 : 1;
}
