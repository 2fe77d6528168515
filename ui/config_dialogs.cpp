// The eight modeless configuration dialogs: made hidden with the main window, in one
// order, each laid out by a vertical sizer and fitted to it before the next is begun.

#include "ui/config_dialogs.h"
#include "app/logic/config_dialog_rules.h"

#include "app/main_frame.h"
#include "resources/res_catalogue.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// A standard dialog stays on top of the main window; only the comment dialog is resizable.
const long standard_style = wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP;
const long resizable_style = standard_style | wxRESIZE_BORDER;

wxDialog *make_config_dialog(wxWindow *parent, const wxString &title, long style) {
  auto *dialog = new wxDialog;
  // Command events of the dialog's controls climb on to the main window, whose table
  // dispatches them; no dialog has a table of its own.
  dialog->SetExtraStyle(0);
  dialog->Create(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style);
  dialog->SetSizer(new wxBoxSizer(wxVERTICAL));
  return dialog;
}

} // namespace

wxColour colour_or_black(const wxString &text) {
  wxColour c;
  if (!text.empty()) {
    wxLogNull quiet; // an unreadable colour text shows black
    c.Set(text);
  }
  return c.IsOk() ? c : *wxBLACK;
}

dialog_builder::dialog_builder(MainFrame *frame, wxDialog *dialog)
    : frame_(frame), dialog_(dialog), column_(dialog->GetSizer()) {}

void dialog_builder::begin_box(const wxString &title) {
  box_ = new wxStaticBoxSizer(wxVERTICAL, dialog_, title);
  dialog_->GetSizer()->Add(box_, 0, wxALL, 5);
  column_ = box_;
}

void dialog_builder::end_box() {
  box_ = nullptr;
  column_ = dialog_->GetSizer();
}

wxBoxSizer *dialog_builder::row() {
  auto *r = new wxBoxSizer(wxHORIZONTAL);
  column_->Add(r, 0, 0, 0);
  return r;
}

wxWindow *dialog_builder::parent() const { return box_ ? (wxWindow *)box_->GetStaticBox() : (wxWindow *)dialog_; }

wxSize dialog_builder::width_of(int units) const {
  if (units <= 0) return wxDefaultSize;
  return wxSize(frame_->SizeToPixels(wxSize(units, -1)).x, -1);
}

template <class T> T *dialog_builder::add(wxSizer *into, T *item, int align) {
  into->Add(item, 0, wxALL | align, 5);
  return item;
}

wxStaticText *dialog_builder::label(wxSizer *into, const wxString &text, int align) {
  return add(into, new wxStaticText(parent(), wxID_ANY, text), align);
}

wxTextCtrl *dialog_builder::field(wxSizer *into, int id, const wxString &value, int width) {
  auto *f = new wxTextCtrl(parent(), id, value, wxDefaultPosition, width_of(width), wxTE_PROCESS_ENTER);
  // Bound on the field itself: leaving a changed field commits it like Enter.
  f->Bind(wxEVT_KILL_FOCUS, &MainFrame::OnTextCtrlKillFocus, frame_);
  return add(into, f, 0);
}

wxSlider *dialog_builder::slider(wxSizer *into, int id, int value, int lo, int hi, int width, int page,
                                 bool value_label, int align) {
  const long style = wxSL_HORIZONTAL | (value_label ? wxSL_VALUE_LABEL : 0);
  auto *s = new wxSlider(parent(), id, value, lo, hi, wxDefaultPosition, width_of(width), style);
  s->SetPageSize(page);
  return add(into, s, align);
}

wxChoice *dialog_builder::choice(wxSizer *into, int id, std::initializer_list<const char *> items, int width,
                                 int selection) {
  wxArrayString list;
  for (const char *s : items)
    list.Add(s);
  auto *c = new wxChoice(parent(), id, wxDefaultPosition, width_of(width), list);
  c->SetSelection(selection);
  return add(into, c, 0);
}

