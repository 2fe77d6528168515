// Fields of section lines: tokens, C-locale numbers and their fixed text.

#include "resources/section_text.h"

#include "core/geometry_limits.h"

#include <wx/log.h>

#include <charconv>
#include <cstring>

namespace {

inline bool is_text_separator(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Narrows a token to ASCII for the number parsers; anything else is not a number.
bool narrow(const wchar_t *b, const wchar_t *e, char *buf, size_t room, size_t *len) {
  const size_t n = static_cast<size_t>(e - b);
  // The length, not a terminator, ends the copied text, yet a token must still be shorter than the
  // buffer: 63 characters at most for integers, 127 for reals.
  if (n == 0 || n >= room) return false;
  for (size_t k = 0; k < n; ++k) {
    if (b[k] > 127) return false;
    buf[k] = static_cast<char>(b[k]);
  }
  *len = n;
  return true;
}

} // namespace

bool token_to_long(const wchar_t *b, const wchar_t *e, long *v) {
  char buf[64];
  size_t n = 0;
  if (!narrow(b, e, buf, sizeof buf, &n)) return false;
  const char *p = buf;
  // strtol, and so the toolkit's reader, accepts a leading plus sign.
  if (*p == '+' && n > 1 && p[1] != '-') ++p;
  long r = 0;
  auto res = std::from_chars(p, buf + n, r, 10);
  // Parsing stops at the first character that does not fit, so "12x" ends short of the token's end
  // and is refused, as is a value too large for long; *v then keeps its old value.
  if (res.ec != std::errc() || res.ptr != buf + n) return false;
  *v = r;
  return true;
}

bool token_to_double(const wchar_t *b, const wchar_t *e, double *v) {
  char buf[128];
  size_t n = 0;
  if (!narrow(b, e, buf, sizeof buf, &n)) return false;
  const char *p = buf;
  // The parser takes a minus sign but no plus, so a plus is skipped here; in "+-5" it stays, which
  // refuses the token instead of reading -5.
  if (*p == '+' && n > 1 && p[1] != '-') ++p;
  double r = 0;
  // This format takes both "1.5" and "1e3", and also "inf" and "nan", so a caller that needs a
  // finite value must check it.
  auto res = std::from_chars(p, buf + n, r, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != buf + n) return false;
  *v = r;
  return true;
}

// Leaves the position just past the token: in "  ab c" the first call gives 2 and 4, the next 5
// and 6.
bool line_tokens::span(size_t *begin, size_t *end) {
  while (i_ < n_ && is_text_separator(s_[i_]))
    ++i_;
  if (i_ == n_) return false;
  *begin = i_;
  while (i_ < n_ && !is_text_separator(s_[i_]))
    ++i_;
  *end = i_;
  return true;
}

bool line_tokens::at_end() {
  while (i_ < n_ && is_text_separator(s_[i_]))
    ++i_;
  return i_ == n_;
}

size_t line_tokens::mark() {
  // Called for its side effect of skipping separators, so the position returned is that of a token
  // or the end.
  at_end();
  return i_;
}

bool line_tokens::next(wxString *token) {
  size_t b = 0, e = 0;
  if (!span(&b, &e)) return false;
  if (token) *token = wxString(s_ + b, e - b);
  return true;
}

bool line_tokens::next_long(long *v) {
  size_t b = 0, e = 0;
  if (!span(&b, &e)) return false;
  return token_to_long(s_ + b, s_ + e, v);
}

bool line_tokens::next_double(double *v) {
  size_t b = 0, e = 0;
  if (!span(&b, &e)) return false;
  return token_to_double(s_ + b, s_ + e, v);
}

wxString line_tokens::rest_joined() {
  wxString out;
  size_t b = 0, e = 0;
  while (span(&b, &e)) {
    if (!out.empty()) out += L' ';
    out.append(s_ + b, e - b);
  }
  return out;
}

void append_fixed(std::string &out, double v, int decimals) {
  char buf[400];
  // The largest double has 309 digits before the point, so with sign and point up to 89 decimals
  // always fit; a number that does not fit is written as 0.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) {
    out += "0";
    return;
  }
  out.append(buf, res.ptr);
}

void append_exact(std::string &out, double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ec == std::errc() ? res.ptr : buf);
}

void append_long(std::string &out, long long v) {
  char buf[32];
  // A 64-bit value takes at most 20 characters, so the result needs no check.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void append_ulong(std::string &out, unsigned long long v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void append_text(std::string &out, const wxString &text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  out.append(utf8.data(), utf8.length());
}

namespace {
unsigned long dropped_lines = 0;
} // namespace

unsigned long geometry_lines_dropped() { return dropped_lines; }

wxString kept_name_warning(const char *item, const wxString &given, const wxString &kept) {
  return wxString::Format("The %s name \"%s\" is kept as \"%s\", the form a data file reads back.", item, given, kept);
}

void warn_geometry_line(const char *where, const char *keyword, const wxString &text) {
  ++dropped_lines;
  wxLogWarning("Ignoring values that are not " GEOMETRY_RULE_TEXT " in %s line: %s %s", where, keyword, text);
}

bool write_text(wxOutputStream &out, const std::string &text) {
  if (!text.empty()) out.Write(text.data(), text.size());
  // Empty text writes nothing, so LastWrite would still tell of an earlier write and is not
  // compared; otherwise a short write counts as failure.
  return out.IsOk() && (text.empty() || out.LastWrite() == text.size());
}
