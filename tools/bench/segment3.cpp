// Growing through the frames on a 512 x 512 x 300 volume of smoothed noise,
// thresholded (values above L, no edge rule) to about 30 %, seed in the
// largest six-connected component. Beside skimage's flood of the same mask
// (connectivity 1) and flood plus scipy's binary_fill_holes, timed in their
// own process on the same data, as ours is timed in this one, turn about,
// pairs of runs (KEL_BENCH_PAIRS, default 7): the voxel counts, both medians
// and the peer's time over ours, on every core and on one; for "Body" also
// scipy's count with the slices beyond the first and last closed, which ours
// should match. Then the default settings (ridges and valleys traced, jump
// 25, "Body" at strength 50) in voxels per second on a 40-slice slab, and the
// peak memory. Every figure carries the load averages when it was taken.

#include "bench_common.h"
#include "bench_document.h"
#include "python_peer.h"

#include "analysis/grassfire.h"
#include "volume/colour_tables.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

namespace {

constexpr int W = 512, H = 512, F = 300;

// Makes the data, reports it on its first line, then times a flood (or a
// flood and the filling, "body") for every line it reads.
const char *const peer = R"(
import os, sys, time
import numpy as np
from scipy import ndimage
from skimage.segmentation import flood
out = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(7)
noise = ndimage.gaussian_filter(rng.standard_normal((300, 512, 512), dtype=np.float32), sigma=3.0)
image = np.clip(128 + noise / noise.std() * 50, 0, 255).astype(np.uint8)
del noise
L = int(np.percentile(image, 70))
mask = image > L
labels, count = ndimage.label(mask)
sizes = np.bincount(labels.ravel())
sizes[0] = 0
cand = np.flatnonzero(labels.ravel() == int(np.argmax(sizes)))
del labels
f, y, x = np.unravel_index(cand[len(cand) // 2], mask.shape)
seed = (int(f), int(y), int(x))
image.tofile(out + "/volume.raw")
region = flood(mask, seed, connectivity=1)
body = ndimage.binary_fill_holes(region)
# Ours lets the outside in through the box's sides only: a pocket open
# solely through the first or last slice counts as a hole there.
ends = ndimage.binary_fill_holes(np.pad(region, ((1, 1), (0, 0), (0, 0)), constant_values=True))[1:-1]
print(L, int(x), int(y), int(f), int(mask.sum()), int(region.sum()), int(body.sum()), int(ends.sum()), flush=True)
del region, body, ends
for line in sys.stdin:
    t = time.perf_counter()
    region = flood(mask, seed, connectivity=1)
    if line.strip() == "body":
        region = ndimage.binary_fill_holes(region)
    print(time.perf_counter() - t, flush=True)
    del region
)";

void settings(bool connected, bool tracing, long type, long strength) {
  res->RES_SEGMENT_CONNECTED->write_no_changeprocs(connected);
  res->RES_SEGMENT_RIDGES->write_no_changeprocs(tracing);
  res->RES_SEGMENT_VALLEYS->write_no_changeprocs(tracing);
  res->RES_SEGMENT_TYPE->write_no_changeprocs(type);
  res->RES_CONCAVITY_STRENGTH->write_no_changeprocs(strength);
  base_res_t::make_pending_writes_happen();
}

// Runs the volume stages on the first `frames` slices; the seconds taken and
// the voxels in the region.
double run(std::vector<unsigned char> &image, long frames, vertex3s seed, long jump, long *voxels) {
  grassfire::w = W, grassfire::h = H, grassfire::frames = frames;
  grassfire::foff = 0, grassfire::finc = 1, grassfire::jump_thresh = jump;
  grassfire::xmin = 0, grassfire::xmax = W - 1, grassfire::ymin = 0, grassfire::ymax = H - 1;
  grassfire::fmin = 0, grassfire::fmax = frames - 1;
  grassfire::cancelled = false;
  std::vector<unsigned char *> table;
  for (long f = 0; f < frames; ++f)
    table.push_back(image.data() + (size_t)f * W * H);
  const auto t0 = bench_clock::now();
  const size_t size = (size_t)W * H * frames;
  std::unique_ptr<unsigned char[]> state(grassfire::allocate_state(size));
  long n = 1;
  grassfire::segment_volume(state.get(), table.data(), seed, res->RES_SEGMENT_CONNECTED->read(nullptr), nullptr, n);
  const double s = seconds_since(t0);
  long count = 0;
  for (size_t i = 0; i < size; ++i)
    count += state[i] == 2;
  *voxels = count;
  return s;
}

} // namespace

int main() {
  bench_document doc(1);
  colourmap = new globcmap_t;
  bench_dir dir("bench_segment3");
  python_peer python(peer, dir.path);
  std::string line;
  if (!python.read_line(&line)) {
    std::printf("the peer (python3 with numpy, scipy, skimage) failed\n");
    return 1;
  }
  std::istringstream in(line);
  long L = 0, mask_count = 0, flood_count = 0, body_count = 0, ends_closed = 0;
  int sx = 0, sy = 0, sf = 0;
  in >> L >> sx >> sy >> sf >> mask_count >> flood_count >> body_count >> ends_closed;
  std::ifstream raw(dir / "volume.raw", std::ios::binary);
  std::vector<unsigned char> image((std::istreambuf_iterator<char>(raw)), {});
  if (image.size() != (size_t)W * H * F) {
    std::printf("volume not read\n");
    return 1;
  }
  res->RES_CMAP_GREY_LO->write_no_changeprocs(L);
  res->RES_CMAP_GREY_HI->write_no_changeprocs(0);
  base_res_t::make_pending_writes_happen();
  for (int v = 0; v < 256; ++v)
    colourmap->threshold_flags[v] = v > L, colourmap->anti_flags[v] = 0;
  colourmap->edge_threshold = 0;
  const vertex3s seed{(int16_t)sx, (int16_t)sy, (int16_t)sf};
  std::printf("%d x %d x %d, values above %ld: %.1f %% pass\n", W, H, F, L, 100.0 * mask_count / image.size());
  const char *pairs_env = std::getenv("KEL_BENCH_PAIRS");
  const int pairs = std::max(5, pairs_env ? std::atoi(pairs_env) : 7);

  struct peer_case {
    const char *ours, *theirs, *command;
    long type, count;
    long closed; // scipy's count with the ends closed, or -1
  };
  const peer_case cases[] = {
      {"growing (jump 0, connected, \"All\")", "skimage flood", "flood", 0, flood_count, -1},
      {"\"Body\" at strength 0", "flood + binary_fill_holes", "body", 2, body_count, ends_closed}};
  for (const peer_case &c : cases)
    for (const unsigned threads : {0u, 1u}) {
      grassfire::threads = threads;
      settings(true, false, c.type, 0);
      paired_times times;
      long count = 0;
      const std::string load_before = load_average();
      for (int k = 0; k < pairs; ++k) {
        times.ours.push_back(run(image, F, seed, 0, &count));
        std::string answer;
        if (!python.ask(c.command, &answer)) {
          std::printf("the peer stopped\n");
          return 1;
        }
        times.theirs.push_back(std::atof(answer.c_str()));
      }
      std::printf("%s, %s: ours %ld voxels, %s %ld voxels%s\n  %s  [%s; after: %s]\n", c.ours,
                  threads == 1 ? "one thread" : "every core", count, c.theirs, c.count,
                  count == c.count ? "" : "  COUNTS DIFFER", times.summary().c_str(), load_before.c_str(),
                  load_average().c_str());
      if (c.closed >= 0 && threads == 0)
        std::printf("  with the slices beyond the first and last closed: ours %ld, theirs %ld%s\n", count, c.closed,
                    count == c.closed ? "" : "  COUNTS DIFFER");
    }
  grassfire::threads = 0;

  constexpr long slab = 40;
  settings(true, true, 2, 50);
  // The slab's seed: the first passing voxel of its middle slice.
  vertex3s slab_seed{0, 0, (int16_t)(slab / 2)};
  for (size_t i = (size_t)(slab / 2) * W * H; i < (size_t)(slab / 2 + 1) * W * H; ++i)
    if (image[i] > L) {
      slab_seed.x = (int16_t)(i % W), slab_seed.y = (int16_t)((i / W) % H);
      break;
    }
  long slab_count = 0;
  const double t_defaults = run(image, slab, slab_seed, 25, &slab_count);
  std::printf("defaults (ridges and valleys, jump 25, \"Body\" at 50) on %d x %d x %ld: %ld voxels in %.3f s, "
              "%.3g voxels per second\n",
              W, H, slab, slab_count, t_defaults, (double)W * H * slab / t_defaults);
  std::printf("  [%s]\n", load_average().c_str());

  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  std::printf("peak memory: %.0f MB\n", use.ru_maxrss / 1024.0);
  delete colourmap;
  colourmap = nullptr;
  return 0;
}
