#pragma once
// The Spine task page's controls and the spine landmark its toggles armed.

#include "app/logic/spine_task_rules.h"

class wxButton;
class wxToggleButton;
class wxWindow;

struct spine_task_page {
  wxWindow *panel = nullptr;
  // Indexed 3 (row + 1) + side, and row + 1.
  wxToggleButton *toggles[spine_toggle_count] = {};
  wxButton *deletes[spine_row_count] = {};
  // The landmark a mark placed in the reslice views becomes; side -1 when none.
  spine_target armed;
};
