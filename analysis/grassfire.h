#pragma once
// The segmentation engine: a click on a thresholded pixel grows a region over
// the pixels the colour tables select, follows faint lines across gaps or lays
// barriers along dark seams, fills the region's holes and concavities and turns
// its outlines into contours; masks and label values become contours too.
//
// A class of static members used as a namespace. One run sets the statics
// before anything else and owns a state buffer of one byte per pixel, row by
// row (index y * w + x). Its codes:
//   0 unburnt, 1 front (neighbours still to test), 2 burnt (in the region),
//   4 barrier (a traced seam; growing never enters it).
// Hole filling reuses the whole byte range while it works and leaves 0 and 2.
// Contour extraction traces pixels of nonzero code and routes an outline by
// its start pixel's code: 2 + k belongs to object k.

#include "core/contour.h"
#include "core/geometry.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct ui_port;

class grassfire {
public:
  grassfire() = delete;

  // Frames with more columns or rows than this are refused: pixel positions
  // are kept as signed 16-bit numbers.
  static constexpr long max_side = 32767;

  // --- statics of the run in progress ---
  static long w, h;                   // frame size in pixels
  static long frames, foff, finc;     // state volume of a run through the frames
  static long xmin, xmax, ymin, ymax; // inclusive box that filling and tracing work in
  static long fmin, fmax;             // frames of that box through the frames
  static long jump_thresh;            // pixels; 0 switches tracing and bridging off
  static bool check_ridge_shape;      // traced lines must be nearly straight

  // --- neighbour tables ---
  // The eight steps of a frame, 45 degrees apart from straight down; even
  // indices are edge neighbours. i and (i + 4) % 8 are opposite.
  static const vertex2s vinc2[8];
  static const double vl2[8];
  // The 26 steps of the 3x3x3 neighbourhood (z counts frames of the state
  // volume); i and (i + 13) % 26 are opposite.
  static const vertex3s vinc3[26];
  static const double vl3[26];
  // For each step of vinc3: the steps sharing a face, an edge only, or a corner
  // only with it; -2 stands for the centre, -1 ends a shorter list.
  static const int connect4[26][5];
  static const int connect8[26][8];
  static const int connect26[26][4];

  // --- threshold tests on a w x h frame ---
  static bool thresholded(const unsigned char *image, int x, int y);
  static bool anti_thresholded(const unsigned char *image, int x, int y);
  // Whether a value that failed the threshold lies on the low-threshold side:
  // the polarity of the bright or dark lines traced from it.
  static bool greater(int value);
  // The box of the burnt pixels widened by two and clipped to the frame; every
  // other nonzero code becomes 0.
  static void get_extents(unsigned char *state);

  // --- growing in one frame ---
  // Grows from seed (x, y) (x = -1: no seed, every thresholded region) of the
  // RES_BUF_WIDTH x RES_BUF_HEIGHT 8-bit image and returns the closed contours
  // of the region, simplified to `simplify` pixels. Empty when the seed fails
  // the threshold or the state cannot be allocated.
  static contour_set segment(unsigned char *image, short x, short y, long jump, double simplify);
  // Examines neighbour (x, y) of the current wave; may add pixels to next.
  static void ignited(unsigned char *state, const unsigned char *image, int x, int y, std::vector<vertex2s> &next);
  // The line score of pixel pos + step: strong curvature of the wanted sign
  // across the line; above 8192 when the pixel is a landing (mode 1 and 0:
  // it passes the threshold; mode -1: it fails). -4096 where nothing may go.
  // *dir receives the unit vector across the line.
  static int direction2(unsigned char *state, const unsigned char *image, vertex2s pos, vertex2s step, int mode,
                        bool ridge, vertex2d *dir);

  // --- filling in one frame (RES_SEGMENT_TYPE, RES_CONCAVITY_STRENGTH) ---
  static void fill_in_holes(unsigned char *state, const unsigned char *image);

  // --- contour extraction ---
  // Traces the outlines of the state buffer's nonzero pixels (eight-connected
  // when ridges or valleys are traced) with vertices placed between pixel
  // centres by the image values; objects < 2 puts every outline in sets[0].
  static void discover_contours(const unsigned char *image, unsigned char *state, long objects, contour_set *sets,
                                double simplify);
  // The same for a width x height mask of codes 2 + k, vertices on the pixel
  // edges' midpoints, always eight-connected; codes without a set are dropped.
  static void discover_contours_from_binary(unsigned char *mask, long width, long height, long objects,
                                            contour_set *sets, double simplify);
  // How far the vertex on the edge between the inside pixel and the one at
  // pixel + step moves into the inside pixel (negative: out of it).
  static float interp(const unsigned char *pixel, long step);

  // --- objects from label values ---
  // Makes the pixels equal to `label` contours of `object` on `frame`, or with
  // step >= 1 on every step-th frame in line with it; `replace` renames the
  // object and replaces its contours. True when contours were added.
  static bool segment_label(long label, long object, long frame, long step, bool replace);

