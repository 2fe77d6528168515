#pragma once
// What volume rendering decides before it touches the graphics card: how far the
// data texture is reduced for the card's 3D texture limit and its memory, what
// the user is told about it, how slices are smoothed into a reduced layer, and at
// what resolution and quality the slices are drawn, also while the mouse drags.

#include <wx/string.h>

#include <vector>

// Reduction factors of the data texture: texel i of an axis takes source pixel
// i × skip.
struct texture_skips {
  long xy_skip = 1;
  long z_skip = 1;
  bool for_limit = false;  // a skip above 1 was needed to fit the 3D texture limit
  bool for_memory = false; // an allocation failed and a skip grew
};

// Texels along an axis of n source pixels taken every `skip`.
inline long reduced_size(long n, long skip) { return (n - 1) / skip + 1; }

// The smallest skips in 1..9 that fit `limit` texels per axis, else 10.
texture_skips choose_skips(long nx, long ny, long nz, long limit);

// After a failed allocation: the coarser-sampled axis is left alone and the finer
// one is reduced one step further. dx, dy, dz are the voxel spacings.
void grow_skip_for_memory(texture_skips *s, double dx, double dy, double dz);

// The warning about a reduced texture; empty when it was not reduced.
// `dicom16`: 16-bit DICOM data, whose display filters can do the smoothing.
wxString reduction_message(const texture_skips &s, long limit, bool dicom16, long dicom_filter, long dicom_filter_z);

// Half-width of the window of source slices averaged into one layer.
long smoothing_half_width(long z_skip, bool dicom16, long dicom_filter_z);
// The 2a + 1 Gaussian weights of a window of half-width a for `z_skip`.
std::vector<double> smoothing_weights(long half_width, long z_skip);

// The quality of one paint: interpolation mode, slice spacing factor, steps per
// slice and the factor by which the off-screen target is smaller than the view.
struct render_quality {
  int interpolation = 1;
  double k = 4;
  double c = 6;
  long s = 1;
};

// `detail_drawn`: lines, outlines or landmarks are in the picture, which keeps
// the full resolution. `dragging` with `last_ms`, the time of the last full-quality
// paint, trades quality for speed.
render_quality choose_render_quality(long quality, double zoom, bool detail_drawn, bool dragging, double last_ms);

// Opacity scaling of the transfer function from RES_VOLUME_TRANSLUCENCY.
double translucency_factor(long translucency);
// Opacity correction for the spacing of the reduced texture.
double map_step_scale(long xy_skip, long z_skip, long nx, long ny);
