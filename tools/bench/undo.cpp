// The undo engine's cost: 10^4 writes of one value (they collapse into one
// step), and 1000 contour edits on a small document and on one of 200 objects
// x 500 contour sets, to show that one step does not grow with the document.
// Each edit goes through the catalogue's own contour section, as drawing does.

#include "bench_common.h"

#include "resources/dq_resource.h"
#include "resources/res_catalogue.h"
#include "resources/undo_snapshots.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cmath>
#include <cstdio>

namespace {

contour ring(int points, double shift) {
  contour c;
  c.closed = true;
  for (int i = 0; i < points; ++i)
    c.vertices.push_back(
        vertex2d{100 + 40 * std::cos(i * 6.283185 / points) + shift, 100 + 40 * std::sin(i * 6.283185 / points)});
  return c;
}

// Fills objects 0 to objects-1 with one ring per frame on frames 0 to sets-1.
void make_document(int objects, int sets) {
  contour_object *o = res->RES_OBJECT->value;
  for (int i = 0; i < saved_object_count; ++i)
    o[i].sets.clear();
  for (int i = 0; i < objects; ++i) {
    o[i].name = wxString::Format("Object %d", i);
    o[i].sets.resize(sets);
    for (int f = 0; f < sets; ++f) {
      o[i].sets[f].frame = f;
      o[i].sets[f].contours = {ring(32, 0)};
    }
  }
}

struct edit_figures {
  double enable_s, per_edit_us, per_undo_us;
  int64_t bytes;
  int undone;
};

// 1000 edits of one contour each, spread over the document, then 100 undos.
edit_figures contour_edits(int objects, int sets) {
  make_document(objects, sets);
  base_res_t::disable_undo();
  auto t0 = bench_clock::now();
  base_res_t::enable_undo();
  edit_figures f{};
  f.enable_s = seconds_since(t0);

  contour_object *o = res->RES_OBJECT->value;
  t0 = bench_clock::now();
  for (int k = 0; k < 1000; ++k) {
    const int i = (k * 37) % objects, frame = (k * 101) % sets;
    o[i].sets[frame].contours[0] = ring(32, k % 7);
    res->CONT->write(i, frame, 0, 1);
  }
  f.per_edit_us = seconds_since(t0) * 1e6 / 1000;
  f.bytes = base_res_t::undo_list_size;

  t0 = bench_clock::now();
  for (int k = 0; k < 100; ++k)
    f.undone += base_res_t::undo();
  f.per_undo_us = seconds_since(t0) * 1e6 / 100;
  return f;
}

} // namespace

int main() {
  wxInitializer init;
  wxLog::SetLogLevel(wxLOG_Warning);
  res = new resource_t;
  base_res_t::enable_undo();

  long_res_t *r = res->RES_SURFACE_RESOLUTION;
  auto t0 = bench_clock::now();
  for (long v = 0; v < 10000; ++v)
    r->write(1000 + v);
  const double writes = seconds_since(t0);
  std::printf("10^4 writes of one value: %.3f ms, %.2f us per write, %zu step(s)\n", writes * 1e3, writes * 1e2,
              base_res_t::undo_list.size());

  const edit_figures small = contour_edits(1, 1);
  const edit_figures large = contour_edits(200, 500);
  std::printf(
      "contour edits, 1 object x 1 set:      %.2f us per edit, %.2f us per undo (%d undone), %lld bytes in 200 steps\n",
      small.per_edit_us, small.per_undo_us, small.undone, (long long)small.bytes);
  std::printf(
      "contour edits, 200 objects x 500 sets: %.2f us per edit, %.2f us per undo (%d undone), %lld bytes in 200 "
      "steps (snapshot taken once in %.1f ms)\n",
      large.per_edit_us, large.per_undo_us, large.undone, (long long)large.bytes, large.enable_s * 1e3);
  std::printf("per-edit cost ratio large / small document: %.2f\n", large.per_edit_us / small.per_edit_us);

  base_res_t::reset_undo();
  delete res;
  base_res_t::reset_store();
  return 0;
}
