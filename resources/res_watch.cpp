/*
 * Subscribing appends to the caller's list, duplicates included, and withdrawing walks that same
 * list without emptying it.
 */
#include "resources/res_watch.h"

#include "resources/res_catalogue.h"

void watch_resource(base_res_t *r, base_functor *proc, std::vector<base_res_t *> *watched) {
  r->add_proc(proc);
  watched->push_back(r);
}

void unwatch_resources(base_functor *proc, const std::vector<base_res_t *> &watched) {
  if (!res) return;
  for (base_res_t *w : watched)
    w->remove_worry(proc);
}
