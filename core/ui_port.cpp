/*
 * Holds the one port that questions go to, starting with a headless default, and a count of the
 * asked_in_scripts objects now alive.
 */
#include "core/ui_port.h"

#include "core/asked_in_scripts.h"

#include <wx/defs.h>

namespace {

headless_port the_default;
int asked_depth = 0;
ui_port *installed = &the_default;

} // namespace

ui_port &ui() { return *installed; }

wxArrayString ui_port::files_chooser(const wxString &message, const wxString &default_dir, const wxString &wildcard,
                                     int *filter_index) {
  wxArrayString paths;
  const wxString one = file_chooser(message, default_dir, wxString(), wildcard, false, filter_index);
  // A cancelled chooser gives an empty list, not one empty name.
  if (!one.empty()) paths.push_back(one);
  return paths;
}

ui_port &default_ui_port() { return the_default; }

ui_port *set_ui_port(ui_port *port) {
  ui_port *old = installed;
  installed = port ? port : &the_default;
  return old;
}

// Counting lets nested objects overlap: active() stays true until the last is destroyed.
asked_in_scripts::asked_in_scripts() { ++asked_depth; }
asked_in_scripts::~asked_in_scripts() { --asked_depth; }
bool asked_in_scripts::active() { return asked_depth > 0; }
