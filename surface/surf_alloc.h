#pragma once
// The working memory of surface construction. Every array is allocated
// without throwing; a failure is logged with the caller's text and ends the
// construction (never the process) by throwing construction_failed, which the
// constructor catches and treats like a cancel.

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>

struct construction_failed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace surf_alloc_detail {
// Allocations that still succeed before one fails; negative: none fails.
// Only tests set it, to show what a failure does.
extern long fail_countdown;
bool may_allocate();
} // namespace surf_alloc_detail

// Logs message as an error and throws construction_failed.
[[noreturn]] void construction_error(const char *message);

// n default-initialised elements, or the error message and construction_failed.
template <class T> std::unique_ptr<T[]> surf_alloc(size_t n, const char *message) {
  T *p = surf_alloc_detail::may_allocate() ? new (std::nothrow) T[n] : nullptr;
  if (!p) construction_error(message);
  return std::unique_ptr<T[]>(p);
}

// Sets how many allocations succeed before the next one fails, once
// (negative: none fails).
void surf_fail_allocation_after(long n);
