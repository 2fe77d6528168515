// Handlers of the "Undo/Redo settings" dialog.

#include "app/main_frame.h"
#include "resources/dq_resource.h"

// "Show memory usage": the report goes through the ui port, a message box on the main window.
void MainFrame::OnUndoStatus(wxCommandEvent &) { base_res_t::report_undo_stats(); }
