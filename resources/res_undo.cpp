// The undo and redo engine: every applied batch leaves its old values, as
// resource lines deflated while they are written, in one step; undo and redo
// parse a step back into pending values and apply them as one batch, which in
// turn records the step for the opposite list.

#include "resources/dq_resource.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "resources/undo_snapshots.h"
#include "resources/undo_surfaces.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zstream.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

bool base_res_t::undo_enabled = false;
bool base_res_t::undoing = false;
bool base_res_t::redoing = false;
std::vector<undo_t> base_res_t::undo_list;
std::vector<undo_t> base_res_t::redo_list;
int64_t base_res_t::undo_list_size = 0;
undo_t base_res_t::undo_stats;
wxMemoryOutputStream *base_res_t::undo_mem = nullptr;
wxZlibOutputStream *base_res_t::undo_zlib = nullptr;
wxTextOutputStream *base_res_t::undo_text = nullptr;
wxMemoryInputStream *base_res_t::redo_mem = nullptr;
wxZlibInputStream *base_res_t::redo_zlib = nullptr;
void (*base_res_t::setup_undo_and_redo)(std::vector<undo_t> *, std::vector<undo_t> *) = nullptr;

namespace {

// The open step's first recorded change, when it repeats the newest step's only
// change (a slider drag, one object's properties again). The step joins that
// step when it closes holding nothing else; decided then, since a batch may
// record more after it.
base_res_t *repeated = nullptr;

// Set when the newest step is closed to repeats; cleared when a user step is
// filed after it.
bool newest_ended = false;

// The settings the engine follows; their catalogue defaults while there is no
// catalogue.
long undo_groups() { return res && res->RES_UNDO_GROUPS ? res->RES_UNDO_GROUPS->value : 4046; }
long undo_max_memory_mb() { return res && res->RES_UNDO_MAX_MEMORY ? res->RES_UNDO_MAX_MEMORY->value : 1024; }

// The memory limit in bytes; a limit too large to express has no effect.
int64_t undo_memory_limit() {
  const long mb = undo_max_memory_mb();
  if (mb > (LLONG_MAX >> 20)) return LLONG_MAX;
  if (mb < -(LLONG_MAX >> 20)) return -1;
  return (int64_t)mb * ((int64_t)1 << 20);
}

void refresh_menus() {
  if (base_res_t::setup_undo_and_redo) base_res_t::setup_undo_and_redo(&base_res_t::undo_list, &base_res_t::redo_list);
}

void release_list(std::vector<undo_t> &list) {
  list.clear();
  list.shrink_to_fit();
}

bool named(const base_res_t *r, const wchar_t *keyword) { return r->name && std::wcscmp(r->name, keyword) == 0; }

// Finishes the deflate stream of the open step; the memory stream stays.
void close_step_streams() {
  delete base_res_t::undo_text;
  base_res_t::undo_text = nullptr;
  if (base_res_t::undo_zlib) base_res_t::undo_zlib->Close();
  delete base_res_t::undo_zlib;
  base_res_t::undo_zlib = nullptr;
}

void reset_tallies() {
  base_res_t::undo_stats.groups = 0;
  base_res_t::undo_stats.first = nullptr;
  base_res_t::undo_stats.count = 0;
  base_res_t::undo_stats.others = 0;
}

// Files a user step: the redo list goes, and the oldest steps go while the
// list is too long or too large (the newest too when it alone is too large).
void file_user_step() {
  release_list(base_res_t::redo_list);
  const int64_t limit = undo_memory_limit();
  auto &list = base_res_t::undo_list;
  size_t drop = 0;
  while (drop < list.size() && (list.size() - drop > undo_max_steps || base_res_t::undo_list_size > limit)) {
    base_res_t::undo_list_size -= undo_charge(list[drop]);
    ++drop;
  }
  if (drop) {
    list.erase(list.begin(), list.begin() + (ptrdiff_t)drop);
    list.shrink_to_fit();
  }
}

// Removes the newest record of a list after its replay, when the replay left
// it there.
bool drop_newest(std::vector<undo_t> &list, const undo_t &record) {
  if (list.empty() || list.back().data != record.data) return false;
  list.pop_back();
  list.shrink_to_fit();
  return true;
}

// The whole text of a record, or false when its deflate stream is damaged.
bool inflate_record(const undo_t &record, std::string *text) {
  if (!record.data || record.size <= 0) return false;
  base_res_t::redo_mem = new wxMemoryInputStream(record.data.get(), (size_t)record.size);
  base_res_t::redo_zlib = new wxZlibInputStream(*base_res_t::redo_mem, wxZLIB_NO_HEADER);
  char buffer[65536];
  bool ok = true;
  for (;;) {
    base_res_t::redo_zlib->Read(buffer, sizeof buffer);
    const size_t n = base_res_t::redo_zlib->LastRead();
    text->append(buffer, n);
    const wxStreamError e = base_res_t::redo_zlib->GetLastError();
    if (e == wxSTREAM_EOF) break;
    if (e != wxSTREAM_NO_ERROR || n == 0) {
      ok = false;
      break;
    }
  }
  delete base_res_t::redo_zlib;
  base_res_t::redo_zlib = nullptr;
  delete base_res_t::redo_mem;
  base_res_t::redo_mem = nullptr;
  return ok;
}

// The lines the newest step would hold if it were recorded now: the value of
// its one resource, or that resource's part named by the step's extents, which
// a section writes from its snapshot (the change just recorded brought the
// snapshot up to date).
std::string lines_now(base_res_t *r, const int64_t step_extents[4]) {
  wxMemoryOutputStream memory;
  if (!r->write_out_proc) {
    wxTextOutputStream text(memory, wxEOL_UNIX, wxConvUTF8);
    r->write_out_value(text);
    text.Flush();
  } else {
    long kept[4];
    std::copy(r->extents, r->extents + 4, kept);
    std::copy(step_extents, step_extents + 4, r->extents);
    r->undo_writing = r->undo_step = true;
    r->write_out_proc(memory);
    r->undo_writing = r->undo_step = false;
    std::copy(kept, kept + 4, r->extents);
  }
  std::string out(memory.GetLength(), '\0');
  memory.CopyTo(out.data(), out.size());
  return out;
}

// Whether the newest step, which a repeat of its change has just joined, would
// change nothing: the repeats brought the value back to where the step found
// it.
bool cancelled_out(const undo_t &step) {
  if (step.rows >= 0 && step.rows != base_res_t::get_max_objects()) return false;
  std::string before;
  return inflate_record(step, &before) && before == lines_now(step.first, step.extents);
}

// Whether a change of this group makes part of the open step: a group the
// user chose, or any group while a replay runs, whose step must be the whole
// inverse of what it applied whatever is ticked now.
bool group_recorded(unsigned long group_mask) {
  return base_res_t::undoing_or_redoing() || (group_mask & (unsigned long)undo_groups());
}

// Surfaces are recorded with the contours that they are built from.
bool surfaces_recorded() {
  if (base_res_t::loading_file || base_res_t::in_script()) return false;
  return res && res->CONT && group_recorded(res->CONT->group_mask) && saved_res_object;
}

// Files the step's surface changes in its record: each slot counts as one
// change of the contour group. A step of surfaces alone is named after what
// the user's step did to them, in either list: built where it made new ones,
// deleted where it took them away (the replay of an undo files the opposite
// record, which redoes the step).
void add_surfaces(undo_t &record, std::shared_ptr<surface_stash> stash) {
  if (!stash) return;
  const auto &before = stash->before;
  if (!record.first) {
    record.first = res->SURFACE;
    const int64_t extents[4] = {before.size() == 1 ? before[0].first : -1, -2, -2, -2};
    std::copy(extents, extents + 4, record.extents);
    const surface_interp *const *table = res->RES_SURFACE->value;
    const bool all_gone =
        std::all_of(before.begin(), before.end(), [&](auto &b) { return b.second && !table[b.first]; });
    const bool all_new = std::all_of(before.begin(), before.end(), [](auto &b) { return !b.second; });
    const bool built = base_res_t::undoing ? all_gone : all_new;
    const bool deleted = base_res_t::undoing ? all_new : all_gone;
    res->SURFACE->undo_kind = built ? undo_kind_built : deleted ? 1 : 0;
  }
  record.count += (int64_t)before.size();
  record.groups |= res->CONT->group_mask;
  record.kept = stash->bytes;
  record.surfaces = std::move(stash);
}

} // namespace

