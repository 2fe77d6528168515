#pragma once
// Volume-rendering presets (".ini" in the "volumes" folders): the display window and
// the ten transfer-function rows as keyword lines, read and written by the store's
// own line parser and writer. The shipped presets lie beside the executable, the
// user's own in the configuration folder.

#include "core/write_gate.h"

#include <wx/arrstr.h>
#include <wx/string.h>

struct volume_object;

// The "volumes" folder of a directory.
wxString volumes_folder(const wxString &dir);

// The preset list as the Volume page offers it: a blank item " " (no preset), the
// shipped presets in the order of their paths, then the user's in the order the
// folder lists them. A name may occur twice; a preset is found by its name.
wxArrayString volume_preset_items(const wxString &exec_dir, const wxString &config_dir);

// The built-in transfer function: row 0 black and clear at level 0, row 1 white and
// opaque at 255, the other eight disabled.
void set_default_volume_rows(volume_object *rows);

// Loads preset `index` of `items` into the ten rows. Below 0 the default: the fourth
// item, or the built-in rows with the warning "Default volume rendering setting files
// not found.\n" when the list holds four items or fewer (all rows then announced). Item 0 and an index past the
// list load nothing. A preset's rows are set at once; VOLUME raises and the display
// window (kept only for 16-bit data in HU, with RES_DICOM_REDRAW raised) stay pending
// for the caller to apply. A line that does not read is reported and ends the load:
// the rows read so far stay, the file's window is dropped, and all rows are announced.
// Answers the item whose rows were loaded, or 0 when the rows hold no preset's.
int reset_volume_properties(volume_object *rows, int index, const wxArrayString &items);

// The rows still hold what the last successful preset load put there.
bool rows_hold_loaded_preset(const volume_object *rows);

// A default load without data in HU keeps its file's window aside. Once 16-bit
// data in HU are loaded (pending values count) while the rows still hold that
// preset, this writes the kept window pending, raises RES_DICOM_REDRAW and answers
// true, once; otherwise it changes nothing.
bool take_held_preset_window(const volume_object *rows);

// Forgets the last preset load and any window kept aside.
void forget_loaded_preset();

// Writes the display window and the ten rows to the file, replacing it only when
// complete; the file, named as `naming` says, passes the write gate first. A failure
// is logged and returns false; the old file is then untouched.
bool save_volume_preset(const wxString &path, target_naming naming = target_naming::chosen);
