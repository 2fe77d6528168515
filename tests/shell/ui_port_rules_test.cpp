/*
 * Checks how a closing button becomes an answer, how message text becomes a one-line note for a
 * script, and how progress numbers are kept within the bar. The calls take plain values, so no
 * window is opened.
 */
#include "app/logic/ui_port_rules.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

TEST(ui_port_rules, the_button_pressed_gives_the_answer) {
  struct {
    int button;
    // Tells whether the dialog offered Cancel: closing without a button gives Cancel if so,
    // otherwise No.
    bool cancel;
    int answer;
  } cases[] = {
      {wxID_YES, false, wxYES},
      {wxID_NO, false, wxNO},
      {wxID_YES, true, wxYES},
      {wxID_NO, true, wxNO},
      {wxID_CANCEL, true, wxCANCEL},
      // Closed without a button: never Yes unasked.
      {wxID_CANCEL, false, wxNO},
      {wxID_NONE, false, wxNO},
      {wxID_NONE, true, wxCANCEL},
  };
  for (auto c : cases)
    EXPECT_EQ(question_answer(c.button, c.cancel), c.answer) << c.button << " " << c.cancel;
}

TEST(ui_port_rules, script_notes_are_one_line) {
  // Each run of line breaks becomes one blank, and one at the end is dropped.
  EXPECT_EQ(script_note("Undo and Redo memory", "Undo/Redo is currently enabled.\n\nUndo list: 10 bytes\n"),
            "Undo and Redo memory: Undo/Redo is currently enabled. Undo list: 10 bytes");
  EXPECT_EQ(script_note("File Open", ""), "File Open: ");
  EXPECT_EQ(unasked_question_note("Sort DICOM frames", "Not in order.\n\nSort?", wxYES),
            "Sort DICOM frames: Not in order. Sort? (not asked during a script: Yes)");
  EXPECT_EQ(unasked_question_note("Close", "Save?", wxCANCEL), "Close: Save? (not asked during a script: Cancel)");
  EXPECT_EQ(unasked_question_note("Cortical Surface Found", "Delete it?", wxOK),
            "Cortical Surface Found: Delete it? (not asked during a script: OK)");
}

TEST(ui_port_rules, progress_values_stay_on_the_bar) {
  struct {
    // A maximum of 0 still gives a range of 1, so 3 of 0 is placed at 1.
    int value, maximum, range, placed;
  } cases[] = {{5, 10, 10, 5}, {10, 10, 10, 10}, {11, 10, 10, 10}, {-1, 10, 10, 0}, {0, 0, 1, 0}, {3, 0, 1, 1}};
  for (auto c : cases) {
    EXPECT_EQ(progress_range(c.maximum), c.range) << c.maximum;
    EXPECT_EQ(progress_value(c.value, c.maximum), c.placed) << c.value << " of " << c.maximum;
  }
}
