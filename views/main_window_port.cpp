/*
 * Keeps a plain pointer without owning it: replacing it deletes nothing.
 */
#include "views/main_window_port.h"

namespace {
main_window_port *installed = nullptr;
}

main_window_port *main_window() { return installed; }

void set_main_window(main_window_port *port) { installed = port; }
