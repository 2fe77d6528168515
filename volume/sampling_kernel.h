#pragma once
// The resampling kernels of image-to-colour conversion: a cubic of the
// Mitchell-Netravali family whose sharpness follows the zoom, linear
// interpolation, or nearest-neighbour blocks, all as fixed-point weights in
// units of 1/256 so that both passes run in integer arithmetic.

enum class sampling_kind { cubic, linear, nearest };

struct sampling_kernel {
  sampling_kind kind = sampling_kind::linear;
  float B = 0, C = 0;
  // The two cubic pieces premultiplied by 256, constant terms carrying the
  // rounding half: near (distance below 1) and far (1 to 2).
  float near3 = 0, near2 = 0, near0 = 0;
  float far3 = 0, far2 = 0, far1 = 0, far0 = 0;
};

// What the view asks for decides the kernel: the cubic from zoom 2 up (a
// B-spline for masked or volume-coloured data, which must not ring, otherwise
// sharper as the zoom grows), never for Doppler indices; sharp blocks when
// pixels are to be seen, or for label colours.
sampling_kernel choose_kernel(float zoom_x, bool doppler, bool masked, bool volume_mode, bool display_pixels,
                              bool labels_mode);

// The cubic's weights for the taps at distances 1 + f, f, 1 - f, 2 - f from a
// sample whose fraction is f; they always sum to 256.
void cubic_weights(const sampling_kernel &k, float f, int weights[4]);
// The weight K of the tap at the floor position for linear or nearest
// sampling (the next tap gets 256 - K).
int pair_weight(sampling_kind kind, float f);
