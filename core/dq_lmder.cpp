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

// The minimisers' work vectors, laid out in one block: five of n doubles and
// wa4 of m; whatever follows them belongs to the caller.
struct work_vectors {
  double *diag, *qtf, *wa1, *wa2, *wa3, *wa4, *rest;
};
work_vectors split_work(double *block, long m, long n) {
  work_vectors w;
  w.diag = block;
  w.qtf = w.diag + n;
  w.wa1 = w.qtf + n;
  w.wa2 = w.wa1 + n;
  w.wa3 = w.wa2 + n;
  w.wa4 = w.wa3 + n;
  w.rest = w.wa4 + m;
  return w;
}

// The evaluation limit, factor × (n + 1), held within int.
int max_evaluations(long factor, long n) {
  const long limit = factor * (n + 1);
  return limit > int_max ? INT_MAX : static_cast<int>(limit);
}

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
  const work_vectors w = split_work(block, lm, ln);
  double *fjac = w.rest;

  const int im = static_cast<int>(lm), in = static_cast<int>(ln);
  int nfev = 0;
  const int code = lmdif(lmdif_trampoline, &fcn, im, in, x, fvec, ltol, ltol, 0.0, max_evaluations(200, ln), 0.0,
                         w.diag, 1, 100.0, 0, &nfev, fjac, im, ipvt, w.qtf, w.wa1, w.wa2, w.wa3, w.wa4);
  *info = fold_code(code);

  if (covar) {
    const double fnorm = enorm(im, fvec);
    const double s2 = fnorm * fnorm / static_cast<double>(lm - ln);
    ::covar(in, fjac, im, ipvt, ltol, w.wa1);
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
  const work_vectors w = split_work(block, lm, ln);

  const int im = static_cast<int>(lm), in = static_cast<int>(ln);
  int nfev = 0, njev = 0;
  const int code =
      lmder(lmder_trampoline, &fcn, im, in, x, fvec, fjac, static_cast<int>(lld), ltol, ltol, 0.0,
            max_evaluations(100, ln), w.diag, 1, 100.0, 0, &nfev, &njev, ipvt_int, w.qtf, w.wa1, w.wa2, w.wa3, w.wa4);
  *info = fold_code(code);
  for (size_t j = 0; j < pivots; ++j)
    ipvt[j] = ipvt_int[j];
  std::free(ipvt_int);
  std::free(block);
}
