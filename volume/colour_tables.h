#pragma once
// The one set of 256-entry colour tables through which every 8-bit image is
// shown or exported in colour: frames, reslice planes, panoramas, textures of
// the 3D view. The object follows the twelve resources that decide the tables
// and raises RES_CMAP_CHANGED after each rebuild, so whoever draws an image
// only has to redraw.
//
// A Doppler image is an index image in three groups: 0-127 grey at half
// resolution, 128-191 flow one way, 192-255 flow the other.

#include "resources/dq_resource.h"

#include <array>
#include <cstdint>

class globcmap_t {
public:
  // Subscribes to its resources, takes their values and installs the tables
  // for the current mode; raises nothing.
  globcmap_t();
  // Withdraws the change procedure from every resource it subscribed to.
  ~globcmap_t();
  globcmap_t(const globcmap_t &) = delete;
  globcmap_t &operator=(const globcmap_t &) = delete;

  // 1 where an index lies inside the threshold band; all 0 outside the two
  // threshold modes.
  unsigned char threshold_flags[256];
  // 1 where a grey level lies beyond the anti threshold (grey threshold mode only).
  unsigned char anti_flags[256];
  bool doppler_mode = false;
  bool binary_mode = false;
  bool volume_mode = false;
  bool labels_mode = false;
  int64_t grey_lo = 0, grey_hi = 0, grey_anti = 0;
  int64_t red_lo = 0, red_hi = 0, blue_lo = 0, blue_hi = 0;
  unsigned char red_table[256];
  unsigned char green_table[256];
  unsigned char blue_table[256];
  // 0: the threshold tests use threshold_flags alone; positive: selected
  // pixels on strong edges are dropped; negative: unselected ones are added.
  int64_t edge_threshold = 0;
  // Sampling steps of reslice images while a plane is dragged.
  int32_t reslice_x_step = 1;
  int32_t reslice_y_step = 1;
  pmf_functor<globcmap_t> *change_proc = nullptr;

  void change_globcmap();

  void InstallGreyColormap();
  void InstallDopplerColormap();
  void InstallGreyBinaryColormap(int lo, int hi, int anti);
  void InstallDopplerBinaryColormap(int grey_lo, int grey_hi, int red_lo, int red_hi, int blue_lo, int blue_hi);
  void InstallLabelColormap();
  // The colours of the volume transfer function over the 256 data levels.
  void InstallVolumeColormap();

  // Blends two Doppler indices with fixed-point weights (65536 = 1); indices
  // of different groups are never mixed: the heavier one wins, a tie goes to b.
  static long InterpDoppler(long a, long b, long wa, long wb);

  // Both steps from the size of the reslice planes that have an engine.
  bool set_dynamic_resolutions();
  // True unless both steps are 1.
  bool override_dynamic_resolutions(int x, int y);
  void get_reslice_resolutions(int *x, int *y) const;

  static long guess_cpu_power();

  // --- conversion of 8-bit images (image_colour.cpp, interp_rgba.cpp) ---

  // Whether pixel (x, y) of a w x h byte image counts as selected: its value
  // inside the band, refined by the edge threshold.
  bool thresholded(const unsigned char *data, int x, int y, int w, int h) const;
  // The same on an image of indices (outside 0-255: no data), neighbours sx
  // columns and sy rows away, differences scaled by fx / sx and fy / sy.
  bool thresholded(const int *values, int x, int y, int w, int h, int sx, int sy, float fx, float fy) const;

  // Copies the whole image into the top-left corner of out (out_w x out_h
  // RGBA) and fills the rest with (r, g, b) at opacity a; flip turns the rows
  // upside down; zero_clear makes value 0 and the fill transparent.
  void image_to_rgba(const unsigned char *data, long w, long h, unsigned char *out, long out_w, long out_h, float r,
                     float g, float b, float a, bool flip, bool zero_clear) const;
  // Packed RGB of every step-th pixel; nothing when out does not fit.
  void map_to_rgb(const unsigned char *data, int w, int h, unsigned char *out, int out_w, int out_h, int step) const;
  // Resamples from source position (x0, y0) at zoom_x, zoom_y output pixels
  // per source pixel into out_w x out_h RGBA; a negative zoom_y flips the
  // rows; masked: 0 means no data; alpha is the opacity of the data.
  void interp_to_rgba(const unsigned char *data, int w, int h, unsigned char *out, int out_w, int out_h, float x0,
                      float y0, float zoom_x, float zoom_y, bool masked, double alpha) const;

private:
  void take_values(base_functor *proc);
  void install_current();
  void set_edge_threshold();
  void clear_flags();
};

// The program's one set of tables: made at start-up after the frame buffer and
// before any window, deleted first at exit.
extern globcmap_t *colourmap;

// The group (0 grey, 1 one flow direction, 2 the other) of each Doppler index.
extern const std::array<int32_t, 256> doppler_group;
// The Doppler colours as 16-bit levels (65535 full), red, green, blue.
extern const std::array<std::array<uint16_t, 3>, 256> doppler_cmap;

// The colour of RES_BACKGROUND, shown where a view has no data; the default grey
// when the toolkit cannot read it.
void background_rgb(unsigned char rgb[3]);
