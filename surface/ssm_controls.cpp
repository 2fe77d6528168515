// The installed Shape model page controls.

#include "surface/ssm_controls.h"

namespace {
ssm_control_values defaults;
ssm_controls *installed = nullptr;
} // namespace

ssm_controls &ssm_page() { return installed ? *installed : defaults; }

ssm_controls *set_ssm_page(ssm_controls *controls) {
  ssm_controls *previous = installed;
  installed = controls;
  // Installing a page leaves the stored defaults as they were; only passing null starts them
  // afresh, even with no page installed.
  if (!controls) defaults = ssm_control_values();
  return previous;
}
