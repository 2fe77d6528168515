// Splitting a region grown through the frames into its connected parts: the
// seed's part first, then the largest others, each part that spans more than
// one slice gets its own label code; parts beyond the objects wanted share the
// last one, and parts lying in one slice are dropped.

#include "analysis/grassfire.h"

#include "resources/res_catalogue.h"

#include <algorithm>
#include <vector>

namespace {

struct ObjectLabel {
  vertex3s representative;
  long low, high;
  long size;
};

struct part_flood {
  unsigned char *state;
  long w, h;
  bool diagonals;
  std::vector<vertex3s> wave, next;

  unsigned char &at(long x, long y, long f) const { return state[(f * (std::size_t)h + y) * w + x]; }

  // Gives `to` to every voxel of code `from` connected to start (which
  // already holds `to`); visit sees each voxel reached, start included.
  template <class Visit> void run(vertex3s start, unsigned char from, unsigned char to, Visit visit) {
    wave.assign(1, start);
    visit(start);
    while (!wave.empty()) {
      next.clear();
      for (const vertex3s p : wave) {
        auto step = [&](long x, long y, long f) {
          if (x < grassfire::xmin || x > grassfire::xmax || y < grassfire::ymin || y > grassfire::ymax ||
              f < grassfire::fmin || f > grassfire::fmax)
            return;
          unsigned char &c = at(x, y, f);
          if (c != from) return;
          c = to;
          const vertex3s q{(int16_t)x, (int16_t)y, (int16_t)f};
          visit(q);
          next.push_back(q);
        };
        step(p.x - 1, p.y, p.z);
        step(p.x + 1, p.y, p.z);
        step(p.x, p.y - 1, p.z);
        step(p.x, p.y + 1, p.z);
        step(p.x, p.y, p.z - 1);
        step(p.x, p.y, p.z + 1);
        if (diagonals) {
          step(p.x - 1, p.y - 1, p.z);
          step(p.x - 1, p.y + 1, p.z);
          step(p.x + 1, p.y - 1, p.z);
          step(p.x + 1, p.y + 1, p.z);
        }
      }
      wave.swap(next);
    }
  }
};

} // namespace

void grassfire::label_object3(vertex3s seed, long &n, unsigned char *state, unsigned char **) {
  const bool ridges = res->RES_SEGMENT_RIDGES->read(nullptr), valleys = res->RES_SEGMENT_VALLEYS->read(nullptr);
  if (res->RES_SEGMENT_CONNECTED->read(nullptr) && !(valleys && jump_thresh >= 1)) return;
  if (!pulse("Label separate objects: find objects and sizes")) return;

  part_flood flood{state, w, h, ridges || valleys, {}, {}};
  std::vector<ObjectLabel> parts;
  ObjectLabel seed_part{};
  bool seed_found = false;
  for (long f = fmin; f <= fmax; ++f)
    for (long y = ymin; y <= ymax; ++y)
      for (long x = xmin; x <= xmax; ++x) {
        if (flood.at(x, y, f) != 2) continue;
        const vertex3s start{(int16_t)x, (int16_t)y, (int16_t)f};
        ObjectLabel part{start, f, f, 0};
        bool holds_seed = false;
        flood.at(x, y, f) = 1;
        flood.run(start, 2, 1, [&](vertex3s q) {
          part.low = std::min(part.low, (long)q.z);
          part.high = std::max(part.high, (long)q.z);
          ++part.size;
          if (q == seed) holds_seed = true;
        });
        if (holds_seed) {
          part.representative = seed;
          seed_part = part;
          seed_found = true;
        } else {
          parts.push_back(part);
        }
      }
  auto larger = [](const ObjectLabel &a, const ObjectLabel &b) { return a.size > b.size; };
  if (n < (long)parts.size())
    std::partial_sort(parts.begin(), parts.begin() + n, parts.end(), larger);
  else
    std::sort(parts.begin(), parts.end(), larger);

  if (!pulse("Label separate objects: apply labels")) return;
  long m = -1;
  auto apply = [&](const ObjectLabel &part) {
    unsigned char label = 0;
    if (part.low != part.high) {
      if (m < n - 1) ++m;
      label = (unsigned char)(m + 2);
    }
    const vertex3s r = part.representative;
    flood.at(r.x, r.y, r.z) = label;
    flood.run(r, 1, label, [](vertex3s) {});
  };
  if (seed_found) apply(seed_part);
  for (const ObjectLabel &part : parts)
    apply(part);
  n = m + 1;
}
