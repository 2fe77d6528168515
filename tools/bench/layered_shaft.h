#pragma once
// A bone shaft of radial layers drawn at random, as a stack of 16-bit posed
// frames made in memory, with rings of surface points on its outer cortical
// surface whose normals run straight out from the axis, so the wall's true
// thickness along each normal is the cortex's. Outside the cortex lies fat or
// muscle, with or without air beyond it; inside marrow, trabecular bone or a
// diploe with a second table; a neighbouring bone may lie beside it. Every
// edge is blurred by one Gaussian and every pixel carries white noise.

#include "core/dynabuf.h"
#include "core/geometry.h"
#include "resources/res_catalogue.h"
#include "surface/surf_mesh.h"
#include "surface/surface_interp.h"
#include "volume/dicom_utility.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A fixed-seed generator whose draws are the same on every platform.
struct shaft_random {
  uint64_t state;
  explicit shaft_random(uint64_t seed) : state(seed) {}
  uint64_t next() { // splitmix64
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double uniform(double lo, double hi) { return lo + (hi - lo) * (double)(next() >> 11) * 0x1.0p-53; }
  bool chance(double p) { return uniform(0, 1) < p; }
  double normal() { // Box-Muller
    const double u = std::max(uniform(0, 1), 1e-300), v = uniform(0, 1);
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
  }
};

enum class shaft_inside { marrow, trabecular, diploe };

struct layered_shaft {
  // Lengths in mm, values in HU.
  double cortex_mm = 2, cortex = 1200, noise = 20, sigma = 0.8, pixel = 0.5;
  double radius = 12;   // outer cortical surface
  double outside = 40;  // fat (-100) or muscle (40)
  double tissue_mm = 0; // air beyond this much of it; 0: none
  shaft_inside inside = shaft_inside::marrow;
  double inside_level = 50; // marrow, trabecular bone or diploe
  double diploe_mm = 0, table_mm = 0, brain = 40;
  double gap_mm = 0; // a neighbouring bone this far off the surface on +x; 0: none
  double neighbour_radius = 6, neighbour_wall = 2, neighbour_cortex = 1400, neighbour_marrow = 50;
  static constexpr double air = -1000;
  static constexpr long frames = 5;

  // Draws one over the ranges the family spans.
  static layered_shaft draw(shaft_random &g) {
    layered_shaft s;
    s.cortex_mm = g.uniform(0.5, 5);
    s.cortex = g.uniform(500, 1800);
    s.noise = g.uniform(5, 60);
    s.sigma = g.uniform(0.5, 1.5);
    s.pixel = g.uniform(0.3, 1.0);
    s.radius = g.uniform(10, 14);
    s.outside = g.chance(0.5) ? -100 : 40;
    s.tissue_mm = g.chance(0.5) ? g.uniform(1, 10) : 0;
    const double kind = g.uniform(0, 3);
    s.inside = kind < 1 ? shaft_inside::marrow : kind < 2 ? shaft_inside::trabecular : shaft_inside::diploe;
    s.inside_level = s.inside == shaft_inside::marrow ? g.uniform(-50, 100) : g.uniform(150, 500);
    if (s.inside == shaft_inside::diploe) {
      s.diploe_mm = g.uniform(1.5, 5);
      s.table_mm = g.uniform(0.8, 2.5);
    }
    if (g.chance(0.5)) {
      s.gap_mm = g.uniform(3, 15);
      s.neighbour_radius = g.uniform(4, 8);
      s.neighbour_wall = g.uniform(1.5, 3);
      s.neighbour_cortex = g.uniform(1000, 1800);
    }
    return s;
  }

  std::string describe() const {
    char text[400];
    std::snprintf(text, sizeof text,
                  "cortex %.2f mm at %.0f HU, noise %.0f, blur %.2f, pixel %.2f mm, %s%s, inside %s %.0f HU%s, "
                  "neighbour %s",
                  cortex_mm, cortex, noise, sigma, pixel, outside < 0 ? "fat" : "muscle",
                  tissue_mm > 0 ? (" then air at " + std::to_string(tissue_mm).substr(0, 4) + " mm").c_str() : "",
                  inside == shaft_inside::marrow       ? "marrow"
                  : inside == shaft_inside::trabecular ? "trabecular bone"
                                                       : "diploe",
                  inside_level,
                  inside == shaft_inside::diploe
                      ? (" " + std::to_string(diploe_mm).substr(0, 4) + " mm, a second table of " +
                         std::to_string(table_mm).substr(0, 4) + " mm")
                            .c_str()
                      : "",
                  gap_mm > 0 ? (std::to_string(gap_mm).substr(0, 4) + " mm off").c_str() : "none");
    return text;
  }

