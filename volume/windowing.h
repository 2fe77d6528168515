#pragma once
// The arithmetic of turning stored 16-bit values into 8-bit display levels:
// 0 marks padding, data values map to 1..255 with level 127 at the window
// centre and 256 levels per window width.

#include <vector>

struct window_map {
  double k = 0; // levels per stored step
  double b = 0; // level of stored value 0
};

// The coefficients for rescale slope m and intercept c_b (stored value to data
// units), window centre and width in data units. A width of 0 or less (or not a
// number) counts as 1, so nothing divides by zero.
window_map window_coefficients(double m, double c_b, double centre, double width);

// The display level of stored value v (padding aside): round(v k + b), halves
// away from zero, limited to 1..255.
unsigned char window_level(const window_map &map, unsigned short v);
// The same for a value between stored steps, such as a mean of several.
unsigned char window_level_of(const window_map &map, double v);

// Windows n pixels. Same result as window_level per pixel, padding giving 0.
void window_pixels(const unsigned short *src, unsigned char *dst, long n, const window_map &map,
                   unsigned short padding);

// One-pixel checkerboard of a frame not yet described: 255 where row + column
// is odd, 0 where it is even.
void fill_checkerboard(unsigned char *dst, long width, long height);

// Smoothing kernel of strength a >= 1: 2a+1 weights exp(-t^2), t from
// -2.15 a/(a+1) to 2.15 a/(a+1) in steps of 2.15/(a+1) made by repeated addition.
std::vector<double> smoothing_kernel(long a);
