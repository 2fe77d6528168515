/*
 * Shows logged messages in the program's own message box by overriding the two wxLogGui hooks that
 * display them; the hook for several messages joins their texts with blank lines and passes them
 * to the hook for one.
 */
#include "app/fitted_log.h"

#include "app/kelmorant.h"
#include "app/main_frame.h"
#include "views/message_box.h"

#include <wx/log.h>

namespace {

class fitted_log final : public wxLogGui {
  void DoShowSingleLogMessage(const wxString &message, const wxString &title, int style) override {
    message_box_request box;
    box.message = message;
    box.caption = title;
    box.style = style;
    show_message_dialog(main_win, box);
  }
  // The toolkit's own list shows only the first line of each but the last.
  void DoShowMultipleLogMessages(const wxArrayString &messages, const wxArrayInt &, const wxArrayLong &,
                                 const wxString &title, int style) override {
    wxString all;
    for (const wxString &m : messages)
      all << (all.empty() ? "" : "\n\n") << m;
    DoShowSingleLogMessage(all, title, style);
  }
};

} // namespace

void install_fitted_log() {
  wxLog *active = wxLog::GetActiveTarget();
  if (!dynamic_cast<wxLogGui *>(active) || dynamic_cast<fitted_log *>(active)) return;
  // SetActiveTarget hands back the log it replaced, which now belongs to the caller and is deleted
  // here.
  delete wxLog::SetActiveTarget(new fitted_log);
}
