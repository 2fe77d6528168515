#pragma once
// What a handler of a subsystem that is not built yet does: it notes that it was reached.

#include <wx/log.h>

inline void stand_in(const char *handler) { wxLogDebug("%s: not available yet", handler); }
