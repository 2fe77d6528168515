// Thickness mapped through the frames of a CT tube scanned with a tilted gantry
// (tests/data/make/make_tilted_tube.py, with its 1-4 mm wall, 20 HU noise and
// 0.8 mm blur, on a larger series than the test's), CBM v1 with the wall's
// density known: the error's mean and spread in bands of true thickness, and
// vertices per second, at each gantry tilt, for one line and for a disc of
// lines (W = 2).
//
// Arguments (all optional): columns (= rows), slices, points round a ring,
// rings; 128 48 360 36 unless given.

#include "bench_common.h"
#include "bench_document.h"

#include "analysis/surface_mapping.h"
#include "analysis/thickness.h"
#include "tests/support/tilted_tube.h"
#include "volume/volume_startup.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
  const std::string sizes = std::string(argc > 1 ? argv[1] : "128") + " " + (argc > 2 ? argv[2] : "48") + " " +
                            (argc > 3 ? argv[3] : "360") + " " + (argc > 4 ? argv[4] : "36");
  // Before the catalogue, which makes the surfaces' and the fit's records through them.
  install_surface_record();
  install_thickness_record();
  bench_document doc(500);
  install_volume_code();
  bench_dir dir("kel_thickness_tilt");
  std::printf("Thickness through the frames of a tilted CT tube (side, slices, around, rings: %s)\n", sizes.c_str());
  for (double tilt : {0.0, 8.0, 20.0, 30.0}) {
    const std::filesystem::path folder = dir / ("tilt" + std::to_string((int)tilt));
    std::string made;
    if (!write_tilted_tube(folder, tilt, sizes, &made)) {
      std::printf("could not make the series: %s\n", made.c_str());
      return 1;
    }
    const long frames = load_tube_series(folder / "tube_000.dcm");
    tilted_tube tube;
    if (frames <= 1 || !read_tube_surface(folder / "vertices.txt", &tube)) {
      std::printf("could not load the series at %.0f degrees\n", tilt);
      return 1;
    }
    res->RES_THICKNESS_TYPE->write(3);
    res->RES_THICKNESS_B->write(1800.0);
    for (long W : {0L, 2L}) {
      res->RES_THICKNESS_WIDTH->write(W);
      const auto t0 = bench_clock::now();
      tube.surface->calc_thickness(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      const double rate = (double)tube.surface->surf.np / seconds_since(t0);
      std::printf("  gantry %2.0f deg, W=%ld, %ld frames, %ld vertices, %.0f vertices/s:\n", tilt, W, frames,
                  (long)tube.surface->surf.np, rate);
      for (const thickness_band &b : tube_errors(tube))
        std::printf("    %.1f-%.1f mm: error %+.4f ± %.4f mm, failed %ld of %ld\n", b.from, b.to, b.mean(), b.sd(),
                    b.failed, b.count());
    }
  }
  return 0;
}