  // The image, in mm from its corner: the axis and the neighbour's axis.
  double axis_x() const { return radius + 14.3; }
  double axis_y() const { return radius + 14.7; }
  double neighbour_x() const { return axis_x() + radius + gap_mm + neighbour_radius; }
  long columns() const {
    const double right = gap_mm > 0 ? neighbour_x() + neighbour_radius + 4 : axis_x() + radius + 14;
    return (long)std::ceil(right / pixel);
  }
  long rows() const { return (long)std::ceil((axis_y() + radius + 14) / pixel); }

  // The blurred step: how much of a step at 0 lies at x (mm).
  double phi(double x) const { return 0.5 * std::erfc(-x / (sigma * std::sqrt(2.0))); }
  double value(double x, double y) const {
    const double r = std::hypot(x - axis_x(), y - axis_y());
    double v = outside + (cortex - outside) * phi(radius - r);
    const double inner = radius - cortex_mm;
    if (inside == shaft_inside::diploe) {
      const double table = inner - diploe_mm, brain_edge = table - table_mm;
      v += (inside_level - cortex) * phi(inner - r) + (cortex - inside_level) * phi(table - r) +
           (brain - cortex) * phi(brain_edge - r);
    } else {
      v += (inside_level - cortex) * phi(inner - r);
    }
    double beyond_air = 1;
    if (tissue_mm > 0) beyond_air = phi(r - radius - tissue_mm);
    if (gap_mm > 0) {
      const double r2 = std::hypot(x - neighbour_x(), y - axis_y());
      v += (neighbour_cortex - outside) * phi(neighbour_radius - r2) +
           (neighbour_marrow - neighbour_cortex) * phi(neighbour_radius - neighbour_wall - r2);
      // The air lies beyond both bones' tissue.
      if (tissue_mm > 0) beyond_air *= phi(r2 - neighbour_radius - tissue_mm);
    }
    if (tissue_mm > 0) v += (air - outside) * beyond_air;
    return v;
  }

  // The stored values (Hounsfield units + 1024) of `count` frames, row by
  // row, a pixel's centre at (column + centre, row + centre) pixels from the
  // image's corner; the noise drawn from g.
  std::vector<unsigned short> stored(shaft_random &g, long count, double centre) const {
    const long w = columns(), h = rows();
    std::vector<double> clean((size_t)(w * h));
    for (long row = 0; row < h; ++row)
      for (long col = 0; col < w; ++col)
        clean[(size_t)(row * w + col)] = value((col + centre) * pixel, (row + centre) * pixel);
    std::vector<unsigned short> out((size_t)(w * h * count));
    for (long f = 0; f < count; ++f)
      for (long k = 0; k < w * h; ++k)
        out[(size_t)(f * w * h + k)] =
            (unsigned short)std::lround(std::clamp(clean[(size_t)k] + noise * g.normal() + 1024, 0.0, 65535.0));
    return out;
  }

