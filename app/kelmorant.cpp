#include "app/kelmorant.h"
#include "analysis/grassfire.h"
#include "analysis/reslice_internals.h"
#include "analysis/thickness.h"
#include "core/file_names.h"
#include "resources/ini_config.h"
#include "resources/object_bookkeeping.h"
#include "resources/write_gate.h"
#include "surface/fit_model.h"
#include "surface/surf_plane_cut.h"
#include "surface/surface_interp.h"
#include "volume/colour_tables.h"
#include "volume/image_frame_hooks.h"
#include "volume/object_hooks.h"
#include "volume/volume_startup.h"

#include "app/first_pictures.h"
#include "app/fitted_log.h"
#include "app/logic/shell_logic.h"
#include "app/main_frame.h"
#include "app/web_settings.h"
#include "app/wx_ui_port.h"
#include "core/dynabuf.h"
#include "core/heap_policy.h"
#include "resources/res_catalogue.h"
#include "script/script_names.h"
#include "ui/script_watch.h"
#include "views/gl_globals.h"
#include "views/message_box.h"

#include <cstdio>
#include <unistd.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/glcanvas.h>
#include <wx/html/helpctrl.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/platinfo.h>
#include <wx/progdlg.h>
#include <wx/sysopt.h>
#include <wx/utils.h>

MainFrame *main_win = nullptr;
wxLocale *applocale = nullptr;

MainWindow::MainWindow() { keep_freed_heap_memory(); }

bool MainWindow::refused_command_line = false;
std::vector<std::string> MainWindow::command_line;

bool MainWindow::OnInit() {
  wxArrayString left;
  for (int i = 1; i < argc; ++i)
    left.push_back(argv[i]);
  const wxArrayString args = program_arguments(left, command_line);
  // An option the program lacks is answered where it was given, before any
  // window: the user meant something else.
  if (const command_line_plan plan = plan_command_line(args); plan.refused) {
    script_line_to_stderr(command_line_message(plan));
    refused_command_line = true;
    return false;
  }
  return start_up(args);
}

bool MainWindow::start_up(const wxArrayString &args) {
  applocale = new wxLocale;
  applocale->Init("C", "en", "C", false);
  // The toolkit's start-up put its own file name conversion in place.
  install_file_name_conversion();
  wxHandleFatalExceptions(true);

  const wxOperatingSystemId os = wxGetOsVersion();
  if (!(os & wxOS_UNIX_LINUX) && !(os & wxOS_WINDOWS)) {
    wxLogError("This version of Kelmorant requires at least Windows 7.");
    return false;
  }

  install_fitted_log();
  const wxDateTime start = wxDateTime::Now();
  // No one may be there to close a message box in a script run from the command
  // line: whatever is logged from the start (a settings folder that cannot be
  // written, a missing help book) goes to standard error.
  command_line_plan plan = plan_command_line(args);
  check_command_file(args, &plan);
  if (plan.kind == command_file_kind::script || plan.run_script_after) log_to_stderr();
  // A settings folder that is not there is said first, before the preferences
  // fail to be written to it.
  if (settings_folder_missing(args)) {
    wxLogWarning("%s", command_line_message(plan));
    plan.unused.clear();
  }

  const config_location where = choose_config_location(args, wxGetHomeDir());
  prepare_config_location(where);
  auto *ini = new ini_config(where.ini_file, wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_NO_ESCAPE_CHARACTERS, wxConvAuto());
  config = ini;
  // Every preference reads (and may add) its value as the catalogue is made:
  // the file is written once afterwards, not once for each.
  ini->hold_flushes(true);

  if (!wxFileSystem::HasHandlerForPath("x.zip#zip:y")) wxFileSystem::AddHandler(new wxArchiveFSHandler);
  // The help pages' type comes from their ".htm" names through the toolkit's own
  // table: the desktop's type database may call them XHTML, which the help
  // window would show as plain mark-up.
  wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);

  wxBusyCursor busy;
  wxProgressDialog progress("Initialising Kelmorant", "Setting up internal resources ...", 100, nullptr,
                            wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH | wxSTAY_ON_TOP);
  progress.Raise();

  install_thickness_record();
  install_fit_model_record();
  install_surface_record();
  install_reslice_engine();
  res = new resource_t;
  ini->hold_flushes(false);
  // The start-up writes keep no values, write no preferences and count no unsaved changes.
  base_res_t::set_loading_file(true);
  if (res->RES_SPINE_TASK->read(nullptr)) res->RES_PRESSURE_TASK->write(true);
  res->RES_SCRIPT_FILENAME->write(wxFileName::DirName(where.config_dir));
  res->RES_DEBUG_FILENAME->write(wxFileName::DirName(where.config_dir));
  const save_names names = default_save_names(where.config_dir, res->RES_FILENAME_STUB->read(nullptr));
  res->RES_ASCII_FILENAME->write(wxFileName(names.dq));
  res->RES_BIN_IM_FILENAME->write(wxFileName(names.dxi).GetFullName());
  res->RES_CONFIG_DIR->write(where.ini_dir);
  res->RES_EXEC_DIR->write(wxFindAppPath(argc > 0 ? wxString(argv[0]) : wxString(), wxGetCwd()));

  static const int attributes[15] = {WX_GL_RGBA,
                                     WX_GL_DOUBLEBUFFER,
                                     WX_GL_DEPTH_SIZE,
                                     16,
                                     WX_GL_MIN_ALPHA,
                                     8,
                                     WX_GL_MIN_RED,
                                     8,
                                     WX_GL_MIN_GREEN,
                                     8,
                                     WX_GL_MIN_BLUE,
                                     8,
                                     WX_GL_SAMPLE_BUFFERS,
                                     0,
                                     0};
  wxglcanvas_attrib_list = new int[16];
  std::copy(attributes, attributes + 15, wxglcanvas_attrib_list);
  wxglcanvas_attrib_list[15] = 0;

  bufp = new dynabuf(500);
  colourmap = new globcmap_t;
  // Empty objects with their default colours and names, and an empty image
  // description whose 16-bit frames window through the volume code.
  clear_object(true, true, true, -1, -1, -1);
  install_volume_code();
  install_image_frame_hooks();
  // Structures imported from files are traced by the segmentation code; the
  // masks and label volumes exported are filled from the surfaces' cuts.
  volume_object_hooks().contours_from_binary = &grassfire::discover_contours_from_binary;
  volume_object_hooks().surface_rows = &surface_rows;

  progress.Update(40, "Creating windows ...");
  progress.Raise();
  const wxRect area = wxDisplay(0u).GetClientArea();
  main_win = new MainFrame(L"kelmorant", area.x, area.y, area.width, area.height);
  set_main_window(main_win);
  // From here the engines' questions, notices and progress are dialogs on the main window.
  install_dialog_port();

  // The idle handler is bound only while something watches the idle resource.
  change_functor = new pmf_functor<MainWindow>(this, &MainWindow::main_window_changed);
  idle_handler_bound = false;
  if (res->RES_IDLE_EVENT->read_worrylist_length(change_functor) != 0) {
    main_win->Bind(wxEVT_IDLE, &MainWindow::OnIdle, this);
    idle_handler_bound = true;
  }

  progress.Update(80, "Initialising graphics system ...");
  progress.Raise();
  progress.Update(100, "");

  SetTopWindow(main_win);
  wxCommandEvent none;
  main_win->OnGUI3D(none);
  main_win->Show();

  base_res_t::set_loading_file(false);
  base_res_t::cancel_kept_values();
  if (res->RES_UNDO_ENABLED->read(nullptr)) base_res_t::enable_undo();

  if (plan.kind != command_file_kind::none || plan.run_script_after) draw_first_pictures(*main_win);
  handle_command_line(plan);
  if (!main_win->closing_after_script) version_reminder(start);
  return true;
}