wxChoice *dialog_builder::choice(wxSizer *into, int id, const wxArrayString &items, int width, int selection) {
  auto *c = new wxChoice(parent(), id, wxDefaultPosition, width_of(width), items);
  c->SetSelection(selection);
  return add(into, c, 0);
}

wxCheckBox *dialog_builder::check(wxSizer *into, int id, const wxString &text, bool value, int flags, int border) {
  auto *c = new wxCheckBox(parent(), id, text);
  c->SetValue(value);
  into->Add(c, 0, flags, border);
  return c;
}

// A button-style picker: no text field beside it.
wxColourPickerCtrl *dialog_builder::colour(wxSizer *into, int id, const wxString &colour, int width, int flags,
                                           int border) {
  auto *p = new wxColourPickerCtrl(parent(), id, colour_or_black(colour), wxDefaultPosition, width_of(width),
                                   wxCLRP_DEFAULT_STYLE);
  into->Add(p, 0, flags, border);
  return p;
}

wxButton *dialog_builder::button(wxSizer *into, int id, const wxString &text, int width, int align) {
  return add(into, new wxButton(parent(), id, text, wxDefaultPosition, width_of(width)), align);
}

void MainFrame::CreateConfigDialogs(wxWindow *parent) {
  const struct {
    wxDialog *MainFrame::*dialog;
    const char *title;
    long style;
    void (MainFrame::*build)();
  } dialogs[] = {
      {&MainFrame::comment_dialog, "Comment on data", resizable_style, &MainFrame::build_comment_dialog},
      {&MainFrame::undo_dialog, "Undo/Redo settings", standard_style, &MainFrame::build_undo_dialog},
      {&MainFrame::view_dialog, "View settings", standard_style, &MainFrame::build_view_dialog},
      {&MainFrame::display_dialog, "Image display configuration", standard_style, &MainFrame::build_display_dialog},
      {&MainFrame::location_dialog, "Image location configuration", standard_style, &MainFrame::build_location_dialog},
      {&MainFrame::graphics_dialog, "Graphics configuration", standard_style, &MainFrame::build_graphics_dialog},
      {&MainFrame::mouse_dialog, "Mouse and cursor settings", standard_style, &MainFrame::build_mouse_dialog},
      {&MainFrame::material_dialog, "Material type", standard_style, &MainFrame::build_material_dialog},
  };
  // Each dialog is finished, fitted to its sizer, before the next is begun.
  for (const auto &d : dialogs) {
    wxDialog *dialog = make_config_dialog(parent, d.title, d.style);
    this->*d.dialog = dialog;
    (this->*d.build)();
    dialog->GetSizer()->SetSizeHints(dialog);
    // A title cut short in the bar would hide which dialog this is.
    const wxSize client = dialog->GetClientSize();
    const int wide = width_for_title(client.GetWidth(), dialog->GetTextExtent(d.title).GetWidth());
    if (wide > client.GetWidth()) {
      dialog->SetMinClientSize(wxSize(wide, client.GetHeight()));
      dialog->SetClientSize(wide, client.GetHeight());
    }
  }
}

void MainFrame::release_config_dialogs() {
  const struct {
    std::vector<base_res_t *> *watched;
    base_functor **proc;
  } procs[] = {{&display_watched, &display_proc},
               {&location_watched, &position_proc},
               {&graphics_watched, &graphics_proc},
               {&material_watched, &material_proc},
               {&comment_watched, &comment_proc}};
  // Nothing may call a change procedure once it is gone.
  for (const auto &p : procs) {
    if (res)
      for (base_res_t *r : *p.watched)
        r->remove_worry(*p.proc);
    p.watched->clear();
    delete *p.proc;
    *p.proc = nullptr;
  }
  delete display;
  display = nullptr;
  delete location;
  location = nullptr;
  delete graphics;
  graphics = nullptr;
  delete material;
  material = nullptr;
  delete small;
  small = nullptr;
}
