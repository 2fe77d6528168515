#pragma once
// The one gate every file the program writes passes (core/write_gate.h holds
// the list of writers and the pass), so that no save replaces a file the user
// did not name:
// - a file that is one of the open document's images, reached by any path
//   (the file itself is compared, not the path's text), is refused;
// - a file that is there and is no regular file (a device, a pipe, a folder,
//   or a link to one) is refused;
// - a name the program made up (an added extension, a number, a detached data
//   file, a frames file, a prefix or suffix) that is there already, and a file
//   that other data files show as their frames, are asked about in one
//   question naming them, and refused while a script runs.
// The document's own data file and frames file are saved over as before, and
// a name the user typed whole has had the chooser's own question.
//
// A refusal is logged as an error naming the file and why; a script's function
// then fails. Nothing is written unless the whole set passes.

#include "core/write_gate.h"

#include <wx/string.h>

#include <vector>

// What the document's side adds, installed by the volume code, which knows
// the document's images and reads data files.
struct write_gate_document {
  // Why writing the target would break the open document's images: the
  // refusal to log, or empty when it would not.
  wxString (*refusal)(const write_target &target) = nullptr;
  // The data files beside the file at path whose frames line leads to it, but
  // those at `except`: their paths separated by ", ", or empty.
  wxString (*shown_by)(const wxString &path, const std::vector<wxString> &except) = nullptr;
};
void set_write_gate_document(const write_gate_document &hooks);

// Looks at every file one save is about to write, before any is written.
// `caption` heads the question (the overwrite question's "Overwrite files"
// unless the command has its own). A pass that lets nothing through when
// anything was refused or the user answered no.
write_pass pass_write_gate(const std::vector<write_target> &targets, const wxString &caption = "Overwrite files");

// For tests: called with every file the gate is asked about; true refuses the
// save quietly, as if the user had answered no.
extern bool (*write_gate_watch)(const write_target &target);
