/*
 * Hands each call, with its arguments unchanged, to the same method of the port held in `real`,
 * and returns that port's answer as it came. A derived port overrides just the call it wants to
 * act at, and can call the version here to go on to the real dialog.
 */
#pragma once
// A ui port that passes everything on to another (the running program's), for
// tests that act as the user at one moment of an operation and let the real
// dialogs do the rest.

#include "core/ui_port.h"

struct forwarding_port : ui_port {
  // Bound once, at construction, and not owned: the port behind it must outlive this object.
  ui_port &real;
  explicit forwarding_port(ui_port &port) : real(port) {}

  int question(const wxString &m, const wxString &c, bool x) override { return real.question(m, c, x); }
  bool confirm(const wxString &m, const wxString &c) override { return real.confirm(m, c); }
  void message(const wxString &m, const wxString &c) override { real.message(m, c); }
  // No progress state is kept here, so the order and pairing of the progress calls reach `real`
  // just as the caller made them.
  void progress_begin(const wxString &t, const wxString &m, int n, bool c) override { real.progress_begin(t, m, n, c); }
  bool progress_update(int value, const wxString &m) override { return real.progress_update(value, m); }
  bool progress_pulse(const wxString &m) override { return real.progress_pulse(m); }
  void progress_resume() override { real.progress_resume(); }
  void progress_end() override { real.progress_end(); }
  void let_events_through() override { real.let_events_through(); }
  int choice(const wxString &m, const wxString &c, const wxArrayString &i, int n) override {
    return real.choice(m, c, i, n);
  }
  wxString file_chooser(const wxString &m, const wxString &d, const wxString &f, const wxString &w, bool s,
                        int *i) override {
    // The pointer `i` goes through unchecked, so anything `real` stores there lands in the
    // caller's own variable, and a null arrives as null.
    return real.file_chooser(m, d, f, w, s, i);
  }
  wxString adding_file_chooser(const wxString &m, const wxString &d, const wxString &f, const wxString &w,
                               int *i) override {
    return real.adding_file_chooser(m, d, f, w, i);
  }
  wxArrayString files_chooser(const wxString &m, const wxString &d, const wxString &w, int *i) override {
    return real.files_chooser(m, d, w, i);
  }
  wxString dir_chooser(const wxString &m, const wxString &d) override { return real.dir_chooser(m, d); }
};
