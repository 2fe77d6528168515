// The shape-model fits on realistic sizes: the closest-point search of 50 000
// model vertices among 1 000 000 target points in a 200 mm box beside scipy's
// cKDTree with the same distance bound (both build their structure and
// answer every vertex), one pose and one 20-mode surface-fit iteration at
// 50 000 vertices, one local-fit iteration at 10 000, and the sub-structure
// warp of 2 000 and 5 000 nodes beside scipy's RBFInterpolator (both solve
// and evaluate at every node).

#include "bench_common.h"
#include "bench_document.h"
#include "run_python.h"

#include "tests/support/shape_model_mesh.h"

#include "surface/fit_model.h"
#include "surface/fit_transforms.h"
#include "surface/ssm_controls.h"
#include "surface/surface_interp.h"

#include <cmath>
#include <fstream>
#include <random>

namespace {

// A printf template filled by snprintf in main: target file, vertex file, then the distance bound.
// %.17g carries the double over without loss, so both sides search the same range. A vertex with
// no target inside the bound comes back with an infinite distance, so the count of finite ones is
// the peer's number found.
const char *kdtree_script = R"(
import time
import numpy as np
from scipy.spatial import cKDTree
t = np.fromfile("%s", dtype=np.float64).reshape(-1, 3)
v = np.fromfile("%s", dtype=np.float64).reshape(-1, 3)
best = 1e30
for _ in range(3):
    t0 = time.perf_counter()
    d, i = cKDTree(t).query(v, k=1, distance_upper_bound=%.17g)
    best = min(best, time.perf_counter() - t0)
print(best, int(np.isfinite(d).sum()))
)";

// The nodes x are also the evaluation points, and the clock covers both the solve and the
// evaluation. The second number printed is the largest residual at the nodes.
const char *rbf_script = R"(
import time
import numpy as np
from scipy.interpolate import RBFInterpolator
x = np.fromfile("%s", dtype=np.float64).reshape(-1, 3)
y = np.fromfile("%s", dtype=np.float64).reshape(-1, 3)
t0 = time.perf_counter()
f = RBFInterpolator(x, y, kernel="linear", degree=1)
out = f(x)
print(time.perf_counter() - t0, np.abs(out - y).max())
)";

// Dumps the vertices as raw bytes, which numpy reads back as rows of three float64. That holds
// only while vertex3d is exactly three doubles without padding. The stream closes on return, so
// the file is complete before python opens it.
void write_doubles(const std::string &path, const std::vector<vertex3d> &p) {
  std::ofstream out(path, std::ios::binary);
  for (const vertex3d &v : p)
    out.write(reinterpret_cast<const char *>(&v), sizeof v);
}

} // namespace

