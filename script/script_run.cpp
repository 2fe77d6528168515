// Running a parsed script: over each listed data file, or once over the data
// set already open, stopping at the first failure.

#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "script/script.h"
#include "script/script_text.h"
#include "script/step_count.h"
#include "volume/document_files.h"

#include <wx/filefn.h>

#include <algorithm>

// Parses a script and carries it out, from the question about unsaved changes down to single
// commands. Run hands over to RunScript, which opens and closes each listed file around RunBody,
// or calls RunBody once for the open data set; RunBody passes each block to RunCommand, RunLoop or
// RunRepeat. They share success, which an error clears and which is tested between steps, so a
// failure unwinds to Run. Run then still writes the results and resets the interpreter.
bool Script::Run() {
  // What the gate guards for a document the script closes stays guarded
  // from what it writes afterwards, its results at the end too.
  const write_gate_run guarded;
  if (res->RES_UNDO_ENABLED->read(nullptr)) base_res_t::disable_undo();
  // Reset empties body and file_list, so it has to come before ParseScript.
  Reset(true);
  ParseScript();
  WriteMessage("", -1);
  // A script that does not parse changes nothing: the open data set stays open.
  // One that can close it asks once, before anything runs.
  if (success && RunCloses() && !MayCloseDocument())
    WriteError("Cancelled by user: the open data set has unsaved changes.", -1);
  bool closed = false;
  if (success && !file_list.empty()) {
    ReturnToInitial();
    closed = true;
    WriteMessage(wxString::Format("There are %zu file(s) to process.", file_list.size()), -1);
  } else if (success) {
    WriteMessage("Processing currently open file.", -1);
  }
  if (success) {
    CreateProgress();
    RunScript();
    ResetProgress();
    // Lines queued before a failure are still written. This call can clear success itself, so the
    // closing message is decided after it.
    WriteResults();
    if (success) {
      WriteMessage("", -1);
      WriteMessage("Successfully completed script.", -1);
    }
  }
  if (closed) ReturnToInitial();
  Reset(false);
  WriteMessage("\n\n", -1);
  // Has to follow Reset(false), which sets the same resource to true.
  res->RES_IN_SCRIPT->write(false);
  if (res->RES_UNDO_ENABLED->read(nullptr)) base_res_t::enable_undo();
  return success;
}

// Looks inside loop and repeat blocks too, whether or not their commands would be reached: a
// FILE_CLOSE in a repeat of 0 passes still counts.
bool Script::RunCloses() const {
  if (!file_list.empty()) return true;
  for (const script_block &block : body)
    for (const script_command &command : block)
      if (command.size() >= 2 && command[0] == "func" && (command[1] == "FILE_OPEN" || command[1] == "FILE_CLOSE"))
        return true;
  return false;
}

// A batch run is never asked. An empty question means there is nothing to ask about, so the close
// may go ahead.
bool Script::MayCloseDocument() {
  if (batch) return true;
  const wxString question = unsaved_changes_question();
  return question.empty() || host.close_allowed(question);
}

void Script::RunScript() {
  WriteMessage("Begin running script", -1);
  if (file_list.empty()) {
    // RunLoop widens the step estimate while current_file is 0 or less, so a run without listed
    // files has to start from 0.
    current_file = 0;
    WriteMessage("", -1);
    RunBody();
    return;
  }
  for (size_t i = 0; i < file_list.size(); ++i) {
    current_file = (int64_t)i;
    WriteMessage("", -1);
    // At this point current_file equals the number of files finished, which is what
    // UpdateProgress(true) divides by.
    if (i > 0) UpdateProgress(true);
    RunFuncCommand("FILE_OPEN", file_list[i]);
    if (!success) {
      WriteError("Failed opening file: " + file_list[i], -1);
      return;
    }
    WriteMessage("Opened file: " + file_list[i], -1);
    RunBody();
    // The close is issued even when the body failed; the one test after it covers both.
    RunFuncCommand("FILE_CLOSE", std::vector<wxString>());
    if (!success) {
      WriteError("Failed to run body, returning to original state.", -1);
      return;
    }
  }
}

