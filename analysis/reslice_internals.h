#pragma once
// The image builder of one reslice plane: the 8-bit image of the posed frames
// where they cross the plane (0 no data, 1 to 255 data), nearest or linear,
// thin or thick. Builders of the four planes of RES_RESLICE keep their image
// up to date through their change procedure and raise RESLICE after each
// rebuild; a private builder (index -1) owns its plane, watches nothing and
// builds when its image is asked for.
//
// A build runs on the calling thread, which alone touches the store, the
// frame buffer and the progress dialogs; the per-pixel work of a slice is
// shared out in bands of rows over `threads` threads, each pixel always done
// by one thread in frame order, so the image is the same byte for byte
// whatever the number of threads.

#include "core/geometry.h"
#include "core/reslice_info.h"
#include "core/write_gate.h"
#include "resources/dq_resource.h"

#include <wx/image.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

// Row-span lists: for each sample row, (first, last) pairs of sample columns
// inside a surface's cut, in increasing order.
using span_rows = std::vector<std::vector<int32_t>>;

class reslice_internals {
public:
  // index 0 to 3 of RES_RESLICE, or -1 for a private plane; a positive width
  // and height replace the plane's size.
  reslice_internals(int index, int width = 0, int height = 0);
  ~reslice_internals();
  reslice_internals(const reslice_internals &) = delete;
  reslice_internals &operator=(const reslice_internals &) = delete;

  // The image (built_width x built_height bytes, row by row), or null when
  // there is no valid one. A public plane never builds here; a private one
  // builds first when its image is stale.
  unsigned char *reslice();
  void build_reslice();
  // The plane changed: the image is stale; a public plane rebuilds and, with
  // announce, raises RESLICE.
  void set_reslice_plane_from_current_info(bool announce);
  void set_reslice_plane_pressure(bool on);
  // Private planes only: the in-plane sampling step.
  void override_xy_res(int step);
  void change_reslice_internals();

  // --- plane and frame crossings, in sample units ---
  int find_intersections(const vertex3d *origin, const vertex3d *column_step, const vertex3d *row_step,
                         vertex2d *points, int *crossing, double h) const;
  static void order_intersections(vertex2d *points, int *crossing, int count);
  static void find_end_intersections(const vertex2d *points, int count, int *lowest, int *highest);
  static int clip_intersection_to_poly(vertex2d *points, int count, const vertex2d *clip, int clip_count);
  // Union of from into into, row by row (from unchanged); nothing unless both exist.
  void add_intersections(std::unique_ptr<span_rows> &into, const std::unique_ptr<span_rows> &from) const;
  // Every row replaced by its complement within the sample columns.
  void invert_intersections(std::unique_ptr<span_rows> &spans) const;
  static void delete_intersections(std::unique_ptr<span_rows> &spans) { spans.reset(); }

  // --- what the views and pages ask of the plane ---
  // Where frame `frame`'s image rectangle crosses the plane, in image pixels
  // (unclipped): the first and second crossing in edge order left, bottom,
  // right, top. False when the plane is not located, the frame has no pose or
  // fewer than two edges cross (ends[0] may then hold the one crossing).
  bool bscan_intersection(long frame, vertex2d *ends);
  // Moves `point` to the nearest point of any frame's crossing and returns that
  // frame (the lowest of equally near ones); -1 with `point` unchanged when no
  // frame crosses the plane.
  long snap_landmark(vertex2d &point);
  // Writes the plane's image through the colour tables as a PNG, JPEG, BMP or
  // TIFF file, which the write gate's pass names; a public plane without a
  // valid image writes black.
  void reslice_file_name_chosen(const write_pass &pass, const wxString &name, wxBitmapType type);

  matrix16d inverse_calibration; // probe to calibrated frame coordinates
  double yscale = 0.01;          // frame pixel height (cm)
  double xscale = 0.01;          // frame pixel width, and reslice pixel side (cm)
  matrix16d calibration;         // calibrated frame to probe coordinates
  unsigned char *image = nullptr;
  bool valid = false;
  bool busy = false;
  int xy_res = 1; // in-plane sampling step (reslice pixels)
  int z_res = 1;  // slice step of a thick plane (units of xscale)
  std::unique_ptr<pmf_functor<reslice_internals>> change_functor;
  bool pressure = false;
  reslice_info *info = nullptr;
  // The size the image was built with; readers use it.
  long built_width = 0, built_height = 0;

  // Threads for the pixels of a build: 0 one per core (tests set 1 or 8).
  static unsigned threads;
  // Tests make the allocation of the frame records fail with it.
  static bool fail_frame_records;
  // Tests build one sample and one cell at a time with it, as the builds that
  // take four at a time must match.
  static bool one_at_a_time;

  // The working arrays of a build, kept for the next one, so that a plane
  // that moves allocates nothing per build.
  struct build_arrays;

private:
  std::shared_ptr<build_arrays> arrays;
  bool build_once();
  void raise_reslice();
  void read_calibration(base_functor *proc);
  std::vector<base_res_t *> watched;
  // A change reached while a build ran (progress dialogs let events in).
  bool stale_during_build = false;
};

// Start-up: the catalogue frees builders and the planes reach them through these.
void install_reslice_engine();

// Makes the builders of the planes in `needed` (by index) that have none and
// frees those of the other planes: the shown visual page's planes.
void keep_reslice_engines(const bool needed[4]);
