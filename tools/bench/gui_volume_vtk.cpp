// Volume rendering in the 3D view beside VTK's vtkGPUVolumeRayCastMapper, through
// the same Mesa driver in the same run (under xvfb-run), both at 1024 x 768 on the
// same CT-like stacks, generated here: 256^3 and 512 x 512 x 300. VTK runs in a
// python process that stays up and renders offscreen on command, so the two
// sides take turns: ours, then VTK's, five times or more, and the medians are
// compared as VTK's time / ours (above 1: ours is faster).
//  - the paint of a volume whose texture is built (radiant shadows off, shading
//    on; VTK samples every half in-plane voxel, ours every screen pixel along
//    the ray but never finer than half a voxel, about 0.6 of a voxel on the
//    256^3 stack and 1.2 in-plane voxels on the CT at this size);
//  - the first frame: our texture build and paint from a reset against VTK's
//    mapper made afresh on the data in memory and its first render;
//  - our first frame masked by an open surface (a sphere flagged open, so that
//    its distance decides every texel; its triangles close, so the mask may
//    settle texels from distances already known) against our unmasked first
//    frame.
// Each side's last picture is saved as PNG into the folder given as the first
// argument (default: the working folder); a second argument "quick" keeps to
// the 256^3 stack, "large" to the 512 x 512 x 300 one ("both" for both), and a
// third the number of pairs (5 when not given; fewer only for trying changes).
// The load averages are printed before and after each stack's rows: the machine
// may be shared, and only the ratios of one run compare.

#include "bench_volume.h"
#include "run_python.h"

#include "resources/write_gate.h"
#include "view3d/outline_volume.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int width = 1024, height = 768;

const char *vtk_server_py = R"(
import sys, time
import numpy as np
from vtkmodules.vtkRenderingCore import vtkVolume, vtkRenderer, vtkRenderWindow, vtkWindowToImageFilter
from vtkmodules.vtkRenderingVolumeOpenGL2 import vtkOpenGLGPUVolumeRayCastMapper
from vtkmodules.vtkIOImage import vtkPNGWriter
import vtkmodules.vtkRenderingOpenGL2
%s
%s
width, height = int(sys.argv[1]), int(sys.argv[2])
ren = vtkRenderer(); ren.SetBackground(0.5, 0.5, 0.5)
win = vtkRenderWindow(); win.SetOffScreenRendering(1); win.SetSize(width, height); win.AddRenderer(ren)
win.Render()
values = None; vol = None
for line in sys.stdin:
    w = line.split()
    if not w: continue
    if w[0] == "data":
        raw, n, nz, d, dz = w[1], int(w[2]), int(w[3]), float(w[4]), float(w[5])
        values = np.fromfile(raw, dtype=np.uint8).reshape(nz, n, n)
        print("ok", flush=True)
    elif w[0] == "first":
        mesh = w[1] if len(w) > 1 else ""
        if vol is not None: ren.RemoveVolume(vol)
        t0 = time.perf_counter()
        img = volume_image(values, (d, d, dz), (-n * d / 2, -n * d / 2, -nz * dz / 2))
        if mesh:
            img = stencil_cut(img, mesh)
        mapper = vtkOpenGLGPUVolumeRayCastMapper(); mapper.SetInputData(img)
        mapper.AutoAdjustSampleDistancesOff(); mapper.SetSampleDistance(d / 2)
        vol = vtkVolume(); vol.SetMapper(mapper); vol.SetProperty(bench_property())
        ren.AddVolume(vol); ren.ResetCamera()
        win.Render(); win.WaitForCompletion()
        print(time.perf_counter() - t0, flush=True)
    elif w[0] == "paint":
        t0 = time.perf_counter()
        win.Render(); win.WaitForCompletion()
        print(time.perf_counter() - t0, flush=True)
    elif w[0] == "shot":
        grab = vtkWindowToImageFilter(); grab.SetInput(win); grab.ReadFrontBufferOff(); grab.Update()
        out = vtkPNGWriter(); out.SetFileName(w[1]); out.SetInputConnection(grab.GetOutputPort()); out.Write()
        print("ok", flush=True)
    elif w[0] == "quit":
        break
)";

