#pragma once
// The toolkit's window scroll events as the views' sizing knows them.

#include "views/logic/canvas_sizing.h"

#include <wx/event.h>

scroll_kind scroll_kind_of(wxEventType type);
