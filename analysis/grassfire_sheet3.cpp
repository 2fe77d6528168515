// Where growing through the frames meets a voxel that fails the threshold:
// with tracing off, short gaps are bridged; with tracing on, a sheet is grown
// over the bright ridge or dark valley through that voxel, guided by the
// Hessian of each voxel's neighbourhood. A ridge sheet that lands on
// thresholded voxels joins the region and carries it across the gap; a valley
// sheet through thresholded voxels becomes a barrier that cuts the region.

#include "analysis/grassfire.h"

#include "core/eigen_decomp.h"
#include "core/local_derivatives.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"

#include <cmath>
#include <vector>

namespace {

// Scores voxels and spreads surfaces over them to settle whether a gap closes or a barrier rises.
// ignited3 takes one voxel and either looks for support on opposite sides of it with bridged3, or
// builds a sheet_pass for each sheet type switched on. There run chooses a start and grow spreads
// from it with a stack, asking direction3 for the score of each neighbour. Passes share the state
// bytes: the low three bits hold a code, and the grassfire marks kept beside it tell later passes
// what was taken or rejected. A sheet that holds queues voxels in next, while a failed one gets
// its old codes back. The grid size and jump_thresh statics must be set beforehand.
constexpr int outside_score = -8192, taken_sheet = 4096, taken_hit = 8192;

struct voxel_ref {
  unsigned char *state;
  unsigned char **table;
  long w, h, frames;

  // Neither this nor value checks bounds, so callers test inside first or start from a voxel that
  // is not outer. The size_t cast widens the product before a large volume can overflow it.
  unsigned char &at(vertex3s p) const { return state[(p.z * (std::size_t)h + p.y) * w + p.x]; }
  int value(vertex3s p) const { return table[p.z][(std::size_t)p.y * w + p.x]; }
  bool inside(long x, long y, long f) const { return x >= 0 && y >= 0 && f >= 0 && x < w && y < h && f < frames; }
  // An outer voxel lacks some of its 26 neighbours, so no derivatives can be taken there and no
  // sheet may spread from it.
  bool outer(vertex3s p) const {
    return p.x == 0 || p.y == 0 || p.z == 0 || p.x == w - 1 || p.y == h - 1 || p.z == frames - 1;
  }
  bool passes(vertex3s p) const { return grassfire::thresholded(table[p.z], p.x, p.y); }
  bool excluded(vertex3s p) const { return grassfire::anti_thresholded(table[p.z], p.x, p.y); }
};

vertex3s offset(vertex3s p, int i) {
  const vertex3s d = grassfire::vinc3[i];
  return {(int16_t)(p.x + d.x), (int16_t)(p.y + d.y), (int16_t)(p.z + d.z)};
}

// 1 for a neighbour sharing a face with the centre, 2 for one sharing an edge, 3 for one sharing a
// corner.
int nonzero_components(int i) {
  const vertex3s d = grassfire::vinc3[i];
  return (d.x != 0) + (d.y != 0) + (d.z != 0);
}

// Whether the voxels on both sides of p hold along one of five lines.
bool bridged3(const voxel_ref &v, int x, int y, int f, long jump) {
  // Walks one way from the voxel for up to jump steps. A voxel that passes or already carries a
  // code ends the walk with success, an excluded one ends it with failure, and positions outside
  // the image are skipped.
  auto holds = [&](int sx, int sy) {
    const bool diagonal = sx != 0 && sy != 0;
    for (long j = 1; j <= jump; ++j) {
      // Diagonal steps are scaled by 1/sqrt 2 so that jump measures the same distance in all
      // directions. From x = 10 going up, j = 1, 2, 3 give 11, 11 and 12, so a voxel can be tested
      // twice.
      const double d = j * 0.70710678;
      const long px = diagonal ? (long)(x + sx * d + 0.5) : x + sx * j;
      const long py = diagonal ? (long)(y + sy * d + 0.5) : y + sy * j;
      if (!v.inside(px, py, f)) continue;
      const vertex3s q{(int16_t)px, (int16_t)py, (int16_t)f};
      if (v.passes(q) || v.at(q) != 0) return true;
      if (v.excluded(q)) return false;
    }
    return false;
  };
  // Between frames only the directly adjacent one is looked at, whatever the jump, and here
  // exclusion outweighs a code the voxel already has.
  auto across = [&](int df) {
    const long g = f + df;
    if (g < 0 || g >= v.frames) return false;
    const vertex3s q{(int16_t)x, (int16_t)y, (int16_t)g};
    return !v.excluded(q) && (v.passes(q) || v.at(q) != 0);
  };
  return (holds(0, 1) && holds(0, -1)) || (holds(1, 0) && holds(-1, 0)) || (across(1) && across(-1)) ||
         (holds(1, 1) && holds(-1, -1)) || (holds(1, -1) && holds(-1, 1));
}

// Accepted voxels are taken and, if they belong to the sheet, grown from later; added ones are
// taken but never grown from. Neutral ones are left as they are, and rejected ones form the walls
// that the wrap test floods.
enum class cls : unsigned char { none, accepted, added, neutral, rejected };

// One attempt at one sheet. For a ridge the sheet runs over voxels that fail the threshold and its
// hits are voxels that pass; for a valley the two roles are swapped. polarity true looks for a
// bright crest, false for a dark one.
struct sheet_pass {
  const voxel_ref &v;
  bool ridge;
  bool polarity;
  double lmax;
  std::vector<vertex3s> &next;

