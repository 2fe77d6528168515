#pragma once
// The File menu's document commands without their dialogs: what Save as
// writes and under which names, loading image data of other formats, closing
// the document with its default names, and the texts the commands show. The
// main window asks the user and calls these.

#include "core/write_gate.h"

#include <wx/string.h>

#include <vector>

// What Save as writes. Imported image data saved under the first filter keeps
// naming its image files (no frames file); under the second it becomes raw
// 8-bit frames; any other document is written with its frames file.
struct save_as_plan {
  wxString data_path;    // full path of the data file
  wxString frames_path;  // full path of the frames file; empty when none is written
  wxString frames_name;  // the frames file's name without directory
  bool convert = false;  // imported image data turned into raw 8-bit frames
  bool extended = false; // ".dq" was added to the name chosen
};

// The data file keeps the chosen path, with ".dq" added when its name has no
// '.'; the frames file is "x.dq" -> "x.dxi" (the ending compared with case),
// otherwise the data file's name with "i" added.
save_as_plan plan_save_as(const wxString &chosen, bool imported, int filter_index);

// The name the plan's data file gives its frames: the new frames file's, or, for
// image data saved as it is, the way to the document's images from the new data
// file's folder (their bare name when it lies beside them). Taken before the
// document's names change. False, with the reason logged, when the data file
// could not hold the name so that it reads back whole.
bool saved_frames_name(const save_as_plan &plan, wxString *name);

// Whether every file of the plan can be opened for writing. An existing file is
// opened without being emptied and a missing one is not left behind: only the
// save itself replaces a file, whole. Logs "Error opening file for writing.\n"
// when one cannot.
bool can_write_targets(const save_as_plan &plan);

// The files the plan writes as the write gate sees them: the data file as
// chosen (a name made up when ".dq" was added), the frames file made up from
// it. A save of the document (data_writer data_file) writes its own data file
// and frames file over them, and a conversion the image file whose very name
// the frames file takes (it asks its own question).
std::vector<write_target> plan_targets(const save_as_plan &plan, file_writer data_writer = file_writer::data_file);

// The plan through the write gate, `caption` heading its question: before a
// frames file that is there, naming the data files that show it, and before a
// data file whose name had ".dq" added.
write_pass plan_pass(const save_as_plan &plan, const wxString &caption);

// Whether the conversion would write its frames over the image data it came
// from (the frames file takes the image file's name, or is one of the files
// the images are read from under another name).
bool overwrites_image_data(const save_as_plan &plan);

// Whether frame 0 holds 16-bit pixels.
bool first_frame_is_16_bit();

// Carries out a plan the write gate passed: converts to raw frames when asked,
// takes the new names and writes the data file (and the frames file when it is
// to be written). Without a pass nothing happens, the document unchanged.
bool save_document_as(const save_as_plan &plan, const write_pass &pass);
// The same after plan_pass(plan, "Save file as").
bool save_document_as(const save_as_plan &plan);

// Whether Open reads the chosen path as a data file: always under the first
// filter, otherwise when its extension is "dq" in any case.
bool reads_as_data_file(const wxString &path, int filter_index);

// Why a script's Open of `path` cannot read it at all, before anything of the
// open document is closed: nothing of that name exists, or it cannot be read.
// Empty when it can be read.
wxString open_target_refusal(const wxString &path);

// The reply to a script whose Open failed: "ERROR", what failed and, after a
// blank, the argument. Why it failed the open has said.
wxString open_failure_reply(const wxString &argument, bool data_file);

// Loads image data of any format but the data file as a new document, with the
// frame checks, as one batch that leaves nothing unsaved and nothing to undo.
// On failure the document is empty and every pending change is dropped.
bool read_other_file(const wxString &name);

// Where the question before unsaved changes are dropped is asked: the
// document ends and the program goes on, or the program ends.
enum class changes_end { document, program };
// That question, listing each group with changes in the data file and each
// surface whose mapped thickness results no thickness file holds (the data
// file keeps none); the groups whose changed settings outlive the end (the
// user's own values, for the next document or, as preferences, the next
// start) are listed apart as kept. Empty when no document is open or nothing
// would be lost or kept.
wxString unsaved_changes_question(changes_end end = changes_end::document);
// Its text from the lists of group lines and of surface lines.
wxString unsaved_changes_text(const wxString &dropped, const wxString &kept, changes_end end,
                              const wxString &results = wxString());
// Heads the surfaces whose results would be lost, saying how to keep them.
inline constexpr const char *unsaved_results_heading =
    "These surfaces hold thickness results mapped since they were last saved to a thickness file, which the data "
    "file does not keep. To keep them, choose each as the current surface on the Thickness page and press \"Save "
    "results for current\"";
// One line for each object whose surface holds such results, " - name": of
// every object, or of those listed.
wxString unsaved_results_lines();
wxString unsaved_results_lines(const std::vector<long> &objects);
// The question before a step takes surfaces holding such results out of the
// document, given their lines.
wxString unsaved_results_question(const wxString &lines);

// Empties the document without counting anything as a change: no frames, no
// calipers, no alert, the given names for the next save, the kept values back,
// nothing unsaved and nothing to undo.
void close_document(const wxString &data_path, const wxString &frames_name);