// The python process, fed commands on its standard input, answering one line each.
struct peer_process {
  pid_t pid = -1;
  FILE *to = nullptr, *from = nullptr;

  bool start(const std::string &script_path) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl("/usr/bin/python3", "python3", script_path.c_str(), std::to_string(width).c_str(),
            std::to_string(height).c_str(), (char *)nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to = fdopen(in[1], "w");
    from = fdopen(out[0], "r");
    return pid > 0 && to && from;
  }
  // The number answered to a command; -1 when the peer failed.
  double ask(const std::string &command) {
    if (!to) return -1;
    std::fprintf(to, "%s\n", command.c_str());
    std::fflush(to);
    char buf[256] = {};
    if (!std::fgets(buf, sizeof buf, from)) return -1;
    if (std::string(buf).rfind("ok", 0) == 0) return 0;
    double s = -1;
    return std::sscanf(buf, "%lf", &s) == 1 ? s : -1;
  }
  ~peer_process() {
    if (to) {
      std::fprintf(to, "quit\n");
      std::fclose(to);
    }
    if (from) std::fclose(from);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
};

// The median, or -1 when a side failed in any pair.
double median(const std::vector<double> &v) {
  return v.empty() || *std::min_element(v.begin(), v.end()) < 0 ? -1 : median_of(v);
}

void print_ratio(const char *what, const std::vector<double> &ours, const std::vector<double> &vtk) {
  const double a = median(ours), b = median(vtk);
  if (a <= 0 || b <= 0) {
    std::printf("%-46s kelmorant %8.3f s   VTK %8.3f s   (a side failed)\n", what, a, b);
  } else {
    std::printf("%-46s kelmorant %8.3f s   VTK %8.3f s   VTK / ours %6.2f  (median of %zu pairs)\n", what, a, b, b / a,
                ours.size());
  }
  std::fflush(stdout);
}

// Our first frame: everything volume rendering keeps is dropped, then one paint.
double first_frame(bench_outline *canvas) {
  canvas->view.need_volume_reset = true;
  const double t = canvas->timed_paint();
  return volume_state().volume_texture ? t : -1;
}

// Our picture of the view, for a person to compare with VTK's.
void dump(bench_outline *canvas, const wxString &path) {
  if (const write_pass pass = pass_write_gate({{file_writer::picture, path, target_naming::chosen}}))
    canvas->dump_window(pass, path, wxBITMAP_TYPE_PNG);
}

struct stack_case {
  const char *name;
  int n, nz;
  double d, dz;
};

} // namespace

