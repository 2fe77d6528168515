// Hole and concavity filling in one frame. The outside is flooded in from the
// box's edge; to close concavities a distance map holds the flood back near
// the region, in stages that let it into ever narrower gaps, and each pocket
// it could not enter is judged by its depth and shape: left open, or filled.
//
// Working codes inside the box: 2 region; 3..244 distance d = code - 2 from the
// region; 245 farther; 246..254 outside, level code - 245; 255 an open pocket
// of the last stage; 0 a filled pocket (or, without the distance map, a pixel
// not reached yet); 1 an outside pixel touching the pocket being judged.

#include "analysis/grassfire.h"
#include "analysis/grassfire_tuning.h"

#include "core/eigen_decomp.h"
#include "resources/res_catalogue.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using grassfire_tuning::max_holes_dist;

// Works in place on one inclusive box of the frame, with w as the row stride; the image is only
// read. The steps depend on each other: distances first, then the edge and rays, then a flood and
// a judging of pockets for each stage, because every step reads the codes the one before it left.
struct filler {
  unsigned char *state;
  const unsigned char *image;
  long w, x0, x1, y0, y1;
  bool distances; // strength >= 1
  // Limits for leaving a pocket open: f1 bounds how far it may sit from its opening, f2 weighs the
  // opening against the depth. Lowering either one fills more.
  double f1, f2;