  // The state buffer's allocation: memory from new[], or null when there is
  // none to be had. Tests replace it to see the failure path.
  static unsigned char *(*allocate_state)(std::size_t bytes);

  // --- growing through the frames ---
  // The state volume holds frames x h x w bytes, voxel (x, y, f) at
  // (f * h + y) * w + x; slice f is data frame foff + f * finc. Its low three
  // bits are the codes above; the high bits are the sheet tracing's marks:
  static constexpr unsigned char ridge_rejected = 8, valley_rejected = 16, hit_mark = 32, ridge_sheet = 64,
                                 valley_sheet = 128;
  // The frame table gives each slice's 8-bit pixels (w x h, row by row).

  // The progress of the run in progress (null outside a run) and whether its
  // user cancelled: once cancelled every later pulse answers false.
  static ui_port *progress;
  static bool cancelled;
  static bool pulse(const wxString &message);
  // Microseconds on a steady clock for the run's stopwatch; tests replace it.
  static int64_t (*clock_us)();

  // Grows from the clicked pixel through every RES_SEGMENT_FRAME-th frame of
  // the frame buffer, fills and splits the region and adds each slice's
  // contours to the current object and those after it.
  static void segment3(short frame, short x, short y, long jump, double simplify);

  // The distance limit of a run: each slice's pixel plane in the world, and
  // the seed's world position. A slice without a pose lies beyond it.
  struct slice_limit {
    std::vector<matrix16d> pose;
    std::vector<char> has_pose;
    vertex3d seed;
    double xscale = 0, yscale = 0, limit2 = 0;
    bool beyond(long x, long y, long f) const;
  };

  // The volume stages on a table of 8-bit slices (statics w, h, frames and
  // jump_thresh set): clears the state, grows from the seed (or from every
  // thresholded voxel when not connected), trims to the box, fills and, for
  // n >= 2, labels; n receives the number of objects. False when the user
  // cancelled before every stage had finished.
  static bool segment_volume(unsigned char *state, unsigned char **frame_table, vertex3s seed, bool connected,
                             const slice_limit *limit, long &n);
  // The growing alone, on a cleared state volume; false when cancelled.
  // Without bridging or tracing (jump_thresh 0) it fills runs of voxels
  // along the rows; otherwise it works in waves.
  static bool grow3(unsigned char *state, unsigned char **frame_table, vertex3s seed, bool connected,
                    const slice_limit *limit);
  // The waves, whatever the jump threshold.
  static bool grow3_waves(unsigned char *state, unsigned char **frame_table, vertex3s seed, bool connected,
                          const slice_limit *limit);
  // The runs, for jump_thresh 0 only: the same bytes as the waves.
  static bool grow3_runs(unsigned char *state, unsigned char **frame_table, vertex3s seed, bool connected,
                         const slice_limit *limit);
  // Threads for the work of one run that is shared out by slices with the
  // same bytes as on one: 0 one per core (tests set 1 or 8).
  static unsigned threads;
  static unsigned thread_count();
  // The 3D box of the grown voxels widened by two and clipped; drops every
  // mark and clears barriers.
  static void get_extents3(unsigned char *state);
  // Drops the marks and barriers of the box when tracing was on.
  static void remove_ridge_labels3(unsigned char *state);
  // Examines neighbour (x, y, f) of the wave, of code 0, failing the threshold
  // and not excluded: bridges a gap or traces a sheet; may add to next.
  static void ignited3(unsigned char *state, unsigned char **frame_table, int x, int y, int f,
                       std::vector<vertex3s> &next);
  // The sheet score of voxel p given the previous normal d (zero: none); *out
  // receives the sheet normal. May mark p rejected.
  static int direction3(unsigned char *state, unsigned char **frame_table, vertex3s p, vertex3d d, int mode,
                        bool polarity, vertex3d *out);
  // The bound on a sheet's size at that jump threshold.
  static double sheet_limit(long jump);
  // Fills holes and concavities of the grown region inside the box.
  static void fill_in_holes3(unsigned char *state, unsigned char **frame_table);
  // Splits the region into parts that span more than one slice: the seed's
  // part gets code 2, the largest others 3, 4, ...; n in: objects wanted,
  // out: labels used.
  static void label_object3(vertex3s seed, long &n, unsigned char *state, unsigned char **frame_table);
  // Checks the neighbour tables against the offsets they name.
  static bool test_vinc3_connections();

private:
  // One ridge or valley pass from pixel p; true when the line held.
  static bool trace_line(unsigned char *state, const unsigned char *image, vertex2s p, bool ridge_pass,
                         std::vector<vertex2s> &next);
  // Whether thresholded or region pixels lie within the jump on both sides of
  // (x, y) along one of four lines.
  static bool bridged(const unsigned char *state, const unsigned char *image, int x, int y);
};