  int mode() const { return ridge ? 1 : -1; }
  unsigned char sheet_code() const { return ridge ? 2 : 4; }
  unsigned char sheet_mark() const { return ridge ? grassfire::ridge_sheet : grassfire::valley_sheet; }
  unsigned char reject_mark() const { return ridge ? grassfire::ridge_rejected : grassfire::valley_rejected; }
  double tolerance() const { return ridge ? 0.2 : 0.1; }

  struct saved {
    vertex3s p;
    unsigned char byte;
  };
  std::vector<saved> sheet;
  std::vector<vertex3s> hits;
  // Voxels added by the edge rule are counted here so that hc and sc can leave them out; otherwise
  // this padding would shift the ratios that judge the sheet.
  long edge_sheet = 0, edge_hits = 0;
  double leak = 0, rejects = 0;

  int score(vertex3s p, vertex3d d, vertex3d *normal) const {
    return grassfire::direction3(v.state, v.table, p, d, mode(), polarity, normal);
  }
  // The old byte is saved before the code is overwritten, because fail needs its low three bits
  // and succeed needs to know whether the voxel had a code.
  void take_sheet(vertex3s p) {
    unsigned char &b = v.at(p);
    sheet.push_back({p, b});
    b = (unsigned char)((b & ~7) | sheet_code() | sheet_mark());
  }
  void take_hit(vertex3s p) {
    hits.push_back(p);
    v.at(p) |= grassfire::hit_mark;
  }
  double hc() const { return (double)((long)hits.size() - edge_hits); }
  double sc() const { return (double)((long)sheet.size() - edge_sheet); }

  // Checked before each expansion so that a bad sheet stops early. The ratios wait until there is
  // enough to judge: with S = 144, H = 11 gives 121/144 = 0.84 and fails, while H = 12 gives 1 and
  // holds. S cannot be zero, since the start is never an edge voxel.
  bool limits_hold() const {
    const double H = hc(), S = sc();
    if (S > lmax) return false;
    bool sigma_test = leak > 100 * tolerance();
    if (grassfire::check_ridge_shape) {
      if (S > 100) {
        if (H * H / S < 1) return false;
        sigma_test = true;
      } else if (H > 10 && H * H / S < 1) {
        return false;
      }
    } else if (S > 100) {
      sigma_test = true;
    }
    // leak / S is the share of leaking voxels, at most 0.2 for a ridge and 0.1 for a valley.
    if (sigma_test && leak / S > tolerance()) return false;
    // With H still 0 and more than 20 rejects the quotient is infinite, so a sheet that finds no
    // hits stops here too.
    if ((H > 50 || rejects > 20) && rejects / H > 0.4) return false;
    return true;
  }

