// The target points of the shape model, taken from an object's contours, and
// for every model vertex the closest of them whose normal faces the same way,
// found through a fixed grid walked cell by cell in order of distance.

#include "surface/fit_model.h"

#include "core/band_workers.h"
#include "core/contour.h"
#include "core/dynabuf.h"
#include "core/objects.h"
#include "core/usable_cpus.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"
#include "surface/ssm_controls.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <wx/log.h>

namespace {

std::vector<hash_lut_t> make_hash_lut() {
  std::vector<hash_lut_t> out;
  for (int64_t dx = -8; dx <= 8; ++dx)
    for (int64_t dy = -8; dy <= 8; ++dy)
      for (int64_t dz = -8; dz <= 8; ++dz) {
        // The nearest faces of two cells lie one cell less apart than their indices, and
        // neighbours touch. Offsets (4, 5, 0) leave gaps of 3, 4 and 0, so no point of one cell is
        // closer than 5 cells to a point of the other.
        auto gap = [](int64_t d) { return double(std::max<int64_t>(std::llabs(d) - 1, 0)); };
        const double d = std::sqrt(gap(dx) * gap(dx) + gap(dy) * gap(dy) + gap(dz) * gap(dz));
        const double rounded = std::round(d * 1e6) / 1e6;
        if (rounded <= 7.0) out.push_back({dx, dy, dz, rounded});
      }
  // The search stops at the first record that is too far away, so ascending distance is essential.
  // The ties on dx, dy and dz make the order, and with it the choice between equally near points,
  // the same everywhere.
  std::stable_sort(out.begin(), out.end(), [](const hash_lut_t &a, const hash_lut_t &b) {
    if (a.min_dist != b.min_dist) return a.min_dist < b.min_dist;
    if (a.dx != b.dx) return a.dx < b.dx;
    if (a.dy != b.dy) return a.dy < b.dy;
    return a.dz < b.dz;
  });
  return out;
}

// hash_lut points into this vector, so it must stay unchanged and be defined first. The search
// reads hash_lut_size records, so that constant may not exceed the number kept here.
const std::vector<hash_lut_t> lut_records = make_hash_lut();

void raise_model_surface() {
  res->SURFACE->write_no_changeprocs(user_objects, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
}

// The slider shows millimetres times 10 to the power g, so the label names the inverse: at g = 1 a
// reading of 50 means 5 mm.
wxString range_label(int g) {
  if (g <= -3) return wxString::Format("Search range (x10^%d mm)", -g);
  if (g == -2) return "Search range (x100 mm)";
  if (g == -1) return "Search range (x10 mm)";
  if (g == 0) return "Search range (mm)";
  if (g == 1) return "Search range (x0.1 mm)";
  if (g == 2) return "Search range (x0.01 mm)";
  return wxString::Format("Search range (x10^-%d mm)", g);
}

} // namespace

const hash_lut_t *const hash_lut = lut_records.data();

double fit_model::search_range_mm() const { return ssm_page().search_range() / search_range_scale; }

void fit_model::points_from_object(int object) {
  if (landmarks.size() < 2) {
    wxLogWarning("First load a shape model\n");
    return;
  }
  const int side = ssm_page().match_side();
  ssm_object_t &t = target_object;
  t.rigid_points.clear();
  t.warped_normals.clear();
  t.n_points = 0;
  const matrix16d C = probe_calibration();
  const double XS = res->RES_XSCALE->read(nullptr), YS = res->RES_YSCALE->read(nullptr);
  const long frames = res->RES_BUF_FRAMES->read(nullptr);
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  for (long f = 0; objects && object >= 0 && object < user_objects && f < frames; ++f) {
    const float *pose = bufp ? bufp->pose_of(f) : nullptr;
    if (!pose) continue;
    const matrix16d M = frame_to_world(pose, C);
    const auto &sets = objects[object].sets;
    const auto set = std::find_if(sets.begin(), sets.end(), [f](const contour_set &s) { return s.frame == f; });
    if (set == sets.end() || set->contours.empty()) continue;
    const vertex3d origin = M * vertex3d(0, 0, 0);
    for (size_t ci = 0; ci < set->contours.size(); ++ci) {
      const contour &c = set->contours[ci];
      const size_t n = c.vertices.size();
      if (n == 0) continue;
      int inside = 0;
      // A contour inside an even number of others is an outer boundary, inside an odd number a
      // hole. Comparing that with the sign of its area makes the normals independent of the
      // direction in which it was drawn: an outer contour of negative area is left alone, a hole
      // of negative area is flipped.
      for (size_t o = 0; o < set->contours.size(); ++o)
        if (o != ci && set->contours[o].point_inside(c.vertices[0])) ++inside;
      const bool flipped = (inside % 2 == 0) != (c.area() < 0);
      for (size_t k = 0; k < n; ++k) {
        const vertex2d v = c.vertices[k], vp = c.vertices[(k + n - 1) % n], vn = c.vertices[(k + 1) % n];
        const vertex3d P = M * vertex3d(v.x * XS, v.y * YS, 0);
        const vertex3d Q = M * vertex3d(vp.x * XS, vp.y * YS, 0);
        // The components are stored so that (ab.y, ab.x) is perpendicular to the line from the
        // previous to the next vertex. Pixels are scaled first, since a right angle in pixels is
        // not one in space when the two scales differ.
        vertex2d ab((vp.x - vn.x) * XS, (vn.y - vp.y) * YS);
        const double len = ab.length();
        if (len > 0) ab = ab / len;
        if (flipped) ab = ab * -1.0;
        if (side == 1) ab = ab * -1.0;
        vertex3d N;
        // With side 0 the normal stays at its default of zero; its dot product with any model
        // normal is 0, so the facing test in the search lets the point match from either side.
        if (side != 0) N = (M * vertex3d(ab.y, ab.x, 0) - origin).norm();
        // Long edges are filled so that the model has targets along them, including the closing
        // edge, where Q is the last vertex. A gap of 20 pixel widths against a pitch of 6 gives 3
        // extra points, 5 widths apart.
        const double gap = (P - Q).length(), pitch = 6 * std::fabs(XS);
        if (gap > pitch) {
          const long extra = long(gap / pitch);
          for (long j = 1; j <= extra; ++j) {
            t.rigid_points.push_back((Q + (P - Q) * (double(j) / double(extra + 1))) * 10.0);
            t.warped_normals.push_back(N);
          }
        }
        t.rigid_points.push_back(P * 10.0);
        t.warped_normals.push_back(N);
      }
    }
  }
  t.n_points = long(t.rigid_points.size());
  new_icp_points(true);
}

void fit_model::new_icp_points(bool range_to_max) {
  // Any squared range exceeds -1, so the stored matches count as out of date until the search has
  // run again.
  model_object.closest_range_sq = -1;
  ssm_object_t &t = target_object;
  t.n_points = std::min<long>(t.n_points, long(std::min(t.rigid_points.size(), t.warped_normals.size())));
  if (t.n_points > 0) {
    // These point into the vectors, so they must be taken again whenever the vectors have been
    // refilled.
    t.points = t.rigid_points.data();
    t.normals = t.warped_normals.data();
    find_surface_geometry(&t);
    // The grid needs the bounding box from the step before, and it sets the slider's maximum,
    // which the next line reads.
    populate_hash_grid();
    if (range_to_max) ssm_page().set_search_range(ssm_page().search_range_max());
    find_closest_hr_points();
  }
  raise_model_surface();
}

void fit_model::populate_hash_grid() {
  for (auto &cell : grid)
    cell.clear();
  const ssm_object_t &t = target_object;
  const vertex3d extent = t.bbox_max - t.bbox_min;
  grid_cell = std::max({extent.x, extent.y, extent.z, -1.0}) / grid_size;
  // Points that all coincide give no cell size. Zero tells find_closest_hr_points to skip the
  // walk, leaving every vertex unmatched.
  if (!(grid_cell > 0)) {
    grid_cell = 0;
    return;
  }
  const double b = grid_cell * 7.071068;
  int g = -10;
  // Finds the smallest power of ten that gives the slider at least 50 steps. For b = 3.2 the
  // values 3 and 32 are too small and 320 is taken, so the scale is 100 and the full slider again
  // means 3.2 mm.
  while (g < 400 && std::floor(b * std::pow(10.0, g)) < 50)
    ++g;
  const long h = long(std::floor(b * std::pow(10.0, g)));
  search_range_scale = std::pow(10.0, g);
  ssm_controls &page = ssm_page();
  page.set_search_range_label(range_label(g));
  page.set_search_range_max(int(h));
  if (page.search_range() > h) page.set_search_range(int(h));
  for (long q = 0; q < t.n_points; ++q) {
    const vertex3d d = (t.points[q] - t.bbox_min) / grid_cell;
    // A point on the upper face of the box divides to exactly grid_size along the longest side,
    // one past the last cell, so it is moved back into it.
    auto cell = [](double v) { return std::clamp<long>(long(v), 0, grid_size - 1); };
    grid[size_t(cell(d.x)) * grid_size * grid_size + size_t(cell(d.y)) * grid_size + size_t(cell(d.z))].push_back(q);
  }
}

void fit_model::find_closest_hr_points() {
  ssm_object_t &m = model_object;
  const ssm_object_t &t = target_object;
  const double range = search_range_mm(), r2 = range * range;
  const matrix16d R = registration;
  matrix16d R0 = R;
  // Normals are directions and must not be shifted, so they use the registration without its
  // translation; norm then removes the scale.
  R0.set_t(vertex3d(0, 0, 0));
  const long n = long(std::min(m.warped_points.size(), m.warped_normals.size()));
  m.closest_index.resize(m.warped_points.size(), 0);
  // A squared distance of 1e10 marks a vertex without a match. The index may still be an old one,
  // so the distance has to be looked at first.
  m.closest_dist_sq.assign(m.warped_points.size(), 1e10);
  const size_t targets = std::min(t.rigid_points.size(), t.warped_normals.size());
  auto search = [&](long v) {
    const vertex3d p = R * m.warped_points[size_t(v)];
    const vertex3d nv = (R0 * m.warped_normals[size_t(v)]).norm();
    const vertex3d c = (p - t.bbox_min) / grid_cell;
    // Cells beyond the reach of the walk (or not numbers at all) find nothing.
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || c.x <= -9 || c.y <= -9 || c.z <= -9 ||
        c.x >= 108 || c.y >= 108 || c.z >= 108)
      return;
    const long i = long(c.x), j = long(c.y), k = long(c.z);
    double o = 1e10, &best = m.closest_dist_sq[size_t(v)];
    for (size_t r = 0; r < hash_lut_size; ++r) {
      const hash_lut_t &h = hash_lut[r];
      const double e = (grid_cell * h.min_dist) * (grid_cell * h.min_dist);
      if (e > r2) {
        // From here on every cell lies beyond the range. A match farther away than e is therefore
        // out of range too and is withdrawn.
        if (o > e) best = 1e10;
        break;
      }
      // No later cell can hold anything nearer. With cells of 2 mm and a match at 3 mm, a record
      // two cells away gives 16 against 9 and ends the walk.
      if (e > o) break;
      const long ci = i + h.dx, cj = j + h.dy, ck = k + h.dz;
      if (ci < 0 || ci >= grid_size || cj < 0 || cj >= grid_size || ck < 0 || ck >= grid_size) continue;
      for (long q : grid[size_t(ci) * grid_size * grid_size + size_t(cj) * grid_size + size_t(ck)]) {
        if (size_t(q) >= targets) continue;
        const double w = (p - t.rigid_points[size_t(q)]).length2();
        // A perpendicular normal still counts as facing the same way, and of equally distant
        // points the first one met is kept.
        if (w < o && t.warped_normals[size_t(q)].dot(nv) >= 0) {
          o = w;
          best = w;
          m.closest_index[size_t(v)] = q;
        }
      }
    }
  };
  if (grid_cell > 0) {
    // Each vertex writes only its own entries: the same answer on any number of threads.
    constexpr long block = 2048;
    // Rounded up so the remainder gets a block of its own: 5000 vertices make 3 blocks, the last
    // with 904. A single block runs on the calling thread.
    const long blocks = (n + block - 1) / block;
    auto run_block = [&](long b) {
      for (long v = b * block; v < std::min(n, (b + 1) * block); ++v)
        search(v);
    };
    if (blocks > 1) {
      band_workers workers(std::min<unsigned>(usable_cpus(), unsigned(blocks)));
      workers.run(blocks, run_block);
    } else {
      for (long b = 0; b < blocks; ++b)
        run_block(b);
    }
  }
  // The small margin keeps new_search_range from searching again when the slider reports the same
  // range.
  m.closest_range_sq = r2 + 1e-8;
}

void fit_model::new_search_range() {
  const double r = search_range_mm();
  // Only a wider range calls for a new search; a narrower one leaves the stored matches and their
  // distances as they are.
  if (r * r > model_object.closest_range_sq && target_object.n_points > 0) find_closest_hr_points();
  raise_model_surface();
}
