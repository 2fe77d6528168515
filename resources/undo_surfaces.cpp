#include "resources/undo_surfaces.h"

#include "core/objects.h"
#include "resources/dq_resource.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "resources/undo.h"

#include <algorithm>
#include <array>

namespace {

using table_copy = std::array<surface_interp *, user_objects>;

// The table as the last closed step left it; null while the engine is off.
std::unique_ptr<table_copy> copy;
// Surfaces that left the table while the open step ran.
std::vector<surface_interp *> detached;
// The rows shown when the last step closed; -1 while the engine is off.
long rows_then = -1;

surface_interp **table() { return res && res->RES_SURFACE ? res->RES_SURFACE->value : nullptr; }

void free_one(surface_interp *s) {
  if (s && document_objects.free_surface) document_objects.free_surface(s);
}

// A surface leaves the document for good without a step that keeps it (its
// change not recorded): no step may put it back. Each step that remembers
// where it was forgets that slot, and its replay leaves the slot as it finds
// it.
void free_for_good(surface_interp *s) {
  if (!s) return;
  for (std::vector<undo_t> *list : {&base_res_t::undo_list, &base_res_t::redo_list})
    for (undo_t &step : *list)
      if (step.surfaces) std::erase_if(step.surfaces->before, [s](const auto &b) { return b.second == s; });
  free_one(s);
}

int64_t bytes_of(const surface_interp *s) {
  return document_objects.surface_bytes ? document_objects.surface_bytes(s) : 0;
}

// The table's surfaces, sorted, for lookups.
std::vector<surface_interp *> in_table() {
  std::vector<surface_interp *> held;
  if (surface_interp **t = table())
    for (int i = 0; i < user_objects; ++i)
      if (t[i]) held.push_back(t[i]);
  std::sort(held.begin(), held.end());
  return held;
}

bool holds(const std::vector<surface_interp *> &sorted, const surface_interp *s) {
  return std::binary_search(sorted.begin(), sorted.end(), s);
}

void take_copy() {
  rows_then = base_res_t::get_max_objects();
  if (!copy) copy = std::make_unique<table_copy>();
  surface_interp **t = table();
  for (int i = 0; i < user_objects; ++i)
    (*copy)[i] = t ? t[i] : nullptr;
}

// Surfaces of steps that went (dropped, cleared, replayed); freed at the next
// settled point unless something still holds them. Never destroyed, so that a
// step destroyed at exit still finds it.
std::vector<surface_interp *> &orphans() {
  static auto *list = new std::vector<surface_interp *>;
  return *list;
}

// The surfaces the steps of both lists keep, sorted; `except` is left out.
std::vector<surface_interp *> kept_by_steps(const surface_stash *except = nullptr) {
  std::vector<surface_interp *> kept;
  for (const std::vector<undo_t> *list : {&base_res_t::undo_list, &base_res_t::redo_list})
    for (const undo_t &step : *list)
      if (step.surfaces && step.surfaces.get() != except)
        kept.insert(kept.end(), step.surfaces->owned.begin(), step.surfaces->owned.end());
  std::sort(kept.begin(), kept.end());
  return kept;
}

// Frees every waiting surface that is neither back in the table nor kept, by
// the closing step or by any other.
void free_detached(const std::vector<surface_interp *> &held, const std::vector<surface_interp *> &kept) {
  std::sort(detached.begin(), detached.end());
  detached.erase(std::unique(detached.begin(), detached.end()), detached.end());
  const std::vector<surface_interp *> by_steps = kept_by_steps();
  for (surface_interp *s : detached)
    if (!holds(held, s) && !holds(by_steps, s) && std::find(kept.begin(), kept.end(), s) == kept.end())
      free_for_good(s);
  detached.clear();
}

} // namespace

// A step that goes frees nothing at once: the lists may be in the middle of
// changing, and one of its surfaces may be held elsewhere.
surface_stash::~surface_stash() { orphans().insert(orphans().end(), owned.begin(), owned.end()); }

