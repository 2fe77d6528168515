#include "app/volume_source.h"

namespace {
volume_source_proc installed = nullptr;
}

void set_volume_source_proc(volume_source_proc proc) { installed = proc; }

// With no procedure installed, returns false and leaves source untouched.
bool loaded_volume_source(wxString *source) { return installed && installed(source); }
