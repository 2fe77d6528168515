#pragma once
// The main window's status bar. The toolkit's own one draws the whole window
// at once whenever a field's text changes (it asks for an immediate update so
// that menu help keeps up). When a document is opened or closed its name
// changes while the views' change procedures have yet to run, so the views
// were drawn showing the old document and then once more showing the new one.
// This one only marks the field for the next paint, which comes with the
// views' own.

#include <wx/statusbr.h>

class quiet_status_bar : public wxStatusBar {
public:
  quiet_status_bar(wxWindow *parent, wxWindowID id, long style, const wxString &name)
      : wxStatusBar(parent, id, style, name) {}

protected:
  void DoUpdateStatusText(int number) override;
};
