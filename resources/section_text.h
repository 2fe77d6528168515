#pragma once
// Reading and writing the fields of section lines. Tokens are separated by runs
// of blanks, tabs, carriage returns and line feeds. Numbers are read and written
// in the "C" form (decimal point) whatever the user's locale is; a token counts as
// a number only when the whole of it is one.

#include <wx/stream.h>
#include <wx/string.h>

#include <string>

class line_tokens {
public:
  explicit line_tokens(const wxString &text) : s_(text.wc_str()), n_(text.length()) {}

  bool at_end();
  // The next token; false at the end of the line.
  bool next(wxString *token);
  // The next token as a base-10 integer or a real. On false the position is
  // unchanged when the line had ended, and past the token otherwise.
  bool next_long(long *v);
  bool next_double(double *v);
  // Position of the next token, to go back to it.
  size_t mark();
  void rewind(size_t position) { i_ = position; }
  // The remaining tokens joined by single blanks (empty when none are left).
  wxString rest_joined();

private:
  bool span(size_t *begin, size_t *end);
  const wchar_t *s_;
  size_t n_;
  size_t i_ = 0;
};

bool token_to_long(const wchar_t *begin, const wchar_t *end, long *v);
bool token_to_double(const wchar_t *begin, const wchar_t *end, double *v);

// Appends a number in fixed notation with the given decimals ("%.*f" in the C locale).
void append_fixed(std::string &out, double v, int decimals);
// The shortest text that reads back as exactly v.
void append_exact(std::string &out, double v);
void append_long(std::string &out, long long v);
void append_ulong(std::string &out, unsigned long long v);
void append_text(std::string &out, const wxString &text); // UTF-8

// The warning that a name given to an item ("object", "landmark") is kept in
// another form: the one its line in a data file reads back.
wxString kept_name_warning(const char *item, const wxString &given, const wxString &kept);

// Warns that a section line was left out because a coordinate, normal or pose
// number in it is not finite or lies beyond the geometry bound; `where` names
// the line as the other messages of its section do, the line is quoted whole.
void warn_geometry_line(const char *where, const char *keyword, const wxString &text);
// How many lines warn_geometry_line has dropped since start-up: a caller that
// hands over one line tells from it whether the line was taken.
unsigned long geometry_lines_dropped();

// Writes the text and reports whether the stream is still good.
bool write_text(wxOutputStream &out, const std::string &text);
