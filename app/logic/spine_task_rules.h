#pragma once
// The Spine task page's decisions: the control ids of the landmark toggles and
// the rows' Delete buttons, the grid's headings and gaps, and the reference
// landmarks made from the spine reslice plane.

#include "app/control_ids.h"
#include "core/geometry.h"

#include <array>
#include <wx/string.h>

// A spine landmark: side 0 to 2, row -1 (the references) or 0 to 21 (C3 to L5).
struct spine_target {
  int side = -1;
  int row = -1;
  bool operator==(const spine_target &) const = default;
};

// The ranges the event table binds.
constexpr int spine_toggle_first = ID_SPINE_BUTTON_FIRST;
constexpr int spine_toggle_last = ID_SPINE_BUTTON_LAST;
constexpr int spine_delete_first = ID_SPINE_DELETE_BUTTON_FIRST; // the reference row's; row r follows at r + 1
constexpr int spine_delete_last = ID_SPINE_DELETE_BUTTON_LAST;
constexpr int spine_toggle_count = spine_toggle_last - spine_toggle_first + 1;
constexpr int spine_row_count = spine_delete_last - spine_delete_first + 1; // the references and 22 vertebrae
static_assert(spine_toggle_count == 3 * spine_row_count);

int spine_toggle_id(int side, int row);
spine_target spine_target_of(int toggle_id);
// The toggle's place in the page's list of toggles, 3 (row + 1) + side.
int spine_toggle_index(int side, int row);
int spine_delete_id(int row);
int spine_delete_row(int delete_id);

// A heading of the grid: the name with each blank turned into a line break.
wxString spine_heading(const char *name);
// Whether the grid takes a gap before vertebra row r: its name begins with a
// letter other than the previous one's (T1 and L1).
bool spine_gap_before(int row);

// The three reference landmarks from a plane of centre c, normal n and up u (cm)
// whose image is `width` pixels of `xscale` cm: with r = u x n and h the half
// width, c + h r - 5 n, c - h r and c + h r + 5 n.
std::array<vertex3d, 3> spine_reference_positions(vertex3d c, vertex3d n, vertex3d u, long width, double xscale);

// The question before the references are made again.
extern const char *const spine_reference_question;