void Script::RunBody() {
  WriteMessage("Begin processing script body.", -1);
  for (const script_block &block : body) {
    // A block of one command is run as it stands; a longer one starts with its loop or repeat
    // header. Reading block[0][0] needs a block with a first command that is not empty.
    if (block.size() == 1)
      RunCommand(block[0]);
    else if (block[0][0] == "loop")
      RunLoop(block);
    else if (block[0][0] == "repeat")
      RunRepeat(block);
    else
      WriteError("Unrecognised or empty command: " + block[0][0], -1);
    if (!success) return;
  }
}

// Runs the inner commands once for each entry that matches, after making that entry the current
// object and asking for its surface. The filter "*" walks the surface list; another pattern is
// matched against the object list.
void Script::RunLoop(script_block block) {
  WriteMessage("Executing loop commands", -1);
  if (block[0].size() != 2 || block[0][0] != "loop") {
    WriteError("Loop command missing or invalid length.", -1);
    return;
  }
  const wxString filter = block[0][1];
  // Each pass visits one entry's object: objects may share a name.
  std::vector<wxString> names;
  std::vector<long> objects;
  const script_choice choice = filter == "*" ? host.current_surface() : host.current_object();
  // Without an object number for every entry the two lists cannot be paired, so -1 is passed with
  // each name.
  const bool known = choice.objects.size() == choice.entries.size();
  // For "*" the first entry of the surface list is skipped; a pattern is tried on the object list
  // from its first entry. The false given to wxMatchWild lets a wildcard match a leading dot.
  for (size_t i = filter == "*" ? 1 : 0; i < choice.entries.size(); ++i)
    if (filter == "*" || wxMatchWild(filter, choice.entries[i], false)) {
      names.push_back(choice.entries[i]);
      objects.push_back(known ? choice.objects[i] : -1);
    }
  // One pass is taken as counted already, so the others are added: 3 names and a block of 4 add 2
  // * (4 + 2) - 1 = 11. Later files leave this alone, since UpdateProgress(true) rescales from the
  // steps really done.
  if (current_file <= 0 && names.size() >= 2)
    step_estimate = steps_add(step_estimate, ((int64_t)names.size() - 1) * ((int64_t)block.size() + 2) - 1);
  UpdateProgress(false);
  for (size_t n = 0; n < names.size(); ++n) {
    const wxString &name = names[n];
    RunFuncCommand("CURRENT_OBJECT", name, objects[n]);
    if (!success) return;
    RunFuncCommand("THICKNESS_SURFACE", name, objects[n]);
    if (!success) {
      // A named object without a surface still has the body run for it.
      if (filter == "*") return;
      // The failed surface request has cleared success; unless it is set again, the first inner
      // command would end the loop.
      success = true;
    }
    for (size_t i = 1; i < block.size(); ++i) {
      RunCommand(block[i]);
      if (!success) return;
    }
  }
}

void Script::RunRepeat(script_block block) {
  WriteMessage("Executing repeat commands", -1);
  int64_t count = 0;
  if (block[0].size() != 2 || block[0][0] != "repeat") {
    WriteError("Repeat command missing or invalid length.", -1);
    return;
  }
  if (!decimal_integer(block[0][1], &count)) {
    WriteError("Repeat number is not an integer.", -1);
    return;
  }
  // A count of 0 or less runs no pass and is no error. A count of 3 with two inner commands runs
  // the pair three times, in order.
  for (int64_t pass = 0; pass < count && success; ++pass)
    for (size_t i = 1; i < block.size(); ++i) {
      RunCommand(block[i]);
      if (!success) return;
    }
}

// Works on its own copy, so cutting off the leading word leaves body whole for the next pass or
// file. An unknown word gets a warning, which does not stop the run.
void Script::RunCommand(script_command command) {
  const wxString word = command[0];
  command.erase(command.begin());
  if (word == "param")
    RunParamCommand(command.empty() ? wxString() : command[0]);
  else if (word == "func")
    RunFuncCommand(command);
  else if (word == "write")
    RunWriteCommand(command.empty() ? wxString() : command[0]);
  else
    WriteWarning("Command '" + word + "' is not implemented and will be ignored.", -1);
}
