#pragma once
// A change procedure's subscriptions kept in a list, so that its owner can
// withdraw it from every one before it goes.

#include "resources/dq_resource.h"

#include <vector>

// Subscribes proc to r and notes r in *watched.
void watch_resource(base_res_t *r, base_functor *proc, std::vector<base_res_t *> *watched);
// Withdraws proc from every resource of the list, so that a resource written
// afterwards cannot reach it; nothing once the catalogue is gone.
void unwatch_resources(base_functor *proc, const std::vector<base_res_t *> &watched);
