// The material dialog: one surface material (a colour, roughness, metallic and
// anisotropy) with a lit-sphere preview, loaded from and saved as material files. It
// edits the four material resources only; its callers copy them to and from their
// objects or rows around a modal showing.

#include "app/control_ids.h"
#include "app/logic/settings_dialog_rules.h"
#include "app/main_frame.h"
#include "resources/material_file.h"
#include "resources/res_catalogue.h"
#include "ui/config_dialogs.h"
#include "ui/preset_save.h"
#include "views/material_bitmap.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

// Set by the material choice around applying a file it loaded, so the refresh that
// follows keeps that material selected instead of showing the blank item.
bool dont_reset_material_selector = false;

// The picture is built from the resources and not from the controls, so it shows a new value only
// after that value has been written.
wxBitmap material_preview(wxSize size) {
  return create_material_bitmap(size, colour_or_black(res->RES_MATERIAL_COLOUR->read(nullptr)),
                                res->RES_MATERIAL_METALLIC->read(nullptr), res->RES_MATERIAL_ROUGHNESS->read(nullptr),
                                res->RES_MATERIAL_ANISOTROPY->read(nullptr));
}

} // namespace

void MainFrame::build_material_dialog() {
  material = new material_dialog_controls;
  material_proc = new pmf_functor<MainFrame>(this, &MainFrame::MaterialChanged);
  // Each of the four material resources is tied to MaterialChanged by this read and listed in
  // material_watched.
  auto watch = [this](auto *r) {
    material_watched.push_back(r);
    return r->read(material_proc);
  };
  const wxString colour = watch(res->RES_MATERIAL_COLOUR);
  const double roughness = watch(res->RES_MATERIAL_ROUGHNESS), metallic = watch(res->RES_MATERIAL_METALLIC),
               anisotropy = watch(res->RES_MATERIAL_ANISOTROPY);

  wxArrayString names;
  // The blank first item means that no file is selected. MaterialChanged returns to it by index 0
  // and OnMaterialChoice ignores it, so it has to stay first.
  names.Add(" ");
  for (const wxString &n : material_names(res->RES_EXEC_DIR->read(nullptr), res->RES_CONFIG_DIR->read(nullptr)))
    names.Add(n);

  material_dialog_controls &m = *material;
  wxDialog *d = material_dialog;
  wxSizer *column = d->GetSizer();
  dialog_builder b(this, d);

  auto *top = new wxBoxSizer(wxHORIZONTAL);
  column->Add(top, 0, wxALL, 10);
  m.choice = new wxChoice(d, ID_MATERIAL_CHOICE, wxDefaultPosition, b.size_of(99), names);
  m.choice->SetSelection(0);
  top->Add(m.choice, 0, 0, 0);
  m.save = new wxButton(d, ID_MATERIAL_SAVE, "Save", wxDefaultPosition, b.size_of(40));
  top->Add(m.save, 0, wxLEFT, 10);

  auto *middle = new wxBoxSizer(wxHORIZONTAL);
  column->Add(middle, 0, 0, 0);
  auto *swatch = new wxBoxSizer(wxVERTICAL);
  middle->Add(swatch, 0, 0, 0);
  // The height in pixels is used for both sides, which makes the preview square; later redraws
  // take their size from the control.
  const int side = SizeToPixels(wxSize(-1, 52)).y;
  m.preview =
      new wxStaticBitmap(d, wxID_ANY, material_preview(wxSize(side, side)), wxDefaultPosition, wxSize(side, side));
  swatch->Add(m.preview, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
  m.colour = b.colour(swatch, ID_MATERIAL_COLOUR, colour, 40, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 10);

  auto *grid = new wxFlexGridSizer(2);
  middle->Add(grid, 0, wxALL, 5);
  // Each call adds a label and then a slider, filling one row of the two-column grid. Positions
  // run from 0 to 255, converted by slider_position here and back by slider_value in the scroll
  // handlers, both with the material_slider range.
  auto slider = [&](const char *label, int id, double value) {
    grid->Add(new wxStaticText(d, wxID_ANY, label), 0, wxALL, 5);
    auto *s = new wxSlider(d, id, slider_position(material_slider, value), 0, 255, wxDefaultPosition, b.size_of(50));
    s->SetPageSize(16);
    grid->Add(s, 0, wxALL, 5);
    return s;
  };
  m.roughness = slider("Roughness:", ID_MATERIAL_ROUGHNESS, roughness);
  m.metallic = slider("Metallic:", ID_MATERIAL_METALLIC, metallic);
  m.anisotropy = slider("Anisotropy:", ID_MATERIAL_ANISOTROPY, anisotropy);

  auto *bottom = new wxBoxSizer(wxHORIZONTAL);
  column->Add(bottom, 0, wxALIGN_RIGHT, 0);
  // The standard OK and Cancel ids let wxDialog end the modal showing by itself, and edit_material
  // tests for wxID_OK.
  bottom->Add(new wxButton(d, wxID_OK, "OK", wxDefaultPosition, b.size_of(40)), 0, wxLEFT | wxBOTTOM, 10);
  bottom->Add(new wxButton(d, wxID_CANCEL, "Cancel", wxDefaultPosition, b.size_of(40)), 0, wxLEFT | wxRIGHT | wxBOTTOM,
              10);
}

// Runs for edits made by hand, for a loaded file and for the values edit_material puts in. Only
// controls whose resource changed are set, but the preview is redrawn each time because it depends
// on all four.
void MainFrame::MaterialChanged() {
  if (!material) return;
  material_dialog_controls &m = *material;
  resource_t &r = *res;
  if (r.RES_MATERIAL_COLOUR->changed) m.colour->SetColour(colour_or_black(r.RES_MATERIAL_COLOUR->value));
  const struct {
    double_res_t *resource;
    wxSlider *slider;
  } sliders[] = {{r.RES_MATERIAL_METALLIC, m.metallic},
                 {r.RES_MATERIAL_ANISOTROPY, m.anisotropy},
                 {r.RES_MATERIAL_ROUGHNESS, m.roughness}};
  for (const auto &s : sliders)
    if (s.resource->changed) s.slider->SetValue(slider_position(material_slider, s.resource->value));
  // Once a value is edited the material no longer matches the file named in the list, so the blank
  // item returns. The flag spares one refresh only and is cleared here.
  if (!dont_reset_material_selector) m.choice->SetSelection(0);
  dont_reset_material_selector = false;
  m.preview->SetBitmap(material_preview(m.preview->GetSize()));
}

// The four resources serve as working space for the dialog: filled from *values, edited live, and
// copied back only on OK. After Cancel, or without a dialog, the result is false and *values is
// untouched, though the resources keep whatever was last written to them.
bool MainFrame::edit_material(material_values *values) {
  // The writes are held back so that the controls and the preview refresh for the whole material
  // and not for a mixture of the old one and the new.
  res->RES_MATERIAL_COLOUR->write_no_changeprocs(values->colour);
  res->RES_MATERIAL_ROUGHNESS->write_no_changeprocs(values->roughness);
  res->RES_MATERIAL_METALLIC->write_no_changeprocs(values->metallic);
  res->RES_MATERIAL_ANISOTROPY->write_no_changeprocs(values->anisotropy);
  base_res_t::make_pending_writes_happen();
  if (!material_dialog || material_dialog->ShowModal() != wxID_OK) return false;
  values->colour = res->RES_MATERIAL_COLOUR->read(nullptr);
  values->roughness = res->RES_MATERIAL_ROUGHNESS->read(nullptr);
  values->metallic = res->RES_MATERIAL_METALLIC->read(nullptr);
  values->anisotropy = res->RES_MATERIAL_ANISOTROPY->read(nullptr);
  return true;
}

void MainFrame::OnMaterialChoice(wxCommandEvent &) {
  if (!material) return;
  const int n = material->choice->GetSelection();
  // Index 0 is the blank item, and wxNOT_FOUND is negative, so neither leads to a file.
  if (n <= 0 || n >= (int)material->choice->GetCount()) return;
  bool found = false;
  const wxString path = material_path(material->choice->GetString(n), res->RES_EXEC_DIR->read(nullptr),
                                      res->RES_CONFIG_DIR->read(nullptr), &found);
  if (!found) {
    wxLogWarning("Material settings file '%s' not found.\n", path);
    return;
  }
  if (!read_material_file(path)) return;
  // The refresh runs inside make_pending_writes_happen, so the flag has to be up before that call.
  // A file that could not be read has returned already and leaves the flag down.
  dont_reset_material_selector = true;
  base_res_t::make_pending_writes_happen();
  // A file that changed nothing ran no refresh: the next change must still show the
  // blank item.
  dont_reset_material_selector = false;
}

void MainFrame::OnMaterialSave(wxCommandEvent &) {
  if (!material) return;
  bool existed = false;
  target_naming naming = target_naming::chosen;
  const wxString path = choose_preset_file("materials", "Save material as",
                                           "Can't use the same name for material file\nas one of the default files.\n",
                                           &existed, &naming);
  // An empty path ends the save, and the list gains or selects a name only after the file was
  // written.
  if (path.empty() || !save_material_file(path, naming)) return;
  show_saved_preset(material->choice, path, existed);
}

void MainFrame::OnMaterialColour(wxColourPickerEvent &event) {
  // The colour is stored as text in the form #RRGGBB, so pure red becomes #FF0000.
  res->RES_MATERIAL_COLOUR->write(event.GetColour().GetAsString(wxC2S_HTML_SYNTAX));
}

// Writing the resource is all a slider handler does; the preview and the blank list item follow
// through MaterialChanged.
void MainFrame::OnMaterialRoughness(wxScrollEvent &event) {
  res->RES_MATERIAL_ROUGHNESS->write(slider_value(material_slider, event.GetPosition()));
}

void MainFrame::OnMaterialMetallic(wxScrollEvent &event) {
  res->RES_MATERIAL_METALLIC->write(slider_value(material_slider, event.GetPosition()));
}

void MainFrame::OnMaterialAnisotropy(wxScrollEvent &event) {
  res->RES_MATERIAL_ANISOTROPY->write(slider_value(material_slider, event.GetPosition()));
}
