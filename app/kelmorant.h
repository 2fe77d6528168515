#pragma once
// The application object and the process-wide globals it creates and deletes.

#include "core/version.h"

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/log.h>

#include <memory>
#include <string>
#include <vector>

class MainFrame;
class wxLocale;
struct command_line_plan;
class base_functor;

extern MainFrame *main_win;
extern wxLocale *applocale;

class MainWindow : public wxApp {
public:
  // Made before the toolkit starts: sets how the process's heap gives memory back.
  MainWindow();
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
  // The command line named an option the program lacks: OnInit said so and
  // started nothing, and the program ends with usage_status.
  static bool refused_command_line;
  // The arguments after the program name as the system gave them, set by
  // the program's entry: the toolkit is given stand-ins for those it would
  // misread.
  static std::vector<std::string> command_line;

private:
  // Ends a command-line script run: closes the main window without questions.
  void close_after_script();
  // Standard error as the log target of a command-line script run, from the start
  // of start-up to the end of the run (to exit when the run closes the program),
  // and the target it stands in for, given back then (the toolkit deletes that one);
  // the toolkit's failed checks go there too instead of to their box.
  void log_to_stderr();
  void end_log_to_stderr();
  std::unique_ptr<wxLog> stderr_log;
  wxLog *log_before_stderr = nullptr;
  wxAssertHandler_t assert_before_stderr = nullptr;
  void handle_command_line(const command_line_plan &plan);
};

wxDECLARE_APP(MainWindow);

// The whole program as its executable runs it: the command line, the
// toolkit's start-up, the main loop and the exit status.
int run_program(int argc, char **argv);
