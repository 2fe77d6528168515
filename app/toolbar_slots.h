#pragma once
// Slots of toolbar_bitmaps by role, for the icons the tools switch between.

enum toolbar_slot {
  ICON_PLAY = 3,
  ICON_PAUSE = 4,
  ICON_MARK = 7,
  ICON_DRAW = 8,
  ICON_ERASE = 10,
  ICON_OUT_SINGLE = 16,
  ICON_OUT_ALL = 17,
  ICON_SEE_DRAW = 18,
  ICON_SEE_DRAW_LOCKED = 19,
  ICON_SEE_MARK = 20,
  ICON_SEE_MARK_LOCKED = 21,
  ICON_DRAW_CURRENT = 24,
  ICON_ERASE_CURRENT = 25,
};
