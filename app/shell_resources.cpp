/*
 * Keeps the shell's preferences in the ini file and its run-time values in memory. The getters ask
 * `config` at each call, so a setter's change shows at the next read. Without a config, reads give
 * the default and writes do nothing.
 */
#include "app/shell_resources.h"

#include "app/kelmorant.h"

#include <wx/fileconf.h>

namespace {

shell_runtime runtime;
wxString unsaved_groups;

// A failed read also writes the default, so the key then appears in the ini file.
long read_long(const char *key, long def) {
  long v = def;
  if (config) {
    if (!config->Read(key, &v)) config->Write(key, def);
  }
  return v;
}

// Case is ignored, so "TRUE" and "1" both give true. Other text, such as "yes", gives the default
// and stays in the file as it is.
bool read_bool(const char *key, bool def) {
  if (!config) return def;
  wxString s;
  if (!config->Read(key, &s)) {
    config->Write(key, def ? "true" : "false");
    return def;
  }
  s = s.Lower();
  if (s == "true" || s == "1") return true;
  if (s == "false" || s == "0") return false;
  return def;
}

void write_bool(const char *key, bool v) {
  if (config) config->Write(key, v ? "true" : "false");
}

wxString read_string(const char *key, const wxString &def) {
  if (!config) return def;
  wxString s;
  if (!config->Read(key, &s)) {
    config->Write(key, def);
    return def;
  }
  return s;
}

} // namespace

long shell_icon_size() { return read_long("RES_ICON_SIZE", -1); }
bool shell_pressure_task() { return read_bool("RES_PRESSURE_TASK", false); }
bool shell_spine_task() { return read_bool("RES_SPINE_TASK", false); }
void shell_set_pressure_task(bool on) { write_bool("RES_PRESSURE_TASK", on); }
bool shell_expert_mode() { return read_bool("RES_EXPERT_MODE", false); }
void shell_set_expert_mode(bool on) { write_bool("RES_EXPERT_MODE", on); }
bool shell_undo_enabled() { return read_bool("RES_UNDO_ENABLED", true); }
long shell_display_features() { return read_long("RES_DISPLAY_FEATURES", 73100000); }
void shell_set_display_features(long value) {
  if (config) config->Write("RES_DISPLAY_FEATURES", value);
}
wxString shell_filename_stub() { return read_string("RES_FILENAME_STUB", "dorvanix_data"); }

wxString shell_version_address() { return read_string("VersionPageAddress", ""); }
wxString shell_version_address_2() { return read_string("VersionPageSecondAddress", ""); }
wxString shell_home_page() { return read_string("HomePageAddress", ""); }

shell_runtime &shell_values() { return runtime; }
// Assigns over the one shared object, so references from shell_values stay valid.
void reset_shell_values() {
  runtime = shell_runtime();
  unsaved_groups.clear();
}

// Appends to the caller's text, and leaves it untouched when returning false.
bool shell_file_needs_save(wxString &message) {
  if (unsaved_groups.empty()) return false;
  message += unsaved_groups;
  return true;
}

void shell_set_unsaved_for_test(const wxString &groups) { unsaved_groups = groups; }