void MainWindow::handle_command_line(const command_line_plan &plan) {
  // One message, shown whole before anything is opened: several would be
  // listed by their first lines only, under the last one.
  if (!plan.unused.empty()) {
    wxLogWarning("%s", command_line_message(plan));
    wxLog::FlushActive();
  }
  switch (plan.kind) {
  case command_file_kind::data_file:
    main_win->try_read_dorvanix_file(plan.file);
    break;
  case command_file_kind::script: {
    // The run lasts until the program ends: what it keeps guarded for the
    // documents it closed stays guarded from the configuration written last.
    const write_gate_run guarded;
    main_win->ScriptBatchRun(plan.file, plan.script_output);
    close_after_script();
    return;
  }
  case command_file_kind::image_file:
    main_win->try_read_other_file(plan.file);
    break;
  case command_file_kind::none:
    break;
  }
  if (plan.run_script_after) {
    const write_gate_run guarded;
    main_win->ScriptBatchRun(plan.file, plan.after_script_output);
    if (plan.close_after_script_option) {
      close_after_script();
      return;
    }
    end_log_to_stderr(); // the program stays open for its user
    // Its run's messages went to standard error: a script refused whole is
    // told in the window too.
    if (wxFileExists(plan.file))
      if (const wxString why = script_text_refusal(plan.file); !why.empty())
        wxLogError("%s", script_not_run_text(plan.file, why));
  }
}

namespace {

// The toolkit's own check failures are reported as the log's are, instead of in
// its modal box.
void assert_to_stderr(const wxString &file, int line, const wxString &func, const wxString &cond, const wxString &msg) {
  std::fprintf(stderr, "%s(%d): assertion \"%s\" failed in %s(): %s\n", (const char *)file.utf8_str(), line,
               (const char *)cond.utf8_str(), (const char *)func.utf8_str(), (const char *)msg.utf8_str());
}

// What is logged around a command-line script run, at every level, reaches
// standard error as the run's own lines do: a file name's byte that is no
// character of the locale written by its value.
class stderr_lines_log final : public wxLog {
protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString &msg) override { script_line_to_stderr(msg); }
};

} // namespace