  unsigned char &at(long x, long y) { return state[(std::size_t)y * w + x]; }
  bool in_box(long x, long y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  // Keeps the distance readable after a pixel turns outside: the level equals d up to 9. Code 5 (d
  // = 3) becomes 248, level 3; code 11 and anything farther become 254.
  unsigned char outside_mark(unsigned char code) const {
    return (!distances || code > 11) ? 254 : (unsigned char)(code + 243);
  }

  // City-block distance in two sweeps: the first brings it from the left and above, the second
  // from the right and below. A pixel two steps from the region gets code 4. Sums stop at 244, so
  // 245 stays free for "farther".
  void distance_map() {
    for (long y = y0; y <= y1; ++y)
      for (long x = x0; x <= x1; ++x) {
        unsigned char &p = at(x, y);
        if (p == 2) continue;
        p = 245;
        if (x > x0 && at(x - 1, y) >= 2 && at(x - 1, y) <= 243) p = at(x - 1, y) + 1;
        if (y > y0 && at(x, y - 1) > 1 && at(x, y - 1) + 1 < p) p = at(x, y - 1) + 1;
      }
    for (long y = y1; y >= y0; --y)
      for (long x = x1; x >= x0; --x) {
        unsigned char &p = at(x, y);
        if (p == 2) continue;
        if (x < x1 && at(x + 1, y) > 1 && at(x + 1, y) + 1 < p) p = at(x + 1, y) + 1;
        if (y < y1 && at(x, y + 1) > 1 && at(x, y + 1) + 1 < p) p = at(x, y + 1) + 1;
      }
  }

  // Must follow distance_map(), which would overwrite these marks. With distances a ray runs only
  // through codes of 11 or more, the same ones outside_mark() turns into 254, so no finer level is
  // lost.
  void mark_edge_and_rays() {
    for (long x = x0; x <= x1; ++x)
      for (long y : {y0, y1})
        if (at(x, y) != 2) at(x, y) = 254;
    for (long y = y0; y <= y1; ++y)
      for (long x : {x0, x1})
        if (at(x, y) != 2) at(x, y) = 254;
    // Each ray starts on the box's edge: where the region lies on the edge
    // (a box clipped at the frame) the ray is stopped there and does not
    // reach the pixels the region walls off behind it.
    auto stops = [this](unsigned char c) { return distances ? c < 11 : c == 2; };
    for (long y = y0 + 1; y < y1; ++y) {
      for (long x = x0; x < x1 && !stops(at(x, y)); ++x)
        at(x, y) = 254;
      for (long x = x1; x > x0 && !stops(at(x, y)); --x)
        at(x, y) = 254;
    }
    for (long x = x0 + 1; x < x1; ++x) {
      for (long y = y0; y < y1 && !stops(at(x, y)); ++y)
        at(x, y) = 254;
      for (long y = y1; y > y0 && !stops(at(x, y)); --y)
        at(x, y) = 254;
    }
  }

  bool floodable(unsigned char code) const { return distances ? (code >= 3 && code <= 245) : code == 0; }

  // Seeds are unentered pixels beside an outside pixel of level D + 1, the lowest level from which
  // this stage spreads in every direction. Each seed is flooded to exhaustion before the scan goes
  // on.
  void flood(int D) {
    const unsigned char level = (unsigned char)(D + 246);
    std::vector<vertex2s> wave, next;
    for (long y = y0; y <= y1; ++y)
      for (long x = x0; x <= x1; ++x) {
        if (!floodable(at(x, y))) continue;
        bool seed = false;
        for (int k = 0; k < 4 && !seed; ++k) {
          const long nx = x + (k == 0 ? -1 : k == 1 ? 1 : 0), ny = y + (k == 2 ? -1 : k == 3 ? 1 : 0);
          seed = in_box(nx, ny) && at(nx, ny) == level;
        }
        if (!seed) continue;
        at(x, y) = outside_mark(at(x, y));
        wave.assign(1, vertex2s{(int16_t)x, (int16_t)y});
        while (!wave.empty()) {
          next.clear();
          for (const vertex2s p : wave) {
            const unsigned char m = at(p.x, p.y);
            // Above level D any unentered pixel may follow; at D or below only one strictly nearer
            // the region. With D = 4, code 249 (level 4) gives limit 6, so only codes 3 to 5 are
            // entered and the flood cannot climb out through a narrow gap.
            const int limit = m > D + 245 ? 246 : m - 243;
            const vertex2s around[4] = {{(int16_t)(p.x - 1), p.y},
                                        {(int16_t)(p.x + 1), p.y},
                                        {p.x, (int16_t)(p.y - 1)},
                                        {p.x, (int16_t)(p.y + 1)}};
            for (const vertex2s q : around) {
              if (!in_box(q.x, q.y)) continue;
              unsigned char &n = at(q.x, q.y);
              if (distances ? (n >= 3 && n < limit) : n == 0) {
                n = outside_mark(n);
                next.push_back(q);
              }
            }
          }
          wave.swap(next);
        }
      }
  }

  struct contact {
    long x, y;
    unsigned char code;
  };

  // Gathers the pocket from (x, y) and fills it or gives it back.
  void judge_pocket(long x, long y, int D, std::vector<contact> &contacts) {
    std::vector<vertex2s> members;
    std::vector<unsigned char> saved;
    members.push_back({(int16_t)x, (int16_t)y});
    saved.push_back(at(x, y));
    // Zero marks a pixel as gathered, so it joins once; saved keeps its code at the same index as
    // members. If the pocket is filled, the zeros simply stay.
    at(x, y) = 0;
    double depth = 0.0, level_sum = 0.0;
    long edge = 0, excluded = 0;
    const std::size_t first_contact = contacts.size();
    for (std::size_t i = 0; i < members.size(); ++i) {
      const vertex2s p = members[i];
      // Only pixels that fail the threshold add their distance, so a pocket without such pixels
      // has depth 0.
      if (!grassfire::thresholded(image, p.x, p.y)) depth += saved[i] - 2;
      const vertex2s around[4] = {
          {(int16_t)(p.x - 1), p.y}, {(int16_t)(p.x + 1), p.y}, {p.x, (int16_t)(p.y - 1)}, {p.x, (int16_t)(p.y + 1)}};
      for (const vertex2s q : around) {
        if (!in_box(q.x, q.y)) {
          ++edge;
          continue;
        }
        unsigned char &n = at(q.x, q.y);
        // The contact becomes 1 and is counted once, for the first pocket that meets it in this
        // stage; pockets() restores its code later.
        if (n > 245) {
          contacts.push_back({q.x, q.y, n});
          level_sum += n - 245;
          if (n == 246 && grassfire::anti_thresholded(image, q.x, q.y)) ++excluded;
          n = 1;
        } else if (n >= 3) {
          members.push_back(q);
          saved.push_back(n);
          n = 0;
        }
      }
    }
    // Many level 1 contacts in excluded pixels cancel the depth, which favours leaving the pocket
    // open. With D = 1, ten contacts of level 1 and three of them excluded, 10 < 15 holds.
    if (level_sum < 5.0 * D * excluded) depth = 0.0;
    const double n = (double)members.size();
    const std::size_t k = contacts.size() - first_contact;
    double g = 0.0;
    // g is the distance of the pocket's centroid from the contacts' centroid, measured along
    // across and divided by the root of lambda. Small pockets, or those with fewer than three
    // contacts, keep g = 0 and pass that test.
    if (members.size() > 10 && edge == 0 && k > 2) {
      double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
      for (std::size_t i = first_contact; i < contacts.size(); ++i) {
        const double cx = (double)contacts[i].x, cy = (double)contacts[i].y;
        sx += cx, sy += cy, sxx += cx * cx, syy += cy * cy, sxy += cx * cy;
      }
      const double kk = (double)k;
      vertex2d along, across;
      double lambda =
          symmetric_2by2_eigendecomp({sxx - sx * sx / kk, syy - sy * sy / kk}, sxy - sx * sy / kk, &along, &across).x;
      // Keeps the division below finite.
      if (lambda == 0.0) lambda = 1e-10;
      const double mx = sx / kk, my = sy / kk;
      double sum = 0.0;
      for (const vertex2s p : members)
        sum += (p.x - mx) * across.x + (p.y - my) * across.y;
      g = std::fabs(sum) / n / std::sqrt(std::fabs(lambda));
    }
    const double mouth = level_sum + (double)edge;
    // The opening is squared to compare with the summed depth. With f2 = 2 and a mouth of 6, the
    // left side is 72: a depth of 20 (62.8) leaves the pocket open, 25 (78.5) fills it.
    const bool open = g < 5.0 * f1 && mouth * mouth * f2 > geometry::pi * depth && n > 0;
    if (!open) return;
    // Before the last stage the old distances return, so a later flood can still enter the pocket
    // or it can be judged again.
    for (std::size_t i = 0; i < members.size(); ++i)
      at(members[i].x, members[i].y) = D == 1 ? 255 : saved[i];
  }

  // A pocket that touches no outside pixel is never judged and keeps its distance codes, which the
  // final relabelling counts as enclosed.
  void pockets(int D) {
    std::vector<contact> contacts;
    for (long y = y0; y <= y1; ++y)
      for (long x = x0; x <= x1; ++x) {
        const unsigned char c = at(x, y);
        if (c < 3 || c > 245) continue;
        bool touches = false;
        for (int k = 0; k < 4 && !touches; ++k) {
          const long nx = x + (k == 0 ? -1 : k == 1 ? 1 : 0), ny = y + (k == 2 ? -1 : k == 3 ? 1 : 0);
          touches = in_box(nx, ny) && at(nx, ny) > 245;
        }
        if (touches) judge_pocket(x, y, D, contacts);
      }
    // Restored only after the whole scan: while its contacts are 1, a pocket given back no longer
    // touches the outside and is not judged again from its next pixel.
    for (const contact &c : contacts)
      at(c.x, c.y) = c.code;
  }
};

} // namespace

