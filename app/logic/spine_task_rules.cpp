/*
 * Numbers the Spine grid's controls and turns ids back into rows, and supplies heading texts, gaps
 * and reference points. Row -1 comes first in both id ranges, hence the row + 1 in each mapping.
 */
#include "app/logic/spine_task_rules.h"

#include "core/landmark.h"

static_assert(spine_row_count == spine_vertebra_count + 1);

int spine_toggle_index(int side, int row) { return 3 * (row + 1) + side; }

int spine_toggle_id(int side, int row) { return spine_toggle_first + spine_toggle_index(side, row); }

spine_target spine_target_of(int toggle_id) {
  const int n = toggle_id - spine_toggle_first;
  // Offset 7 gives side 1, row 1. An id below the first toggle would give a negative remainder, so
  // callers must stay within the range.
  return {n % 3, n / 3 - 1};
}

int spine_delete_id(int row) { return spine_delete_first + 1 + row; }

int spine_delete_row(int delete_id) { return delete_id - (spine_delete_first + 1); }

wxString spine_heading(const char *name) {
  wxString text(name);
  text.Replace(" ", "\n");
  return text;
}

bool spine_gap_before(int row) {
  return row > 0 && row < spine_vertebra_count && spine_vertebrae[row][0] != spine_vertebrae[row - 1][0];
}

std::array<vertex3d, 3> spine_reference_positions(vertex3d c, vertex3d n, vertex3d u, long width, double xscale) {
  const vertex3d r = u.norm().cross(n);
  const double h = (double)(width / 2) * xscale;
  return {c + r * h - n * 5.0, c - r * h, c + r * h + n * 5.0};
}

const char *const spine_reference_question =
    "You have already defined some reference landmarks.\nUsing the reslice as a reference will delete these.\nDo "
    "you want to continue?";
