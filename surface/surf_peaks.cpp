// Ridge peaks of a slice's distance map, their matching across neighbouring
// slices, and the mean displacement of matched peaks near a point. They keep
// thin parts, branches and holes that move between frames.

#include "surface/distance_maps.h"
#include "surface/surf_alloc.h"
#include "surface/surface_interp.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

// Finds the crests of a signed distance map, positive in the body and negative outside it, and
// follows them from one slice to the next. extract_peaks stores a slice's crests, peak_overlap
// then compares two slices, setting each matched crest's flag to the sign of its distance and its
// vector to a mean shift, and peak_vector_avg blends those vectors around a point. They must run
// in that order, because the flags and vectors are the only link between the last two steps.
std::vector<peak_t> find_peaks(const int16_t *map, int w, int h) {
  std::vector<peak_t> cand;
  // Candidates of row r are row_start[r] up to row_start[r + 1], so the thinning below visits only
  // nearby rows; skipped border rows need their entry too.
  std::vector<size_t> row_start(static_cast<size_t>(std::max(h, 0)) + 1, 0);
  auto at = [&](int r, int c) { return int(map[static_cast<size_t>(r) * w + c]); };
  for (int r = 0; r < h; ++r) {
    row_start[r] = cand.size();
    if (r < 2 || r > h - 3 || h < 5) continue;
    for (int c = 2; c <= w - 3; ++c) {
      const int d = at(r, c);
      const int a = at(r - 1, c) + at(r + 1, c) + at(r, c - 1) + at(r, c + 1);
      const int d1 = at(r - 1, c - 1) + at(r + 1, c + 1), d2 = at(r - 1, c + 1) + at(r + 1, c - 1);
      // A Laplacian whose weights sum to zero (4 + 48/17 = 116/17), so flat ground gives about 0.
      // A vertical ridge of 100 falling to 88 on both sides gives 376 + 124 + 124 - 682 = -58, a
      // candidate. The sign flip lets negative valleys pass the same test.
      int l = static_cast<int16_t>(a + (12 * d1) / 17 + (12 * d2) / 17 - (116 * d) / 17);
      if (d < 0) l = -l;
      if (l < -40 || (l < -30 && std::abs(d) > 6))
        cand.push_back({static_cast<int16_t>(c), static_cast<int16_t>(r), static_cast<int16_t>(d), 0});
    }
  }
  if (h >= 0) row_start[h] = cand.size();
  // Picking the largest |d| first (earliest on ties) is a walk in this order.
  std::vector<size_t> order(cand.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t p, size_t q) { return std::abs(cand[p].d) > std::abs(cand[q].d); });
  for (size_t k : order) {
    peak_t &pk = cand[k];
    if (pk.flag != 0) continue;
    // The order is by falling |d|, so everything after the first zero is zero as well.
    if (pk.d == 0) break;
    // Set before the search, or the peak would suppress itself at distance 0.
    pk.flag = 1;
    const int m = std::abs(pk.d), reach = m / 12;
    for (int r = std::max(0, pk.y - reach); r <= std::min(h - 1, pk.y + reach); ++r)
      for (size_t q = row_start[r]; q < row_start[r + 1]; ++q) {
        peak_t &o = cand[q];
        if (o.flag != 0 || std::abs(o.x - pk.x) > reach) continue;
        // The map changes by about 12 per pixel. The radius shrinks as the rival grows: for m =
        // 120 a rival of 96 goes only when nearer than (120 - 48) / 12 = 6 pixels. It never
        // exceeds reach, so the box misses none.
        const int wdt = (m - std::abs(o.d) / 2) / 12;
        const int dx = o.x - pk.x, dy = o.y - pk.y;
        if (dx * dx + dy * dy < wdt * wdt) o.flag = -1;
      }
  }
  // Survivors leave in row order with flag 0, which from here on means unmatched.
  std::vector<peak_t> out;
  for (const peak_t &p : cand)
    if (p.flag == 1) out.push_back({p.x, p.y, p.d, 0});
  return out;
}

