// Running one function of the function table: its checks, its argument in
// RES_SCRIPT_FUNC_ARG, the forms of its arguments, then the host's action.

#include "core/dynabuf.h"
#include "core/file_name_part.h"
#include "core/geometry_limits.h"
#include "resources/res_catalogue.h"
#include "script/script.h"
#include "script/script_functions.h"
#include "volume/document_files.h"

#include <wx/filename.h>

void Script::RunFuncCommand(const script_command &command) {
  if (command.empty()) {
    WriteError("Error in parsing. No function name in function call command constructed by the script.", -1);
    return;
  }
  RunFuncCommand(command[0], std::vector<wxString>(command.begin() + 1, command.end()));
}

void Script::RunFuncCommand(const wxString &label, const wxString &arg, long object) {
  RunFuncCommand(label, std::vector<wxString>{arg}, object);
}

void Script::ReturnToInitial() { RunFuncCommand("FILE_CLOSE", std::vector<wxString>()); }

void Script::RunFuncCommand(const wxString &label, const std::vector<wxString> &args, long object) {
  if (label == "INITIAL_STATE") return;
  const auto entry = script_function_table().find(label);
  if (entry == script_function_table().end()) {
    WriteError("Error in parsing. Function name not recognised in call command constructed by the script.", -1);
    return;
  }
  if ((int)args.size() < entry->second) {
    WriteError("Error in parsing. Not enough function arguments in call command constructed by the script.", -1);
    return;
  }
  // A file that cannot be read at all closes nothing: the open document stays.
  if (label == "FILE_OPEN")
    if (const wxString why = open_target_refusal(args[0]); !why.empty()) {
      script_reply("ERROR " + why);
      success = false;
      return;
    }
  // A data file is read into an empty document: an open one is closed first,
  // as FILE_CLOSE closes it, so that the file opened never adds to it.
  if (label == "FILE_OPEN" && (res->RES_BUF_FRAMES->read(nullptr) > 0 || (bufp && !bufp->images.empty()))) {
    RunFuncCommand("FILE_CLOSE", std::vector<wxString>());
    if (!success) return;
  }
  if (!args.empty()) {
    res->RES_SCRIPT_FUNC_ARG->write_no_changeprocs(args[0]);
    base_res_t::make_pending_writes_happen();
  }

  // A reply equal to the one before changes nothing and is not shown again; an
  // ERROR among such replies must still stop the run.
  base_res_t *reply = res->RES_SCRIPT_WRITE_MESSAGE;
  reply->written = false;
  script_call call;
  call.label = label;
  call.args = args;
  call.object = object;
  if (label == "SURFACE_SMOOTH_TYPE") {
    script_reply("MESSAGE ignored SURFACE_SMOOTH_TYPE - this is no longer implemented");
  } else if (PrepareCall(call)) {
    if (label == "THICKNESS_SURF_SAVE" || label == "THICKNESS_SURF_LOAD") SetFileName();
    host.run_function(call);
  }
  if (reply->written && res->RES_SCRIPT_WRITE_MESSAGE->read(nullptr).StartsWith("ERROR")) success = false;
  reply->written = false;

  if (progress_shown) {
    UpdateProgress(false);
    host.let_events_through();
  }
}

bool Script::PrepareCall(script_call &call) {
  const wxString &label = call.label;
  const script_arg_kind kind = script_arg_kind_of(label);
  if (kind == script_arg_kind::key || kind == script_arg_kind::wheel) {
    const auto key = script_key_names().find(call.args[0]);
    if (key == script_key_names().end()) {
      script_reply("ERROR " + label + " key type '" + call.args[0] + "' not recognised.");
      return false;
    }
    call.key_code = key->second;
    call.shift = label.StartsWith("TWIST_");
    call.control = label == "MOVE_3D";
    if (kind == script_arg_kind::wheel) {
      call.wheel_rotation = (call.args[0] == "up" || call.args[0] == "right") ? 100 : -100;
      if (call.args.size() == 3) {
        const auto x = script_pixel(call.args[1]), y = script_pixel(call.args[2]);
        if (x && y) call.at_point = true, call.x = *x, call.y = *y;
      }
    }
  }
  const int plane = script_plane_of(label);
  if (plane >= 0 && !host.plane_shown(plane)) {
    script_reply("ERROR Window not currently active for " + label);
    return false;
  }
  if (kind == script_arg_kind::reals) {
    const int count = script_function_table().at(label);
    for (int i = 0; i < count; ++i) {
      const auto v = script_real(call.args[(size_t)i]);
      if (!v) {
        script_reply(wxString::Format("ERROR %s should be followed by %i floats, separated by spaces.", label, count));
        return false;
      }
      if (!geometry_value_ok(*v)) {
        script_reply(wxString::Format("ERROR %s should be followed by %i " GEOMETRY_RULE_TEXT ", separated by spaces.",
                                      label, count));
        return false;
      }
      call.reals.push_back(*v);
    }
  }
  if (kind == script_arg_kind::picture) {
    // The counter counts pictures whose view is shown, one sequence per stem.
    int &counter = screenshot_counters[call.args[0]];
    const wxString name = file_name_part(call.args[0]) + wxString::Format("%03i", counter++);
    call.picture_path = wxFileName(ResultsFolder(), name, "png").GetFullPath();
  }
  return true;
}
