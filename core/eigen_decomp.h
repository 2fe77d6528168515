#pragma once
// Closed-form eigen-decompositions of symmetric 2x2 and 3x3 matrices, such as
// the Hessian of the local intensity shape. They run once per voxel: plain
// arithmetic, no allocation, no state.

#include "core/geometry.h"

// The symmetric 2x2 matrix [a c; c b] given as diagonal (a, b) and off-diagonal
// c. Returns the two eigenvalues, larger magnitude first (with c = 0 and equal
// magnitudes, b first); *v1, *v2 receive the unit eigenvectors.
vertex2d symmetric_2by2_eigendecomp(vertex2d diagonal, double off, vertex2d *v1, vertex2d *v2);

// The symmetric 3x3 matrix given as its diagonal (a00, a11, a22) and its
// off-diagonal (a01, a12, a02). Returns the eigenvalues in decreasing magnitude;
// *v1, *v2, *v3 receive the eigenvectors (the third is v1 x v2). A multiple of
// the identity (to rounding) reports its mean diagonal value three times with
// the coordinate axes.
vertex3d symmetric_3by3_eigendecomp(vertex3d diagonal, vertex3d off, vertex3d *v1, vertex3d *v2, vertex3d *v3);
