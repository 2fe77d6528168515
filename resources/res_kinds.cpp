// The value kinds: their text forms, preferences in the configuration file, and
// the flag kind.

#include "resources/dq_resource.h"

#include "core/geometry_limits.h"

#include <wx/config.h>
#include <wx/log.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cwchar>

// --- preferences ---------------------------------------------------------------

namespace {

// A preference is stored under its keyword; an absent or empty keyword has no entry
// (an empty key would name the configuration's group, not a value).
bool pref_key(const wchar_t *key, wxString &out) {
  if (!config || !key || !*key) return false;
  out = key;
  return true;
}

// The first write of a preference missing from the file is flushed at once, so
// that after the first start the file holds every preference.
template <class T> void pref_read(const wchar_t *key, T &v) {
  wxString k;
  if (!pref_key(key, k)) return;
  T fallback = v;
  config->Read(k, &v, fallback);
}

template <class T> void pref_write(const wchar_t *key, const T &v) {
  wxString k;
  if (!pref_key(key, k)) return;
  config->Write(k, v);
  config->Flush();
}

} // namespace

void res_pref_read(const wchar_t *key, long &v) { pref_read(key, v); }
// A number that is not finite would be taken into the data file, which could
// not be read again: the setting keeps its default and the file gets it back.
void res_pref_read(const wchar_t *key, double &v) {
  const double fallback = v;
  pref_read(key, v);
  if (std::isfinite(v) || !std::isfinite(fallback)) return;
  wxLogWarning("The setting %s holds %s, which is not a finite number; it is set back to %s.", wxString(key),
               config->Read(wxString(key), wxString()), wxString::FromCDouble(fallback));
  v = fallback;
}
void res_pref_read(const wchar_t *key, bool &v) { pref_read(key, v); }
void res_pref_read(const wchar_t *key, wxString &v) { pref_read(key, v); }
void res_pref_write(const wchar_t *key, long v) { pref_write(key, v); }
void res_pref_write(const wchar_t *key, double v) { pref_write(key, v); }
void res_pref_write(const wchar_t *key, bool v) { pref_write(key, v); }
void res_pref_write(const wchar_t *key, const wxString &v) { pref_write(key, v); }

void res_template_message(const char *text) { wxLogError("%s", text); }

// --- text forms ------------------------------------------------------------------

namespace {

// The whole text as a base-10 long: optional leading white space and sign, nothing
// after the digits, within range.
bool parse_long(const wxString &text, long *out) {
  const wchar_t *s = text.wc_str();
  wchar_t *end = nullptr;
  errno = 0;
  long v = std::wcstol(s, &end, 10);
  if (end == s || *end != 0 || errno == ERANGE) return false;
  *out = v;
  return true;
}

wxString keyword_text(const wchar_t *name) { return name ? wxString(name) : wxString(); }

} // namespace

bool long_res_t::parse_value_no_changeprocs(const wxString &text) {
  long v;
  if (!parse_long(text, &v)) {
    if (text.empty()) return false;
    wxUniChar c = text[0];
    if (c == 'T' || c == 't')
      v = 1;
    else if (c == 'F' || c == 'f')
      v = 0;
    else
      return false;
  }
  write_no_changeprocs(v);
  return true;
}

wxString long_res_t::get_value_as_string() { return wxString::Format("%li", value); }

void long_res_t::write_out_value(wxTextOutputStream &out) {
  out << wxString::Format("%s %li", keyword_text(name), value) << endl;
}

bool double_res_t::takes(double v) const { return std::isfinite(v) && (!geometry || geometry_value_ok(v)); }

bool double_res_t::implement_change() {
  if (!takes(pending_value)) {
    wxLogWarning("%s keeps %s: it cannot hold %s.", keyword_text(name), wxString::FromCDouble(value),
                 wxString::FromCDouble(pending_value));
    pending_value = value;
    return false;
  }
  return typed_res_t<double>::implement_change();
}

bool double_res_t::parse_value_no_changeprocs(const wxString &text) {
  double v;
  if (text.empty() || !text.ToCDouble(&v) || !takes(v)) return false;
  write_no_changeprocs(v);
  return true;
}

wxString double_res_t::get_value_as_string() { return wxString::FromCDouble(value, 6); }

void double_res_t::write_out_value(wxTextOutputStream &out) {
  out << keyword_text(name) << ' ' << wxString::FromCDouble(value, 6) << endl;
}

bool_res_t::bool_res_t(bool value, const wchar_t *name, unsigned long file_mask, unsigned long group_mask)
    : typed_res_t<bool>(value, name, file_mask, group_mask) {
  // The store reads the script switch on every batch; keep it at hand.
  if (name && std::wcscmp(name, L"RES_IN_SCRIPT") == 0) in_script_res = this;
}

bool bool_res_t::parse_value_no_changeprocs(const wxString &text) {
  bool v;
  wxUniChar c = text.empty() ? wxUniChar(0) : text[0];
  if (c == 'T' || c == 't')
    v = true;
  else if (c == 'F' || c == 'f')
    v = false;
  else {
    long n;
    if (!parse_long(text, &n) || (n != 0 && n != 1)) return false;
    v = n == 1;
  }
  write_no_changeprocs(v);
  return true;
}

wxString bool_res_t::get_value_as_string() { return value ? "true" : "false"; }

void bool_res_t::write_out_value(wxTextOutputStream &out) {
  out << keyword_text(name) << (value ? " true" : " false") << endl;
}

bool wxString_res_t::parse_value_no_changeprocs(const wxString &text) {
  wxString v = text;
  v.Trim(true).Trim(false);
  write_no_changeprocs(v);
  return true;
}

wxString wxString_res_t::get_value_as_string() { return value; }

void wxString_res_t::write_out_value(wxTextOutputStream &out) { out << keyword_text(name) << ' ' << value << endl; }

// --- flags -----------------------------------------------------------------------

flag_res_t::flag_res_t(const wchar_t *name, unsigned long file_mask, unsigned long group_mask)
    : base_res_t(name, file_mask, group_mask) {
  undoable = true;
}

void flag_res_t::write_no_changeprocs(long e1, long e2, long e3, long e4) {
  ++write_count;
  written = true;
  merge_extents(e1, e2, e3, e4);
  assemble_worry_list();
}

void flag_res_t::write(long e1, long e2, long e3, long e4) {
  write_no_changeprocs(e1, e2, e3, e4);
  make_pending_writes_happen();
}

bool flag_res_t::implement_change() { return count_unsaved(record_for_undo(), false); }

bool flag_res_t::parse_value_no_changeprocs(const wxString &) {
  write_no_changeprocs(-1, -2, -2, -2);
  return true;
}

wxString flag_res_t::get_value_as_string() {
  wxLogError("Use of the get_value_as_string in a flag resource.\n");
  return wxString();
}

void flag_res_t::write_out_value(wxTextOutputStream &out) { out << keyword_text(name) << endl; }