int main() {
  install_surface_record();
  install_fit_model_record();
  bench_document doc(1);
  bench_dir dir("kel_bench_shape_fit");
  ssm_control_values page;
  // The page is handed over by address, so later changes to page.type take effect without another
  // call. It is a local, so it has to outlive every fit and be detached before main returns.
  set_ssm_page(&page);
  fit_model &f = *res->RES_FIT_MODEL->read(nullptr);
  std::mt19937 rng(1);

  // Closest points.
  {
    std::uniform_real_distribution<double> u(0, 200);
    std::vector<vertex3d> targets(1000000), vertices(50000);
    for (vertex3d &p : targets)
      p = vertex3d(u(rng), u(rng), u(rng));
    for (vertex3d &p : vertices)
      p = vertex3d(u(rng), u(rng), u(rng));
    f.reset_model();
    install_model_mesh(f, vertices, {}, {0, 1});
    f.target_object.rigid_points = targets;
    // The target fields are filled directly here, so the normals (all zero) and n_points have to
    // be kept at the length of rigid_points by hand.
    f.target_object.warped_normals.assign(targets.size(), vertex3d());
    f.target_object.n_points = long(targets.size());
    double ours = 1e30;
    for (int run = 0; run < 3; ++run) {
      const auto t0 = bench_clock::now();
      f.new_icp_points(true);
      ours = std::min(ours, seconds_since(t0));
    }
    long found = 0;
    // Two points in the 200 mm box are at most 3 x 200 x 200 = 120 000 apart in squared distance,
    // so a value of 1e10 or more cannot be a real match and counts as not found.
    for (double d : f.model_object.closest_dist_sq)
      found += d < 1e10;
    write_doubles(dir / "t.bin", targets);
    write_doubles(dir / "v.bin", vertices);
    char script[2048];
    std::snprintf(script, sizeof script, kdtree_script, (dir / "t.bin").c_str(), (dir / "v.bin").c_str(),
                  f.search_range_mm());
    std::string out;
    double peer = -1;
    long peer_found = -1;
    // The peer values stay at -1 when python fails, and the row is still printed with our time.
    if (run_python(script, dir.path, &out)) std::sscanf(out.c_str(), "%lf %ld", &peer, &peer_found);
    std::printf("range %.3f mm; found %ld of 50000 (cKDTree %ld)\n", f.search_range_mm(), found, peer_found);
    print_row("closest points, 50k among 1M (grid + search)", ours, "cKDTree", peer);
  }

  // Surface-fit iterations.
  {
    std::vector<vertex3d> p;
    std::vector<ssm_triangle_t> t;
    ellipsoid_mesh(40, 30, 25, 200, 250, vertex3d(100, 100, 100), &p, &t);
    f.reset_model();
    install_model_mesh(f, p, t, {0, 1});
    matrix16d truth;
    truth.forward(0.3, -0.2, 0.1, 1, 0.5, -0.5);
    scale_block(&truth, 1.01);
    std::vector<vertex3d> tp, tn;
    targets_under(f, truth, &tp, &tn);
    set_model_targets(f, tp, tn);
    auto t0 = bench_clock::now();
    f.DoICP();
    std::printf("%-44s kelmorant %8.3f s\n", "pose iteration, 49 802 vertices", seconds_since(t0));

    // Puts the pose back to identity, so that the mode iteration does not start from whatever the
    // pose iteration left.
    f.registration.identity();
    f.n_modes = 20;
    f.n_fit_modes = 20;
    f.ssm_mean.clear();
    for (const vertex3d &v : p)
      f.ssm_mean.insert(f.ssm_mean.end(), {float(v.x), float(v.y), float(v.z)});
    std::normal_distribution<double> g(0, 0.01);
    // One row for each coordinate of the flattened mean (x, y, z of each vertex in turn) and one
    // column for each mode: 1000 vertices would need 3000 rows of 20. The modes are random, as
    // only the time is printed and not the quality of the fit.
    f.ssm_basis.assign(3 * p.size(), std::vector<float>(20));
    for (auto &row : f.ssm_basis)
      for (float &x : row)
        x = float(g(rng));
    // Runs once the mean and the modes are in place but before the clock starts, so its cost is
    // not part of the printed iteration.
    f.find_closest_hr_points();
    t0 = bench_clock::now();
    f.DoICP();
    std::printf("%-44s kelmorant %8.3f s\n", "20-mode iteration, 49 802 vertices", seconds_since(t0));
    // The mean and basis are sized for the large mesh and would not match the smaller one
    // installed next, so they go first.
    f.n_modes = f.n_fit_modes = 0;
    f.ssm_mean.clear();
    f.ssm_basis.clear();

    ellipsoid_mesh(40, 30, 25, 90, 112, vertex3d(100, 100, 100), &p, &t);
    f.reset_model();
    install_model_mesh(f, p, t, {0, 1});
    // A stretch along x about the centre: a vertex at x = 140 moves by 0.02 x 40 = 0.8, one at x =
    // 100 stays. tp and tn still have the length of the larger mesh's targets and are trimmed
    // after the loop; a mesh with more vertices than that would have to resize them before it.
    for (size_t i = 0; i < p.size(); ++i)
      tp[i] = p[i] + vertex3d(0.02 * (p[i].x - 100), 0, 0), tn[i] = f.model_object.warped_normals[i];
    tp.resize(p.size());
    tn.resize(p.size());
    set_model_targets(f, tp, tn);
    page.type = 1;
    f.lad_radius = 5;
    f.n_fit_modes = 1;
    t0 = bench_clock::now();
    f.DoICP();
    std::printf("%-44s kelmorant %8.3f s\n", "local iteration, 9 794 vertices", seconds_since(t0));
    page.type = 0;
    f.n_fit_modes = 0;
  }

  // The warp.
  for (auto [rings, meridians] : {std::pair{40, 51}, std::pair{70, 72}}) {
    std::vector<vertex3d> p;
    std::vector<ssm_triangle_t> t;
    ellipsoid_mesh(40, 30, 25, rings, meridians, vertex3d(100, 100, 100), &p, &t);
    f.reset_model();
    install_model_mesh(f, p, t, {0, 1});
    f.registration.forward(2, 3, 4, 10, 5, 3);
    ssm_substructure_t s;
    s.name = "nodes";
    std::vector<vertex3d> x, y;
    for (const vertex3d &v : p) {
      s.points.push_back(v / 10.0);
      x.push_back(v / 10.0);
      // The pose is applied in the mesh's units and the result divided by ten afterwards, so a
      // shift of 10 in the mesh ends as 1 here. Dividing before the pose would leave the shift ten
      // times too large.
      y.push_back(f.registration * v / 10.0);
    }
    // With every point a node, the system solved has the same size as scipy's, which gets the same
    // points as x.
    s.is_rbf_node.assign(p.size(), true);
    s.triangles = t;
    f.substructures = {s};
    bufp->images.assign(1, cip_t());
    bufp->positions.assign(1, counted_array_ptr<float>(new float[6]{0, 0, 10, 0, 0, 0}));
    res->RES_BUF_FRAMES->write(1);
    const auto t0 = bench_clock::now();
    const int done = f.interpolate_substructure(0);
    const double ours = done == 0 ? seconds_since(t0) : -1;
    write_doubles(dir / "x.bin", x);
    write_doubles(dir / "y.bin", y);
    char script[2048];
    std::snprintf(script, sizeof script, rbf_script, (dir / "x.bin").c_str(), (dir / "y.bin").c_str());
    std::string out;
    double peer = -1, peer_err = -1;
    if (run_python(script, dir.path, &out)) std::sscanf(out.c_str(), "%lf %lf", &peer, &peer_err);
    char what[64];
    std::snprintf(what, sizeof what, "warp, %zu nodes (solve + apply)", p.size());
    print_row(what, ours, "RBFInterp", peer);
    // Slot 0 is emptied between sizes. Deleting null does nothing if the warp left no surface, and
    // clearing the pointer keeps a freed one from being found later.
    surface_interp **slots = res->RES_SURFACE->read(nullptr);
    delete slots[0];
    slots[0] = nullptr;
  }
  f.reset_model();
  set_ssm_page(nullptr);
  return 0;
}
