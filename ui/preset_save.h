#pragma once
// Saving a preset (a material, a volume rendering) under a name of the user's own: the
// file is chosen in the configuration folder's preset folder, and a new name must not
// shadow a shipped preset. The chosen preset is then shown in its choice.

#include <wx/string.h>

class wxChoice;

// Asks for the file (`title` on the chooser) in the configuration folder's `kind`
// folder, made when missing. ".ini" is added to a name without a '.', and then an
// existing file is only replaced when the user agrees. A new file named like a file of
// the executable's `kind` folder is refused with the warning `shadow_warning`. Empty
// when cancelled or refused; *existed tells whether the file is replaced.
wxString choose_preset_file(const wxString &kind, const wxString &title, const wxString &shadow_warning, bool *existed);

// After a save: a new file's name joins the choice, and the first item of that name
// (any case) is selected.
void show_saved_preset(wxChoice *choice, const wxString &path, bool existed);
