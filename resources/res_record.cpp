// The resource record and its registry: the list of every resource, newest first,
// and the keyword hash table.

#include "core/hash.h"
#include "resources/dq_resource.h"
#include "resources/manual_sweep.h"

#include <wx/config.h>
#include <wx/log.h>

#include <cwchar>

wxConfigBase *config = nullptr;

base_res_t *base_res_t::all_resources = nullptr;
base_res_t **base_res_t::hash_table = nullptr;
long base_res_t::max_objects = 12;
base_res_t *base_res_t::in_script_res = nullptr;

namespace {

size_t keyword_length(const wchar_t *name) { return name ? std::wcslen(name) : 0; }

unsigned long bucket_of(const wchar_t *text, size_t length) {
  return (unsigned long)(dq_hash(text, length) & (base_res_t::hash_buckets - 1));
}

} // namespace

base_res_t::base_res_t(const wchar_t *name_, unsigned long file_mask_, unsigned long group_mask_)
    : name(name_), undo_step(false), undo_writing(false), extents{-2, -2, -2, -2}, file_mask(file_mask_),
      group_mask(group_mask_), undoable(false), written(false), queued(false), to_implement(false), changed(false),
      worry_list(nullptr), length_worries(nullptr), worrylist_length(0), length_cursor(nullptr),
      doomed_length_worries(nullptr), next_changing(nullptr), next_resource(nullptr), parse_proc(nullptr),
      write_out_proc(nullptr), needs_save(0), save_point_lost(false), next_in_bucket(nullptr) {
  if (!hash_table) hash_table = new base_res_t *[hash_buckets]();
  next_resource = all_resources;
  all_resources = this;
  unsigned long b = bucket_of(name, keyword_length(name));
  next_in_bucket = hash_table[b];
  hash_table[b] = this;
}

namespace {

void free_list(worry_t *w) {
  while (w) {
    worry_t *n = w->next;
    delete w;
    w = n;
  }
}

} // namespace

base_res_t::~base_res_t() {
  free_list(worry_list);
  free_list(length_worries);
  // Watcher records removed during a run are chained through next_change.
  for (worry_t *w = doomed_length_worries; w;) {
    worry_t *n = w->next_change;
    delete w;
    w = n;
  }
  free_list(doomed_list);
  doomed_list = nullptr;
  delete[] hash_table;
  hash_table = nullptr;
}

wxString base_res_t::get_value_as_string() {
  wxLogError("Use of the get_value_as_string in base resource.\n");
  return wxString();
}

base_res_t *base_res_t::find_named_resource(const wchar_t *keyword, size_t length) {
  if (!hash_table) return nullptr;
  for (base_res_t *r = hash_table[bucket_of(keyword, length)]; r; r = r->next_in_bucket) {
    const wchar_t *n = r->name ? r->name : L"";
    // Compare lengths first: a keyword from a damaged line may hold a NUL.
    if (std::wcslen(n) == length && std::wmemcmp(n, keyword, length) == 0) return r;
  }
  return nullptr;
}

base_res_t *base_res_t::find_named_resource(const wxString &keyword) {
  return find_named_resource(keyword.wc_str(), keyword.length());
}

void base_res_t::check_out_hash_table() {
  if (!hash_table) return;
  for (unsigned long b = 0; b < hash_buckets; ++b) {
    int n = 0;
    for (base_res_t *r = hash_table[b]; r; r = r->next_in_bucket)
      ++n;
    if (n) wxLogDebug("Hash slot %d has %d occupants", (int)b, n);
  }
}

void base_res_t::delete_all_resources() {
  // The batch lists point into the resources: forget them first.
  changing_resources = nullptr;
  worry_changes = nullptr;
  spec_wlp = nullptr;
  nothing_to_change = true;
  base_res_t *r = all_resources;
  all_resources = nullptr;
  in_script_res = nullptr;
  while (r) {
    base_res_t *n = r->next_resource;
    delete r;
    r = n;
  }
  free_list(doomed_list);
  doomed_list = nullptr;
  delete[] hash_table;
  hash_table = nullptr;
}

void base_res_t::reset_store() {
  // The history points at resources: forget it before they go.
  reset_undo();
  delete_all_resources();
  postpone_writes = false;
  loading_file = false;
  script_batch = false;
  ignored_in_a_row = 0;
  max_objects = 12;
  reset_manual_sweep_nudge();
}

void base_res_t::merge_extents(long e1, long e2, long e3, long e4) {
  const long in[4] = {e1, e2, e3, e4};
  // The first write that names a part takes its extents whole. After it, an
  // extent it left at -2 stands for the whole of that level (no frame named is
  // every frame of the object), so a later write naming one part of it must
  // widen it to several, never narrow it to that part.
  const bool named = extents[0] != -2 || extents[1] != -2 || extents[2] != -2 || extents[3] != -2;
  for (int i = 0; i < 4; ++i)
    extents[i] = (!named || extents[i] == in[i]) ? in[i] : -1;
}

base_res_t::undo_take base_res_t::record_for_undo() {
  if (!undo_open()) return undo_take::unrecorded;
  const int64_t recorded = undo_stats.count;
  if (write_undo()) return undo_take::absorbed;
  return undo_stats.count > recorded ? undo_take::recorded : undo_take::unrecorded;
}

bool base_res_t::count_unsaved(undo_take how, bool data_file_only) {
  if (loading_file) return true;
  // A change absorbed into the previous step was already counted when that step
  // was made, and a step never absorbs a change after a save of its resource,
  // so undoing the step alone brings the counter back to where it was.
  if (how == undo_take::absorbed) return true;
  if (data_file_only && !(file_mask & (MASK_DATA_HEADER | MASK_DATA_BODY))) return true;
  // A change no step records cannot be undone or redone to the saved value
  // (a replay left unrecorded leaves the opposite list without its step, and
  // the steps there no longer follow on from the document); a change of the
  // user's own made behind the save drops the redo list that led back to it.
  // A recorded replay moves along the history and keeps it.
  if (how == undo_take::unrecorded || (!undoing && !redoing && needs_save < 0)) save_point_lost = true;
  needs_save += undoing ? -1 : 1;
  return true;
}

bool base_res_t::in_script() { return in_script_res && static_cast<bool_res_t *>(in_script_res)->value; }
