#pragma once
// Drivers for the Levenberg-Marquardt least-squares minimisers. Every
// non-linear fit of the program goes through these, so they fix one set of
// settings, own the work arrays and fold MINPACK's termination codes. Integers
// are long and reals double, all passed by pointer in MINPACK's manner.

// Fills the m residuals fvec for the n parameters x; setting *iflag negative
// stops the fit.
typedef int (*dq_lmdif_fcn)(long *m, long *n, double *x, double *fvec, long *iflag);
// As above when *iflag is 1; when it is 2, fills the Jacobian fjac instead (m
// rows in columns of *ldfjac values) and leaves fvec alone.
typedef int (*dq_lmder_fcn)(long *m, long *n, double *x, double *fvec, double *fjac, long *ldfjac, long *iflag);

// Fits x (start on entry, best on return) with a forward-difference Jacobian.
// m >= n >= 1 residuals and parameters; tol >= 0 is the relative tolerance of
// both the sum of squares and the parameters. *info receives the termination
// code: 1-3 converged, 4 residuals orthogonal to the Jacobian, 5 too many
// evaluations, 6-7 tolerance too small, negative when fcn stopped the fit, and 0
// when the input was refused (nothing else changes then) or memory ran out.
// covar: null, or n*n doubles that receive the parameters' covariance, column
// by column, scaled by the residual variance |fvec|^2 / (m - n).
void dq_lmdif(dq_lmdif_fcn fcn, long *m, long *n, double *x, double *fvec, double *tol, long *info, double *covar);

// The same over a residual function that supplies its Jacobian. fjac (ldfjac
// by n, ldfjac >= m) and ipvt (n values) are the caller's and hold MINPACK's
// factored Jacobian and its column pivots on return.
void dq_lmder(dq_lmder_fcn fcn, long *m, long *n, double *x, double *fvec, double *fjac, long *ldfjac, double *tol,
              long *info, long *ipvt);