void grassfire::fill_in_holes(unsigned char *state, const unsigned char *image) {
  const long type = res->RES_SEGMENT_TYPE->read(nullptr);
  const long strength = res->RES_CONCAVITY_STRENGTH->read(nullptr);
  if (type == 0 || xmin > xmax || ymin > ymax) return;
  filler f{state, image, w, xmin, xmax, ymin, ymax, strength >= 1, 0.0, 0.0};
  // Both limits shrink as strength grows: f1 falls to 0.2 at 50, f2 from 50 below 25 to 2 at 100.
  f.f1 = strength > 49 ? 0.2 : std::pow(10.0, (50.0 - strength) / 150.0) - 0.8;
  f.f2 = strength > 24 ? std::pow(10.0, (100.0 - strength) / 45.0) + 1.0 : 50.0;
  if (f.distances) f.distance_map();
  f.mark_edge_and_rays();
  for (int s = 4; s >= 0; --s) {
    const int D = max_holes_dist[s];
    f.flood(D);
    // Without distances there is a single flood, and whatever it did not reach counts as enclosed.
    if (!f.distances) break;
    f.pockets(D);
  }
  for (long y = ymin; y <= ymax; ++y)
    for (long x = xmin; x <= xmax; ++x) {
      // Everything below 246 is enclosed: region, filled pockets and pixels never entered. Type 1
      // keeps only what was filled, without the region itself; the other types keep both.
      unsigned char &c = f.at(x, y);
      const bool enclosed = c < 246;
      c = (type == 1 ? enclosed && c != 2 : enclosed) ? 2 : 0;
    }
}
