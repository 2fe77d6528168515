#include "core/ui_port.h"

#include "core/asked_in_scripts.h"

#include <wx/defs.h>

namespace {

// Headless default: questions take their first answer, nothing is shown.
struct default_port final : ui_port {
  int question(const wxString &, const wxString &, bool) override { return wxYES; }
  bool confirm(const wxString &, const wxString &) override { return true; }
  void message(const wxString &, const wxString &) override {}
  void progress_begin(const wxString &, const wxString &, int, bool) override {}
  bool progress_update(int, const wxString &) override { return true; }
  bool progress_pulse(const wxString &) override { return true; }
  void progress_resume() override {}
  void progress_end() override {}
  int choice(const wxString &, const wxString &, const wxArrayString &, int initial) override { return initial; }
  wxString file_chooser(const wxString &, const wxString &, const wxString &, const wxString &, bool, int *) override {
    return wxString();
  }
  wxString dir_chooser(const wxString &, const wxString &) override { return wxString(); }
};

default_port the_default;
int asked_depth = 0;
ui_port *installed = &the_default;

} // namespace

ui_port &ui() { return *installed; }

wxArrayString ui_port::files_chooser(const wxString &message, const wxString &default_dir, const wxString &wildcard,
                                     int *filter_index) {
  wxArrayString paths;
  const wxString one = file_chooser(message, default_dir, wxString(), wildcard, false, filter_index);
  if (!one.empty()) paths.push_back(one);
  return paths;
}

ui_port &default_ui_port() { return the_default; }

ui_port *set_ui_port(ui_port *port) {
  ui_port *old = installed;
  installed = port ? port : &the_default;
  return old;
}

asked_in_scripts::asked_in_scripts() { ++asked_depth; }
asked_in_scripts::~asked_in_scripts() { --asked_depth; }
bool asked_in_scripts::active() { return asked_depth > 0; }
