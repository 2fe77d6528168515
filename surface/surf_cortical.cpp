// A cortical layer: one or two surfaces placed along the mapping direction of
// another object's surface at the edges its thickness mapping found, joined
// along their open edges by caps when asked.

#include "surface/surf_alloc.h"
#include "surface/surface_interp.h"

#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"
#include "surface/surface_layers.h"

#include <cmath>
#include <memory>

namespace {

// A measure array colour_thickness handed over, or the source's own.
struct measure_t {
  // Empty when values points into the source surface, which then keeps ownership.
  std::unique_ptr<double[]> owned;
  const double *values = nullptr;
};

} // namespace

// Returns without a word, leaving this surface as it was, when the source or its thickness mapping
// is missing. Otherwise the order matters: layers first, then the open edges, smoothing, caps and
// last the colours.
void surface_interp::build_cortical_layer(ui_port *progress) {
  surface_interp **slots = res ? res->RES_SURFACE->read(nullptr) : nullptr;
  if (!slots || assoc_object_no < 0 || assoc_object_no >= object_records || !slots[assoc_object_no]) return;
  surface_interp &S = *slots[assoc_object_no];
  const surf_t &src = S.surf;
  if (!src.points || !src.triangles || src.np <= 0 || src.nt <= 0 || !S.vertex_thickness || !S.vertex_offset) return;
  auto option = [](long v) { return v >= surface_itself && v <= inner_gap_edge ? v : long(surface_itself); };
  long O = option(res->RES_THICKNESS_CREATE_OUTER->read(nullptr));
  long I = option(res->RES_THICKNESS_CREATE_INNER->read(nullptr));
  // With neither layer there is no position to build at.
  if (O == surface_itself && I == surface_itself) return;
  for (long *o : {&O, &I}) {
    // A gap edge that was never measured falls back to the plain edge on the same side.
    if (*o == outer_gap_edge && !S.vertex_outer_gap) *o = outer_edge;
    if (*o == inner_gap_edge && !S.vertex_inner_gap) *o = inner_edge;
  }
  const bool both = O >= 1 && I >= 1;
  const bool uses_outer_gap = O == outer_gap_edge || I == outer_gap_edge;
  const bool uses_inner_gap = O == inner_gap_edge || I == inner_gap_edge;

  // The measures, smoothed when colour_thickness smooths them, with their errors.
  measure_t thick, offset, outer_gap, inner_gap;
  std::unique_ptr<double[]> e0, e6, e8;
  // Runs the source's own colouring to get its smoothed measures, falling back on the raw array
  // when none is handed over. This recolours the source as a side effect, which is put right
  // further down.
  auto fetch = [&](long kind, measure_t *values, const double *own, std::unique_ptr<double[]> *errors) {
    double *v = nullptr, *o = nullptr, *e = nullptr;
    S.colour_thickness(kind, &v, &o, &e);
    values->owned.reset(v);
    values->values = v ? v : own;
    if (o) {
      offset.owned.reset(o);
      offset.values = o;
    }
    errors->reset(e);
  };
  offset.values = S.vertex_offset.get();
  if (uses_outer_gap) fetch(6, &outer_gap, S.vertex_outer_gap.get(), &e6);
  if (uses_inner_gap) fetch(8, &inner_gap, S.vertex_inner_gap.get(), &e8);
  // Thickness comes last because each fetch may replace the offsets: the ones kept are those
  // smoothed with the weights of the thickness.
  fetch(0, &thick, S.vertex_thickness.get(), &e0);
  // A missing error array counts as a huge error, not as a perfect measurement.
  auto error_of = [&](const std::unique_ptr<double[]> &e, int64_t i) { return e ? e[i] : 1e10; };
  // Densities are carried over only if every array density_term may index exists.
  const bool densities =
      S.vertex_density && (!uses_outer_gap || S.vertex_outer_density) && (!uses_inner_gap || S.vertex_inner_density);

  int64_t kept_points = 0, kept_triangles = 0, edge_points = 0, rim_points = 0;
  // Closes the gaps that dropped cap vertices leave: states ordinary, cap, rim become 0, -1, 1.
  std::vector<int64_t> new_index(static_cast<size_t>(src.np), -1);
  for (int64_t i = 0; i < src.np; ++i) {
    const int32_t st = src.points[i].state;
    if (st != state_cap) new_index[i] = kept_points++;
    edge_points += st == state_rim || st == state_boundary;
    rim_points += st == state_rim;
  }
  auto side_triangle = [&](const triangle_t &t) {
    // A side triangle touching a cap vertex has no place among the layers.
    return t.type != 2 && new_index[t.v[0]] >= 0 && new_index[t.v[1]] >= 0 && new_index[t.v[2]] >= 0;
  };
  for (int64_t t = 0; t < src.nt; ++t)
    kept_triangles += side_triangle(src.triangles[t]);
  const int64_t layers = both ? 2 : 1;
  const int64_t h = kept_points, half_triangles = kept_triangles;
  // Two layers need two points and two triangles per edge vertex. A single layer needs n + 1
  // points and n triangles per loop, which 2n covers: a loop of 5 takes 6 points and 5 triangles
  // out of 10 each.
  const int64_t cap_capacity =
      res->RES_THICKNESS_CREATE_CAPS->read(nullptr) ? 2 * (both ? edge_points : rim_points) : 0;
  shell = both && cap_capacity == 0;
  const int64_t point_room = layers * kept_points + cap_capacity;
  const int64_t triangle_room = layers * kept_triangles + cap_capacity;
  surf.points = surf_alloc<point_t>(point_room, "Not able to malloc point list");
  surf.triangles = surf_alloc<triangle_t>(triangle_room, "Not able to malloc triangle list");
  vertex_thickness_error = surf_alloc<double>(point_room, "Not able to malloc thickness error list");
  vertex_thickness = surf_alloc<double>(point_room, "Not able to malloc thickness list");
  vertex_shown_value = surf_alloc<double>(point_room, "Not able to malloc thickness list");
  if (densities) vertex_density = surf_alloc<double>(point_room, "Not able to malloc density list");

  // The signed distance in centimetres along the mapping direction, from measures in millimetres
  // taken along the normal. Offset 3 and thickness 2 put the inner edge at (3 - 2) / 10 = 0.1; if
  // the direction's cosine with the normal is 0.5, f is 5 and the step 0.2, still 0.1 along the
  // normal.
  auto place = [&](long opt, int64_t i, double f) {
    if (f == 0.0) return 0.0; // a mapping direction across the normal places nothing
    const double off = offset.values[i], th = thick.values[i];
    switch (opt) {
    case outer_gap_edge:
      return (off + outer_gap.values[i]) / f;
    case outer_edge:
      return off / f;
    case inner_edge:
      return (off - th) / f;
    case inner_gap_edge:
      return (off - th - inner_gap.values[i]) / f;
    default:
      return 0.0;
    }
  };
  auto error_term = [&](long opt, int64_t i) {
    switch (opt) {
    case outer_gap_edge:
      return error_of(e6, i);
    case outer_edge:
    case inner_edge:
      return error_of(e0, i);
    case inner_gap_edge:
      return error_of(e8, i);
    default:
      return 0.0;
    }
  };
  auto density_term = [&](long opt, int64_t i) {
    switch (opt) {
    case outer_gap_edge:
      return S.vertex_outer_density[i];
    case outer_edge:
    case inner_edge:
      return S.vertex_density[i];
    case inner_gap_edge:
      return S.vertex_inner_density[i];
    default:
      return 0.0;
    }
  };
  for (int64_t i = 0; i < src.np; ++i) {
    const int64_t k = new_index[i];
    if (k < 0) continue;
    const point_t &p = src.points[i];
    vertex3d v = p.normal;
    double f = 10.0;
    if (S.mapping_direction) {
      v = S.mapping_direction[i];
      f = 10.0 * std::fabs(v.dot(p.normal));
    }
    if (S.reversed) v = -v;
    const vertex3d outer = p.pos + v * place(O, i, f), inner = p.pos + v * place(I, i, f);
    // The surface itself adds no error, so the sum has three terms for two layers and two for one,
    // hence the divisors below.
    const double error_sum = error_of(e0, i) + error_term(O, i) + error_term(I, i);
    const double density_sum = densities ? S.vertex_density[i] + density_term(O, i) + density_term(I, i) : 0.0;
    const double shown = S.vertex_shown_value ? S.vertex_shown_value[i] : 0.0;
    // The copy keeps the vertex's state, so rim and boundary vertices can still be told apart when
    // the caps are made.
    point_t q = p;
    if (both) {
      q.pos = outer;
      surf.points[k] = q;
      q.pos = inner;
      q.normal = -p.normal;
      // The inner partner of outer vertex k is always k + h; the caps below depend on this
      // pairing.
      surf.points[k + h] = q;
      for (int64_t at : {k, k + h}) {
        // Multiplying by f undoes the division in place, which gives millimetres along the normal
        // again.
        vertex_thickness[at] = (inner - outer).length() * f;
        vertex_thickness_error[at] = error_sum / 3.0;
        vertex_shown_value[at] = shown;
        if (densities) vertex_density[at] = density_sum / 3.0;
      }
    } else {
      q.pos = I >= 1 ? inner : outer;
      q.normal = I >= 1 ? -p.normal : p.normal;
      surf.points[k] = q;
      vertex_thickness[k] = 0.0;
      vertex_thickness_error[k] = error_sum / 2.0;
      vertex_shown_value[k] = shown;
      if (densities) vertex_density[k] = 0.0;
    }
  }
  int64_t j = 0;
  for (int64_t t = 0; t < src.nt; ++t) {
    const triangle_t &tri = src.triangles[t];
    if (!side_triangle(tri)) continue;
    const int64_t a = new_index[tri.v[0]], b = new_index[tri.v[1]], c = new_index[tri.v[2]];
    if (O != surface_itself) {
      surf.triangles[j] = {{a, b, c}, 0};
      // The inner layer faces the other way, so two corners are swapped to make the winding agree
      // with its negated normals. A lone inner layer gets the same swap below.
      if (both) surf.triangles[j + half_triangles] = {{b + h, a + h, c + h}, 0};
    } else {
      surf.triangles[j] = {{b, a, c}, 0};
    }
    ++j;
  }
  // The counts must be set before find_edges and the smoothing, and cap_point appends from here
  // on.
  surf.np = layers * kept_points;
  surf.nt = layers * kept_triangles;
  // Frees the working arrays early; place and error_term must not be called after this.
  thick = measure_t();
  offset = measure_t();
  outer_gap = measure_t();
  inner_gap = measure_t();
  e0.reset(), e6.reset(), e8.reset();

  const long shown_map = res->RES_THICKNESS_DISP_MAP->read(nullptr);
  // Gives the source back the map on display, since the fetches above may have left it coloured by
  // another measure.
  if (S.shown_kind != shown_map) S.colour_thickness(shown_map, nullptr, nullptr, nullptr);

  const wxString name =
      object_no >= 0 && object_no < object_records ? res->RES_OBJECT->read(nullptr)[object_no].name : wxString();
  // The cancel button is not honoured: a layer is quick and half of one is of no use.
  if (progress) progress->progress_update(200, "Currently calculating surface of " + name);
  std::vector<std::vector<int64_t> *> loops;
  if (cap_capacity > 0) find_edges(loops, both);
  if (progress) progress->progress_update(400, "Currently calculating surface of " + name);
  // The number of passes grows with the square of the setting: 1, 2, 3 give 1, 3, 6. It comes
  // before the caps so that their points are copied from the smoothed edges.
  if (smoothing > 0) standard_smooth(smoothing * (smoothing + 1) / 2);
  if (progress) progress->progress_update(600, "Currently calculating surface of " + name);

  int64_t points_left = cap_capacity, triangles_left = cap_capacity;
  // Appends without checking for room, so the caller must have taken its points off points_left
  // first. Cap points carry no measure, and the huge error marks that.
  auto cap_point = [&](vertex3d pos, vertex3d normal) {
    point_t q;
    q.pos = pos;
    q.normal = normal;
    q.state = state_cap;
    q.grey = 0;
    const int64_t at = surf.np++;
    surf.points[at] = q;
    vertex_thickness[at] = 0.0;
    vertex_shown_value[at] = 0.0;
    vertex_thickness_error[at] = 1e10;
    if (densities) vertex_density[at] = 0.0;
    return at;
  };
  for (std::vector<int64_t> *loop_ptr : loops) {
    const std::vector<int64_t> &loop = *loop_ptr;
    const int64_t n = static_cast<int64_t>(loop.size());
    const int64_t need_points = both ? 2 * n : n + 1, need_triangles = both ? 2 * n : n;
    // A loop that does not fit what was set aside stays open.
    if (need_points > points_left || need_triangles > triangles_left) continue;
    points_left -= need_points;
    triangles_left -= need_triangles;
    vertex3d centre, m;
    for (int64_t q = 0; q < n; ++q) {
      centre += surf.points[loop[q]].pos;
      // Summed round the closed loop, these products give twice the area vector, wherever the
      // origin is. As each point is crossed with the one before it, a counter-clockwise unit
      // square in x and y gives z = -2, so m points to -z.
      m += surf.points[loop[q]].pos.cross(surf.points[loop[(q + n - 1) % n]].pos);
    }
    centre = centre / double(n);
    m = m.norm();
    const int64_t first = surf.np;
    if (both) {
      for (int64_t q = 0; q < n; ++q) {
        const int64_t L = loop[q], prev = loop[(q + n - 1) % n], next = loop[(q + 1) % n];
        vertex3d normal = m;
        // A boundary edge need not be flat, so its normal comes from the two diagonals between the
        // neighbours on both layers. Other vertices take the normal of the whole loop.
        if (surf.points[L].state == state_boundary)
          normal = (surf.points[next].pos - surf.points[prev + h].pos)
                       .cross(surf.points[prev].pos - surf.points[next + h].pos)
                       .norm();
        // Outer and inner copies must alternate, as the strip below finds them at first + 2q and
        // first + 2q + 1. They are copies so that the cap has its own normals and the layers keep
        // theirs.
        cap_point(surf.points[L].pos, normal);
        cap_point(surf.points[L + h].pos, normal);
      }
      for (int64_t q = 0; q < n; ++q) {
        // The remainder closes the strip: with n = 4 and q = 3, out is first + 6 and out_next is
        // first again.
        const int64_t out = first + 2 * q, in = out + 1, out_next = first + 2 * ((q + 1) % n), in_next = out_next + 1;
        surf.triangles[surf.nt++] = {{out, in, in_next}, 2};
        surf.triangles[surf.nt++] = {{out, in_next, out_next}, 2};
      }
    } else {
      // The centre must be made before the edge copies, because the fan expects them at c + 1 to c
      // + n. Its triangles run against the loop, in agreement with m.
      const int64_t c = cap_point(centre, m);
      for (int64_t q = 0; q < n; ++q)
        cap_point(surf.points[loop[q]].pos, m);
      for (int64_t q = 0; q < n; ++q)
        surf.triangles[surf.nt++] = {{c, c + 1 + (q + 1) % n, c + 1 + q}, 2};
    }
  }
  for (std::vector<int64_t> *l : loops)
    delete l;

  if (progress) progress->progress_update(800, "Currently calculating surface of " + name);
  // Comes last so that the cap points are counted in surf.np and get their greys too.
  colour_thickness(shown_map, nullptr, nullptr, nullptr);
}