void base_res_t::start_undo_group() {
  if (!undo_enabled || undo_mem) return;
  repeated = nullptr;
  undo_mem = new wxMemoryOutputStream;
  undo_zlib = new wxZlibOutputStream(*undo_mem, 1, wxZLIB_NO_HEADER);
  undo_text = new wxTextOutputStream(*undo_zlib, wxEOL_UNIX, wxConvUTF8);
  reset_tallies();
}

bool base_res_t::write_undo() {
  if (!undo_enabled || !undo_mem || !undo_text) return false;

  // Notification flags are replayed to fire again; everything else only when it
  // is document data of a recorded group.
  const bool notification = undoable && file_mask == 0;
  if (!notification) {
    if (!(file_mask & (MASK_DATA_HEADER | MASK_DATA_BODY))) return false;
    if (!group_recorded(group_mask)) return false;
  }

  const bool quiet = loading_file || in_script();
  // A repeat of the change the newest step holds alone (a slider drag) may join
  // that step, which already holds the value from before the first of them; not
  // after a save, though, so that undo returns to the saved value first, nor
  // after an undo, so that the change is a new step and the redo list goes.
  const undo_t *last = undo_list.empty() ? nullptr : &undo_list.back();
  bool repeats = !undoing && !redoing && !newest_ended && last && last->count == 1 && last->first == this &&
                 unsaved() && redo_list.empty();

  if (!write_out_proc) {
    if (quiet) return false;
    write_out_value(*undo_text);
  } else {
    if (extents[0] == -2) return false;
    // Repeated changes of one object's properties, one volume row or one reslice
    // plane may join; contour, landmark and curve edits each make a step.
    repeats = repeats && !named(this, L"CONT") && !named(this, L"LANDMARK") && !named(this, L"CURVE") &&
              extents[0] != -1 && std::memcmp(extents, last->extents, sizeof extents) == 0;
    undo_step = !quiet;
    undo_writing = true;
    const bool good = write_out_proc(*undo_zlib);
    undo_writing = false;
    // A change a script made, or one whose record failed, counts as unsaved
    // like any other.
    if (!undo_step) return false;
    undo_step = false;
    if (!good) return false;
  }

  if (notification) {
    ++undo_stats.others;
    return false;
  }
  if (++undo_stats.count == 1) {
    undo_stats.first = this;
    for (int i = 0; i < 4; ++i)
      undo_stats.extents[i] = extents[i];
    repeated = repeats ? this : nullptr;
  }
  undo_stats.groups |= group_mask;
  return false;
}

