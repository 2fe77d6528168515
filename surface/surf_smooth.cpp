// Smoothing a finished mesh along its normals. Each vertex gathers, over the
// edges of its triangles, how far its neighbours lie above or below it along
// the edge's mean normal, and moves along its own normal by the mean. Each
// vertex gathers its own sums in the order a pass over the triangles would
// add them, so the vertices are shared out over the cores with the one-thread
// result.

#include "surface/surface_interp.h"
#include "surface/vertex_triangles.h"

#include "core/ordered_workers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double missing_value = 1e10;
// Vertices per piece of work shared out over the cores.
constexpr int64_t chunk = 4096;

struct gathered {
  double displacement = 0.0;
  double weight_sum = 0.0;
  int count = 0;
};

class smoother {
public:
  smoother(surf_t &s, const double *errors, bool keep_rims)
      : s_(s), around_(s), weight_(static_cast<size_t>(s.np), 1.0), sums_(static_cast<size_t>(s.np)),
        weighted_(errors != nullptr), keep_rims_(keep_rims) {
    if (errors)
      for (int64_t i = 0; i < s.np; ++i) {
        const double e = errors[i];
        weight_[i] = e == 0.0 || e == missing_value ? 0.0 : 1.0 / (e * e);
      }
  }

  // One iteration over every vertex.
  void full_pass() {
    const long pieces = static_cast<long>((s_.np + chunk - 1) / chunk);
    const unsigned threads = load_thread_count();
    run_parallel(pieces, threads, [&](long k) {
      for (int64_t i = k * chunk; i < std::min<int64_t>(s_.np, (k + 1) * chunk); ++i)
        sums_[i] = gather(i);
    });
    run_parallel(pieces, threads, [&](long k) {
      for (int64_t i = k * chunk; i < std::min<int64_t>(s_.np, (k + 1) * chunk); ++i)
        update(i);
    });
  }

  // The first iteration with thickness errors: sweeps that reach only the
  // vertices without a weight, ring by ring outwards from those that have one,
  // until none is left or a sweep reaches no further.
  void fill_in() {
    std::vector<int64_t> empty;
    for (int64_t i = 0; i < s_.np; ++i)
      if (weight_[i] == 0.0) empty.push_back(i);
    size_t previous = 0;
    while (!empty.empty()) {
      for (int64_t i : empty)
        sums_[i] = gather(i);
      std::vector<int64_t> still;
      for (int64_t i : empty) {
        update(i);
        if (weight_[i] == 0.0) still.push_back(i);
      }
      if (still.size() == previous) break;
      previous = still.size();
      empty.swap(still);
    }
  }

  void write_errors(double *errors) const {
    for (int64_t i = 0; i < s_.np; ++i)
      errors[i] = weight_[i] > 0.0 ? 1.0 / std::sqrt(weight_[i]) : missing_value;
  }

private:
  // What vertex a takes from its edges, in the order of a pass over the
  // triangles: ascending triangles, in each the edges (first, second),
  // (first, third), (second, third), each applied to its first end, then to
  // its second.
  gathered gather(int64_t a) const {
    static constexpr int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    gathered g;
    int64_t previous = -1;
    for (int64_t t : around_.of(a)) {
      if (t == previous) continue; // a triangle naming a twice is one triangle
      previous = t;
      const int64_t *v = s_.triangles[t].v;
      for (const auto &e : edges) {
        if (v[e[0]] == a) take(a, v[e[1]], &g);
        if (v[e[1]] == a) take(a, v[e[0]], &g);
      }
    }
    return g;
  }

  // The contribution of edge (a, b) to its end a.
  void take(int64_t a, int64_t b, gathered *g) const {
    const point_t &pa = s_.points[a], &pb = s_.points[b];
    const double t = weight_[a] + weight_[b];
    if (!(t > 0.0) || !(pa.normal.dot(pb.normal) > -0.99)) return;
    // Vertices of different kinds pull only ordinary and boundary ones.
    if (pa.state != pb.state && pa.state != state_ordinary && pa.state != state_boundary) return;
    const vertex3d m = (pa.normal + pb.normal).norm();
    g->displacement += weight_[b] / t * m.dot(pb.pos - pa.pos);
    g->weight_sum += t;
    ++g->count;
  }

  void update(int64_t i) {
    const gathered &g = sums_[i];
    if (weighted_) weight_[i] = g.count > 0 ? g.weight_sum / g.count : 0.0;
    point_t &p = s_.points[i];
    if (!(g.weight_sum > 0.0) || p.state == state_cap) return;
    const vertex3d move = p.normal * (g.displacement / g.count);
    if (p.state != state_rim) {
      p.pos += move;
    } else if (!keep_rims_) { // a derived layer's rim keeps its frame
      p.pos.x += move.x;
      p.pos.y += move.y;
    }
  }

  surf_t &s_;
  const vertex_triangles around_;
  std::vector<double> weight_;
  std::vector<gathered> sums_;
  const bool weighted_;
  const bool keep_rims_;
};

} // namespace

void surface_interp::standard_smooth(int iterations) {
  if (!surf.points || !surf.triangles || iterations <= 0) return;
  double *errors = vertex_thickness_error.get();
  smoother s(surf, errors, assoc_object_no == -1);
  for (int k = 0; k < iterations; ++k)
    if (k == 0 && errors)
      s.fill_in();
    else
      s.full_pass();
  if (errors) s.write_errors(errors);
}
