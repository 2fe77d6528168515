#pragma once
// A change procedure that runs a function: tests register it on a resource to see
// what each batch leaves there.

#include "resources/dq_resource.h"

#include <functional>
#include <utility>

struct call_proc : base_functor {
  std::function<void()> f;
  explicit call_proc(std::function<void()> g) : f(std::move(g)) {}
  void call() override { f(); }
};
