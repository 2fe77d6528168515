#pragma once
// Runs a function when the scope that holds it ends, however it ends (a return,
// a break out of a loop or an exception), for what must be undone on every way
// out: GL names made for one paint, say.

#include <utility>

template <class F> class scope_exit {
public:
  explicit scope_exit(F f) : f_(std::move(f)) {}
  ~scope_exit() { f_(); }
  scope_exit(const scope_exit &) = delete;
  scope_exit &operator=(const scope_exit &) = delete;

private:
  F f_;
};
