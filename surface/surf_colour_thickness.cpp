// Colouring a surface by one of its mapped measures: an 8-bit colour index per
// vertex (0 no value), outliers rejected, and by RES_THICKNESS_SMOOTH holes
// filled ring by ring and the measure smoothed by inverse-variance weighted
// averaging over the triangles.

#include "surface/surface_interp.h"

#include "core/no_value.h"
#include "resources/res_catalogue.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using stored_values::none;

// What kind k colours and how.
struct kind_arrays {
  // Borrowed from the surface's own arrays: they stay usable only while those arrays are neither
  // replaced nor released.
  const double *value = nullptr, *error = nullptr;
  bool present = false;    // every array the kind needs exists
  bool millimetre = false; // 0 stands for no value
  // A vertex's colour is (value - zero) * scale, times the mass factor where there is one.
  double scale = 0, zero = 0;
  const double *mass_factor = nullptr; // kind 1: the thickness the density is multiplied by
};

// Settings are read afresh on each call. A kind outside the switch leaves present false, which
// sends colour_thickness down its nothing-to-show path.
kind_arrays arrays_of(const surface_interp &s, long kind) {
  kind_arrays k;
  const bool gy = res->RES_DICOM_UNITS->read(nullptr) == wxT("GY");
  const double k1 = gy ? 1 : 100, k2 = gy ? 10 : 1000;
  const double mm = (double)res->RES_THICKNESS_SCALE_MM->read(nullptr);
  const double hu = (double)res->RES_THICKNESS_SCALE_HU->read(nullptr);
  const double humm = (double)res->RES_THICKNESS_SCALE_HUMM->read(nullptr);
  const double Z = 100.0 * res->RES_THICKNESS_ZERO_HU->read(nullptr);
  const double mm_scale = 255 / (0.1 * mm), density_scale = 255 / (k1 * hu);
  auto set = [&](const std::unique_ptr<double[]> &v, const std::unique_ptr<double[]> &e, bool millimetre, double scale,
                 double zero) {
    k.value = v.get();
    k.error = e.get();
    k.present = v && e;
    k.millimetre = millimetre;
    k.scale = scale;
    k.zero = zero;
  };
  switch (kind) {
  case 0:
    set(s.vertex_thickness, s.vertex_thickness_error, true, mm_scale, 0);
    break;
  case 1:
    set(s.vertex_density, s.vertex_thickness_error, false, 255 / (k2 * humm), Z);
    k.mass_factor = s.vertex_thickness.get();
    k.present = k.present && k.mass_factor;
    break;
  case 2:
    set(s.vertex_density, s.vertex_thickness_error, false, density_scale, Z);
    break;
  case 3:
    set(s.vertex_blur, s.vertex_blur_error, true, mm_scale, 0);
    break;
  case 4:
    set(s.vertex_endocortical, s.vertex_endocortical_error, true, mm_scale, 0);
    break;
  case 5:
    set(s.vertex_inner_density, s.vertex_inner_density_error, false, density_scale, Z);
    break;
  case 6:
    set(s.vertex_outer_gap, s.vertex_outer_gap_error, true, mm_scale, 0);
    break;
  case 7:
    set(s.vertex_outer_density, s.vertex_inner_density_error, false, density_scale, Z);
    break;
  case 8:
    set(s.vertex_inner_gap, s.vertex_inner_gap_error, true, mm_scale, 0);
    break;
  // Centred on 0 so that both signs show: with mm = 50 the zero is -5 and the scale 25.5, so an
  // offset of 0 gives 127.5, index 127, and +5 gives 255.
  case 9:
    set(s.vertex_offset, s.vertex_thickness_error, false, 255 / (0.2 * mm), -0.1 * mm);
    break;
  default:
    break; // no such measure
  }
  return k;
}

// Index 0 is kept for vertices without a value, so a real value gets at least 1. Both ends are
// tested before the cast, which would be undefined for a value out of range.
uint8_t colour_index(double c) {
  if (!(c > 1)) return 1; // also a value that is no number
  if (c > 255) return 255;
  return (uint8_t)c;
}

} // namespace

