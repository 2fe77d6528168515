#pragma once
// Smoothed first and second derivatives of image intensity at one voxel, from
// its 3x3x3 neighbourhood a[i][j][k] (i along x within a row, j along y, k the
// slice; index 0, 1, 2 for offsets -1, 0, +1). Face averages use the separable
// 1-2-1 kernel. No state, no allocation.

#include "core/geometry.h"

// Gathers the neighbourhood from three consecutive slices, each pointer at the
// voxel's position in its slice, rows of row_length pixels. The voxel must be
// at least one pixel inside every edge: the neighbours are read unchecked.
void slices_to_3d_array(const unsigned char *s0, const unsigned char *s1, const unsigned char *s2, long row_length,
                        double a[3][3][3]);
void slices_to_3d_array(const unsigned short *s0, const unsigned short *s1, const unsigned short *s2, long row_length,
                        double a[3][3][3]);

// Face averages of the low (offset -1) and high (+1) planes along x, y, z, and
// the gradient (high - low) / 2 in intensity per voxel.
void grad_from_3d_array(const double a[3][3][3], vertex3d *low, vertex3d *high, vertex3d *gradient);

// The Hessian from the same neighbourhood and the faces grad_from_3d_array gave:
// second derivatives (xx, yy, zz) and mixed ones (xy, yz, xz), in the order of
// symmetric_3by3_eigendecomp's arguments.
void curv_from_3d_array(const double a[3][3][3], vertex3d low, vertex3d high, vertex3d *second, vertex3d *mixed);