void MainWindow::log_to_stderr() {
  if (stderr_log) return;
  stderr_log = std::make_unique<stderr_lines_log>();
  log_before_stderr = wxLog::SetActiveTarget(stderr_log.get());
  assert_before_stderr = wxSetAssertHandler(&assert_to_stderr);
}

void MainWindow::end_log_to_stderr() {
  if (!stderr_log) return;
  if (wxLog::GetActiveTarget() == stderr_log.get()) wxLog::SetActiveTarget(log_before_stderr);
  wxSetAssertHandler(assert_before_stderr);
  stderr_log.reset();
  log_before_stderr = nullptr;
  assert_before_stderr = nullptr;
}

void MainWindow::close_after_script() {
  exit_status = main_win->script_batch_ok ? 0 : 1;
  // Nothing may wait for the user on the way out.
  log_to_stderr();
  main_win->closing_after_script = true;
  wxCloseEvent close;
  close.SetCanVeto(true);
  main_win->OnClose(close);
}

int MainWindow::OnRun() {
  const int status = wxApp::OnRun();
  return exit_status != 0 ? exit_status : status;
}

void MainWindow::version_reminder(const wxDateTime &start) {
  const long minutes = minutes_since_release_reference(start);
  wxCommandEvent none;
  if (version_check_due(minutes)) {
    // With no version page address set this only warns that the page could not be read.
    if (!version_page_address().empty() || !version_page_second_address().empty()) main_win->OnHelpUpdate(none);
    return;
  }
  const version_note note = plan_version_note(res->RES_DISPLAY_FEATURES->read(nullptr));
  if (!note.show) return;
  message_box_request request;
  request.caption = "Kelmorant version history";
  request.message = wxString::Format("This is a new version of Kelmorant.\n\nPlease take a look at the new features "
                                     "and bug fixes.\nThis message will be displayed %li more time(s).",
                                     note.remaining);
  request.style = wxOK | wxCANCEL | wxICON_INFORMATION;
  request.cancel_label = "Don't display again";
  const int answer = show_message_box(main_win, request);
  res->RES_DISPLAY_FEATURES->write(answer == wxID_OK ? note.value_on_ok : note.value_on_stop);
  main_win->help_page = "versions.htm";
  main_win->OnHelpIndex(none);
}

int MainWindow::OnExit() {
  // The ini file is written as the globals go: a failure to write it still
  // reaches standard error.
  delete_globals();
  end_log_to_stderr();
  return 0;
}

void MainWindow::delete_globals() {
  // Order: the idle watcher, the colour tables, the frame buffer, the
  // catalogue with the document, the ini file (written as it is deleted), the GL
  // attribute list and the locale.
  if (change_functor) {
    if (res) res->RES_IDLE_EVENT->remove_worrylist_length_worry(change_functor);
    delete change_functor;
    change_functor = nullptr;
  }
  idle_handler_bound = false;
  remove_dialog_port();
  delete_document_globals();
  if (config) config->Flush();
  delete config;
  config = nullptr;
  delete[] wxglcanvas_attrib_list;
  wxglcanvas_attrib_list = nullptr;
  delete applocale;
  applocale = nullptr;
}

void MainWindow::OnFatalException() {
  static const char text[] = "There has been a fatal error and Kelmorant must now close.\n";
  // A script run from the command line has no one to close the box. The
  // handler runs inside the signal: tidying up could wait for ever on a lock
  // that the failed code held (the allocator's, the toolkit's), so such a run
  // says why and ends at once.
  if (stderr_log) {
    [[maybe_unused]] const ssize_t written = ::write(2, text, sizeof text - 1);
    ::_exit(1);
  }
  if (main_win) {
    wxMessageBox(wxString(text).Trim(), "Fatal error in Kelmorant", wxOK | wxICON_ERROR, main_win);
    if (main_win->help_controller && main_win->help_controller->GetFrame())
      main_win->help_controller->GetFrame()->Close(true);
    delete wxConfigBase::Set(nullptr);
    main_win->Destroy();
  }
  delete_globals();
}

void MainWindow::OnIdle(wxIdleEvent &) {
  res->RES_IDLE_EVENT->write(-1, -2, -2, -2);
  res->RES_IDLE_EVENT->write(-1, -2, -2, -2);
  wxWakeUpIdle();
}

void MainWindow::main_window_changed() {
  if (!res || !main_win) return;
  const long watchers = res->RES_IDLE_EVENT->read_worrylist_length(nullptr);
  if (watchers > 0 && !idle_handler_bound) {
    main_win->Bind(wxEVT_IDLE, &MainWindow::OnIdle, this);
    idle_handler_bound = true;
  } else if (watchers <= 0 && idle_handler_bound) {
    main_win->Unbind(wxEVT_IDLE, &MainWindow::OnIdle, this);
    idle_handler_bound = false;
  }
}

wxString MainWindow::wxFindAppPath(const wxString &, const wxString &) { return executable_dir(); }
