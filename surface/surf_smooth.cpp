// Smoothing a finished mesh along its normals. Each vertex gathers, over the
// edges of its triangles, how far its neighbours lie above or below it along
// the edge's mean normal, and moves along its own normal by the mean. Which
// edge ends pull, how often (an inner edge belongs to two triangles) and the
// length of each edge's normal sum are settled once, since neither the
// normals nor the kinds of the vertices change while the mesh is smoothed.
// The places, normals and kinds are copied into packed arrays for the passes,
// and each iteration reads the places it started with and writes the new ones
// beside them; every vertex gathers only its own sums, so the vertices are
// shared out over the cores with the one-thread result.

#include "core/band_workers.h"
#include "surface/surf_alloc.h"
#include "surface/surface_interp.h"
#include "surface/vertex_triangles.h"

#include "core/ordered_workers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double missing_value = 1e10;
const char *const no_room = "Surface interp: Not enough room for smoothing.";
// Vertices per piece of work shared out over the cores.
constexpr int64_t chunk = 4096;

struct gathered {
  double displacement = 0.0;
  double weight_sum = 0.0;
  int count = 0;
};

// A neighbour whose edge pulls the vertex, and how many of the vertex's
// triangles have that edge.
struct pull {
  int64_t from;
  int32_t times;
  double across; // 1 / the length of the sum of the two normals; 0 for a zero sum
};

class smoother {
public:
  smoother(surf_t &s, const double *errors, bool keep_rims)
      : pool_(s.np > chunk ? load_thread_count() : 1), s_(s),
        pos_(surf_alloc<vertex3d>(static_cast<size_t>(s.np), no_room)),
        next_(surf_alloc<vertex3d>(static_cast<size_t>(s.np), no_room)),
        normal_(surf_alloc<vertex3d>(static_cast<size_t>(s.np), no_room)),
        state_(surf_alloc<int32_t>(static_cast<size_t>(s.np), no_room)),
        weight_(surf_alloc<double>(static_cast<size_t>(s.np), no_room)),
        next_weight_(errors ? surf_alloc<double>(static_cast<size_t>(s.np), no_room) : nullptr),
        start_(surf_alloc<int64_t>(static_cast<size_t>(s.np) + 1, no_room)), weighted_(errors != nullptr),
        keep_rims_(keep_rims) {
    each_vertex(s.np, [&](int64_t i) {
      const double e = errors ? errors[i] : 1.0;
      weight_[i] = e == 0.0 || e == missing_value ? 0.0 : 1.0 / (e * e);
      pos_[i] = s.points[i].pos;
      normal_[i] = s.points[i].normal;
      state_[i] = s.points[i].state;
    });
    const vertex_triangles around(s);
    start_[0] = 0;
    each_vertex(s.np, [&](int64_t a) { start_[a + 1] = pulls_of(around, a, nullptr); });
    for (int64_t a = 0; a < s.np; ++a)
      start_[a + 1] += start_[a];
    pulls_ = surf_alloc<pull>(static_cast<size_t>(start_[s.np]), no_room);
    each_vertex(s.np, [&](int64_t a) { pulls_of(around, a, &pulls_[start_[a]]); });
  }

  // Calls work(i) for every vertex, shared out over the cores in pieces.
  template <class Work> void each_vertex(int64_t np, Work work) {
    const long pieces = static_cast<long>((np + chunk - 1) / chunk);
    pool_.run(pieces, [&](long k) {
      for (int64_t i = k * chunk; i < std::min<int64_t>(np, (k + 1) * chunk); ++i)
        work(i);
    });
  }

  // One iteration over every vertex: each gathers from the places and weights
  // the iteration started with and writes its own new ones beside them.
  void full_pass() {
    each_vertex(s_.np, [&](int64_t i) {
      const gathered g = gather(i);
      next_[i] = moved(i, g);
      if (weighted_) next_weight_[i] = weight_after(g);
    });
    std::swap(pos_, next_);
    if (weighted_) std::swap(weight_, next_weight_);
  }

