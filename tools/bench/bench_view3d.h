// The 3D view alone in a frame of its own, holding a large bumpy sphere in
// object slot 0 (also written as a legacy VTK file for the peer), for the
// benchmarks that time its paint beside VTK under xvfb-run.

#pragma once

#include "bench_common.h"
#include "vtk_legacy.h"

#include "app/kelmorant.h"
#include "app/logic/shell_logic.h"
#include "core/dynabuf.h"
#include "core/landmark.h"
#include "resources/ini_config.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "view3d/outline_canvas.h"
#include "views/gl_globals.h"
#include "volume/colour_tables.h"
#include "volume/volume_startup.h"

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <cstdio>
#include <string>
#include <vector>

// The view with its paint reachable.
class bench_outline : public outline_canvas {
public:
  using outline_canvas::drop_kept_effects;
  using outline_canvas::outline_canvas;
  double timed_paint() {
    const auto t0 = bench_clock::now();
    paint(false);
    glFinish();
    return seconds_since(t0);
  }
};

inline void pump(int rounds = 10) {
  for (int i = 0; i < rounds; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    wxMilliSleep(5);
  }
}

struct view3d_scene {
  bench_outline *canvas = nullptr;
  contour_object *object = nullptr; // slot 0
  size_t triangle_count = 0;
  std::string mesh_file; // the same mesh for VTK
};

// Starts the toolkit, shows the view at width x height and puts a sphere of
// 2 x rings x around triangles, red and opaque, in slot 0 with the Phong program.
// False, with the reason on stderr, when any step fails.
inline bool open_view3d_scene(int argc, char **argv, const bench_dir &dir, int width, int height, int rings, int around,
                              double radius, view3d_scene *scene) {
  wxApp::SetInstance(new MainWindow);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return false;
  }
  config = new ini_config(wxString(dir / "settings.ini"), wxCONFIG_USE_LOCAL_FILE);
  res = new resource_t;
  res->RES_EXEC_DIR->write(executable_dir());
  bufp = new dynabuf(50);
  colourmap = new globcmap_t;
  install_volume_code();

  static int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, WX_GL_MIN_ALPHA, 8, 0};
  wxglcanvas_attrib_list = attributes;
  auto *frame = new wxFrame(nullptr, wxID_ANY, "3D view");
  auto *canvas = new bench_outline(frame, wxID_ANY, wxDefaultPosition, wxSize(width, height),
                                   wxHSCROLL | wxVSCROLL | wxWANTS_CHARS, "outline_canvas");
  frame->SetClientSize(width, height);
  frame->Show();
  for (int i = 0; i < 400 && !canvas->IsShownOnScreen(); ++i)
    pump(1);
  pump();
  if (!canvas->IsShownOnScreen() || canvas->need_init_gl) {
    std::fprintf(stderr, "the 3D view could not be shown\n");
    return false;
  }

  std::vector<point_t> points;
  std::vector<triangle_t> triangles;
  vtk_legacy::bumpy_sphere(vertex3d(0, 0, 0), radius, rings, around, &points, &triangles);
  scene->triangle_count = triangles.size();
  auto *surface = new surface_interp(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  surface->fill_direct(points, triangles);
  scene->mesh_file = dir / "mesh.vtk";
  if (!vtk_legacy::write_polydata(scene->mesh_file, surface->surf)) {
    std::fprintf(stderr, "could not write %s\n", scene->mesh_file.c_str());
    return false;
  }
  contour_object &o = res->RES_OBJECT->value[0];
  o.colour = colour_t(255, 0, 0);
  o.opacity = 1;
  o.solid = true;
  res->RES_SURFACE->value[0] = surface;
  base_res_t::set_max_objects(1);
  landmarks &l = *res->RES_LANDMARKS->value;
  l.add(vertex3d(-radius, 0, 0), LMARK_DATA);
  l.add(vertex3d(radius, 0, 0), LMARK_DATA);
  res->RES_SEE_DRAW->write(true);
  res->RES_SEE_MARK->write(false);
  res->RES_SEE_OUTLINES->write(0L);
  res->RES_DISPLAY_COG->write(false);
  res->RES_SHADER->write(1L); // "Standard Phong"
  canvas->setup_centre_of_gravity();
  // The landmarks were placed without their change procedure, which would make the
  // projection again for the scene's new extent: without it the view kept the empty
  // scene's planes, and the near plane cut the front of the sphere.
  canvas->view.need_viewport = true;
  canvas->view.have_scene = true;
  canvas->view.surface_buffers_stale[0] = true;
  scene->canvas = canvas;
  scene->object = &o;
  return true;
}

// Frees the sphere, closes the view and stops the toolkit.
inline void close_view3d_scene(view3d_scene *scene) {
  surface_interp *surface = res->RES_SURFACE->value[0];
  res->RES_SURFACE->value[0] = nullptr;
  delete surface;
  scene->canvas->GetParent()->Destroy();
  pump();
  wxEntryCleanup();
}