void surface_interp::extract_peaks(image_slice_t *slice) {
  slice->peak_count = 0;
  slice->peaks.reset();
  slice->peak_vectors.reset();
  if (!slice->map) return;
  if (!surf_alloc_detail::may_allocate())
    construction_error("Unable to malloc temporary peaks for surface interpolation.");
  const std::vector<peak_t> found = find_peaks(slice->map.get(), slice->width(), slice->height());
  if (found.empty()) return;
  slice->peaks = surf_alloc<peak_t>(found.size(), "Unable to malloc list of peaks for surface interpolation.");
  slice->peak_vectors =
      surf_alloc<vertex2d>(found.size(), "Unable to malloc list of peak vectors for surface interpolation.");
  std::copy(found.begin(), found.end(), slice->peaks.get());
  // Set last, so a nonzero count implies that both arrays exist.
  slice->peak_count = static_cast<int64_t>(found.size());
}

void surface_interp::peak_overlap(image_slice_t *pa, image_slice_t *pb) {
  if (!pa->peak_count || !pb->peak_count) return;
  const size_t na = static_cast<size_t>(pa->peak_count), nb = static_cast<size_t>(pb->peak_count);
  const char *msg = "Surface_interp: Unable to malloc space for calculating peak overlap.";
  auto proj_a = surf_alloc<vertex2d>(na, msg), proj_b = surf_alloc<vertex2d>(nb, msg);
  auto weight_a = surf_alloc<double>(na, msg), weight_b = surf_alloc<double>(nb, msg);
  auto depth_a = surf_alloc<int>(na, msg), depth_b = surf_alloc<int>(nb, msg);
  // Both slices project along their mean normal, so neither plane is favoured when they are
  // tilted.
  const vertex3d n = (pa->frame_matrix.get_z() + pb->frame_matrix.get_z()).norm();
  // Clears the matching of `from`'s peaks, projects them into `to` and looks
  // up `to`'s map distance there, once per peak.
  auto project_all = [&](image_slice_t &from, const image_slice_t &to, vertex2d *proj, double *weight, int *depth) {
    for (size_t k = 0; k < static_cast<size_t>(from.peak_count); ++k) {
      peak_t &p = from.peaks[k];
      p.flag = 0;
      from.peak_vectors[k] = vertex2d();
      weight[k] = 0;
      const vertex3d w = from.frame_matrix * vertex3d((p.x + from.left()) * xscale, (p.y + from.top()) * yscale, 0.0);
      const vertex3d q = w.intersect(n, to.frame_matrix);
      proj[k] = vertex2d(q.x / xscale, q.y / yscale);
      depth[k] = slice_distance(to, proj[k].x, proj[k].y) / 16;
    }
  };
  // Both calls must finish before the pairing, which needs both depth tables and would lose its
  // flags to a later clearing.
  project_all(*pa, *pb, proj_a.get(), weight_a.get(), depth_a.get());
  project_all(*pb, *pa, proj_b.get(), weight_b.get(), depth_b.get());
  for (size_t k = 0; k < na; ++k) {
    peak_t &pk = pa->peaks[k];
    const int b = depth_a[k];
    for (size_t j = 0; j < nb; ++j) {
      peak_t &pj = pb->peaks[j];
      const vertex2d delta = vertex2d(pj.x + pb->left(), pj.y + pb->top()) - proj_a[k];
      const double ax = std::fabs(delta.x), ay = std::fabs(delta.y);
      // Approximate length in map units: 12 per straight pixel and 17 per diagonal one.
      const double dist = 12 * std::max(ax, ay) + 5 * std::min(ax, ay);
      const int a = depth_b[j];
      // What the distance leaves over after the change in depth between the peaks, seen in each
      // slice. With depths 60 and 50, dist 40, a = 30 and b = 20, both are 10, below either depth,
      // so the peaks match.
      const double ha = dist - std::abs(pk.d - a), hb = dist - std::abs(pj.d - b);
      const double h = std::max(ha, hb);
      // The 16 keeps a perfect fit from dividing by zero and caps the weight at 1/8.
      const double wgt = 1.0 / (ha * ha + 16) + 1.0 / (hb * hb + 16);
      bool matched = false;
      if (pk.d >= 0 && pj.d >= 0 && h < pk.d && h < pj.d) {
        pk.flag = pj.flag = 1;
        matched = true;
      } else if (pk.d < 0 && pj.d < 0 && h < -pk.d && h < -pj.d) {
        pk.flag = pj.flag = -1;
        matched = true;
      }
      if (matched) {
        // Both sides add the same delta, so the vectors of either slice point from pa to pb, in
        // pixels.
        pa->peak_vectors[k] += delta * wgt;
        pb->peak_vectors[j] += delta * wgt;
        weight_a[k] += wgt;
        weight_b[j] += wgt;
      }
    }
  }
  // Unmatched peaks have weight 0 and keep their zero vector.
  for (size_t k = 0; k < na; ++k)
    if (weight_a[k] != 0) pa->peak_vectors[k] *= 1.0 / weight_a[k];
  for (size_t j = 0; j < nb; ++j)
    if (weight_b[j] != 0) pb->peak_vectors[j] *= 1.0 / weight_b[j];
}