  // The final verdict applies the ratios whatever the size. H and S are tested first, which keeps
  // the divisions behind them away from zero. The size limit here counts the edge voxels as well.
  bool end_holds() const {
    const double H = hc(), S = sc();
    return H >= 1 && S >= 1 && (double)sheet.size() < lmax && (!grassfire::check_ridge_shape || H * H / S >= 1) &&
           leak / S <= tolerance() && rejects / H <= 0.4;
  }

  // Grows the sheet from its start; true when it holds.
  bool grow(vertex3s start, vertex3d start_normal) {
    struct entry {
      vertex3s p;
      vertex3d n;
    };
    std::vector<entry> stack;
    take_sheet(start);
    stack.push_back({start, start_normal});
    bool first = true;
    int T[26];
    vertex3d normals[26];
    cls kind[26];
    bool flooded[26];
    while (!stack.empty()) {
      const entry e = stack.back();
      stack.pop_back();
      const vertex3s q = e.p;
      const vertex3d n = e.n;
      // The neighbours are read without bounds checks further down, so an outer voxel has to be
      // turned away here. It counts as a reject.
      if (v.outer(q)) {
        rejects += 1;
        continue;
      }
      if (!limits_hold()) return false;
      int counted = 0;
      bool strong = false;
      for (int i = 0; i < 26; ++i) {
        T[i] = score(offset(q, i), n, &normals[i]);
        // Tested on the raw score, before a valley's weak hits are raised to 4097, so only a hit
        // that scored well or was taken earlier lets the start voxel continue.
        strong |= T[i] >= 4097;
        if (T[i] == taken_sheet || T[i] == taken_hit) {
          kind[i] = cls::neutral;
          ++counted;
        } else if (T[i] >= 1) {
          kind[i] = cls::accepted;
          ++counted;
        } else if (T[i] >= -4094) {
          // Scores from -4094 to 0 belong to hit voxels that did not score as part of the surface.
          // A ridge ignores them; a valley takes them as hits, since they already lie outside the
          // threshold. Neither adds them to counted.
          if (ridge) {
            kind[i] = cls::neutral;
          } else {
            kind[i] = cls::accepted;
            T[i] = 4097;
          }
        } else {
          kind[i] = cls::rejected;
        }
      }
      if (first && !strong) return false;
      first = false;
      // With six or fewer usable neighbours the surface is too ragged here, so the voxel stays in
      // the sheet but nothing grows from it.
      if (counted <= 6) {
        rejects += 1;
        continue;
      }

      // The line nearest the normal: when both its ends are rejected, see
      // whether the rejected voxels wrap round from one face to the other.
      int line = 0;
      double best = -1;
      // Only 13 offsets are tried because entry i + 13 of vinc3 is the opposite of entry i.
      // Dividing by vl3 keeps the longer diagonal offsets from winning by length alone.
      for (int i = 0; i < 13; ++i) {
        const vertex3s d = grassfire::vinc3[i];
        const double a = std::fabs(n.x * d.x + n.y * d.y + n.z * d.z) / grassfire::vl3[i];
        if (a > best) best = a, line = i;
      }
      for (bool &f : flooded)
        f = false;
      auto flood = [&]() {
        for (bool &f : flooded)
          f = false;
        if (kind[line] != cls::rejected) return;
        std::vector<int> work{line};
        flooded[line] = true;
        while (!work.empty()) {
          const int o = work.back();
          work.pop_back();
          // A negative entry ends a row of connect4, and the bound of 5 covers the longest one.
          for (int j = 0; j < 5 && grassfire::connect4[o][j] >= 0; ++j) {
            const int k = grassfire::connect4[o][j];
            if (kind[k] == cls::rejected && !flooded[k]) flooded[k] = true, work.push_back(k);
          }
        }
      };
      // If walls on both faces join up around the voxel, the surface has a hole or a rim here. The
      // flood starts at one end of the line, and reaching the other end proves the join.
      if (best > 0 && kind[line] == cls::rejected && kind[line + 13] == cls::rejected) {
        flood();
        if (flooded[line + 13]) {
          // Added even if the hole is sealed below, and weighted so that a voxel with few usable
          // neighbours costs more: 1/8 with 8 of them, 1/20 with 20.
          leak += 1.0 / counted;
          bool sealed = false;
          if (ridge && counted < 10) {
            // A ridge may patch the hole with 10 - counted more voxels, so three when counted is
            // 7. Each round takes the brightest candidate, or the darkest if polarity is false,
            // and floods again; excluded voxels are never candidates.
            for (int extra = 0; extra < 10 - counted && !sealed; ++extra) {
              int pick = -1, pick_value = 0;
              for (int i = 0; i < 26; ++i) {
                if (!(T[i] > -8192 && T[i] < 1) || kind[i] == cls::accepted) continue;
                const int val = v.value(offset(q, i));
                if (pick < 0 || (polarity ? val > pick_value : val < pick_value)) pick = i, pick_value = val;
              }
              if (pick < 0) break;
              kind[pick] = cls::accepted;
              // direction3 returns early for marked voxels without writing a normal, so the
              // current one is handed on.
              normals[pick] = n;
              T[pick] = T[pick] <= -4096 ? 1 : 4097;
              flood();
              sealed = !flooded[line + 13];
            }
          }
          if (!sealed) continue;
        }
      }

      if (!ridge) {
        // Edge rule: a rejected voxel beside the flooded ones that shares only
        // an edge with them closes the diagonal step through the valley.
        for (int i = 0; i < 26; ++i) {
          if (!flooded[i]) continue;
          for (int j = 0; j < 8 && grassfire::connect8[i][j] >= 0; ++j) {
            const int k = grassfire::connect8[i][j];
            if (kind[k] != cls::rejected || flooded[k]) continue;
            int target = -1;
            const int vk = v.value(offset(q, k)), vi = v.value(offset(q, i));
            // Of the two voxels, the one nearer the crest is taken: the higher value if polarity
            // is true, the lower if false, with ties going to k. For polarity false, k = 40 and i
            // = 60 select k. An excluded voxel is never selected.
            if (T[k] != outside_score && (T[i] == outside_score || (polarity ? vk >= vi : vi >= vk)))
              target = k;
            else if (T[i] != outside_score)
              target = i;
            if (target < 0) continue;
            const bool sheet_voxel = T[target] <= -4096 || (T[target] >= 1 && T[target] <= 4096);
            T[target] = sheet_voxel ? 1 : 4097;
            kind[target] = cls::added;
            normals[target] = n;
            if (sheet_voxel)
              ++edge_sheet;
            else
              ++edge_hits;
            // Once i itself is taken it is no longer a wall, so its remaining edge neighbours need
            // no closing.
            if (target == i) break;
          }
        }
      }

      // Taking waits until all 26 kinds are final, so a voxel skipped by the tests above has
      // changed no neighbour's code.
      for (int i = 0; i < 26; ++i) {
        if (kind[i] != cls::accepted && kind[i] != cls::added) continue;
        const vertex3s p = offset(q, i);
        if (T[i] > 4096) {
          take_hit(p);
        } else {
          take_sheet(p);
          if (kind[i] == cls::accepted) stack.push_back({p, normals[i]});
        }
      }
    }
    return end_holds();
  }

