#include "core/dq_lmder.h"

#include <cminpack.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <wx/log.h>

namespace {

// MINPACK's C interface counts in int; every count is checked against this
// before it is narrowed, and the work block size is computed in 64 bits.
constexpr long int_max = INT_MAX;

// A refusal for sizes the int interface cannot hold, or whose work block would
// not fit a size_t.
bool sizes_fit(long m, long n, long extra_doubles_per_n, bool with_jacobian, size_t *doubles) {
  if (m > int_max || n > int_max) return false;
  // m * n and the sums stay below 2^63 because m, n < 2^31.
  const unsigned long long count = static_cast<unsigned long long>(extra_doubles_per_n) * n + m +
                                   (with_jacobian ? static_cast<unsigned long long>(m) * n : 0ULL);
  if (count > SIZE_MAX / sizeof(double)) return false;
  *doubles = static_cast<size_t>(count);
  return true;
}

int clamp_stop(long iflag) { return iflag < 0 ? (iflag < INT_MIN ? INT_MIN : static_cast<int>(iflag)) : 0; }

// Carries the caller's long-based function (a pointer to the driver's copy of
// it) through MINPACK's void pointer.
int lmdif_trampoline(void *p, int m, int n, const double *x, double *fvec, int iflag) {
  long lm = m, ln = n, lflag = iflag;
  (*static_cast<dq_lmdif_fcn *>(p))(&lm, &ln, const_cast<double *>(x), fvec, &lflag);
  return clamp_stop(lflag);
}

int lmder_trampoline(void *p, int m, int n, const double *x, double *fvec, double *fjac, int ldfjac, int iflag) {
  long lm = m, ln = n, lld = ldfjac, lflag = iflag;
  (*static_cast<dq_lmder_fcn *>(p))(&lm, &ln, const_cast<double *>(x), fvec, fjac, &lld, &lflag);
  return clamp_stop(lflag);
}

// Code 8 (gradient below machine precision) says the same as 4 to every caller.
long fold_code(int code) { return code == 8 ? 4 : code; }

} // namespace

void dq_lmdif(dq_lmdif_fcn fcn, long *m, long *n, double *x, double *fvec, double *tol, long *info, double *covar) {
  *info = 0;
  const long lm = *m, ln = *n;
  const double ltol = *tol;
  if (ln < 1 || lm < ln || !(ltol >= 0.0)) return;
  size_t doubles = 0;
  if (!sizes_fit(lm, ln, 5, true, &doubles)) return;

  int *ipvt = static_cast<int *>(std::malloc(static_cast<size_t>(ln) * sizeof(int)));
  if (!ipvt) {
    std::fputs("Cannot malloc integer work array for lmdif routine.\n", stderr);
    return;
  }
  double *block = static_cast<double *>(std::malloc(doubles * sizeof(double)));
  if (!block) {
    std::fputs("Cannot malloc doublereal work array for lmdif routine.\n", stderr);
    std::free(ipvt);
    return;
  }
  double *diag = block;
  double *qtf = diag + ln;
  double *wa1 = qtf + ln;
  double *wa2 = wa1 + ln;
  double *wa3 = wa2 + ln;
  double *wa4 = wa3 + ln;
  double *fjac = wa4 + lm;

  const int im = static_cast<int>(lm), in = static_cast<int>(ln);
  const long maxfev_l = 200 * (ln + 1);
  const int maxfev = maxfev_l > int_max ? INT_MAX : static_cast<int>(maxfev_l);
  int nfev = 0;
  const int code = lmdif(lmdif_trampoline, &fcn, im, in, x, fvec, ltol, ltol, 0.0, maxfev, 0.0, diag, 1, 100.0, 0,
                         &nfev, fjac, im, ipvt, qtf, wa1, wa2, wa3, wa4);
  *info = fold_code(code);

  if (covar) {
    const double fnorm = enorm(im, fvec);
    const double s2 = fnorm * fnorm / static_cast<double>(lm - ln);
    ::covar(in, fjac, im, ipvt, ltol, wa1);
    for (long c = 0; c < ln; ++c)
      for (long r = 0; r < ln; ++r)
        covar[r + ln * c] = fjac[r + lm * c] * s2;
  }
  std::free(block);
  std::free(ipvt);
}

void dq_lmder(dq_lmder_fcn fcn, long *m, long *n, double *x, double *fvec, double *fjac, long *ldfjac, double *tol,
              long *info, long *ipvt) {
  *info = 0;
  const long lm = *m, ln = *n, lld = *ldfjac;
  const double ltol = *tol;
  if (ln < 1 || lm < ln || !(ltol >= 0.0) || lld < lm || lld > int_max) return;
  size_t doubles = 0;
  if (!sizes_fit(lm, ln, 5, false, &doubles)) return;
  // MINPACK writes int pivots; the caller's array holds long, so they are
  // copied out after the fit.
  const size_t pivots = static_cast<size_t>(ln);
  double *block = static_cast<double *>(std::malloc(doubles * sizeof(double)));
  int *ipvt_int = block ? static_cast<int *>(std::malloc(pivots * sizeof(int))) : nullptr;
  if (!block || !ipvt_int) {
    std::free(block);
    wxLogError("dq_lmder: Cannot allocate work array for lmder routine.");
    return;
  }
  double *diag = block;
  double *qtf = diag + ln;
  double *wa1 = qtf + ln;
  double *wa2 = wa1 + ln;
  double *wa3 = wa2 + ln;
  double *wa4 = wa3 + ln;

  const int im = static_cast<int>(lm), in = static_cast<int>(ln);
  const long maxfev_l = 100 * (ln + 1);
  const int maxfev = maxfev_l > int_max ? INT_MAX : static_cast<int>(maxfev_l);
  int nfev = 0, njev = 0;
  const int code = lmder(lmder_trampoline, &fcn, im, in, x, fvec, fjac, static_cast<int>(lld), ltol, ltol, 0.0, maxfev,
                         diag, 1, 100.0, 0, &nfev, &njev, ipvt_int, qtf, wa1, wa2, wa3, wa4);
  *info = fold_code(code);
  for (size_t j = 0; j < pivots; ++j)
    ipvt[j] = ipvt_int[j];
  std::free(ipvt_int);
  std::free(block);
}
