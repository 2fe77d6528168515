#pragma once
// What the configuration dialogs share: the builder of their rows and group boxes, and
// the controls of the image display and image location dialogs that their handlers and
// change procedures read and rewrite.

#include <wx/sizer.h>
#include <wx/string.h>

class MainFrame;
class wxButton;
class wxChoice;
class wxDialog;
class wxSlider;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

struct display_dialog_controls {
  wxTextCtrl *units = nullptr, *hum = nullptr, *hub = nullptr;
  wxSlider *centre = nullptr, *width = nullptr, *filter = nullptr, *filter_z = nullptr;
  wxButton *calibrate = nullptr;
  wxStaticText *heading = nullptr, *formula = nullptr, *phantom = nullptr;
};

struct location_dialog_controls {
  wxButton *override_button = nullptr;
  wxStaticText *location_status = nullptr, *size_status = nullptr;
  wxChoice *translation = nullptr, *rotation = nullptr;
  wxSlider *span = nullptr, *angle = nullptr, *radius = nullptr, *width = nullptr, *height = nullptr;
  wxTextCtrl *spacing = nullptr, *pixel_size = nullptr;
};

// Lays out one dialog's controls: every item with a 5-pixel border, rows of label and
// control in the dialog's column or in the column of a titled group box. Widths are in
// the main window's dialog units. Text fields commit on Enter and on leaving them.
class dialog_builder {
public:
  dialog_builder(MainFrame *frame, wxDialog *dialog);

  // Rows and items go into a new titled box until end_box.
  void begin_box(const wxString &title);
  void end_box();
  // A row of the current column.
  wxBoxSizer *row();
  // The current column itself (for items that stand alone).
  wxSizer *column() const { return column_; }

  wxStaticText *label(wxSizer *into, const wxString &text, int align = 0);
  wxTextCtrl *field(wxSizer *into, int id, const wxString &value, int width);
  wxSlider *slider(wxSizer *into, int id, int value, int lo, int hi, int width, int page, bool value_label,
                   int align = 0);
  wxChoice *choice(wxSizer *into, int id, std::initializer_list<const char *> items, int width, int selection);
  wxButton *button(wxSizer *into, int id, const wxString &text, int width, int align = 0);

private:
  wxWindow *parent() const;
  wxSize width_of(int units) const;
  template <class T> T *add(wxSizer *into, T *item, int align);

  MainFrame *frame_;
  wxDialog *dialog_;
  wxSizer *column_;
  wxStaticBoxSizer *box_ = nullptr;
};
