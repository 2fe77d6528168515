#pragma once
// A message laid out for a box on the screen: its lines broken so that none is
// wider than the box may be. Kept apart from the boxes so that the breaking is
// tested without a display.

#include <wx/string.h>

#include <functional>

// The width of a text in pixels, as the box's font draws it.
using text_width_fn = std::function<int(const wxString &)>;

// The text with a line break put wherever a line would be wider than
// `max_width`: after the last blank that lets the line fit, else (a long path
// or word) after the last '/', '\\', '_', '-', ',' or '.' that does, else
// where the width runs out. Breaks of the text's own are kept, and nothing is
// dropped but the blanks at which a line was broken.
wxString wrap_message(const wxString &text, int max_width, const text_width_fn &width_of);
// Only the words (runs without blanks) wider than `max_width` broken so, for a
// box that breaks lines at blanks itself.
wxString break_long_words(const wxString &text, int max_width, const text_width_fn &width_of);

// The width a message box's text may take on a screen area of that size: a
// readable measure (at most `preferred`), widened where the text would else be
// taller than the area, and never beyond the area less the box's own margins.
// `lines_at` gives the number of lines the text takes at a width, and
// `line_height` the height of one.
int message_width(int area_width, int area_height, int preferred, const std::function<int(int)> &lines_at,
                  int line_height);