void base_res_t::stop_undo_group() {
  if (!undo_enabled || !undo_mem) return;
  close_step_streams();
  undo_t record = undo_stats;
  record.size = (int64_t)undo_mem->GetLength();
  const long rows = rows_before_step();
  add_surfaces(record, settle_step_surfaces(surfaces_recorded()));
  if (res && record.groups & (res->CONT->group_mask | res->OBJECT->group_mask)) record.rows = rows;
  // A repeat that is the whole batch joins the newest step, which holds the
  // value from before the first of them; its change was counted as unsaved
  // with that step already.
  const bool joins = repeated && record.count == 1 && record.first == repeated;
  if (joins) {
    --repeated->needs_save;
    // Back where the step began, the step would undo nothing and redo
    // nothing: it goes, and its change no longer counts as unsaved.
    if (cancelled_out(undo_list.back())) {
      --repeated->needs_save;
      undo_list_size -= undo_charge(undo_list.back());
      undo_list.pop_back();
      refresh_menus();
    }
  }
  repeated = nullptr;
  // Nothing but the empty deflate stream, or only notification flags.
  if ((record.size <= 2 && !record.surfaces) || record.count < 1 || joins) {
    delete undo_mem;
    undo_mem = nullptr;
    record = undo_t();
    free_surfaces_of_gone_steps();
    return;
  }
  auto *bytes = new uint8_t[(size_t)std::max<int64_t>(record.size, 1)];
  undo_mem->CopyTo(bytes, (size_t)record.size);
  record.data.reset(bytes);
  const flag_res_t *section = dynamic_cast<const flag_res_t *>(record.first);
  const long kind = section ? (long)(int32_t)(section->undo_kind & 0xffffffff) : 0;
  record.description = describe_undo_step(record.first, kind, record.extents, record.count, record.groups);

  if (undoing) {
    redo_list.push_back(record);
  } else {
    undo_list.push_back(record);
    undo_list_size += undo_charge(record);
    if (!redoing) {
      file_user_step();
      newest_ended = false;
    }
  }
  refresh_menus();
  delete undo_mem;
  undo_mem = nullptr;
  free_surfaces_of_gone_steps();
}

