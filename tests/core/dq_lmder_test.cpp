/*
 * Exercises two least-squares drivers, one that needs residuals alone and one that also takes the
 * caller's Jacobian. Fits of a straight line are compared with the solution of the normal
 * equations, and other tests cover refused input, a stop requested by the callback and the folding
 * of one MINPACK result code into another. The callbacks receive their arguments by pointer, and
 * several count themselves in a shared counter, which a test has to zero before relying on it.
 */
#include "core/dq_lmder.h"
#include "support/log_capture.h"

#include <cminpack.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A straight line y = a + b*t through points with fixed deviations, so the
// residual sum of squares is not zero.
const double line_t[] = {0, 1, 2, 3, 4, 5, 6};
const double line_y[] = {2.1, 4.9, 8.2, 10.8, 14.1, 17.0, 19.9};
constexpr long line_m = 7;

int calls = 0;

int line_residuals(long *m, long *n, double *x, double *fvec, long *iflag) {
  ++calls;
  for (long i = 0; i < *m; ++i)
    fvec[i] = x[0] + x[1] * line_t[i] - line_y[i];
  return 0;
}

// One callback serves two requests: iflag 1 asks for the residuals, any other value for the
// derivatives, and each request leaves the other array alone.
int line_residuals_der(long *m, long *n, double *x, double *fvec, double *fjac, long *ldfjac, long *iflag) {
  ++calls;
  if (*iflag == 1) {
    for (long i = 0; i < *m; ++i)
      fvec[i] = x[0] + x[1] * line_t[i] - line_y[i];
  } else {
    for (long i = 0; i < *m; ++i) {
      fjac[i] = 1.0;
      // The Jacobian is stored by columns, so the derivative by b starts *ldfjac entries in. With
      // ldfjac 7, the entry for point 3 is fjac[10] and holds 3.
      fjac[i + *ldfjac] = line_t[i];
    }
  }
  return 0;
}

int stopping_residuals(long *m, long *n, double *x, double *fvec, long *iflag) {
  ++calls;
  for (long i = 0; i < *m; ++i)
    fvec[i] = x[0] - 1.0;
  // The stop request travels through iflag while the return value stays 0, so the driver has to
  // look at the flag after the call.
  if (calls >= 3) *iflag = -7;
  return 0;
}

// The least-squares line and its covariance (J^T J)^-1 * RSS / (m - 2),
// computed directly from the normal equations.
struct line_fit {
  // The covariance is a symmetric 2 by 2 matrix: entries 0 and 3 are the variances of a and b, and
  // entries 1 and 2 both hold their covariance.
  double a, b, cov[4];
};
line_fit exact_line() {
  double s1 = 0, st = 0, stt = 0, sy = 0, sty = 0;
  for (long i = 0; i < line_m; ++i) {
    s1 += 1, st += line_t[i], stt += line_t[i] * line_t[i], sy += line_y[i], sty += line_t[i] * line_y[i];
  }
  // For the seven points the sums are s1 = 7, st = 21, stt = 91, sy = 77 and sty = 314.5, so det =
  // 637 - 441 = 196, a = 402.5 / 196, about 2.054, and b = 584.5 / 196, about 2.982.
  const double det = s1 * stt - st * st;
  line_fit f;
  f.a = (stt * sy - st * sty) / det;
  f.b = (s1 * sty - st * sy) / det;
  double rss = 0;
  for (long i = 0; i < line_m; ++i) {
    const double r = f.a + f.b * line_t[i] - line_y[i];
    rss += r * r;
  }
  const double s2 = rss / (line_m - 2);
  f.cov[0] = stt / det * s2;
  f.cov[1] = -st / det * s2;
  f.cov[2] = -st / det * s2;
  f.cov[3] = s1 / det * s2;
  return f;
}

} // namespace

TEST(dq_lmdif, refuses_bad_input_without_calling_the_function) {
  struct bad_case {
    long m, n;
    double tol;
  };
  // The rows are no parameters, fewer residuals than parameters, a negative tolerance, a negative
  // count and a tolerance that is not a number. The last one fails every comparison, so a plain
  // test for tol < 0 would let it through.
  const bad_case cases[] = {{5, 0, 1e-8}, {1, 2, 1e-8}, {5, 2, -1e-8}, {5, -1, 1e-8}, {5, 2, std::nan("")}};
  for (const bad_case &c : cases) {
    calls = 0;
    double x[2] = {11, 12}, fvec[7] = {13, 13, 13, 13, 13, 13, 13}, cov[4] = {9, 9, 9, 9};
    long m = c.m, n = c.n, info = 99;
    double tol = c.tol;
    dq_lmdif(line_residuals, &m, &n, x, fvec, &tol, &info, cov);
    EXPECT_EQ(info, 0) << c.m << " " << c.n << " " << c.tol;
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(x[0], 11);
    EXPECT_EQ(x[1], 12);
    EXPECT_EQ(fvec[0], 13);
    EXPECT_EQ(cov[0], 9);
  }
}

TEST(dq_lmdif, straight_line_gives_parameters_and_scaled_covariance) {
  const line_fit want = exact_line();
  double x[2] = {0, 0}, fvec[line_m], cov[4] = {0, 0, 0, 0};
  long m = line_m, n = 2, info = 0;
  double tol = 1e-10;
  dq_lmdif(line_residuals, &m, &n, x, fvec, &tol, &info, cov);
  EXPECT_GE(info, 1);
  EXPECT_LE(info, 4);
  EXPECT_NEAR(x[0], want.a, 1e-7);
  EXPECT_NEAR(x[1], want.b, 1e-7);
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(cov[i], want.cov[i], 1e-6 * std::fabs(want.cov[i])) << i;
  for (long i = 0; i < line_m; ++i)
    EXPECT_NEAR(fvec[i], x[0] + x[1] * line_t[i] - line_y[i], 1e-12);
}

