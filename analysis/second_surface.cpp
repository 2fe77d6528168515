// Thickness as the distance from each vertex to a second surface (or to the
// other layer of the same one), with the mean image density sampled through
// the frames along the line between the two.

#include "analysis/surface_mapping.h"
#include "analysis/thickness.h"
#include "core/dynabuf.h"
#include "core/long_progress.h"
#include "core/no_value.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"
#include "surface/surface_hash.h"
#include "surface/surface_interp.h"
#include "volume/dicom_utility.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using stored_values::none;
// Microseconds between progress renewals.
constexpr int64_t progress_us = 200999;

// One frame as the density search sees it.
struct frame_view {
  matrix16d to_world; // frame cm to world cm
  vertex3d z;         // the normal of the frame's plane
  // frames_ready has made 8-bit pixels for every frame, but a frame that also holds 16-bit data is
  // given pixels16 alone, so mean_along tells the two kinds apart by which pointer is set.
  const unsigned short *pixels16 = nullptr;
  const unsigned char *pixels = nullptr;
};

// Filled once by calc_thickness_from_surface before its vertex loop; mean_along then runs per
// vertex and changes nothing in it. The pixel pointers are borrowed from the shared images, which
// must stay in place for the run.
struct line_sampler {
  std::vector<frame_view> frames;
  double kx = 1, ky = 1; // pixels per cm
  long width = 0, height = 0;
  // Distance in cm from a frame's plane within which an end of the line brings that frame in,
  // though the line does not cross the plane.
  double slab = 0;
  bool sixteen = false;
  double limit = none; // raw values above it carry no density
  unsigned short padding = 0;
  double hum = 1, hub = 0;

  // Samples about one per pixel from p to q (length m cm), each valued by the
  // nearest frame on either side, interpolated between the two. The mean goes
  // to *mean (calibrated for 16-bit data); with twin the half nearer q goes to
  // *twin_mean first. False (or *twin_found false) when a half gave no value.
  bool mean_along(vertex3d p, vertex3d q, double m, bool twin, double *mean, double *twin_mean,
                  bool *twin_found) const {
    // The mean of kx and ky times the length gives the pixels covered. With 20 pixels per cm both
    // ways and m = 0.5, n is 10 and the line gets 12 samples, k = 0 to 11.
    const long n = (long)std::floor(0.5 * (kx + ky) * m);
    // Two more than n, so both ends are sampled and the division by n + 1 below holds for a line
    // of length zero too.
    const size_t count = (size_t)n + 2;
    // The distances start at none and -none, beyond the ones compared with them, so the first
    // frame on a side is taken and an untouched entry still shows that no frame was found there.
    std::vector<double> front_t(count, none), front_v(count, 0), back_t(count, -none), back_v(count, 0);
    for (const frame_view &f : frames) {
      const vertex3d a = p.intersect(f.z, f.to_world), b = q.intersect(f.z, f.to_world);
      // A line lying between two planes crosses neither, so closeness counts as well: with slab
      // 0.1, a line at z 0.02 to 0.06 from one frame and -0.08 to -0.04 from the next is sampled
      // in both.
      if (!(a.z * b.z < 0 || std::fabs(slab) > std::fabs(a.z) || std::fabs(slab) > std::fabs(b.z))) continue;
      for (long k = 0; k <= n + 1; ++k) {
        const double w = (double)k / (double)(n + 1);
        const double x = a.x + w * (b.x - a.x), y = a.y + w * (b.y - a.y), t = a.z + w * (b.z - a.z);
        // Frame coordinates start at the corner of the first pixel: the
        // sample reads the pixel that contains it.
        const double col = std::floor(x * kx), row = std::floor(y * ky);
        // Written as a negated positive test so that a NaN coordinate is skipped too; it must come
        // before the conversion to size_t, which is undefined for values out of range.
        if (!(col >= 0 && col < (double)width && row >= 0 && row < (double)height)) continue;
        const size_t at = (size_t)row * (size_t)width + (size_t)col;
        const double v = f.pixels16 ? (double)f.pixels16[at] : (double)f.pixels[at];
        // A sample exactly in a frame's plane (t = 0) counts as front, so the front distance is
        // zero or more and the back distance below zero.
        if (t >= 0 && t < front_t[(size_t)k]) front_t[(size_t)k] = t, front_v[(size_t)k] = v;
        if (t < 0 && t > back_t[(size_t)k]) back_t[(size_t)k] = t, back_v[(size_t)k] = v;
      }
    }
    // A stored padding value (0: none) marks a pixel without data.
    const auto usable = [&](double v) { return !(sixteen && ((padding != 0 && v == padding) || v > limit)); };
    // The calibration is linear, so applying it once to a mean of raw values gives the same as
    // calibrating each sample first.
    const auto calibrated = [&](double v) { return sixteen ? v * hum + hub : v; };
    double sum = 0;
    long counted = 0;
    // Runs from q back to p, so that the half nearer q is complete when the twin's mean is taken.
    for (long k = n + 1; k >= 0; --k) {
      const size_t i = (size_t)k;
      const bool front = front_t[i] != none && usable(front_v[i]);
      const bool back = back_t[i] != -none && usable(back_v[i]);
      if (front && back) {
        const double tf = front_t[i], tb = back_t[i];
        // Linear interpolation to the sample's own place, the nearer frame weighing more: 100 at
        // 0.03 in front and 200 at 0.01 behind give (0.03 * 200 + 0.01 * 100) / 0.04 = 175.
        sum += tf == tb ? front_v[i] : (tf * back_v[i] - tb * front_v[i]) / (tf - tb);
        ++counted;
      } else if (front || back) {
        // With a usable value on one side alone, that value is taken as it is.
        sum += front ? front_v[i] : back_v[i];
        ++counted;
      }
      // For n = 10 the samples 11 to 6 go to the twin and 5 to 0 to the vertex itself; for n = 9
      // the twin gets six (10 to 5) and the vertex five.
      if (twin && k == (n + 2) / 2) {
        *twin_found = counted > 0;
        *twin_mean = counted > 0 ? calibrated(sum / (double)counted) : 0;
        // Starting again leaves *mean, and the returned flag, to the half nearer p; without twin
        // they cover the whole line.
        sum = 0;
        counted = 0;
      }
    }
    *mean = counted > 0 ? calibrated(sum / (double)counted) : 0;
    return counted > 0;
  }
};

