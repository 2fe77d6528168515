#pragma once
// One layer of the volume's data texture from the source slices: the reduced and
// smoothed slice, the output bytes with their mask or object labels, and the
// per-level boxes of where each data level lies, from which the transfer
// function's visible part of the volume is found.

#include "core/geometry.h"

#include <cstdint>
#include <functional>
#include <vector>

// What the second byte of a voxel holds.
enum class layer_mode {
  one_channel,    // the data value only
  alpha_mask,     // 255 hidden, 0 shown
  object_colours, // object index + 1, 0 none
};

// The reduced layer of nx' × ny' texels at source slice k: the weighted mean of
// the slices k − a .. k + a that exist (null slices read as zero) with `weights`
// (2a + 1 of them), or pixel (i·skip, j·skip) of slice k without smoothing.
// `slices[d]` is source slice d (nx × ny bytes) or null.
void reduce_layer(const std::vector<const unsigned char *> &slices, long k, long nx, long xy_skip,
                  const std::vector<double> &weights, long nxr, long nyr, unsigned char *out);
// Rows row_begin .. row_end − 1 of that layer, so threads can share one.
void reduce_layer_rows(const std::vector<const unsigned char *> &slices, long k, long nx, long xy_skip,
                       const std::vector<double> &weights, long nxr, long row_begin, long row_end, unsigned char *out);

// The output layer's starting bytes for a masked stack: nothing shown (or all
// shown when inverted) until the surfaces are applied.
void start_masked_layer(const unsigned char *reduced, long count, layer_mode mode, bool invert, unsigned char *out);
// Two channels without a mask: zero voxels hidden.
void unmasked_two_channel(const unsigned char *reduced, long count, unsigned char *out);

// Runs of texels inside a surface (pairs of columns, inclusive, per row).
void apply_inside_runs(const std::vector<std::vector<int32_t>> &rows, long nxr, long nyr, const unsigned char *reduced,
                       layer_mode mode, bool invert, int object, unsigned char *out);
// Coverage q (1 inside) of one texel, by the write rule of its mode.
void apply_coverage(double q, unsigned char v, layer_mode mode, bool invert, unsigned char *texel);

// A surface's cut as a distance map (twelfths of a texel, positive inside) over
// the box left, top, width × height of the layer: each texel of the box within
// the layer and less than a texel outside takes its coverage; with object colours
// a texel more than half covered takes the object's label.
void apply_distance_map(const int16_t *map, long left, long top, long width, long height, long nxr, long nyr,
                        const unsigned char *reduced, layer_mode mode, bool invert, int object, unsigned char *out);

// Distance masking: the coverage of a texel at signed distance δ (in texels,
// positive outside) from the surface.
double distance_coverage(double delta, bool antialias);

// The nearest surface point to p within `reach` (cm): its distance (1e10 when
// none counts) and its normal.
struct mask_hit {
  double d = 1e10;
  vertex3d point, normal;
};
using mask_nearest = std::function<mask_hit(const vertex3d &p, double reach)>;
// Shares out `count` independent items: calls work(i) for each, in any order.
using share_out = std::function<void(long count, const std::function<void(long)> &work)>;

// Distance masking of one layer of nx × ny texels at origin + i·step_x + j·step_y
// (texel size `texel`, cm): the coverage per texel (1 inside) into q. Only texels
// near the surface are looked up one by one: the texels of a cell of a coarse
// grid whose corners all lie well clear of the surface on one side (or all see
// none of it) take the corners' coverage, as the distance changes no faster than
// the position; a cell near the surface is cut into four, down to cells of two
// texels, and no texel is looked up twice. `reach` is the search distance (1e10:
// everywhere). A surface without open edges (`closed`) is crossed only where a
// point comes to it, so texels near looked-up ones share their side with them
// by the distances alone; around an open edge only a wider margin is trusted.
void distance_layer_coverage(long nx, long ny, const vertex3d &origin, const vertex3d &step_x, const vertex3d &step_y,
                             double texel, double reach, bool antialias, bool invert, bool closed,
                             const mask_nearest &nearest, const share_out &run, float *q);

// Per data level, the box of the texels that hold it: texel indices while a
// texture is built, texture coordinates after `normalise`.
struct level_boxes {
  vertex3d lo[256], hi[256];
  void reset(long nx, long ny, long nz);
  // The level of a texel is its first byte, except that a hidden texel of an alpha
  // mask counts as level 0.
  void add_layer(const unsigned char *layer, long nx, long ny, long layer_index, bool two_channel, bool alpha_mask);
  // Grows each box that reaches beyond the first layer by a texel, then scales to
  // 0..1; an axis of one texel divides by 1.
  void normalise(long nx, long ny, long nz);
};

// The box of every level with an opacity above 0 (rgba: 256 × 4 floats) and a
// largest layer above 0; lo = hi when there is none.
void visible_box(const float *rgba, const level_boxes &boxes, vertex3d *lo, vertex3d *hi);