// Arrays handed back are made with new[] and belong to the caller. A null result means none was
// made: vals and offs come only together, from the smoothing branch, and the caller must then fall
// back on the raw measures.
void surface_interp::colour_thickness(long kind, double **vals, double **offs, double **errs) {
  for (double **out : {vals, offs, errs})
    if (out) *out = nullptr;
  const int64_t np = surf.np;
  if (!res || !surf.points || np <= 0) return;
  const long N = res->RES_THICKNESS_SMOOTH->read(nullptr);
  const long F = 100 - res->RES_THICKNESS_SMOOTH_FILL->read(nullptr);
  const bool hand_offsets = vertex_offset && vals && offs;
  const kind_arrays k = arrays_of(*this, kind);
  if (fwhm_pending || !k.present) {
    // Nothing to show: the greys are no colour indices any more.
    vertex_shown_value.reset();
    if (compound_depth != 0)
      colour_points();
    else
      for (int64_t i = 0; i < np; ++i)
        surf.points[i].grey = 0;
    return;
  }
  // new bool[] leaves the flags unset, so find_outliers has to write all np of them before they
  // are read below.
  std::unique_ptr<bool[]> outlier(new bool[(size_t)np]);
  find_outliers(outlier.get(), kind);
  if (!vertex_shown_value) vertex_shown_value.reset(new double[(size_t)np]);
  double *shown = vertex_shown_value.get();
  auto factor = [&](int64_t i) { return k.mass_factor ? k.mass_factor[i] : 1.0; };

  // Needed even when smoothing follows: the fill pass rewrites only the holes, so with N = 1 the
  // measured vertices keep the colours given here.
  for (int64_t i = 0; i < np; ++i) {
    const double v = k.value[i];
    if (k.error[i] == none || outlier[i] || (k.millimetre && v == 0)) {
      surf.points[i].grey = 0;
      shown[i] = 0;
      continue;
    }
    surf.points[i].grey = colour_index((v - k.zero) * k.scale * factor(i));
    shown[i] = v * factor(i);
  }

  // On an object built from another one, thickness and gaps are shown as stored, without filling
  // or smoothing.
  const bool layer = assoc_object_no >= 0 && (kind == 0 || kind == 6 || kind == 8);
  if (N > 0 && !layer && surf.triangles) {
    // V holds the current values less k.zero, W their weights and O the offsets; W == 0 marks a
    // hole. S, T and U gather the sums of one round, so V, W and O stay unchanged until update.
    std::vector<double> V((size_t)np, 0.0), W((size_t)np, 0.0), O;
    std::vector<double> S((size_t)np), T((size_t)np), U;
    std::vector<long> valid, invalid;
    if (hand_offsets) O.assign((size_t)np, 0.0), U.assign((size_t)np, 0.0);
    if (F > 0) valid.assign((size_t)np, 0), invalid.assign((size_t)np, 0);
    for (int64_t i = 0; i < np; ++i) {
      const double e = k.error[i];
      if (e == none || outlier[i]) continue;
      V[(size_t)i] = (k.value[i] - k.zero) * factor(i);
      // The inverse variance: an error of 0.5 weighs 4, an error of 2 weighs 0.25.
      W[(size_t)i] = 1 / (e * e);
      if (hand_offsets) O[(size_t)i] = vertex_offset[i];
    }
    // The vertex itself counts twice because a neighbour across an inner edge is met in two
    // triangles, and so also twice.
    auto start = [&](int64_t i) {
      const double w = W[(size_t)i];
      T[(size_t)i] = w != 0 ? 2 * w : 0;
      S[(size_t)i] = w != 0 ? 2 * w * V[(size_t)i] : 0;
      if (hand_offsets) U[(size_t)i] = w != 0 ? 2 * w * O[(size_t)i] : 0;
      if (F > 0) valid[(size_t)i] = invalid[(size_t)i] = 0;
    };
    auto gather = [&](int64_t t) {
      const int64_t *v = surf.triangles[t].v;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          if (a == b) continue;
          const size_t x = (size_t)v[a], y = (size_t)v[b];
          const double w = W[y];
          if (w != 0) {
            S[x] += w * V[y];
            T[x] += w;
            if (hand_offsets) U[x] += w * O[y];
            if (F > 0) ++valid[x];
          } else if (F > 0) {
            ++invalid[x];
          }
        }
    };
    // Turns the sums into a weighted mean. A vertex of value 10 and weight 1 with one valid
    // neighbour of 16 and weight 1, met in two triangles, has S = 52 and T = 4: the value becomes
    // 13 and the weight T / 2 = 2.
    auto update = [&](int64_t i) {
      const size_t x = (size_t)i;
      shown[i] = 0;
      point_t &p = surf.points[i];
      if (p.state == state_cap || T[x] == 0) {
        p.grey = 0;
        return;
      }
      if (F > 0) {
        const long all = valid[x] + invalid[x];
        // F is the least percentage of valid neighbour visits. With F = 40, 4 of 10 pass and 3 of
        // 10 do not. In the smoothing passes this can also turn a vertex that had a value back
        // into a hole.
        if (all == 0 || 100 * valid[x] / all < F) {
          V[x] = W[x] = 0;
          if (hand_offsets) O[x] = 0;
          p.grey = 0;
          return;
        }
      }
      if (hand_offsets) O[x] = U[x] / T[x];
      V[x] = S[x] / T[x];
      W[x] = T[x] / 2;
      shown[i] = V[x] + k.zero;
      p.grey = colour_index(V[x] * k.scale);
    };

    // The fill pass: rounds over the triangles and vertices still bordering
    // holes until no more can be filled.
    std::vector<int64_t> tris, verts;
    // Every triangle touching a hole is listed, so the sums of the holes are complete. Sums also
    // pile up on their valid corners, but those are not updated here and start clears them before
    // the smoothing passes.
    for (int64_t t = 0; t < surf.nt; ++t) {
      const int64_t *v = surf.triangles[t].v;
      if (W[(size_t)v[0]] == 0 || W[(size_t)v[1]] == 0 || W[(size_t)v[2]] == 0) tris.push_back(t);
    }
    for (int64_t i = 0; i < np; ++i)
      if (W[(size_t)i] == 0) verts.push_back(i);
    for (size_t holes = verts.size(); holes > 0;) {
      for (int64_t i : verts)
        start(i);
      for (int64_t t : tris)
        gather(t);
      for (int64_t i : verts)
        update(i);
      std::vector<int64_t> still_t, still_v;
      for (int64_t t : tris) {
        const int64_t *v = surf.triangles[t].v;
        if (W[(size_t)v[0]] == 0 || W[(size_t)v[1]] == 0 || W[(size_t)v[2]] == 0) still_t.push_back(t);
      }
      for (int64_t i : verts)
        if (W[(size_t)i] == 0) still_v.push_back(i);
      const bool changed = still_v.size() != holes;
      tris.swap(still_t);
      verts.swap(still_v);
      holes = verts.size();
      // Cap vertices and holes with too few valid neighbours never fill, so the loop must end on
      // the first round without progress, not on zero holes.
      if (!changed) break;
    }
    // Smoothing passes over the whole mesh.
    for (long pass = 1; pass < N; ++pass) {
      for (int64_t i = 0; i < np; ++i)
        start(i);
      for (int64_t t = 0; t < surf.nt; ++t)
        gather(t);
      for (int64_t i = 0; i < np; ++i)
        update(i);
    }
    if (hand_offsets) {
      *vals = new double[(size_t)np];
      *offs = new double[(size_t)np];
      // These are measured from k.zero, unlike vertex_shown_value, which has it added back; for
      // thickness and gaps k.zero is 0.
      std::copy(V.begin(), V.end(), *vals);
      std::copy(O.begin(), O.end(), *offs);
    }
    if (errs) {
      *errs = new double[(size_t)np];
      for (int64_t i = 0; i < np; ++i)
        (*errs)[i] = W[(size_t)i] > 1e-20 ? 1 / std::sqrt(W[(size_t)i]) : none;
    }
  } else if (errs) {
    *errs = new double[(size_t)np];
    for (int64_t i = 0; i < np; ++i)
      (*errs)[i] = outlier[i] ? none : k.error[i];
  }
  // The early returns above leave shown_kind as it was.
  shown_kind = kind;
}