  // A ridge passes on its hits and a valley its sheet voxels. Those that already had a code are
  // not queued again.
  void succeed() {
    if (ridge) {
      for (const vertex3s p : hits) {
        unsigned char &b = v.at(p);
        if ((b & 7) == 0) {
          b = (unsigned char)(b | 1);
          next.push_back(p);
        }
      }
    } else {
      for (const saved &s : sheet)
        if ((s.byte & 7) == 0) next.push_back(s.p);
    }
  }

  // The reject mark makes direction3 turn these hits away at once in later sheets of the same
  // type. Sheet voxels get back only their old code, so marks set in the meantime remain.
  void fail() {
    for (const vertex3s p : hits) {
      unsigned char &b = v.at(p);
      b = (unsigned char)((b & ~grassfire::hit_mark) | reject_mark());
    }
    for (const saved &s : sheet) {
      unsigned char &b = v.at(s.p);
      b = (unsigned char)((b & ~7) | (s.byte & 7));
    }
  }

  void run(vertex3s P) {
    vertex3d n;
    const int s0 = score(P, vertex3d(), &n);
    if (s0 <= 0 || s0 == taken_sheet || (ridge && s0 == taken_hit)) return;
    if (s0 == taken_hit) n = vertex3d();
    vertex3s start = P;
    vertex3d start_normal = n;
    if (!ridge) {
      int T[26];
      vertex3d normals[26];
      bool any_hit = false;
      for (int i = 0; i < 26; ++i) {
        T[i] = score(offset(P, i), vertex3d(), &normals[i]);
        any_hit |= T[i] > 4096;
      }
      if (any_hit) {
        for (int i = 0; i < 26; ++i) {
          // P and a neighbour across an edge are both hits, with two voxels beside them that the
          // sheet cannot use. One of those is barred with code 4 and the other joins with code 1,
          // which closes the diagonal. With polarity false and values 90 and 120, the 90 is
          // barred. fail does not undo these codes.
          if (T[i] < 4097 || nonzero_components(i) != 2) continue;
          int faces[2], found = 0;
          for (int j = 0; j < 5 && found < 2; ++j) {
            const int k = grassfire::connect4[i][j];
            if (k >= 0 && nonzero_components(k) == 1) faces[found++] = k;
          }
          if (found < 2 || T[faces[0]] >= -4095 || T[faces[1]] >= -4095) continue;
          const vertex3s a = offset(P, faces[0]), b = offset(P, faces[1]);
          const int va = v.value(a), vb = v.value(b);
          const bool a_bar = va != vb && (polarity ? va > vb : va < vb);
          const vertex3s bar = a_bar ? a : b, other = a_bar ? b : a;
          unsigned char &bb = v.at(bar);
          if ((bb & 7) == 0) next.push_back(bar);
          bb = (unsigned char)((bb & ~7) | 4 | grassfire::valley_sheet);
          unsigned char &ob = v.at(other);
          if ((ob & 7) == 0) {
            ob = (unsigned char)(ob | 1);
            next.push_back(other);
          }
        }
      }
      // P itself fails the threshold and cannot be part of a valley sheet, so growth starts at its
      // best-scoring neighbour that passes. The limit of 4095 leaves out hits and voxels already
      // taken.
      int pick = -1;
      for (int i = 0; i < 26; ++i)
        if (T[i] <= 4095 && (pick < 0 || T[i] > T[pick])) pick = i;
      if (pick < 0 || T[pick] < 1) return;
      start = offset(P, pick);
      start_normal = normals[pick];
    }
    if (grow(start, start_normal))
      succeed();
    else
      fail();
  }
};

} // namespace

