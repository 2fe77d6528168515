#pragma once
// Whether a dialog shows in a picture of the screen.

#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

// The dialog's area of the picture holds more than one colour: it is drawn, not blank.
inline void expect_drawn(const wxImage &shot, const wxRect &where, const char *name) {
  ASSERT_TRUE(shot.IsOk()) << name;
  ASSERT_FALSE(where.IsEmpty()) << name;
  ASSERT_TRUE(wxRect(shot.GetSize()).Contains(where)) << name;
  const unsigned char r0 = shot.GetRed(where.x + 2, where.y + where.height / 2);
  long differing = 0;
  for (int y = where.y; y < where.GetBottom(); y += 3)
    for (int x = where.x; x < where.GetRight(); x += 3)
      differing += shot.GetRed(x, y) != r0;
  EXPECT_GT(differing, 100) << name;
}
