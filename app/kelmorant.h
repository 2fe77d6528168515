#pragma once
// The application object and the process-wide globals it creates and deletes.

#include "core/version.h"

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/log.h>

#include <memory>

class MainFrame;
class wxLocale;
class base_functor;

extern MainFrame *main_win;
extern wxLocale *applocale;

class MainWindow : public wxApp {
public:
  bool OnInit() override;
  int OnExit() override;
  // The main loop's status, or 1 after a command-line script run that failed.
  int OnRun() override;
  void OnFatalException() override;

  // Start-up with the arguments after the program name; OnInit passes the command
  // line, tests call it directly. Returns false only when the system check fails.
  bool start_up(const wxArrayString &args);
  // The exit half: deletes the globals in their order. Safe to call twice.
  void delete_globals();

  void OnIdle(wxIdleEvent &event);
  void main_window_changed();

  // The directory of the executable (from /proc/self/exe; the arguments are unused and
  // kept for the callers that pass the program's path and working directory).
  static wxString wxFindAppPath(const wxString &argv0, const wxString &cwd);

  // The new-version note before one day after the release reference date, the online
  // check from then on (start is the start-up time).
  void version_reminder(const wxDateTime &start);

  bool idle_handler_bound = false;
  // The length watcher of the idle resource.
  base_functor *change_functor = nullptr;

  // 1 once a command-line script run that closes the program has failed.
  int exit_status = 0;

private:
  // Ends a command-line script run: closes the main window without questions.
  void close_after_script();
  // Standard error as the log target on the way out of a script run, and the
  // target it stands in for, given back at exit (the toolkit deletes that one).
  std::unique_ptr<wxLog> exit_log;
  wxLog *log_before_exit = nullptr;
  void handle_command_line(const wxArrayString &args);
};

wxDECLARE_APP(MainWindow);