// The score packs kind and quality into separate bands. New sheet voxels give 1 to 4095 and new
// hits 4097 to 8191; 4096 and 8192 mean already taken. Unsuitable hits give -4095 to 0, unsuitable
// sheet voxels -8191 to -4096, and outside or excluded ones -8192. out is written only when the
// derivatives are computed.
int grassfire::direction3(unsigned char *state, unsigned char **table, vertex3s p, vertex3d d, int mode, bool polarity,
                          vertex3d *out) {
  const voxel_ref v{state, table, w, h, frames};
  if (!v.inside(p.x, p.y, p.z) || v.excluded(p)) return outside_score;
  const unsigned char byte = v.at(p);
  const bool passes = v.passes(p);
  const bool hit_kind = mode == 1 ? passes : !passes;
  if (hit_kind && (byte & hit_mark)) return taken_hit;
  if (!hit_kind && (byte & 7) == (mode == 1 ? 2 : 4)) return taken_sheet;
  if ((byte & (mode == 1 ? ridge_rejected : valley_rejected)) || v.outer(p)) return hit_kind ? -4095 : -8191;

  const std::size_t at = (std::size_t)p.y * w + p.x;
  double a[3][3][3];
  slices_to_3d_array(table[p.z - 1] + at, table[p.z] + at, table[p.z + 1] + at, w, a);
  vertex3d low, high, g, second, mixed;
  grad_from_3d_array(a, &low, &high, &g);
  curv_from_3d_array(a, low, high, &second, &mixed);
  g *= 4, second *= 4, mixed *= 4;
  vertex3d e1, e2, e3;
  const double lambda = symmetric_3by3_eigendecomp(second, mixed, &e1, &e2, &e3).x;
  const double sigma = polarity ? -1.0 : 1.0;
  // Curvature across the surface must outweigh the slope along the same axis. With polarity true,
  // lambda = -40 and a slope of 10, Y = 40 - 18 = 22; a slope of 30 gives -14 and rejects the
  // voxel.
  const double Y = sigma * lambda - 2 * 0.9 * std::fabs(g.dot(e1));
  double s;
  if (Y <= 0) {
    // Y does not depend on d, so the refusal can be remembered. A mismatch of direction below
    // leaves no mark, because the voxel may still fit when reached from elsewhere.
    v.at(p) |= mode == 1 ? ridge_rejected : valley_rejected;
    s = std::ceil(Y) - 1;
  } else {
    const bool no_direction = d.x == 0 && d.y == 0 && d.z == 0;
    const double c = std::fabs(d.dot(e1));
    // For unit vectors this allows the normal to turn by about 25 degrees between neighbouring
    // voxels.
    if (!no_direction && c < 0.906) {
      s = 0;
    } else {
      double k = 2;
      // For a dark crest the allowed slope within the surface widens as the normals line up: k is
      // 2 at c = 0.906 and 6 at c = 1.
      if (!(polarity || hit_kind) && c >= 0.906) k = 2 + 4 * ((c - 0.906) / 0.094) * ((c - 0.906) / 0.094);
      const double m = sigma * lambda * k;
      s = (2 * std::fabs(g.dot(e2)) > m || 2 * std::fabs(g.dot(e3)) > m) ? 0 : std::ceil(Y);
    }
  }
  if (out) *out = e1;
  const bool positive = s > 0;
  // The clamp keeps the bands apart: 4095 + 4096 stays below 8192, and -4095 - 4096 stays above
  // -8192.
  const int clamped = (int)std::fmax(-4095.0, std::fmin(4095.0, s));
  if (positive && hit_kind) return clamped + 4096;
  if (!hit_kind && clamped <= 0) return clamped - 4096;
  return clamped;
}

