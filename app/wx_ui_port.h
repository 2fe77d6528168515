#pragma once
// The ui port of the running program: the engines' questions, notices, progress and
// choosers as wx dialogs on the main window. While a script runs it opens none: a
// question takes its default answer (unless it is one asked in scripts too),
// notices and progress go to the log.

#include "core/ui_port.h"

#include <memory>
#include <vector>

class wxProgressDialog;
class wxWindow;

class wx_ui_port final : public ui_port {
public:
  wx_ui_port();
  ~wx_ui_port() override;

  int question(const wxString &message, const wxString &caption, bool cancel) override;
  bool confirm(const wxString &message, const wxString &caption) override;
  void message(const wxString &message, const wxString &caption) override;
  void progress_begin(const wxString &title, const wxString &message, int maximum, bool can_cancel) override;
  bool progress_update(int value, const wxString &message) override;
  bool progress_pulse(const wxString &message) override;
  void progress_resume() override;
  void progress_end() override;
  void let_events_through() override;
  int choice(const wxString &message, const wxString &caption, const wxArrayString &items, int initial) override;
  wxString file_chooser(const wxString &message, const wxString &default_dir, const wxString &default_file,
                        const wxString &wildcard, bool save, int *filter_index = nullptr) override;
  wxString adding_file_chooser(const wxString &message, const wxString &default_dir, const wxString &default_file,
                               const wxString &wildcard, int *filter_index) override;
  wxArrayString files_chooser(const wxString &message, const wxString &default_dir, const wxString &wildcard,
                              int *filter_index) override;
  wxString dir_chooser(const wxString &message, const wxString &default_dir) override;

  // Closes every progress bar still open.
  void close_progress();

private:
  struct bar {
    std::unique_ptr<wxProgressDialog> dialog; // null while a script runs
    int maximum;
  };
  // Progress may nest (a file's frames load inside the file's own progress): the
  // innermost bar is last.
  std::vector<bar> bars_;
};

// The window the dialogs belong to: the main window once it exists.
wxWindow *dialog_parent();
// True while a script runs: no dialog may open.
bool dialogs_silenced();

// Start-up installs the program's port once the main window exists; the main window
// removes it as it goes, restoring the port that was installed before, unless another
// has replaced it since. Removing closes any progress bar left open.
void install_dialog_port();
void remove_dialog_port();
