#pragma once
// Saving a preset (a material, a volume rendering) under a name of the user's own: the
// file is chosen in the configuration folder's preset folder, and a new name must not
// shadow a shipped preset. The chosen preset is then shown in its choice.

#include "core/write_gate.h"

#include <wx/string.h>

class wxChoice;

// Asks for the file (`title` on the chooser) in the configuration folder's `kind`
// folder, made when missing. ".ini" is added to a name without a '.', which makes
// *naming a name made up (the write gate then asks before an existing file is
// replaced). A new file named like a file of the executable's `kind` folder is
// refused with the warning `shadow_warning`. Empty when cancelled or refused;
// *existed tells whether the file is replaced.
wxString choose_preset_file(const wxString &kind, const wxString &title, const wxString &shadow_warning, bool *existed,
                            target_naming *naming);

// After a save: a new file's name joins the choice, and the first item of that name
// (any case) is selected.
void show_saved_preset(wxChoice *choice, const wxString &path, bool existed);
