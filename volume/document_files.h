#pragma once
// The File menu's document commands without their dialogs: what Save as
// writes and under which names, loading image data of other formats, closing
// the document with its default names, and the texts the commands show. The
// main window asks the user and calls these.

#include <wx/string.h>

// What Save as writes. Imported image data saved under the first filter keeps
// naming its image files (no frames file); under the second it becomes raw
// 8-bit frames; any other document is written with its frames file.
struct save_as_plan {
  wxString data_path;   // full path of the data file
  wxString frames_path; // full path of the frames file; empty when none is written
  wxString frames_name; // the frames file's name without directory
  bool convert = false; // imported image data turned into raw 8-bit frames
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

// The question before the plan replaces a frames file that is there already,
// naming the data files beside it that show its images; empty when the plan
// writes none, or writes the document's own (its frames file, or the image file
// that a conversion asks about itself).
wxString frames_replace_question(const save_as_plan &plan);

// Whether the conversion would write its frames over the image data it came
// from (the frames file takes the image file's name, or is one of the files
// the images are read from under another name).
bool overwrites_image_data(const save_as_plan &plan);

// Whether frame 0 holds 16-bit pixels.
bool first_frame_is_16_bit();

// Carries out a checked plan: converts to raw frames when asked, takes the new
// names and writes the data file (and the frames file when it is to be written).
// A data file that would replace a file the document's images are read from is
// refused first (spares_document_images), the document unchanged.
bool save_document_as(const save_as_plan &plan);

// Whether Open reads the chosen path as a data file: always under the first
// filter, otherwise when its extension is "dq" in any case.
bool reads_as_data_file(const wxString &path, int filter_index);

// The reply to a script whose Open failed: "ERROR", the reason and the argument.
wxString open_failure_reply(const wxString &argument, bool data_file);

// Loads image data of any format but the data file as a new document, with the
// frame checks, as one batch that leaves nothing unsaved and nothing to undo.
// On failure the document is empty and every pending change is dropped.
bool read_other_file(const wxString &name);

// The question before unsaved changes are dropped, listing each group with
// changes in the data file; empty when no document is open or nothing changed.
wxString unsaved_changes_question();

// Empties the document without counting anything as a change: no frames, no
// calipers, no alert, the given names for the next save, the kept values back,
// nothing unsaved and nothing to undo.
void close_document(const wxString &data_path, const wxString &frames_name);
