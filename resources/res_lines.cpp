// Resource lines and files: reading one keyword line into its resource, writing
// every resource of a file kind, the value query of scripts, and the decimal text
// of unsigned 64-bit numbers.

#include "resources/dq_resource.h"

#include <wx/log.h>
#include <wx/wfstream.h>

#include <limits>

namespace {

inline bool is_separator(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
inline bool is_space(wchar_t c) { return is_separator(c) || c == L'\v' || c == L'\f'; }

// A file that is no keyword file at all (image data chosen as a data file) would
// give a debug line for each of its lines: after this many ignored lines in a row
// one more line says the rest go unlisted, and a listed line shows its start only.
constexpr long ignored_lines_listed = 20;
constexpr size_t ignored_line_shown = 200;

void note_ignored(const char *what, const wxString &line) {
  const long n = ++base_res_t::ignored_in_a_row;
  if (n <= ignored_lines_listed)
    wxLogDebug("parse_no_changeprocs: %s %s", what,
               line.length() > ignored_line_shown ? line.Left(ignored_line_shown) + "..." : line);
  else if (n == ignored_lines_listed + 1)
    wxLogDebug("parse_no_changeprocs: more lines are ignored; they are not listed");
}

// Where the keyword of a line starts (*k0) and ends (*k1); false for a blank line.
bool keyword_of(const wchar_t *s, size_t n, size_t *k0, size_t *k1) {
  size_t i = 0;
  while (i < n && is_separator(s[i]))
    ++i;
  if (i == n) return false;
  *k0 = i;
  while (i < n && !is_separator(s[i]))
    ++i;
  *k1 = i;
  return true;
}

} // namespace

long base_res_t::ignored_in_a_row = 0;

base_res_t *base_res_t::line_resource(const wxString &line) {
  size_t k0 = 0, k1 = 0;
  const wchar_t *s = line.wc_str();
  return keyword_of(s, line.length(), &k0, &k1) ? find_named_resource(s + k0, k1 - k0) : nullptr;
}

bool base_res_t::parse_no_changeprocs(const wxString &line, unsigned long mask) {
  const wchar_t *s = line.wc_str();
  const size_t n = line.length();
  size_t k0 = 0, i = 0;
  if (!keyword_of(s, n, &k0, &i)) return true;

  base_res_t *r = find_named_resource(s + k0, i - k0);
  if (!r) {
    note_ignored("Unable to parse", line);
    return true;
  }
  if (mask != MASK_ALL_FILES && !(mask & r->file_mask)) {
    note_ignored("Unexpected input in this sort of file:", line);
    return true;
  }
  ignored_in_a_row = 0;

  // The value text starts after the one separator that ended the keyword.
  if (i < n) ++i;
  while (i < n && is_space(s[i]))
    ++i;
  size_t end = n;
  if (in_script())
    while (end > i && is_space(s[end - 1]))
      --end;
  const wxString value(s + i, end - i);

  const bool ok = r->parse_proc ? r->parse_proc(value) : r->parse_value_no_changeprocs(value);
  // A value read from a file counts as saved, but a data-file resource is saved
  // only by the data file itself, not by a settings, volume or material file.
  const bool data_resource = r->file_mask & (MASK_DATA_HEADER | MASK_DATA_BODY);
  const bool data_read = mask & (MASK_DATA_HEADER | MASK_DATA_BODY);
  if (ok && !undoing && !redoing && mask != MASK_ALL_FILES && (!data_resource || data_read)) r->count_as_saved();
  return ok;
}

bool base_res_t::write_out_to_file(wxOutputStream &stream, unsigned long file_mask, unsigned long group_mask) {
  wxTextOutputStream text(stream, wxEOL_UNIX, wxConvUTF8);
  base_res_t *last = nullptr;
  for (base_res_t *r = all_resources; r; r = r->next_resource) {
    if (!(file_mask & r->file_mask) || !(group_mask & r->group_mask)) continue;
    bool ok;
    if (r->write_out_proc) {
      ok = r->write_out_proc(stream);
    } else {
      r->write_out_value(text);
      ok = stream.IsOk();
    }
    if (!ok) {
      wxLogError("Error writing out resource: %s\n", r->name ? wxString(r->name) : wxString());
      return false;
    }
    last = r;
  }
  // Buffered file streams report a full disk only when flushed.
  stream.Sync();
  bool ok = stream.IsOk();
  if (auto *file = dynamic_cast<wxFFileOutputStream *>(&stream))
    ok = ok && file->GetFile()->Flush() && !file->GetFile()->Error();
  if (!ok && last) {
    wxLogError("Error writing out resource: %s\n", last->name ? wxString(last->name) : wxString());
    return false;
  }
  return ok;
}

wxString base_res_t::get_as_string(wxString keyword) {
  base_res_t *r = find_named_resource(keyword);
  if (!r) {
    wxLogDebug("get_as_string: Unable to parse RES_NAME: %s", keyword);
    return wxString();
  }
  wxString text = r->get_value_as_string();
  if (text.empty()) {
    wxLogDebug("get_as_string: Unable to convert RES_NAME '%s' value to string.", keyword);
    return wxString();
  }
  return text;
}

bool wxStringToULongLong(const wxString &text, unsigned long long *number) {
  *number = 0;
  const wchar_t *s = text.wc_str();
  const size_t n = text.length();
  size_t i = 0;
  while (i < n && !(s[i] >= L'0' && s[i] <= L'9'))
    ++i;
  if (i == n) return false;
  // A minus sign before the digits (blanks between allowed) makes no unsigned number.
  for (size_t j = i; j > 0; --j) {
    if (s[j - 1] == L'-') return false;
    if (s[j - 1] != L' ' && s[j - 1] != L'\t') break;
  }
  unsigned long long v = 0;
  constexpr unsigned long long max = std::numeric_limits<unsigned long long>::max();
  for (; i < n && s[i] >= L'0' && s[i] <= L'9'; ++i) {
    unsigned d = (unsigned)(s[i] - L'0');
    if (v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  *number = v;
  return true;
}

wxString ULongLongTowxString(const unsigned long long &number) { return wxString::Format("%llu", number); }
