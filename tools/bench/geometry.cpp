// Point transforms and 3x3 eigen-decompositions, the per-pixel and per-voxel
// work of mapping, reslicing and volume rendering. Each is timed against Eigen
// doing the same job on the same data in the same process (Eigen's time
// divided by ours, "x faster", as every benchmark prints it), and the loops
// are checked to allocate nothing.

#include "bench_common.h"

#include "core/eigen_decomp.h"
#include "core/geometry.h"

#include <Eigen/Dense>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {
std::atomic<long> allocations{0};
}

void *operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void *p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int point_count = 1 << 16; // points cycled through, fits in cache
constexpr long transforms = 10'000'000;
constexpr long decompositions = 1'000'000;

void report(const char *what, long count, double ours, double peer, long allocs) {
  std::printf("%-28s %10ld  kelmorant %8.3f s (%7.1f ns each)  Eigen %8.3f s  %6.2f x faster  allocations %ld\n", what,
              count, ours, 1e9 * ours / double(count), peer, peer / ours, allocs);
}

} // namespace

int main() {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> coord(-50.0, 50.0), angle(-180.0, 180.0);

  // Point transforms: a block of frame pixels (z = 0), then a block of general points.
  std::vector<vertex3d> points(point_count);
  for (int i = 0; i < point_count; ++i)
    points[i] = {coord(rng), coord(rng), i >= point_count / 2 ? coord(rng) : 0.0};
  const matrix16d pose = matrix16d().forward(1.5, -2.0, 3.0, 30.0, 40.0, 50.0) *
                         matrix16d().forward(0.2, 0.1, -0.3, angle(rng), angle(rng), angle(rng));
  Eigen::Matrix4d em;
  for (int i = 0; i < 16; ++i)
    em(i % 4, i / 4) = pose[i];
  const Eigen::Affine3d eigen_pose(em);
  std::vector<Eigen::Vector3d> epoints(point_count);
  for (int i = 0; i < point_count; ++i)
    epoints[i] = {points[i].x, points[i].y, points[i].z};

  long before = allocations.load();
  auto t0 = bench_clock::now();
  vertex3d sum;
  for (long n = 0; n < transforms; ++n)
    sum += pose * points[n & (point_count - 1)];
  const double ours_transform = seconds_since(t0);
  const long transform_allocs = allocations.load() - before;

  t0 = bench_clock::now();
  Eigen::Vector3d esum = Eigen::Vector3d::Zero();
  for (long n = 0; n < transforms; ++n)
    esum += eigen_pose * epoints[n & (point_count - 1)];
  const double eigen_transform = seconds_since(t0);

  // Symmetric 3x3 matrices like Hessians of image intensity.
  std::vector<vertex3d> diag(point_count), off(point_count);
  for (int i = 0; i < point_count; ++i) {
    diag[i] = {coord(rng), coord(rng), coord(rng)};
    off[i] = {coord(rng), coord(rng), coord(rng)};
  }
  std::vector<Eigen::Matrix3d> ematrices(point_count);
  for (int i = 0; i < point_count; ++i) {
    Eigen::Matrix3d &m = ematrices[i];
    m << diag[i].x, off[i].x, off[i].z, off[i].x, diag[i].y, off[i].y, off[i].z, off[i].y, diag[i].z;
  }

  before = allocations.load();
  t0 = bench_clock::now();
  double lsum = 0.0;
  for (long n = 0; n < decompositions; ++n) {
    const int i = int(n & (point_count - 1));
    vertex3d v1, v2, v3;
    const vertex3d l = symmetric_3by3_eigendecomp(diag[i], off[i], &v1, &v2, &v3);
    lsum += l.x + v1.x + v2.y + v3.z;
  }
  const double ours_eigen = seconds_since(t0);
  const long eigen_allocs = allocations.load() - before;

  t0 = bench_clock::now();
  double esum_l = 0.0;
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
  for (long n = 0; n < decompositions; ++n) {
    solver.computeDirect(ematrices[n & (point_count - 1)]);
    esum_l += solver.eigenvalues()(2) + solver.eigenvectors()(0, 0);
  }
  const double eigen_eigen = seconds_since(t0);

  report("point transforms", transforms, ours_transform, eigen_transform, transform_allocs);
  report("3x3 eigen-decompositions", decompositions, ours_eigen, eigen_eigen, eigen_allocs);
  // The sums keep the work from being optimised away.
  std::printf("checksums %.6g %.6g %.6g %.6g\n", sum.x + sum.y + sum.z, esum.sum(), lsum, esum_l);
  return transform_allocs == 0 && eigen_allocs == 0 ? 0 : 1;
}
