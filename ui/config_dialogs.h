#pragma once
// What the configuration dialogs share: the builder of their rows and group boxes, and
// the controls of the image display and image location dialogs that their handlers and
// change procedures read and rewrite.

#include <wx/sizer.h>
#include <wx/string.h>

class MainFrame;
class wxArrayString;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxColour;
class wxColourPickerCtrl;
class wxDialog;
class wxSlider;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;
class wxToggleButton;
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

struct graphics_dialog_controls {
  wxSlider *layers = nullptr, *focus_range = nullptr, *focus_depth = nullptr;
  wxColourPickerCtrl *background = nullptr;
  wxCheckBox *background_const = nullptr;
  wxChoice *shader = nullptr;
  wxSlider *ambient = nullptr, *occlusion = nullptr, *front_side = nullptr, *left_right = nullptr, *up_down = nullptr,
           *near_far = nullptr;
  wxChoice *landmark = nullptr;
  // "Brightness:" follows RES_VOLUME_BRIGHTNESS through the Volume page's refresh.
  wxSlider *brightness = nullptr;
  wxCheckBox *radiant = nullptr, *ambient_scatter = nullptr;
};

struct material_dialog_controls {
  wxChoice *choice = nullptr;
  wxButton *save = nullptr;
  wxStaticBitmap *preview = nullptr;
  wxColourPickerCtrl *colour = nullptr;
  wxSlider *roughness = nullptr, *metallic = nullptr, *anisotropy = nullptr;
};

// The comment, undo, view and mouse dialogs' controls that their handlers rewrite or
// that a test reaches.
struct small_dialog_controls {
  wxTextCtrl *comment = nullptr;
  wxToggleButton *undo_enable = nullptr;
  wxCheckBox *undo_groups[9] = {};
  wxTextCtrl *undo_memory = nullptr;
  wxChoice *font = nullptr, *icon_size = nullptr;
  wxCheckBox *scrollbars = nullptr;
  wxChoice *middle_override = nullptr, *right_override = nullptr;
  wxSlider *sensitivity = nullptr, *rotation = nullptr, *movement = nullptr, *scroll_zoom = nullptr;
};

// The colour a colour text names, black when the toolkit cannot read it.
wxColour colour_or_black(const wxString &text);

// A surface material as the material dialog edits it.
struct material_values {
  wxString colour = "#808080"; // any colour text the toolkit reads
  double roughness = 0.4, metallic = 0, anisotropy = 0;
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
  wxChoice *choice(wxSizer *into, int id, const wxArrayString &items, int width, int selection);
  // Added with `flags` (sides and alignment) and that border instead of the usual ones.
  wxCheckBox *check(wxSizer *into, int id, const wxString &text, bool value, int flags = wxALL, int border = 5);
  wxColourPickerCtrl *colour(wxSizer *into, int id, const wxString &colour, int width, int flags = wxALL,
                             int border = 5);
  wxButton *button(wxSizer *into, int id, const wxString &text, int width, int align = 0);

private:
  wxWindow *parent() const;
  wxSize width_of(int units) const;

public:
  // The window that new controls belong to (the dialog or the open group box).
  wxWindow *owner() const { return parent(); }
  wxSize size_of(int units) const { return width_of(units); }

private:
  template <class T> T *add(wxSizer *into, T *item, int align);

  MainFrame *frame_;
  wxDialog *dialog_;
  wxSizer *column_;
  wxStaticBoxSizer *box_ = nullptr;
};
