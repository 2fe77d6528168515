// Change procedures and batched writes: registration, length watchers, queueing a
// written resource, applying and cancelling the current batch.

#include "resources/dq_resource.h"

#include <wx/log.h>

base_res_t *base_res_t::changing_resources = nullptr;
worry_t *base_res_t::worry_changes = nullptr;
worry_t **base_res_t::spec_wlp = nullptr;
void (*base_res_t::after_change_procs)() = nullptr;
worry_t *base_res_t::doomed_list = nullptr;
bool base_res_t::nothing_to_change = true;
bool base_res_t::postpone_writes = false;
bool base_res_t::loading_file = false;
bool base_res_t::script_batch = false;

worry_t **base_res_t::match_proc(worry_t **head, base_functor *proc) {
  worry_t **l = head;
  while (*l && (*l)->proc != proc)
    l = &(*l)->next;
  return l;
}

worry_t **base_res_t::match_changes_proc(worry_t **head, base_functor *proc) {
  worry_t **l = head;
  while (*l && (*l)->proc != proc)
    l = &(*l)->next_change;
  return l;
}

void base_res_t::add_proc(base_functor *proc) {
  if (!proc) return;
  if (*match_proc(&worry_list, proc)) return;
  worry_t *w = new worry_t;
  w->proc = proc;
  w->next = worry_list;
  worry_list = w;
  ++worrylist_length;
  if (!length_cursor) run_length_watchers();
}

void base_res_t::remove_worry(base_functor *proc) {
  worry_t **l = match_proc(&worry_list, proc);
  worry_t *w = *l;
  if (!w) return;
  *l = w->next;
  if (worry_changes) {
    // The batch may still reach this record through next_change: keep it alive.
    w->next = doomed_list;
    doomed_list = w;
  } else {
    delete w;
  }
  --worrylist_length;
  if (!length_cursor) run_length_watchers();
}

long base_res_t::read_worrylist_length(base_functor *proc) {
  if (proc) {
    worry_t **l = match_proc(&length_worries, proc);
    if (!*l) {
      worry_t *w = new worry_t;
      w->proc = proc;
      *l = w;
    }
  }
  return worrylist_length;
}

void base_res_t::call_worrylist_length_watchers() {
  if (!length_cursor) run_length_watchers();
}

void base_res_t::run_length_watchers() {
  length_cursor = &length_worries;
  while (*length_cursor) {
    worry_t *w = *length_cursor;
    w->proc->call();
    // A watcher that removed itself has already been unlinked from this link.
    if (*length_cursor == w) length_cursor = &w->next;
  }
  length_cursor = nullptr;
  while (doomed_length_worries) {
    worry_t *n = doomed_length_worries->next_change;
    delete doomed_length_worries;
    doomed_length_worries = n;
  }
}

void base_res_t::remove_worrylist_length_worry(base_functor *proc) {
  worry_t **l = match_proc(&length_worries, proc);
  worry_t *w = *l;
  if (!w) return;
  *l = w->next;
  if (length_cursor) {
    // Chained through next_change so that its next link stays valid for the run.
    w->next_change = doomed_length_worries;
    doomed_length_worries = w;
  } else {
    delete w;
  }
}

void base_res_t::assemble_worry_list() {
  if (to_implement) return;
  // A resource is in changing_resources exactly while it is queued.
  const bool listed = queued;
  nothing_to_change = false;
  queued = true;
  to_implement = true;
  worry_t **start = spec_wlp ? spec_wlp : &worry_changes;
  for (worry_t *w = worry_list; w; w = w->next) {
    worry_t **l = match_changes_proc(start, w->proc);
    if (*l) continue;
    *l = w;
    w->next_change = nullptr;
  }
  if (!listed) {
    next_changing = changing_resources;
    changing_resources = this;
  }
}

void base_res_t::make_pending_writes_happen() {
  if (postpone_writes || nothing_to_change) return;
  start_undo_group();
  // A script's values are not the user's own: kept values and preferences stay
  // as they are. Its changes of the document still count as unsaved.
  const bool was_script = script_batch;
  const bool forced = in_script();
  if (forced) script_batch = true;

  for (base_res_t *r = changing_resources; r; r = r->next_changing) {
    if (!r->to_implement) continue;
    bool result = r->implement_change();
    if (!r->changed) r->changed = result;
    r->to_implement = false;
  }

  if (spec_wlp) {
    // Called from a change procedure: the outer call runs the procedures.
    if (forced) script_batch = was_script;
    return;
  }

  // spec_wlp leads to the record being called. It points at a link of its own, so
  // that re-queueing an already called record (whose next_change is rewritten
  // when it is appended again) cannot cut the search start away.
  static worry_t *calling;
  for (worry_t *w = worry_changes; w; w = w->next_change) {
    calling = w;
    spec_wlp = &calling;
    w->proc->call();
  }

  while (doomed_list) {
    worry_t *n = doomed_list->next;
    delete doomed_list;
    doomed_list = n;
  }
  spec_wlp = nullptr;
  worry_changes = nullptr;

  for (base_res_t *r = changing_resources; r;) {
    if (r->to_implement) {
      const wxString stars(wxT('*'), 81);
      wxLogDebug("%s", stars);
      wxLogDebug("* PROBLEM IN RESOURCE MANAGER - YOU HAVE A write_no_changeprocs CALLED POSSIBLY  ");
      wxLogDebug("* INDIRECTLY FROM WITHIN A CHANGEPROC WITH NO APPROPRIATE CALL TO write          ");
      wxLogDebug("* OR make_pending_writes_happen.  THE RESOURCE IS %s                 ",
                 r->name ? wxString(r->name) : wxString());
      wxLogDebug("%s", stars);
    }
    r->written = r->queued = r->changed = r->to_implement = false;
    for (long &e : r->extents)
      e = -2;
    base_res_t *n = r->next_changing;
    r->next_changing = nullptr;
    r = n;
  }
  nothing_to_change = true;
  changing_resources = nullptr;
  if (forced) script_batch = was_script;
  stop_undo_group();
  if (after_change_procs) after_change_procs();
}

void base_res_t::cancel_all_pending_changes() {
  spec_wlp = nullptr;
  worry_changes = nullptr;
  while (doomed_list) {
    worry_t *n = doomed_list->next;
    delete doomed_list;
    doomed_list = n;
  }
  for (base_res_t *r = changing_resources; r;) {
    r->written = false;
    if (r->queued) {
      r->changed = r->queued = r->to_implement = false;
      r->cancel_pending_change();
    }
    base_res_t *n = r->next_changing;
    r->next_changing = nullptr;
    r = n;
  }
  changing_resources = nullptr;
  nothing_to_change = true;
}