bool base_res_t::apply_undo_or_redo(undo_t record) {
  if (!undo_enabled) return false;
  // The record is read whole before any line is parsed, so that a damaged one
  // applies nothing.
  std::string text;
  bool ok = inflate_record(record, &text);
  if (!ok) wxLogError("Failed when reading '%s' from settings file", record.description);

  // The opposite step is written from copies of what the replay changes, also
  // of groups no longer recorded; the copies are taken before any line is read,
  // since the section lines change the collections as they are read.
  const replay_snapshots copies;
  postpone_writes = true;
  size_t at = 0;
  while (ok && at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const wxString line = wxString::FromUTF8(text.data() + at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    if (!parse_no_changeprocs(line, MASK_ALL_FILES)) {
      wxLogError("Failed when reading '%s' from settings file", line);
      ok = false;
    }
  }
  if (!ok) cancel_all_pending_changes();
  // The surfaces go back after the contours, whose replay keeps whatever
  // surface a slot holds; then the rows the objects were shown in.
  if (ok && record.surfaces) put_back_surfaces(*record.surfaces);
  if (ok && record.rows >= 0) restore_rows_shown(record.rows);
  postpone_writes = false;
  make_pending_writes_happen();
  return ok;
}

bool base_res_t::undo() {
  if (!undo_enabled || undo_list.empty()) return false;
  undoing = true;
  bool ok = false;
  {
    const undo_t record = undo_list.back();
    ok = apply_undo_or_redo(record);
    if (drop_newest(undo_list, record)) undo_list_size -= undo_charge(record);
  }
  undoing = false;
  free_surfaces_of_gone_steps();
  refresh_menus();
  return ok;
}

bool base_res_t::redo() {
  if (!undo_enabled || redo_list.empty()) return false;
  redoing = true;
  bool ok = false;
  {
    const undo_t record = redo_list.back();
    ok = apply_undo_or_redo(record);
    drop_newest(redo_list, record);
  }
  redoing = false;
  free_surfaces_of_gone_steps();
  refresh_menus();
  return ok;
}

void base_res_t::end_newest_step() { newest_ended = true; }

void base_res_t::clear_undo_and_redo() {
  release_list(undo_list);
  undo_list_size = 0;
  release_list(redo_list);
  if (undo_mem) {
    close_step_streams();
    delete undo_mem;
    undo_mem = nullptr;
  }
  reset_tallies();
  repeated = nullptr;
  refresh_surface_copy();
  if (saved_res_landmark) saved_res_landmark->shrink_to_fit();
  if (saved_res_curve) saved_res_curve->shrink_to_fit();
  if (saved_res_object) saved_res_object[0].sets.shrink_to_fit();
  refresh_menus();
}

void base_res_t::reset_undo() {
  release_list(undo_list);
  release_list(redo_list);
  undo_list_size = 0;
  if (undo_mem) {
    close_step_streams();
    delete undo_mem;
    undo_mem = nullptr;
  }
  delete redo_zlib;
  redo_zlib = nullptr;
  delete redo_mem;
  redo_mem = nullptr;
  undo_stats = undo_t();
  repeated = nullptr;
  newest_ended = false;
  forget_step_surfaces();
  delete_undo_snapshots();
  undo_enabled = false;
  undoing = false;
  redoing = false;
  setup_undo_and_redo = nullptr;
}
