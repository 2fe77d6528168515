#pragma once
// The Pressure page's read-outs: the status of the correction held and the label of
// the toggle that applies it.

#include <wx/string.h>

enum class correction_kind { none, positions, with_pressure };

wxString correction_status(correction_kind held, bool applied);
wxString pressure_toggle_label(bool applied);
