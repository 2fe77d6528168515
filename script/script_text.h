#pragma once
// The text of one script line as the parser reads it: comments and tabs gone,
// tokens with their places in the line, quoted arguments, ranges and numbers.

#include <cstdint>
#include <vector>
#include <wx/string.h>

// One line after its comment is dropped, tabs made blanks and both ends trimmed,
// split at blanks into tokens; `next` is the first token not yet read.
struct script_line {
  wxString text;
  std::vector<wxString> tokens;
  std::vector<size_t> starts; // where each token begins in `text`
  size_t next = 0;

  explicit script_line(const wxString &raw);
  bool more() const { return next < tokens.size(); }
  // The next token, or an empty one when the line has none left.
  wxString take();
  // The text after the token before `next` and the one separator that follows
  // it; empty when nothing follows.
  wxString rest() const;
};

// Reads one argument, possibly quoted, and appends it to `text` (passed empty).
// False when the argument holds a stray quote, including a quote still open
// when the line's tokens run out.
bool CheckForQuotes(script_line &line, wxString &text);

// Marks in `flags` (one per item) the 1-based positions the range text selects;
// false when the text is no range (then every flag is true).
bool ParseRange(const wxString &text, std::vector<bool> &flags);

// The whole text as a decimal integer (blanks before it and a sign allowed).
bool decimal_integer(const wxString &text, int64_t *value);

// Splits at every one of `separators`; an empty piece between two separators
// counts, a trailing separator adds none.
std::vector<wxString> split_pieces(const wxString &text, const wxString &separators);