void free_surfaces_of_gone_steps() {
  if (orphans().empty()) return;
  std::vector<surface_interp *> gone;
  gone.swap(orphans());
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  const std::vector<surface_interp *> held = in_table(), kept = kept_by_steps();
  for (surface_interp *s : gone)
    if (!holds(held, s) && !holds(kept, s) && std::find(detached.begin(), detached.end(), s) == detached.end())
      free_for_good(s);
}

void release_surface(long slot, surface_interp *s) {
  if (!s) return;
  // Operations change the document first and apply their batch last, so the
  // step that will record this change opens later.
  if (slot >= 0 && slot < user_objects && base_res_t::undo_enabled && copy) {
    detached.push_back(s);
    return;
  }
  free_for_good(s);
}

std::shared_ptr<surface_stash> settle_step_surfaces(bool record) {
  const std::vector<surface_interp *> held = in_table();
  std::shared_ptr<surface_stash> stash;
  surface_interp **t = table();
  if (record && copy && t) {
    std::vector<surface_interp *> waiting = detached;
    std::sort(waiting.begin(), waiting.end());
    for (int i = 0; i < user_objects; ++i) {
      surface_interp *old = (*copy)[i];
      if (t[i] == old) continue;
      // A surface that left without passing through release_surface belongs to
      // whoever took it; the step cannot promise it back.
      const bool moved_or_none = !old || holds(held, old);
      const bool left_with_step = old && !moved_or_none && holds(waiting, old);
      if (!moved_or_none && !left_with_step) continue;
      if (!stash) stash = std::make_shared<surface_stash>();
      stash->before.emplace_back(i, old);
      if (left_with_step && std::find(stash->owned.begin(), stash->owned.end(), old) == stash->owned.end()) {
        stash->owned.push_back(old);
        stash->bytes += bytes_of(old);
      }
    }
  }
  free_detached(held, stash ? stash->owned : std::vector<surface_interp *>());
  if (copy) take_copy();
  return stash;
}

void put_back_surfaces(surface_stash &stash) {
  surface_interp **t = table();
  if (!t) return;
  // A surface that moved to a slot of its own since the step, unrecorded
  // (contours not recorded), stays there: put back, it would sit in two slots.
  // The slot it would have gone back to is then left as it is, so a surface
  // lying there stays too; and so on until nothing more stays.
  // A surface another step keeps left the document with that step, after
  // this one was made: it goes back with that step, not this one.
  const std::vector<surface_interp *> kept = kept_by_steps(&stash);
  std::vector<bool> restored(user_objects);
  auto elsewhere = [&](const surface_interp *s) {
    if (holds(kept, s)) return true;
    for (int i = 0; i < user_objects; ++i)
      if (t[i] == s && !restored[i]) return true;
    return false;
  };
  for (size_t entries = 0; entries != stash.before.size();) {
    entries = stash.before.size();
    std::fill(restored.begin(), restored.end(), false);
    for (const auto &b : stash.before)
      restored[b.first] = true;
    std::erase_if(stash.before, [&](const auto &b) { return b.second && elsewhere(b.second); });
  }
  for (const auto &[slot, s] : stash.before) {
    if (t[slot] && t[slot] != s) detached.push_back(t[slot]);
    t[slot] = s;
    if (s && document_objects.surface_moved) document_objects.surface_moved(s, slot);
  }
  // A kept surface whose slot was not put back waits for the step this
  // replay records, as a displaced one does.
  for (surface_interp *s : stash.owned)
    if (std::find(t, t + user_objects, s) == t + user_objects) detached.push_back(s);
  stash.owned.clear();
  stash.bytes = 0;
  for (const auto &[slot, s] : stash.before)
    updated_object(false, false, true, slot, -1, -1, false);
}

void refresh_surface_copy() {
  free_detached(in_table(), {});
  free_surfaces_of_gone_steps();
  if (base_res_t::undo_enabled) {
    take_copy();
  } else {
    copy.reset();
    rows_then = -1;
  }
}

void forget_step_surfaces() {
  free_detached(in_table(), {});
  free_surfaces_of_gone_steps();
  copy.reset();
  rows_then = -1;
}

long rows_before_step() { return rows_then; }