// The limit grows with the square of the jump: 4 allows 128 sheet voxels and 10 allows 800. A jump
// of 50 counts as practically unlimited, where the formula would give 20000.
double grassfire::sheet_limit(long jump) { return jump == 50 ? 2e9 : 8.0 * (double)jump * (double)jump; }

void grassfire::ignited3(unsigned char *state, unsigned char **table, int x, int y, int f,
                         std::vector<vertex3s> &next) {
  if (jump_thresh <= 0) return;
  const voxel_ref v{state, table, w, h, frames};
  const bool ridges = res->RES_SEGMENT_RIDGES->read(nullptr), valleys = res->RES_SEGMENT_VALLEYS->read(nullptr);
  if (!(ridges || valleys)) {
    if (bridged3(v, x, y, f, jump_thresh)) {
      unsigned char &b = v.at({(int16_t)x, (int16_t)y, (int16_t)f});
      b = (unsigned char)((b & ~7) | 1);
      next.push_back({(int16_t)x, (int16_t)y, (int16_t)f});
    }
    return;
  }
  if (x <= 0 || x >= w - 1 || y <= 0 || y >= h - 1 || f <= 0 || f >= frames - 1) return;
  const vertex3s P{(int16_t)x, (int16_t)y, (int16_t)f};
  const bool p = greater(v.value(P));
  const double lmax = sheet_limit(jump_thresh);
  if (ridges) sheet_pass{v, true, p, lmax, next}.run(P);
  // The valley pass looks for the opposite polarity and runs second, so it sees the codes and
  // marks left by the ridge pass.
  if (valleys) sheet_pass{v, false, !p, lmax, next}.run(P);
}