TEST(dq_lmdif, stop_request_is_reported_negative) {
  calls = 0;
  double x[1] = {5}, fvec[3];
  long m = 3, n = 1, info = 0;
  double tol = 1e-10;
  dq_lmdif(stopping_residuals, &m, &n, x, fvec, &tol, &info, nullptr);
  EXPECT_EQ(info, -7);
  // The flag is raised from the third call on, so the count stays at 3 only if the driver
  // evaluates nothing more after the request.
  EXPECT_EQ(calls, 3);
}

// Residuals (x, 1) from x = 1e-20: the residual vector is orthogonal to the
// Jacobian to machine precision but not exactly, so with tolerances 0 raw
// lmdif ends on its code 8; the driver must report 4.
namespace {
int orthogonal_raw(void *, int, int, const double *x, double *fvec, int) {
  fvec[0] = x[0];
  fvec[1] = 1.0;
  return 0;
}
int orthogonal(long *, long *, double *x, double *fvec, long *) {
  fvec[0] = x[0];
  fvec[1] = 1.0;
  return 0;
}
} // namespace

TEST(dq_lmdif, gradient_code_eight_is_folded_into_four) {
  // The same fit through MINPACK directly, with the driver's settings.
  int ipvt[1], nfev = 0;
  double x[1] = {1e-20}, fvec[2], diag[1], qtf[1], wa1[1], wa2[1], wa3[1], wa4[2], fjac[2];
  const int raw = lmdif(orthogonal_raw, nullptr, 2, 1, x, fvec, 0.0, 0.0, 0.0, 400, 0.0, diag, 1, 100.0, 0, &nfev, fjac,
                        2, ipvt, qtf, wa1, wa2, wa3, wa4);
  // The cosine between the residuals and the single Jacobian column is about 1e-20. That is above
  // the gradient tolerance 0, so code 4 does not apply, but below machine precision, which gives
  // code 8. Unless the raw solver gets there, the check of the driver below would prove nothing.
  ASSERT_EQ(raw, 8);

  double y[1] = {1e-20}, gvec[2];
  long m = 2, n = 1, info = 0;
  double tol = 0;
  dq_lmdif(orthogonal, &m, &n, y, gvec, &tol, &info, nullptr);
  EXPECT_EQ(info, 4);
  EXPECT_EQ(y[0], x[0]);
}

TEST(dq_lmder, refuses_bad_input_and_fits_with_the_callers_jacobian) {
  double fjac[2 * line_m];
  long ipvt[2] = {0, 0};
  {
    calls = 0;
    double x[2] = {11, 12}, fvec[line_m];
    // A leading dimension of 6 cannot hold a column of 7 rows, so the driver must refuse before it
    // calls the function or touches x.
    long m = line_m, n = 2, ld = line_m - 1, info = 99;
    double tol = 1e-10;
    dq_lmder(line_residuals_der, &m, &n, x, fvec, fjac, &ld, &tol, &info, ipvt);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(x[0], 11);
  }
  const line_fit want = exact_line();
  double x[2] = {0, 0}, fvec[line_m];
  long m = line_m, n = 2, ld = line_m, info = 0;
  double tol = 1e-10;
  dq_lmder(line_residuals_der, &m, &n, x, fvec, fjac, &ld, &tol, &info, ipvt);
  EXPECT_GE(info, 1);
  EXPECT_LE(info, 4);
  EXPECT_NEAR(x[0], want.a, 1e-9);
  EXPECT_NEAR(x[1], want.b, 1e-9);
  // The pivots are a permutation of the two columns.
  EXPECT_EQ(ipvt[0] + ipvt[1], 3);
}

namespace {
int orthogonal_der(long *, long *, double *x, double *fvec, double *fjac, long *ldfjac, long *iflag) {
  if (*iflag == 1) {
    fvec[0] = x[0];
    fvec[1] = 1.0;
  } else {
    fjac[0] = 1.0;
    fjac[1] = 0.0;
  }
  return 0;
}
// Adapts the driver's callback form to the one cminpack expects, so both runs share the same
// residuals and derivatives. The const_cast is needed for the signature alone, as orthogonal_der
// does not write to x.
int orthogonal_der_raw(void *, int, int, const double *x, double *fvec, double *fjac, int, int iflag) {
  long m = 2, n = 1, ld = 2, flag = iflag;
  return orthogonal_der(&m, &n, const_cast<double *>(x), fvec, fjac, &ld, &flag);
}
} // namespace

TEST(dq_lmder, gradient_code_eight_is_folded_into_four) {
  int ipvt[1], nfev = 0, njev = 0;
  double x[1] = {1e-20}, fvec[2], fjac[2], diag[1], qtf[1], wa1[1], wa2[1], wa3[1], wa4[2];
  const int raw = lmder(orthogonal_der_raw, nullptr, 2, 1, x, fvec, fjac, 2, 0.0, 0.0, 0.0, 200, diag, 1, 100.0, 0,
                        &nfev, &njev, ipvt, qtf, wa1, wa2, wa3, wa4);
  ASSERT_EQ(raw, 8);

  double y[1] = {1e-20}, gvec[2], gjac[2];
  long m = 2, n = 1, ld = 2, info = 0, pivots[1] = {0};
  double tol = 0;
  dq_lmder(orthogonal_der, &m, &n, y, gvec, gjac, &ld, &tol, &info, pivots);
  EXPECT_EQ(info, 4);
  // Pivots count columns from 1, which is also why the two pivots of the line fit add up to 1 + 2
  // = 3.
  EXPECT_EQ(pivots[0], 1);
}
