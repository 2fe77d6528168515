/*
 * Turns script text into tokens, arguments, numbers and position flags. script_line splits a line
 * once, after which take moves the index next along the tokens and rest reads the text behind the
 * last token taken. CheckForQuotes pulls tokens through take until an argument is complete, so it
 * leaves the line ready for the next argument. ParseRange works on plain text with split_pieces
 * and decimal_integer and writes into the caller's flags.
 */
#include "script/script_text.h"

#include <algorithm>

namespace {

bool is_separator(wxUniChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

script_line::script_line(const wxString &raw) {
  text = raw;
  const int hash = text.Find('#');
  // The cut is made before quotes are looked at, so a quoted argument cannot hold a #.
  if (hash != wxNOT_FOUND) text.Truncate((size_t)hash);
  text.Replace("\t", " ");
  text.Trim(true).Trim(false);
  const size_t n = text.length();
  for (size_t i = 0; i < n;) {
    while (i < n && is_separator(text[i]))
      ++i;
    if (i == n) break;
    const size_t start = i;
    while (i < n && !is_separator(text[i]))
      ++i;
    tokens.push_back(text.Mid(start, i - start));
    // Places count in the trimmed text, not in raw: "  param  x" becomes "param  x", with tokens
    // at 0 and 7.
    starts.push_back(start);
  }
}

wxString script_line::take() { return more() ? tokens[next++] : wxString(); }

wxString script_line::rest() const {
  if (next == 0 || next > tokens.size()) return wxString();
  // For "write  a b" with one token taken this is 0 + 5 + 1 = 6, so the rest is " a b", its second
  // blank kept.
  const size_t after = starts[next - 1] + tokens[next - 1].length() + 1;
  return after < text.length() ? text.Mid(after) : wxString();
}

// While text is empty the token is read as the start of the argument; after that it is read as the
// inside of a quoted one. The tokens "my and file" (quotes at the outer ends) join to my file.
// Tokens are joined by one blank, so a run of blanks inside quotes shrinks to one.
bool CheckForQuotes(script_line &line, wxString &text) {
  for (;;) {
    const bool had_token = line.more();
    const wxString token = line.take();
    const int quote = token.Find('"');
    if (text.empty()) {
      // A line with no token left also ends here, with true and an empty text.
      if (quote == wxNOT_FOUND) {
        text += token;
        return true;
      }
      if (quote != 0) {
        text += token;
        return false;
      }
      const wxString remainder = token.Mid(1);
      const int close = remainder.Find('"');
      if (close == wxNOT_FOUND) {
        text += remainder;
        continue;
      }
      // The closing quote has to end its token: "ab" is a whole argument, while "ab"c is refused
      // as a stray quote.
      if ((size_t)close + 1 == remainder.length()) {
        text += remainder.Left((size_t)close);
        return true;
      }
      text += "\"" + remainder;
      return false;
    }
    // Inside a quoted argument: a quote left open at the end of the line is stray.
    if (!had_token) return false;
    if (quote == wxNOT_FOUND) {
      text += " " + token;
      continue;
    }
    if ((size_t)quote + 1 == token.length()) {
      text += " " + token.Left((size_t)quote);
      return true;
    }
    text += " " + token;
    return false;
  }
}

std::vector<wxString> split_pieces(const wxString &text, const wxString &separators) {
  std::vector<wxString> pieces;
  wxString piece;
  for (wxUniChar c : text) {
    if (separators.Find(c) != wxNOT_FOUND) {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

bool decimal_integer(const wxString &text, int64_t *value) {
  long long v = 0;
  // On failure value is left untouched.
  if (text.empty() || !text.ToLongLong(&v, 10)) return false;
  *value = v;
  return true;
}

// Commas or semicolons part the items, and a minus or colon parts the numbers in one. "2-5" marks
// 2 to 5; "1:3:10" takes the middle number as the step and marks 1, 4, 7 and 10.
bool ParseRange(const wxString &text, std::vector<bool> &flags) {
  const int64_t count = (int64_t)flags.size();
  bool result = false;
  // Stepping stops before it could pass the last position, so a huge step
  // cannot overflow.
  auto select = [&](int64_t from, int64_t step, int64_t to) {
    // Ends outside the flags are clipped, so "0-3" marks 1 to 3.
    const int64_t last = std::min(to, count);
    for (int64_t i = std::max<int64_t>(from, 1); i <= last; i += step) {
      flags[(size_t)(i - 1)] = true;
      if (last - i < step) break;
    }
  };
  for (const wxString &item : split_pieces(text, ",;")) {
    const std::vector<wxString> pieces = split_pieces(item, "-:");
    int64_t f = 0, second = 0, third = 0;
    // The last items decide: "3,x" ends with every flag set and false, while in "x,3" the valid
    // item clears the flags again and leaves 3 alone, with true.
    if (pieces.empty() || !decimal_integer(pieces[0], &f)) {
      std::fill(flags.begin(), flags.end(), true);
      result = false;
      continue;
    }
    if (!result) std::fill(flags.begin(), flags.end(), false);
    result = true;
    const bool has_second = pieces.size() > 1 && decimal_integer(pieces[1], &second);
    const bool has_third = has_second && pieces.size() > 2 && decimal_integer(pieces[2], &third);
    if (!has_second) {
      if (f >= 1 && f <= count) flags[(size_t)(f - 1)] = true;
    } else if (!has_third) {
      select(f, 1, second);
    } else {
      // A step below 1 would never move forward, so it is raised to 1.
      select(f, std::max<int64_t>(second, 1), third);
    }
  }
  return result;
}
