#pragma once
// A ui port that records questions and answers them from a script.

#include "core/ui_port.h"

#include <wx/defs.h>

#include <vector>

struct scripted_port final : ui_port {
  int answer = wxYES;
  std::vector<wxString> questions, captions;
  int question(const wxString &message, const wxString &caption, bool) override {
    questions.push_back(message);
    captions.push_back(caption);
    return answer;
  }
  void message(const wxString &, const wxString &) override {}
  void progress_begin(const wxString &, const wxString &, int, bool) override {}
  bool progress_update(int, const wxString &) override { return true; }
  void progress_end() override {}
  int choice(const wxString &, const wxString &, const wxArrayString &, int initial) override { return initial; }
  wxString file_chooser(const wxString &, const wxString &, const wxString &, const wxString &, bool) override {
    return "";
  }
};

// Installs a port for the life of the guard.
struct port_guard {
  ui_port *old;
  explicit port_guard(ui_port *p) : old(set_ui_port(p)) {}
  ~port_guard() { set_ui_port(old); }
};