// The meshes share their topology: equal point and triangle counts and the
// same third corner in a sample of about a hundred triangles.
bool same_topology(const surf_t &a, const surf_t &b) {
  // Meshes that pass are paired vertex by vertex under the same index, so the point counts have to
  // agree before anything else is compared.
  if (a.np != b.np || a.nt != b.nt) return false;
  // 25000 triangles give a step of 250 and so 100 comparisons. Below 100 triangles the division
  // gives 0, and the lower bound of 1 keeps the loop moving.
  const int64_t step = std::max<int64_t>(1, a.nt / 100);
  for (int64_t k = 0; k < a.nt; k += step)
    if (a.triangles[k].v[2] != b.triangles[k].v[2]) return false;
  return true;
}

} // namespace

// Each vertex gets a partner point q, by index when the meshes are linked and by a search along
// its direction otherwise. The distance goes to vertex_extra, its part along the normal to
// vertex_thickness, and the mean density between the two points to vertex_density. Lengths are
// worked out in cm and stored in mm.
void surface_interp::calc_thickness_from_surface(int object) {
  if (!res || !bufp) return;
  resource_t &r = *res;
  if (!r.RES_POS_REC->read(nullptr)) return;
  const long frames = r.RES_BUF_FRAMES->read(nullptr);
  if (frames <= 0) return;
  const int64_t np = surf.np;
  if (!surf.points || np <= 0) return;
  line_sampler sampler;
  // Vouches for an image and a pose for every frame, which the loop below uses without testing.
  if (!frames_ready(frames)) return;
  for (long f = 0; f < frames; ++f) {
    shared_image *im = bufp->images[(size_t)f].ptr;
    frame_view v;
    v.to_world = frame_to_world(bufp->pose_of(f));
    v.z = v.to_world.get_z();
    if (im->pixels16)
      v.pixels16 = im->pixels16;
    else
      v.pixels = im->pixels;
    sampler.frames.push_back(v);
  }
  // One frame's kind is used for the whole run; back() is valid because frames was found to be
  // above zero.
  sampler.sixteen = sampler.frames.back().pixels16 != nullptr;
  const double xs = r.RES_XSCALE->read(nullptr), ys = r.RES_YSCALE->read(nullptr), zs = r.RES_ZSCALE->read(nullptr);
  sampler.kx = 1 / xs;
  sampler.ky = 1 / ys;
  sampler.width = r.RES_BUF_WIDTH->read(nullptr);
  sampler.height = r.RES_BUF_HEIGHT->read(nullptr);
  sampler.slab = zs != 0 ? zs : 5 * (sampler.kx + sampler.ky);
  sampler.padding = dicom_utility::dicom.padding;
  sampler.hum = r.RES_DICOM_HUM->read(nullptr);
  sampler.hub = r.RES_DICOM_HUB->read(nullptr);

  // The other surface; without one the surface is measured against itself.
  surface_interp **surfaces = r.RES_SURFACE->read(nullptr);
  if (object < 0 || object >= res_object_count || !surfaces || !surfaces[object]) object = object_no;
  const bool own = object == object_no;
  surface_interp *other = own ? this : surfaces[object];
  // Linked vertices need no search: in a shell vertex i belongs with i + np / 2, and in two
  // surfaces of one topology i belongs with i.
  const bool linked = own ? shell : same_topology(surf, other->surf);

  // calc_thickness makes vertex_offset in mapping mode, so its presence means fitted results are
  // stored. Those measures are then left alone and vertex_extra is the one measure renewed, which
  // calc_thickness can read as its offset hint.
  const bool keep = vertex_offset != nullptr;
  auto fresh = [&](std::unique_ptr<double[]> &a, double initial) {
    a.reset(new double[(size_t)np]);
    for (int64_t i = 0; i < np; ++i)
      a[i] = initial;
  };
  fresh(vertex_extra, 0);
  if (!keep) {
    fresh(vertex_thickness, 0);
    fresh(vertex_shown_value, 0);
    fresh(vertex_thickness_error, none);
    fresh(vertex_density, 0);
    // These belong to the layer fit. Left in place they would describe an earlier run beside the
    // thickness and density written here.
    for (std::unique_ptr<double[]> *gone :
         {&vertex_offset, &vertex_blur, &vertex_blur_error, &vertex_endocortical, &vertex_endocortical_error,
          &vertex_outer_gap, &vertex_outer_gap_error, &vertex_inner_gap, &vertex_inner_gap_error, &vertex_inner_density,
          &vertex_outer_density, &vertex_inner_density_error})
      gone->reset();
  }

  const contour_object *records = r.RES_OBJECT->read(nullptr);
  auto name_of = [&](int o) { return records && o >= 0 && o < res_object_count ? records[o].name : wxString(); };
  const long divisor = progress_divisor((long)np);
  ui_port &port = ui();
  port.progress_begin(wxString(linked ? "Linking points between " : "Mapping intersections between ") +
                          name_of(object_no) + " and " + name_of(object),
                      wxString::Format("Calculating intersections for point %i of %li.\n\n\n", 0, (long)np),
                      (int)(np / divisor), true);
  int64_t watch = long_progress::clock_us();

  const double b_setting = r.RES_THICKNESS_B->read(nullptr);
  // The setting is a calibrated density while the sampler compares raw values, so it is taken back
  // through the calibration: 1200 with hum 1 and hub -1000 becomes 2200. For 8-bit frames the
  // sampler does not apply the limit.
  if (b_setting != none) sampler.limit = sampler.sixteen ? (b_setting - sampler.hub) / sampler.hum : b_setting;
  // Thickness is stored here in mm outright, not as the product with density that calc_thickness
  // stores while this flag is set.
  fwhm_pending = false;
  const bool reverse = r.RES_THICKNESS_REVERSE->read(nullptr);
  reversed = reverse;
  const double line = r.RES_THICKNESS_LINE->read(nullptr);
  const long shown_kind_setting = r.RES_THICKNESS_DISP_MAP->read(nullptr);

  // The ray search: a hash over large meshes, else every triangle is tried
  // with this surface's longest edge as the bound.
  std::unique_ptr<surface_hash> hash;
  bool nearest = false;
  double edge = 0;
  if (!linked) {
    if (surf.nt > 999) {
      hash = std::make_unique<surface_hash>(&other->surf, true);
      // Closest points are sought only on another surface and while no directions are stored. The
      // directions found are kept in mapping_direction, so a later run that still has them
      // searches along them instead.
      nearest = !own && !mapping_direction && r.RES_THICKNESS_MAP_DIRECTION->read(nullptr) == 3;
      if (nearest) mapping_direction.reset(new vertex3d[(size_t)np]());
    } else {
      for (int64_t t = 0; t < surf.nt; ++t) {
        const int64_t *v = surf.triangles[t].v;
        const vertex3d &p0 = surf.points[v[0]].pos;
        edge = std::max({edge, (surf.points[v[1]].pos - p0).length(), (surf.points[v[2]].pos - p0).length()});
      }
    }
  }

  std::vector<double> distances;
  std::vector<vertex3d> points, normals, directions;
  std::vector<int> objects;
  std::vector<wxString> texts;
  const int64_t half = np / 2;
  // A shell is walked over its first half; the entries of the partner at i + half are written in
  // the same pass.
  const int64_t last = shell ? half : np;
  for (int64_t i = 0; i < last; ++i) {
    const int64_t now = long_progress::clock_us();
    if (now - watch > progress_us || i == np - 1) {
      // A cancel leaves only the loop: vertices not reached keep their initial values and the
      // closing steps still run.
      if (!port.progress_update(
              (int)(i / divisor),
              wxString::Format("Calculating intersections for point %li of %li.\n", (long)i, (long)np)))
        break;
      watch = long_progress::clock_us();
    }
    const point_t &point = surf.points[i];
    if (point.state == state_cap) continue;
    vertex3d p = point.pos, N = point.normal;
    // In a nearest run mapping_direction exists but is still being filled, so its entry for this
    // vertex cannot be used yet.
    vertex3d D = mapping_direction && !nearest ? mapping_direction[i] : N;
    // The search goes from p towards p - D, against the normal; turning both vectors sends it to
    // the other side and keeps the projection consistent.
    if (reverse) N = -N, D = -D;

    bool found = false;
    vertex3d q;
    if (linked) {
      q = own ? surf.points[i + half].pos : other->surf.points[i].pos;
      found = true;
    } else {
      // The lists live outside the loop to reuse their memory, and the nearest branch appends to
      // them, so the last vertex's crossings have to go first.
      distances.clear(), points.clear(), normals.clear(), directions.clear(), objects.clear(), texts.clear();
      if (own) {
        // With distances -4, 0 and 2.5 the loop after the search passes 0, as it is nearer than
        // -4, and stops at 2.5, the first entry not nearer than the one before. A single crossing
        // gives no partner.
        if (hash)
          hash->surface_intersection(p, p - D, distances, points);
        else
          report_intersecting_measurement(p, p - D, distances, points, normals, directions, objects, texts, edge);
        // The entry just past the crossing nearest the vertex (its own, as a rule).
        for (size_t k = 1; k < distances.size() && !found; ++k)
          if (!(std::fabs(distances[k]) < std::fabs(distances[k - 1]))) q = points[k], found = true;
      } else {
        if (nearest) {
          double d = none;
          vertex3d at, normal;
          // A line setting below 10 bounds the search; from 10 on it is unbounded, and d stays
          // none when nothing is found.
          hash->surface_nearest(p, vertex3d(), 0, line < 10 ? line : none, d, at, normal, false);
          if (d < none) {
            distances.push_back(d);
            points.push_back(at);
            // With N along the line to the closest point, the projection further down keeps the
            // full distance. A vertex lying on the other surface keeps its own normal, as a zero
            // vector has no direction.
            if ((p - at).length() > 0) N = (p - at).norm();
          }
          mapping_direction[i] = N;
        } else if (hash) {
          hash->surface_intersection(p, p - D, distances, points);
        } else {
          other->report_intersecting_measurement(p, p - D, distances, points, normals, directions, objects, texts,
                                                 edge);
        }
        if (shown_kind_setting == 6) {
          // The vertex itself gives way to the first crossing, so what is measured is the gap
          // between the first two crossings.
          if (distances.size() >= 2) p = points[0], q = points[1], found = true;
        } else {
          // Crossings with a negative distance lie behind the vertex and are passed over.
          for (size_t k = 0; k < distances.size() && !found; ++k)
            if (distances[k] >= 0) q = points[k], found = true;
        }
      }
    }

    double m = line;
    if (!found) {
      if (keep) continue;
      // Without a partner the thickness stays 0, but the density is still sampled over a line of
      // the set length.
      q = p - D * line;
    } else {
      const double o = 10 * (p - q).length();
      vertex_extra[i] = o;
      if (shell) vertex_extra[i + half] = o;
      // Fitted results are being kept, so the vertex is finished once its distance is stored.
      if (keep) continue;
      const vertex3d u = (p - q).length() > 0 ? (p - q).norm() : p - q;
      // The distance times the cosine of its angle to the normal: 5 mm at 60 degrees gives 2.5 mm.
      vertex_thickness[i] = std::fabs(u.dot(N)) * o;
      vertex_thickness_error[i] = 1;
      if (shell) {
        vertex_thickness[i + half] = vertex_thickness[i];
        vertex_thickness_error[i + half] = 1;
      }
      // Back to cm. This length sets only the number of samples; they are still spread over the
      // whole way from p to q.
      m = vertex_thickness[i] / 10;
    }
    double mean = 0, twin_mean = 0;
    bool twin_found = false;
    const bool any = sampler.mean_along(p, q, m, shell, &mean, &twin_mean, &twin_found);
    if (shell) {
      // The half of the line nearer q belongs to the partner vertex, the other half to vertex i.
      vertex_density[i + half] = twin_mean;
      if (!twin_found) vertex_thickness_error[i + half] = none;
    }
    vertex_density[i] = mean;
    // Replaces the mark set above: the vertex counts as measured when its part of the line met a
    // usable pixel. The 1 is a fixed mark, not an estimated error.
    vertex_thickness_error[i] = any ? 1 : none;
  }

  hash.reset();
  if (thickness *fitter = r.RES_THICKNESS->read(nullptr)) fitter->reset();
  r.RES_REDISPLAY_THICKNESS->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
  port.progress_end();
}
