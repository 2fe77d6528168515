#pragma once
// What volume rendering keeps between paints: the data texture with the
// reduction it was built at, the transfer and object maps, the box of visible
// voxels and the once-per-reset warning flag. One set for the process, as there
// is one 3D view. Name 0 means no texture (GL never hands it out).

#include "core/geometry.h"
#include "view3d/logic/volume_layers.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <wx/stopwatch.h>

#include <cstdint>
#include <functional>

struct volume_render_state {
  GLuint volume_texture = 0;
  GLuint map1_texture = 0, mat1_texture = 0, map2_texture = 0, mat2_texture = 0;
  long xy_skip = 0, z_skip = 0;
  bool last_reslice = false;
  bool user_warned = false;
  wxStopWatch progress_watch;
  bool watch_started = false;
  vertex3d volume_min, volume_max;
  level_boxes boxes;

  // The card's 3D texture limit, read from GL at the first build when 0.
  long texture_limit = 0;
  // Called with each pass's colour target (W × H, RGBA32F) before it is laid over
  // the window; tests look at it, the program leaves it empty.
  std::function<void(GLuint colour, int W, int H)> after_pass;
  // Asked between slices with the share of the drawing done (0 to 1); false
  // when the user cancelled. Empty: the slices are drawn without a look.
  std::function<bool(double done)> between_slices;
  // The paint's volume was cancelled (its data build or its slices): nothing
  // half built is kept, and the paint shows no volume.
  bool cancelled = false;
  // Microseconds since progress_watch was last started (tests script it).
  int64_t (*elapsed_us)(wxStopWatch &watch) = [](wxStopWatch &w) { return int64_t(w.TimeInMicro().GetValue()); };

  // Seconds the last call spent building the data texture and the maps (0 when
  // it built none), read by the benchmarks to tell the stages of a paint apart.
  double texture_seconds = 0, maps_seconds = 0;

  // The source the current texture was built from: size, spacing (cm), volume to
  // world transform and whether it holds two bytes per voxel.
  long nx = 0, ny = 0, nz = 0;
  double dx = 0, dy = 0, dz = 0;
  matrix16d V;
  bool two_channel = false;
};

volume_render_state &volume_state();

// The working targets of one paint: the colour target, the window's depth (two
// that take turns when the passes write depth) and, with radiant shadows, the
// light pairs (key light, head light, ambient light, shadow on the opaque scene;
// 0 where not made), whose two textures take turns being read and written.
struct volume_targets {
  GLuint fbo = 0, colour = 0;
  GLuint depth[2] = {};
  GLenum depth_attachment = GL_DEPTH_ATTACHMENT;
  GLuint light[8] = {};
  int W = 0, H = 0;
};
