#pragma once
// One reslice plane. RES_RESLICE holds four of them (0 the free reslice, 1 and
// 2 the orthogonal pair, 3 the pressure and spine plane); an image builder may
// hold a private one (id -1). The conversions, placing rules and setters read
// the catalogue and the frame buffer, so they live with the store
// (resources/reslice_coords.cpp, reslice_placing.cpp, reslice_setters.cpp);
// the image builders belong to the analysis code, which the setters reach
// through document_objects.reslice_from_current_info (resources/res_objects.h).

#include "core/geometry.h"

#include <cstdint>

class reslice_internals;

// How a thick slice combines its samples.
enum reslice_compounding_t : int32_t { RESLICE_MAXIMUM = 0, RESLICE_MINIMUM = 1, RESLICE_AVERAGE = 2 };

struct reslice_info {
  int32_t id = -1;                 // index in RES_RESLICE, -1 for a builder's private plane
  vertex3d normal{0, 0, 1};        // unit normal
  vertex3d centre{0, 0, 0};        // cm, world point at the middle of the image
  vertex3d up{0, 1, 0};            // unit in-plane direction of the image's y
  double offset = 0;               // -(normal . centre)
  long width = 512;                // pixels
  long height = 512;               // pixels
  double slice_half_thickness = 0; // cm; 0 for a thin slice
  reslice_compounding_t compound = RESLICE_MAXIMUM;
  bool linear = true;                  // linear interpolation between samples
  bool invert_crop = false;            // show the data outside the crop surface
  int32_t surface = -1;                // crop surface: object index, -1 none, -2 all
  bool located = false;                // the plane has been placed
  reslice_internals *engine = nullptr; // image builder, null until a page needs the image
  // Plane offsets (as `offset`) through the nearest and the farthest frame
  // corner, widened by 0.0001 cm; set by find_reslice_extent.
  double lower_offset = 0;
  double upper_offset = 0;

  // Image pixels and the world. Pixel (x, y) lies RES_XSCALE * (x - width / 2)
  // along up x normal and RES_XSCALE * (y - height / 2) along up from the
  // centre, d cm along the normal; both directions are taken at unit length.
  // The pixel size is read from the catalogue at each call, so these live with
  // the store (resources/reslice_coords.cpp).
  void reslice_to_world(double x, double y, double d, vertex3d *out) const;
  // n world points as (x, y) image pixels and, as z, their signed distance
  // from the plane in cm; in and out may be the same array.
  void world_to_reslice(const vertex3d *in, vertex3d *out, int n) const;
  // The box, in image pixels (x, y) and signed distance (z, cm), of the
  // corners of frames first to last that have both an image and a pose; both
  // (0, 0, 0) when there is none. Also sets lower_offset and upper_offset.
  // max and min stay untouched when the working points cannot be had.
  void find_reslice_extent(long first, long last, vertex3d *max, vertex3d *min);

  // Placing rules. The default place of the plane's index for the current
  // frame (plane 0 keeps a located place); neither rebuilds nor announces.
  void set_plane_to_default_location();
  // Sized to hold all frames with the fewest pixels (with orient also turned
  // parallel to the mean frame); rebuilds and announces.
  void set_reslice_for_min_voxels(bool orient);
  // Sizes the image to hold the frames' box with a pixel to spare on each side
  // (with around_centre, as far on both sides of the centre as the box reaches
  // on the farther); returns the world point at the middle of the box.
  vertex3d hold_frames(bool around_centre);

  // Setters: an equal value does nothing; a new one is stored, the builder
  // rebuilds at once and RESLICE is raised with the plane's index (geometry
  // setters only when announce is set). A private plane's image is only
  // marked stale. A plane without a builder announces all the same, so that
  // undo and the views follow every plane change.
  void set_reslice_width(long w);
  void set_reslice_height(long h);
  void set_reslice_linear(bool on);
  void set_reslice_invert_crop(bool on);
  void set_reslice_surface(int object);
  void set_reslice_slice_half_thickness(double h);
  // A thin plane stores the value and does nothing else.
  void set_reslice_compound(reslice_compounding_t c);
  void set_reslice_plane_cent(vertex3d c, bool announce);
  void set_reslice_plane_normal(vertex3d n, bool announce);
  void set_reslice_plane_position(vertex3d n, vertex3d c, vertex3d u, bool announce);
  void set_reslice_plane_up(vertex3d u);
  // Back to the default place (with forget, plane 0 too); always rebuilds and
  // announces.
  void set_reslice_plane_locate(bool forget);

  // The rebuild tail of a setter that changed something.
  void rebuild(bool announce);
};
