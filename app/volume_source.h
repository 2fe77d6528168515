#pragma once
// What the status bar asks of the image description: whether a volume is loaded and the
// reader's word for its source ("Analyze", "QCT", ...). Volume import installs its answer
// at start-up; until then no volume counts as loaded.

#include <wx/string.h>

using volume_source_proc = bool (*)(wxString *source);
void set_volume_source_proc(volume_source_proc proc); // nullptr: nothing loaded
bool loaded_volume_source(wxString *source);