double surface_interp::peak_vector_avg(const image_slice_t *s, double x, double y, double *vx, double *vy,
                                       int d16) const {
  *vx = *vy = 0;
  if (!s->peak_count || prioritise == 0) return 0;
  const int o = d16 / 16;
  const double px = x - s->left(), py = y - s->top();
  double wi = 0, wo = 0, bi = 32700, bo = 32700;
  vertex2d si, so;
  for (int64_t k = 0; k < s->peak_count; ++k) {
    const peak_t &p = s->peaks[k];
    // An unmatched peak has no shift to offer and would drag the mean towards zero.
    if (p.flag == 0) continue;
    const double ax = std::fabs(p.x - px), ay = std::fabs(p.y - py);
    const double b = 12 * std::max(ax, ay) + 5 * std::min(ax, ay), c = p.d - o;
    if (p.flag > 0) {
      // Largest when the point lies on an even slope down from the peak: for p.d = 60 and o = 24,
      // c = 36, so b = 36 gives 1/16 and b = 76 only 1/1616. Holes mirror this with c negative.
      const double w = 1.0 / ((b - c) * (b - c) + 16);
      si += s->peak_vectors[k] * w, wi += w, bi += w * b;
    } else {
      const double w = 1.0 / ((c + b) * (c + b) + 16);
      so += s->peak_vectors[k] * w, wo += w, bo += w * b;
    }
  }
  // Bit 1 admits body peaks and bit 2 holes; with both set but only one kind matched, that kind
  // decides alone.
  const bool body = prioritise & 1, holes = prioritise & 2;
  vertex2d r;
  if (body && holes && wi > 0 && wo > 0) {
    // The two factors are equal at o = 0; the body's share grows with depth inside, the holes'
    // share with depth outside.
    if (o > 0) {
      const double b = bi / wi, n = 2 * (o + b + 1) * (wi + wo);
      r = (si * (2 * o + b) + so * b) / n;
    } else {
      const double e = bo / wo, n = 2 * (e - o + 1) * (wi + wo);
      r = (si * e + so * (e - 2 * o)) / n;
    }
  } else if (body && wi > 0) {
    r = si / wi;
  } else if (holes && wo > 0) {
    r = so / wo;
  } else {
    return 0;
  }
  *vx = r.x;
  *vy = r.y;
  // 1 tells the caller that a shift was found; each 0 return leaves the vector at zero.
  return 1;
}