  // Frames, poses and the settings of loaded 16-bit data made in memory, the
  // noise drawn from g.
  void load(shaft_random &g) const {
    bufp->images.clear();
    bufp->positions.clear();
    const long w = columns(), h = rows();
    const std::vector<unsigned short> values = stored(g, frames, 0.5);
    for (long f = 0; f < frames; ++f) {
      auto *p16 = new unsigned short[(size_t)(w * h)];
      std::copy(values.begin() + f * w * h, values.begin() + (f + 1) * w * h, p16);
      bufp->images.push_back(cip_t(nullptr, p16, w * h));
      bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, (float)(f * pixel / 10), 0, 0, 0}));
    }
    resource_t &r = *res;
    r.RES_BUF_WIDTH->write(w);
    r.RES_BUF_HEIGHT->write(h);
    r.RES_BUF_FRAMES->write(frames);
    r.RES_XSCALE->write(pixel / 10);
    r.RES_YSCALE->write(pixel / 10);
    r.RES_ZSCALE->write(pixel / 10);
    r.RES_DICOM_HUM->write(1.0);
    r.RES_DICOM_HUB->write(-1024.0);
    r.RES_BUF_DICOM->write(true);
    r.RES_POS_REC->write(true);
    dicom_utility::dicom = dicom_t();
    dicom_utility::dicom.loaded = true;
  }

  // Rings of `around` points on the inner frames, on the outer cortical
  // surface, with radial normals.
  static constexpr long around = 32;
  std::unique_ptr<surface_interp> surface() const {
    std::vector<point_t> points;
    std::vector<triangle_t> triangles;
    const long rings = frames - 2;
    for (long k = 0; k < rings; ++k)
      for (long i = 0; i < around; ++i) {
        const double a = 2 * M_PI * (i + 0.25) / around;
        point_t p;
        p.pos = vertex3d(axis_x() + radius * std::cos(a), axis_y() + radius * std::sin(a), (k + 1) * pixel) * 0.1;
        p.normal = vertex3d(std::cos(a), std::sin(a), 0);
        points.push_back(p);
        if (k + 1 < rings) {
          const int64_t p0 = k * around + i, p1 = k * around + (i + 1) % around;
          triangles.push_back({{p0, p1, p0 + around}, 0});
          triangles.push_back({{p1, p1 + around, p0 + around}, 0});
        }
      }
    auto s = std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, from_mesh, -1);
    s->fill_direct(std::move(points), std::move(triangles));
    s->calibration = matrix16d();
    return s;
  }

  // Whether air lies within the reach of a line `out_mm` outside the surface.
  bool air_within(double out_mm) const { return tissue_mm > 0 && tissue_mm < out_mm + 2 * sigma; }

  // Whether the line of a point at angle a (radians round the axis, from
  // +x) holds no structure but the layer outside the cortex, the cortex and
  // the layer inside it (with their blur): `out_mm` and `in_mm` of line
  // either side of the surface.
  bool plain_line(double a, double out_mm, double in_mm) const {
    const double reach = 2 * sigma;
    if (air_within(out_mm)) return false;
    if (inside == shaft_inside::diploe && cortex_mm + diploe_mm < in_mm + reach) return false;
    // The line inwards meets the far wall at twice the radius less its cortex.
    if (2 * radius - cortex_mm < in_mm + reach) return false;
    if (gap_mm > 0) {
      const double sx = axis_x() + radius * std::cos(a), sy = axis_y() + radius * std::sin(a);
      // The nearest approach of the outward segment to the neighbour's axis.
      const double dx = neighbour_x() - sx, dy = axis_y() - sy;
      const double along = std::clamp(dx * std::cos(a) + dy * std::sin(a), 0.0, out_mm);
      const double near = std::hypot(dx - along * std::cos(a), dy - along * std::sin(a));
      if (near < neighbour_radius + reach) return false;
    }
    return true;
  }

  // The cortex's thickness along a line through p (mm, the image's frame)
  // in direction d (a unit vector; the shaft runs along z): from where it
  // crosses the outer surface nearest to p to where it first meets the
  // inner one going in; -1 where it meets no inner surface.
  double wall_along(vertex3d p, vertex3d d) const {
    const double dx = p.x - axis_x(), dy = p.y - axis_y();
    const double qa = d.x * d.x + d.y * d.y, qb = 2 * (dx * d.x + dy * d.y), qc0 = dx * dx + dy * dy;
    const auto roots = [&](double r, double *t0, double *t1) {
      const double disc = qb * qb - 4 * qa * (qc0 - r * r);
      if (!(qa > 0) || disc < 0) return false;
      *t0 = (-qb - std::sqrt(disc)) / (2 * qa), *t1 = (-qb + std::sqrt(disc)) / (2 * qa);
      return true;
    };
    double o0 = 0, o1 = 0, i0 = 0, i1 = 0;
    if (!roots(radius, &o0, &o1)) return -1;
    const double outer = std::fabs(o0) < std::fabs(o1) ? o0 : o1;
    if (!roots(radius - cortex_mm, &i0, &i1)) return -1;
    // Going in is going against d, which points out.
    double inner = -HUGE_VAL;
    for (double t : {i0, i1})
      if (t < outer) inner = std::max(inner, t);
    return std::isfinite(inner) ? outer - inner : -1;
  }
};
