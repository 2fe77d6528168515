// Stand-ins for the handlers of the configuration dialogs: each only notes at debug level
// that it was reached. Each is replaced by the real handler when its subsystem lands,
// and this file goes when it is empty.

#include "app/main_frame.h"
#include "app/stand_in.h"

void MainFrame::OnDICOMCalibrate(wxCommandEvent &) { stand_in("OnDICOMCalibrate"); }
