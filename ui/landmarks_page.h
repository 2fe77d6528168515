#pragma once
// What the Landmarks page's files share: showing the slot state and the curve
// panel's state in the controls.

class MainFrame;

// The list's checks, the slots' fields and the slot names the Reslice page reads,
// from the page's selection.
void show_landmark_slots(MainFrame &frame);
// The curve panel showing curve `index` of the store (its closed flag, object and
// name, all enabled), or emptied and disabled for -1.
void show_curve(MainFrame &frame, long index);
