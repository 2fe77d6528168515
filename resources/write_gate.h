#pragma once
// The one gate every file the program writes passes (core/write_gate.h holds
// the list of writers and the pass), so that no save replaces a file the user
// did not name:
// - a file that is one of the open document's images, or its data file,
//   reached by any path (the file itself is compared, not the path's text),
//   is refused to every writer but the document's own save; during a run, so
//   are those of each document the run has closed;
// - a file that is there and is no regular file (a device, a pipe, a folder,
//   or a link to one) is refused;
// - a file the program writes for itself (the configuration file, a
//   command-line run's output, a script's results) is judged by the file it
//   is: reached through a symbolic link, or a hard link (one of several names
//   of one file), it is refused when that file holds image data or is a data
//   file, and so is one that would take a place among a document's frames
//   (through a dangling link, where the link leads);
// - a name the program made up (an added extension, a number, a detached data
//   file, a frames file, a prefix or suffix) that is there already, a file
//   that other data files show as their frames, and a new file that would
//   take a place among the frames the open document's data file reads by
//   their places in a folder (or, while a run lasts, those of a document it
//   closed; through a dangling link, where the link leads), are asked about
//   in one question naming them, and refused while a script runs.
// The document's own data file and frames file are saved over as before, and
// a name the user typed whole has had the chooser's own question.
//
// A refusal is logged as an error naming the file and why; a script's function
// then fails. Nothing is written unless the whole set passes.

#include "core/write_gate.h"

#include <wx/string.h>

#include <functional>
#include <vector>

// What the document's side adds, installed by the volume code, which knows
// the document's images and reads data files.
struct write_gate_document {
  // Why writing the target would break the open document's images or its data
  // file: the refusal to log, or empty when it would not.
  wxString (*refusal)(const write_target &target) = nullptr;
  // The data files beside the file at path whose frames line leads to it, but
  // those at `except`: their paths separated by ", ", or empty.
  wxString (*shown_by)(const wxString &path, const std::vector<wxString> &except) = nullptr;
  // The data file of the open document whose frames, read by their places in
  // a folder, a new file at path would move; empty when none would move. The
  // folder in *folder.
  wxString (*moves_frames)(const wxString &path, wxString *folder) = nullptr;
  // Whether the file at path holds image data (or other data no text is
  // written over).
  bool (*image_data)(const wxString &path) = nullptr;
  // Whether the file at path is a data file.
  bool (*data_file)(const wxString &path) = nullptr;
};
void set_write_gate_document(const write_gate_document &hooks);

// Looks at every file one save is about to write, before any is written.
// `caption` heads the question (the overwrite question's "Overwrite files"
// unless the command has its own). A pass that lets nothing through when
// anything was refused or the user answered no.
write_pass pass_write_gate(const std::vector<write_target> &targets, const wxString &caption = "Overwrite files");

// A run (a script, a command-line run) while it lasts: the files the gate
// guards for a document stay guarded when the run closes that document, so
// that nothing the run writes afterwards lands in them. Runs may nest; the
// outermost one's end lets them go.
class write_gate_run {
public:
  write_gate_run();
  ~write_gate_run();
  write_gate_run(const write_gate_run &) = delete;
  write_gate_run &operator=(const write_gate_run &) = delete;
};

// A file the document being closed holds, and the refusal to give for it:
// the words that follow the path a save was aimed at.
struct guarded_file {
  wxString path;
  wxString refusal;
};
// The document is closing: while a run lasts, its files stay guarded from
// every writer but the data file's save of a document that holds them again.
void keep_guarded_for_run(const std::vector<guarded_file> &files);
// The document is closing: while a run lasts, no new file takes a place
// among its frames. `moves` gives the data file whose frames a new file at a
// path would move (its folder in *folder), or empty.
void keep_places_for_run(std::function<wxString(const wxString &path, wxString *folder)> moves);
// Whether a run lasts.
bool write_gate_run_lasts();

// For tests: called with every file the gate is asked about; true refuses the
// save quietly, as if the user had answered no.
extern bool (*write_gate_watch)(const write_target &target);
