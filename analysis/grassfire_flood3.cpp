// Growing through the frames without bridging or tracing: nothing then
// depends on the order in which voxels are reached, so the region is the set
// of voxels connected to the seed through unburnt voxels that pass, and it is
// filled run by run along the rows instead of voxel by voxel in waves. The
// bytes left are those the waves leave.

#include "analysis/grassfire.h"
#include "analysis/grassfire_tuning.h"
#include "core/usable_cpus.h"

#include "core/band_workers.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"

#include <wx/string.h>

#include <algorithm>
#include <thread>
#include <vector>

unsigned grassfire::threads = 0;

unsigned grassfire::thread_count() {
  if (threads > 0) return threads;
  return usable_cpus();
}

namespace {

// Progress is touched only after this long since the last touch.
using grassfire_tuning::touch_interval_us;

// A row of burnt voxels whose neighbouring rows are still to be looked at.
struct run {
  int16_t x0, x1, y, f;
};

// The test of one voxel, and what entering it does: a voxel of code 0 that
// passes becomes burnt (its marks kept); one beyond the distance limit is
// cleared instead, as the waves clear it when it comes to the front.
template <bool ByValue> struct gate {
  unsigned char *state;
  unsigned char **table;
  const unsigned char *pass;
  const grassfire::slice_limit *limit;
  std::size_t row, plane;

  bool passes(std::size_t at, long x, long y, long f) const {
    return ByValue ? pass[table[f][at]] != 0 : grassfire::thresholded(table[f], (int)x, (int)y);
  }
  bool enter(long x, long y, long f) const {
    const std::size_t at = (std::size_t)y * row + (std::size_t)x;
    unsigned char &s = state[(std::size_t)f * plane + at];
    if ((s & 7) != 0 || !passes(at, x, y, f)) return false;
    if (limit && limit->beyond(x, y, f)) {
      s = 0;
      return false;
    }
    s = (unsigned char)((s & ~7) | 2);
    return true;
  }
};

template <bool ByValue> bool flood_runs(const gate<ByValue> &g, vertex3s seed, bool diagonals, double size) {
  const long w = grassfire::w, h = grassfire::h, frames = grassfire::frames;
  std::vector<run> stack;
  // Enters the open voxels of row (y, f) from a to b, each stretch of them
  // widened beyond the ends of the range as far as it goes, and stacks the
  // stretches.
  auto scan = [&](long a, long b, long y, long f) {
    a = std::max(a, 0L), b = std::min(b, w - 1);
    for (long x = a; x <= b; ++x) {
      if (!g.enter(x, y, f)) continue;
      long x0 = x;
      if (x == a)
        while (x0 > 0 && g.enter(x0 - 1, y, f))
          --x0;
      while (x < w - 1 && g.enter(x + 1, y, f))
        ++x;
      stack.push_back({(int16_t)x0, (int16_t)x, (int16_t)y, (int16_t)f});
      ++x; // failed just now
    }
  };

  {
    unsigned char &s = g.state[(std::size_t)seed.z * g.plane + (std::size_t)seed.y * g.row + (std::size_t)seed.x];
    if (g.limit && g.limit->beyond(seed.x, seed.y, seed.z)) {
      s = 0;
      return true;
    }
    s = (unsigned char)((s & ~7) | 2);
    long x0 = seed.x, x1 = seed.x;
    while (x0 > 0 && g.enter(x0 - 1, seed.y, seed.z))
      --x0;
    while (x1 < w - 1 && g.enter(x1 + 1, seed.y, seed.z))
      ++x1;
    stack.push_back({(int16_t)x0, (int16_t)x1, seed.y, seed.z});
  }

  const long d = diagonals ? 1 : 0;
  int64_t watch = grassfire::clock_us();
  double processed = 0;
  long since_check = 0;
  while (!stack.empty()) {
    const run r = stack.back();
    stack.pop_back();
    processed += r.x1 - r.x0 + 1;
    if (r.y > 0) scan(r.x0 - d, r.x1 + d, r.y - 1, r.f);
    if (r.y < h - 1) scan(r.x0 - d, r.x1 + d, r.y + 1, r.f);
    if (r.f > 0) scan(r.x0, r.x1, r.y, r.f - 1);
    if (r.f < frames - 1) scan(r.x0, r.x1, r.y, r.f + 1);
    if (++since_check < 4096) continue;
    since_check = 0;
    if (grassfire::clock_us() - watch > touch_interval_us) {
      if (!grassfire::pulse(
              wxString::Format("Connected component analysis: %.02f %% voxels in object", processed * 100.0 / size)))
        return false;
      watch = grassfire::clock_us();
    }
  }
  return true;
}

// Without a seed every unburnt voxel that passes is grown from or reached,
// each slice on its own.
template <bool ByValue> void enter_every(const gate<ByValue> &g, long f) {
  for (long y = 0; y < grassfire::h; ++y)
    for (long x = 0; x < grassfire::w; ++x)
      g.enter(x, y, f);
}

template <bool ByValue>
bool grow_runs(const gate<ByValue> &g, vertex3s seed, bool connected, bool diagonals, double size) {
  if (connected) return flood_runs(g, seed, diagonals, size);
  const long frames = grassfire::frames;
  const unsigned t = grassfire::thread_count();
  // Slices a batch at a time, so that a cancel is seen between batches.
  const long batch = std::max(1L, (long)t * 4);
  int64_t watch = grassfire::clock_us();
  for (long f0 = 0; f0 < frames; f0 += batch) {
    const long n = std::min(batch, frames - f0);
    band_workers::kept(t).run(n, [&](long k) { enter_every(g, f0 + k); });
    if (grassfire::clock_us() - watch > touch_interval_us) {
      if (!grassfire::pulse(wxString::Format("Connected component analysis: %.02f %% voxels in object",
                                             (double)(f0 + n) * 100.0 / (double)frames)))
        return false;
      watch = grassfire::clock_us();
    }
  }
  return true;
}

} // namespace

bool grassfire::grow3_runs(unsigned char *state, unsigned char **table, vertex3s seed, bool connected,
                           const slice_limit *limit) {
  const bool diagonals = res->RES_SEGMENT_RIDGES->read(nullptr) || res->RES_SEGMENT_VALLEYS->read(nullptr);
  const std::size_t plane = (std::size_t)w * h;
  const double size = (double)plane * (double)frames;
  const unsigned char *pass = colourmap->threshold_flags;
  if (colourmap->edge_threshold == 0)
    return grow_runs(gate<true>{state, table, pass, limit, (std::size_t)w, plane}, seed, connected, diagonals, size);
  return grow_runs(gate<false>{state, table, pass, limit, (std::size_t)w, plane}, seed, connected, diagonals, size);
}
