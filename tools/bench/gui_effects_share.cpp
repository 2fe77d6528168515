// What the screen-space effects add to a paint of the 3D view: a bumpy sphere of
// 50 000 triangles at 1024 x 768 in the default perspective view, painted with
// the default settings (radiant shadows, ambient occlusion at range 5, 6 peeled
// layers, the default shading model) and with every effect off, alternating, and
// the median of the per-pair ratios printed. The goal is a ratio of at most 2.
// Each effect alone is timed the same way, to show where the time goes, and the
// sphere is timed once more at half opacity, where the peeling has work to do.
// Run under xvfb-run.

#include "bench_view3d.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int width = 1024, height = 768, pairs = 7;
constexpr int rings = 125, around = 200; // 2 x rings x around triangles
constexpr double radius = 5;             // cm

struct effects {
  bool radiant, ambient;
  long layers;
};

void apply(const effects &e) {
  res->RES_RADIANT_SHADOWS->write(e.radiant);
  res->RES_AMBIENT_SCATTER->write(e.ambient);
  res->RES_TRANSLUCENT_LAYERS->write(e.layers);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median paint times with and without `with`, and the median of the ratios of
// pairs painted one after the other.
void compare(bench_outline *canvas, const char *what, const effects &with) {
  const effects none{false, false, 0};
  std::vector<double> on, off, ratio;
  apply(with);
  canvas->timed_paint(); // settles buffers and programs
  for (int i = 0; i < pairs; ++i) {
    apply(with);
    const double a = canvas->timed_paint();
    apply(none);
    const double b = canvas->timed_paint();
    on.push_back(a);
    off.push_back(b);
    ratio.push_back(a / b);
  }
  std::printf("%-46s %8.3f s   no effects %8.3f s   ratio %5.2f\n", what, median(on), median(off), median(ratio));
  std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
  bench_dir dir("kel_bench_effects");
  view3d_scene scene;
  if (!open_view3d_scene(argc, argv, dir, width, height, rings, around, radius, &scene)) return 1;
  bench_outline *canvas = scene.canvas;
  // The settings a new user starts with: the scene set-up changed only the shading
  // model, whose default is 2.
  res->RES_SHADER->write(2L);
  const long view_angle = res->RES_OUTLINE_VIEW_ANGLE->value;
  const effects defaults{res->RES_RADIANT_SHADOWS->value, res->RES_AMBIENT_SCATTER->value,
                         res->RES_TRANSLUCENT_LAYERS->value};
  canvas->timed_paint(); // uploads the mesh
  if (!canvas->surfaces_drawn) {
    std::fprintf(stderr, "the sphere was not drawn\n");
    return 1;
  }

  std::printf("%zu triangles, %d x %d, view angle %ld, occlusion range %ld, %s; median of %d alternating pairs\n",
              scene.triangle_count, width, height, view_angle, res->RES_OCCLUSION_RANGE->value,
              (const char *)glGetString(GL_RENDERER), pairs);
  compare(canvas, "default settings (goal: ratio <= 2)", defaults);
  compare(canvas, "radiant shadows alone", {true, false, 0});
  compare(canvas, "ambient occlusion alone", {false, true, 0});
  res->RES_OUTLINE_VIEW_ANGLE->write(0L);
  compare(canvas, "default settings, orthographic", defaults);
  res->RES_OUTLINE_VIEW_ANGLE->write(view_angle);
  scene.object->opacity = 0.5;
  canvas->view.surface_colours_stale[0] = true;
  compare(canvas, "default settings, opacity 0.5 (peeled)", defaults);
  compare(canvas, "peeling alone, opacity 0.5", {false, false, defaults.layers});

  close_view3d_scene(&scene);
  return 0;
}
