#pragma once
// What the toolkit's image handlers must not be given. They size their raster
// from a header's width and height before reading a pixel, and some decode
// without bounds: the BMP handler writes run-length codes and palette indices
// wherever they point, the PNM handler divides by the header's maximum value.
// These checks read a file as the handler for its format would and refuse
// what it could not read safely, so the program never hands it over.

#include <cstddef>
#include <cstdint>

// False when the file (all its bytes) is a PNM, BMP, PNG or JPEG image that
// must not reach the toolkit (see the format's check); true for any other.
bool toolkit_may_read(const unsigned char *data, size_t n);

// PNM (P2, P3, P5, P6), its header read as the handler reads it: false for a
// maximum value outside 1 to 65535 (the handler divides by it as 16 bits, so
// 0 and 65536 stop the program), a size beyond the caps, more samples than the
// file holds, or a header that is not plain decimal numbers.
bool pnm_header_acceptable(const unsigned char *data, size_t n);

// BMP: false for a size beyond the caps, a palette larger than its bit depth
// allows, an uncompressed raster the file does not hold, a pixel naming a
// colour past the palette, or run-length codes that place a pixel outside the
// raster.
bool bmp_acceptable(const unsigned char *data, size_t n);