int main(int argc, char **argv) {
  const std::string shots = argc > 1 && argv[1][0] != '-' ? argv[1] : ".";
  bench_dir dir("kel_bench_volume_vtk");
  view3d_scene scene;
  // The mask: a sphere of 2 x 60 x 60 triangles, itself hidden on the Volume page.
  if (!open_view3d_scene(argc > 1 ? 1 : argc, argv, dir, width, height, 60, 60, 6.0, &scene)) return 1;
  bench_outline *canvas = scene.canvas;
  scene.object->opacity = 0.99;
  res->RES_SEE_DRAW->write(false);
  res->RES_RADIANT_SHADOWS->write(false);
  res->RES_VOLUME_QUALITY->write(5L);
  set_bench_transfer_function();
  res->RES_CURRENT_VISUAL_PAGE->write(3L);

  char script[16384];
  std::snprintf(script, sizeof script, vtk_server_py, vtk_volume_py, vtk_bench_transfer_py);
  std::ofstream(dir / "vtk_server.py") << script;
  peer_process vtk;
  if (!vtk.start(dir / "vtk_server.py")) {
    std::fprintf(stderr, "VTK could not start\n");
    return 1;
  }
  std::printf("3D view at %d x %d, %s; quality 5, radiant shadows off\n", width, height,
              (const char *)glGetString(GL_RENDERER));
  const std::string raw = dir / "stack.raw";
  // "quick": the 256^3 stack alone, for trying changes; "large": the CT alone.
  const bool quick = argc > 2 && std::string(argv[2]) == "quick";
  const bool large = argc > 2 && std::string(argv[2]) == "large";
  const int pairs = argc > 3 ? std::max(std::atoi(argv[3]), 1) : 5;
  for (const stack_case &c :
       {stack_case{"256^3", 256, 256, 0.1, 0.1}, stack_case{"512x512x300", 512, 300, 0.05, 0.1}}) {
    if ((quick && c.n != 256) || (large && c.n == 256)) continue;
    make_ct_stack(c.n, c.nz, c.d, c.dz, raw);
    canvas->setup_centre_of_gravity();
    res->RES_VOLUME_SURFACE->write(-1L);
    char command[512];
    std::snprintf(command, sizeof command, "data %s %d %d %g %g", raw.c_str(), c.n, c.nz, c.d, c.dz);
    vtk.ask(command);
    print_load_average(("before " + std::string(c.name)).c_str());
    std::vector<double> first_ours, first_vtk, paint_ours, paint_vtk;
    for (int i = 0; i < pairs; ++i) {
      first_ours.push_back(first_frame(canvas));
      first_vtk.push_back(vtk.ask("first"));
    }
    for (int i = 0; i < pairs; ++i) {
      paint_ours.push_back(canvas->timed_paint());
      paint_vtk.push_back(vtk.ask("paint"));
    }
    char what[96];
    std::snprintf(what, sizeof what, "%s first frame", c.name);
    print_ratio(what, first_ours, first_vtk);
    std::snprintf(what, sizeof what, "%s paint", c.name);
    print_ratio(what, paint_ours, paint_vtk);
    print_load_average(("after " + std::string(c.name)).c_str());
    // Where our first frame's time goes: the texture build and the maps as the
    // paint timed them, and the view without the volume (crop box squeezed).
    first_frame(canvas);
    const double texture = volume_state().texture_seconds, maps = volume_state().maps_seconds;
    res->RES_VOLUME_CROP_X_HIGH->write(0.0);
    const double rest = canvas->timed_paint();
    res->RES_VOLUME_CROP_X_HIGH->write(100.0);
    std::printf("%-46s texture build %.3f s, maps %.4f s, the view without the volume %.3f s\n", "  of which", texture,
                maps, rest);
    const std::string stem = shots + "/volume_" + std::to_string(c.n) + "x" + std::to_string(c.nz);
    dump(canvas, stem + "_kelmorant.png");
    vtk.ask("shot " + stem + "_vtk.png");

    if (c.n == 512) {
      // Masked by the sphere flagged open: the distance to it decides the mask.
      res->RES_VOLUME_SURFACE->write(0L);
      res->RES_SURFACE->value[0]->volume_valid = false;
      std::vector<double> masked, plain, masked_vtk;
      for (int i = 0; i < pairs; ++i) {
        masked.push_back(first_frame(canvas));
        masked_vtk.push_back(vtk.ask("first " + scene.mesh_file));
      }
      // Where the masked first frame's time goes: the texture build with the
      // mask, and a paint of the masked texture.
      const double masked_texture = volume_state().texture_seconds, masked_paint = canvas->timed_paint();
      std::printf("%-46s texture build %.3f s, a paint of it %.3f s\n", "  of which", masked_texture, masked_paint);
      dump(canvas, stem + "_masked_kelmorant.png");
      print_ratio("512x512x300 first frame, distance mask", masked, masked_vtk);
      print_load_average("after the distance mask");
      const double m = median(masked), p = median(first_ours);
      std::printf("%-46s %6.2f x the unmasked first frame (goal at most 2)\n",
                  "512x512x300 distance-masked first frame", p > 0 && m > 0 ? m / p : -1);
      res->RES_VOLUME_SURFACE->write(-1L);
    }
  }
  close_view3d_scene(&scene);
  return 0;
}
