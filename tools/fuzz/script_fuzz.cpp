// libFuzzer target: a script file as the Script page opens and runs it, up to
// the program's own actions. The bytes are read as the editor loads a file
// (wxFFile::ReadAll, which guesses the encoding), parsed by Script::ParseScript,
// and each parsed function call then goes through the interpreter's checks and
// argument forms (RunFuncCommand) to a host that derives the names the real
// handlers would (script_names, results names) instead of touching files or
// the display. `write` and `param` lines are parsed but not run: they write
// the results file and settings.
//
// `open` and `results_dir` look at folders: the target works in a small folder
// of its own and turns "/" and ".." into plain characters, so no input walks
// the machine's file system.
#include "resources/res_catalogue.h"
#include "script/script.h"
#include "script/script_functions.h"
#include "script/script_names.h"
#include "tools/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/ffile.h>
#include <wx/init.h>

namespace {

// What the main window's host does with a call, short of doing it: the names
// and values it derives from the arguments, then the reply of a call that ran.
struct naming_host : script_host {
  void run_function(const script_call &call) override {
    const wxString &label = call.label;
    const wxString first = call.args.empty() ? wxString() : call.args[0];
    if (label == "FILE_SAVEAS") {
      (void)saveas_name("/data/knee.dq", first);
    } else if (label == "SAVE_CURRENT_SURFACE" || label == "THICKNESS_SAVE_ALTERNATE") {
      (void)surface_file_name("/data/knee.dq", "femur", call.args, label == "SAVE_CURRENT_SURFACE");
    } else if (label == "IMPORT_SURFACE") {
      (void)import_patterns(first);
      (void)plan_import(int(first.length() % 256), call.args.size() * 50);
    } else if (label == "OBJECT_OPACITY" && call.args.size() > 1) {
      if (const auto alpha = script_real(call.args[1])) (void)opacity_slider_value(*alpha);
    } else if (script_control_of(label) != 0) {
      (void)script_find_entry(surfaces.entries, first);
      (void)entry_refusal(label, first);
    }
    script_reply(script_run_reply(label));
  }
  script_choice current_surface() override { return surfaces; }
  script_choice current_object() override { return surfaces; }
  bool plane_shown(int plane) override { return plane != 2; }
  bool close_allowed(const wxString &) override { return true; }
  script_choice surfaces{{"(none)", "femur", "tibia"}, 1};
};

struct silent_progress : script_progress {
  void begin(const wxString &, const wxString &, int) override {}
  bool update(int) override { return true; }
  void end() override {}
};

int own_folder = -1, start_folder = -1;

// A folder of data files for `open` to list, made once; the target works in it
// while it parses (libFuzzer's own paths stay relative to where it started).
void make_folder() {
  const std::string root = fuzz_link_folder();
  for (const std::string &sub : {"/data", "/data/sub", "/out"})
    if (mkdir((root + sub).c_str(), 0700) != 0) abort();
  for (int i = 1; i <= 12; ++i)
    std::ofstream(root + "/data/scan_" + std::to_string(i) + ".dq") << "x";
  for (const char *name : {"/data/sub/a.dq", "/data/sub/b.DQ", "/data/notes.txt", "/data/sub/c.dxi"})
    std::ofstream(root + name) << "x";
  own_folder = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  start_folder = open(".", O_RDONLY | O_DIRECTORY);
  if (own_folder < 0 || start_folder < 0) abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static wxInitializer wx;
  fuzz_quiet_logs();
  res = new resource_t;
  make_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  memory_file in(data, size, "script");
  if (!in.ok()) return 0;
  wxString text;
  {
    wxFFile f(in.path(), "rb");
    if (!f.IsOpened() || !f.ReadAll(&text)) return 0;
  }
  text.Replace("/", "_");
  text.Replace("..", "._");

  if (fchdir(own_folder) != 0) abort();
  naming_host host;
  silent_progress progress;
  Script script([&text] { return text; }, [](const wxString &) {}, host, progress);
  // Each input starts as a fresh run: the interpreter's state and the script
  // resources back at their initial values.
  script.Reset(true);
  script.ParseScript();
  if (script.success)
    for (const script_block &block : script.body)
      for (const script_command &command : block) {
        if (!script.success) break;
        if (command[0] == "func") script.RunFuncCommand(script_command(command.begin() + 1, command.end()));
      }
  script.Reset(false);
  if (fchdir(start_folder) != 0) abort();
  return 0;
}