  // The first iteration with thickness errors: sweeps that reach only the
  // vertices without a weight, ring by ring outwards from those that have one,
  // until none is left or a sweep reaches no further.
  void fill_in() {
    std::vector<int64_t> empty;
    for (int64_t i = 0; i < s_.np; ++i)
      if (weight_[i] == 0.0) empty.push_back(i);
    std::vector<gathered> sums;
    size_t previous = 0;
    while (!empty.empty()) {
      sums.clear();
      for (int64_t i : empty)
        sums.push_back(gather(i));
      std::vector<int64_t> still;
      for (size_t k = 0; k < empty.size(); ++k) {
        const int64_t i = empty[k];
        weight_[i] = weight_after(sums[k]);
        pos_[i] = moved(i, sums[k]);
        if (weight_[i] == 0.0) still.push_back(i);
      }
      if (still.size() == previous) break;
      previous = still.size();
      empty.swap(still);
    }
  }

  // The new places into the mesh and, with thickness errors, the errors
  // from the weights.
  void write_back(double *errors) {
    each_vertex(s_.np, [&](int64_t i) {
      s_.points[i].pos = pos_[i];
      if (errors) errors[i] = weight_[i] > 0.0 ? 1.0 / std::sqrt(weight_[i]) : missing_value;
    });
  }

private:
  // The edge ends that pull vertex a, in the order of its triangles and in
  // each of the edges (first, second), (first, third), (second, third); each
  // neighbour once, with the number of times it comes. Written to out when
  // given; returns how many.
  int64_t pulls_of(const vertex_triangles &around, int64_t a, pull *out) const {
    static constexpr int edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    thread_local std::vector<pull> found;
    found.clear();
    auto add = [&](int64_t b) {
      for (pull &p : found)
        if (p.from == b) return void(++p.times);
      if (!pulls(a, b)) return;
      const double l = (normal_[a] + normal_[b]).length();
      found.push_back({b, 1, l == 0.0 ? 0.0 : 1.0 / l});
    };
    int64_t previous = -1;
    for (int64_t t : around.of(a)) {
      if (t == previous) continue; // a triangle naming a twice is one triangle
      previous = t;
      const int64_t *v = s_.triangles[t].v;
      for (const auto &e : edges) {
        if (v[e[0]] == a) add(v[e[1]]);
        if (v[e[1]] == a) add(v[e[0]]);
      }
    }
    if (out) std::copy(found.begin(), found.end(), out);
    return static_cast<int64_t>(found.size());
  }

  // Whether the edge (a, b) can pull a: vertices of different kinds pull only
  // ordinary and boundary ones, and nearly opposite normals not at all.
  bool pulls(int64_t a, int64_t b) const {
    if (state_[a] != state_[b] && state_[a] != state_ordinary && state_[a] != state_boundary) return false;
    return normal_[a].dot(normal_[b]) > -0.99;
  }

  // What vertex a takes from its edges.
  gathered gather(int64_t a) const {
    gathered g;
    const vertex3d pa = pos_[a], na = normal_[a];
    const double wa = weight_[a];
    const pull *p = &pulls_[start_[a]], *end = &pulls_[start_[a + 1]];
    for (; p != end; ++p) {
      const double wb = weight_[p->from];
      const double t = wa + wb;
      if (!(t > 0.0)) continue;
      const double d = (na + normal_[p->from]).dot(pos_[p->from] - pa) * p->across;
      g.displacement += p->times * (wb / t * d);
      g.weight_sum += p->times * t;
      g.count += p->times;
    }
    return g;
  }

  double weight_after(const gathered &g) const { return g.count > 0 ? g.weight_sum / g.count : 0.0; }

  // Where vertex i goes with what it gathered.
  vertex3d moved(int64_t i, const gathered &g) const {
    vertex3d p = pos_[i];
    if (!(g.weight_sum > 0.0) || state_[i] == state_cap) return p;
    const vertex3d move = normal_[i] * (g.displacement / g.count);
    if (state_[i] != state_rim) {
      p += move;
    } else if (!keep_rims_) { // a derived layer's rim keeps its frame
      p.x += move.x;
      p.y += move.y;
    }
    return p;
  }

  // Threads kept for every pass of one smoothing, so that none is started
  // and joined for each.
  band_workers pool_;
  surf_t &s_;
  // Copies of the points' places, normals and kinds, packed for the passes;
  // the places in two arrays, the iteration's start and its result.
  std::unique_ptr<vertex3d[]> pos_, next_, normal_;
  std::unique_ptr<int32_t[]> state_;
  std::unique_ptr<double[]> weight_, next_weight_;
  std::unique_ptr<int64_t[]> start_; // np + 1 offsets into pulls_
  std::unique_ptr<pull[]> pulls_;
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
  s.write_back(errors);
}
