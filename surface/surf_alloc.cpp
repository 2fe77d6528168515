/*
 * Counts down to one forced allocation failure and reports failures by logging, then throwing: a
 * countdown of 2 lets two requests pass, refuses the third and passes later ones.
 */
#include "surface/surf_alloc.h"

#include <wx/log.h>

namespace surf_alloc_detail {
long fail_countdown = -1;

bool may_allocate() {
  if (fail_countdown < 0) return true;
  if (fail_countdown == 0) {
    fail_countdown = -1; // one failure per setting
    return false;
  }
  --fail_countdown;
  return true;
}
} // namespace surf_alloc_detail

void construction_error(const char *message) {
  wxLogError("%s", message);
  throw construction_failed(message);
}

void surf_fail_allocation_after(long n) { surf_alloc_detail::fail_countdown = n; }
