// What the screen-space effects add to a paint of the 3D view: a bumpy sphere of
// 50 000 triangles at 1024 x 768 in the default perspective view, painted with
// the default settings (radiant shadows, ambient occlusion at range 5, 6 peeled
// layers, the default shading model) and with every effect off, alternating, and
// the median of the per-pair ratios printed. The goal is a ratio of at most 2.
// Each effect alone is timed the same way, to show where the time goes, and the
// sphere is timed once more at half opacity, where the peeling has work to do.
// Each row also gives the process's CPU seconds per paint (user and system:
// llvmpipe draws on threads of this process), which a loaded machine swings less
// than wall time. The alternating pairs drop the effects kept from the paint before,
// so each paint works them out, as it does while the view turns; one more row
// paints each setting several times in a row over a still view (as while frames
// are stepped), where the effects are kept. Run under xvfb-run.

#include "bench_view3d.h"

#include <sys/resource.h>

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

// User and system seconds of the whole process, its GL threads included.
double cpu_seconds() {
  struct rusage use {};
  getrusage(RUSAGE_SELF, &use);
  return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

struct paint_cost {
  double wall, cpu;
};

paint_cost measured_paint(bench_outline *canvas) {
  canvas->drop_kept_effects();
  const double cpu0 = cpu_seconds();
  const double wall = canvas->timed_paint();
  return {wall, cpu_seconds() - cpu0};
}

// Median paint times with and without `with`, and the median of the ratios of
// pairs painted one after the other; the same for the CPU seconds.
void compare(bench_outline *canvas, const char *what, const effects &with) {
  const effects none{false, false, 0};
  std::vector<double> on, off, ratio, cpu_on, cpu_off, cpu_ratio;
  apply(with);
  canvas->timed_paint(); // settles buffers and programs
  for (int i = 0; i < pairs; ++i) {
    apply(with);
    const paint_cost a = measured_paint(canvas);
    apply(none);
    const paint_cost b = measured_paint(canvas);
    on.push_back(a.wall);
    off.push_back(b.wall);
    ratio.push_back(a.wall / b.wall);
    cpu_on.push_back(a.cpu);
    cpu_off.push_back(b.cpu);
    cpu_ratio.push_back(a.cpu / b.cpu);
  }
  std::printf("%-46s %8.3f s   no effects %8.3f s   ratio %5.2f   cpu %7.3f s / %7.3f s   ratio %5.2f\n", what,
              median_of(on), median_of(off), median_of(ratio), median_of(cpu_on), median_of(cpu_off),
              median_of(cpu_ratio));
  std::fflush(stdout);
}

// Median paints of a still view: `with` several times in a row, then no effects.
void compare_still(bench_outline *canvas, const char *what, const effects &with) {
  const effects none{false, false, 0};
  std::vector<double> on, off;
  for (auto [e, times] : {std::pair{with, &on}, {none, &off}}) {
    apply(e);
    canvas->timed_paint();
    for (int i = 0; i < pairs; ++i)
      times->push_back(canvas->timed_paint());
  }
  std::printf("%-46s %8.3f s   no effects %8.3f s   ratio %5.2f\n", what, median_of(on), median_of(off),
              median_of(on) / median_of(off));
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
  print_load_average("before");
  compare(canvas, "default settings (goal: ratio <= 2)", defaults);
  compare(canvas, "radiant shadows alone", {true, false, 0});
  compare(canvas, "ambient occlusion alone", {false, true, 0});
  compare_still(canvas, "default settings, the view still", defaults);
  res->RES_OUTLINE_VIEW_ANGLE->write(0L);
  compare(canvas, "default settings, orthographic", defaults);
  res->RES_OUTLINE_VIEW_ANGLE->write(view_angle);
  scene.object->opacity = 0.5;
  canvas->view.surface_colours_stale[0] = true;
  compare(canvas, "default settings, opacity 0.5 (peeled)", defaults);
  compare(canvas, "peeling alone, opacity 0.5", {false, false, defaults.layers});

  print_load_average("after");
  close_view3d_scene(&scene);
  return 0;
}
