#pragma once
// One undo or redo step, and the engine's hooks to the outside. The engine's
// operations are static members of base_res_t (dq_resource.h); their bodies are
// in res_undo.cpp (steps), undo_snapshots.cpp (switching on and off),
// undo_description.cpp (step names) and undo_report.cpp (the memory report).

#include <cstdint>
#include <memory>
#include <vector>
#include <wx/string.h>

class base_res_t;
struct surface_stash;

// A step: the old values of one batch as resource lines, raw-deflated. Copies
// share the bytes; a record removed from its list takes them along.
struct undo_t {
  std::shared_ptr<const uint8_t[]> data;
  int64_t size = 0;                      // bytes in data
  uint64_t groups = 0;                   // OR of the group masks of the recorded resources
  base_res_t *first = nullptr;           // the first recorded resource; it names the step
  int64_t count = 0;                     // recorded resource changes
  int64_t others = 0;                    // notification flags written into the step
  int64_t extents[4] = {-2, -2, -2, -2}; // extents of `first` when it was recorded
  wxString description;                  // the step's name in the menus
  // The surfaces the step changed, and those it keeps (undo_surfaces.h); null
  // when it changed none.
  std::shared_ptr<surface_stash> surfaces;
  int64_t kept = 0; // memory of the kept surfaces when the step was filed
  // The object rows shown before the step, given back with its objects; -1
  // for a step that changed no object.
  long rows = -1;
};

// Every user step costs this much on top of its bytes against the memory limit.
constexpr int64_t undo_record_charge = 128;
// What a filed step counts against the memory limit.
inline int64_t undo_charge(const undo_t &u) { return u.size + undo_record_charge + u.kept; }
// The undo list keeps at most this many steps after a user step.
constexpr size_t undo_max_steps = 200;

// A step of surfaces alone that built them: its kind of step, beside the
// kinds below.
constexpr long undo_kind_built = 3;
// The name of a step from its first resource, that resource's kind of step (0
// change, 1 the step deletes, 2 the step inserts, undo_kind_built), its
// extents, the number of recorded changes and their groups. Names of objects,
// landmarks and curves come from the catalogue's current lists.
wxString describe_undo_step(const base_res_t *first, long kind, const int64_t extents[4], int64_t count,
                            uint64_t groups);

// The text of the memory report.
wxString undo_report_text();
// "\nTotal ... bytes." with the total's digits grouped by thousands.
wxString undo_total_text(long long total);
