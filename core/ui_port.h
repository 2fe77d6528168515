#pragma once
// The engines never open a window. Whatever they must ask or tell the user goes
// through this port; the GUI installs one backed by wx dialogs, tests install a
// scripted double, and with none installed every question takes its default.

#include <wx/arrstr.h>
#include <wx/defs.h>
#include <wx/string.h>

struct ui_port {
  virtual ~ui_port() = default;
  // Yes/No (or Yes/No/Cancel when cancel is true) question: wxYES, wxNO or wxCANCEL.
  virtual int question(const wxString &message, const wxString &caption, bool cancel) = 0;
  // A confirmation with OK and Cancel: true for OK.
  virtual bool confirm(const wxString &message, const wxString &caption) = 0;
  // A notice the user must see (information box in the GUI).
  virtual void message(const wxString &message, const wxString &caption) = 0;
  // Progress: begin, then update with a value in [0, maximum] (false = the user cancelled).
  virtual void progress_begin(const wxString &title, const wxString &message, int maximum, bool can_cancel) = 0;
  virtual bool progress_update(int value, const wxString &message) = 0;
  // Shows that work goes on when its share done is unknown; false once the user
  // has cancelled, like progress_update.
  virtual bool progress_pulse(const wxString &message) = 0;
  // After the user cancelled one step of a bar whose later steps go on:
  // updates answer true again until the next Cancel.
  virtual void progress_resume() = 0;
  virtual void progress_end() = 0;
  // Lets pending events through once during a long operation on the event
  // thread (views repaint, the progress dialog's Cancel answers); no other
  // command can start meanwhile. Nothing happens without a display.
  virtual void let_events_through() {}
  // One choice from a list: its index, or -1 when cancelled.
  virtual int choice(const wxString &message, const wxString &caption, const wxArrayString &items, int initial) = 0;
  // A file name to open or save; empty when cancelled. When filter_index is
  // given it holds the filter shown first and receives the one chosen.
  virtual wxString file_chooser(const wxString &message, const wxString &default_dir, const wxString &default_file,
                                const wxString &wildcard, bool save, int *filter_index = nullptr) = 0;
  // A file name to save to where an existing file is added to, not replaced:
  // the chooser asks nothing before one. A port without such a chooser offers
  // its save chooser.
  virtual wxString adding_file_chooser(const wxString &message, const wxString &default_dir,
                                       const wxString &default_file, const wxString &wildcard, int *filter_index) {
    return file_chooser(message, default_dir, default_file, wildcard, true, filter_index);
  }
  // Several files to open, in the order chosen; none when cancelled. The
  // filter index works as for file_chooser. A port that offers one file at a
  // time answers with that one.
  virtual wxArrayString files_chooser(const wxString &message, const wxString &default_dir, const wxString &wildcard,
                                      int *filter_index);
  // A directory; empty when cancelled.
  virtual wxString dir_chooser(const wxString &message, const wxString &default_dir) = 0;
};

// The headless answers: every question its first answer (Yes, OK, the choice
// offered first), no chooser a name, nothing shown. The default port; a port
// that answers a few questions otherwise derives from it.
struct headless_port : ui_port {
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

// The installed port (never null: a default one answers with the defaults).
ui_port &ui();
// Installs a port; nullptr restores the default one. Returns the previous one.
ui_port *set_ui_port(ui_port *port);
// The default port, for a port that must answer as if no one were asked.
ui_port &default_ui_port();
