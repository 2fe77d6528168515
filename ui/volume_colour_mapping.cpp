// The Volume page's "Colour mapping" box: the preset choice with "Save", "Show colours
// on image data", and the table of the ten transfer-function rows (enable box, material
// swatch, opacity and data sliders) with "Sort" and "Flip" under both columns; and the
// rows' refresh, which redraws a swatch only when its row's colour or material changed.

#include "app/control_ids.h"
#include "app/kelmorant.h"
#include "app/main_frame.h"
#include "core/volume_object.h"
#include "resources/res_catalogue.h"
#include "views/material_bitmap.h"
#include "volume/document_reset.h"
#include "volume/volume_presets.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// The page indexes the result from 0 to 9 without a null test, so RES_VOLUME must hold at least
// ten rows before the page is built or refreshed.
volume_object *volume_rows() { return res->RES_VOLUME->read(nullptr); }

// Only red, green and blue are taken, so nothing else in the row's colour can make its swatch
// count as changed.
wxColour row_colour(const volume_object &v) { return wxColour(v.colour.Red(), v.colour.Green(), v.colour.Blue()); }

bool swatch_differs(const volume_object &v, const wxColour &colour, double metallic, double roughness,
                    double anisotropy) {
  // Exact comparison of doubles works here because draw_swatch stored the result of the same
  // division: a metallic of 51 gives 51 / 255.0 both times.
  return colour != row_colour(v) || metallic != v.metallic / 255.0 || roughness != v.roughness / 255.0 ||
         anisotropy != v.anisotropy / 255.0;
}

// Draws row r's swatch on its button and remembers what it shows.
void draw_swatch(MainFrame &f, int r, const volume_object &v, wxSize size) {
  // The remembered values are set first and the bitmap is drawn from them, so what swatch_differs
  // later compares with is what the button shows.
  f.volume_button_colours[r] = row_colour(v);
  f.volume_button_metallic[r] = v.metallic / 255.0;
  f.volume_button_roughness[r] = v.roughness / 255.0;
  f.volume_button_anisotropy[r] = v.anisotropy / 255.0;
  f.volume_material_buttons[r]->SetBitmap(
      create_material_bitmap(size, f.volume_button_colours[r], f.volume_button_metallic[r],
                             f.volume_button_roughness[r], f.volume_button_anisotropy[r]),
      wxLEFT);
}

// A disabled row keeps its values; its button and sliders rest.
void enable_row(MainFrame &f, int r, bool enabled) {
  // The row's check box is left out on purpose: if it were disabled too, the user could not switch
  // the row on again. The casts give the list a single element type.
  for (wxWindow *w : {(wxWindow *)f.volume_material_buttons[r], (wxWindow *)f.volume_alpha_sliders[r],
                      (wxWindow *)f.volume_data_sliders[r]})
    w->Enable(enabled);
}

} // namespace

void MainFrame::build_colour_mapping(wxWindow *page, wxSizer *sizer) {
  auto *box = new wxStaticBoxSizer(wxVERTICAL, page, "Colour mapping");
  // The controls inside the box are made as children of the static box itself, not of the page.
  wxWindow *in = box->GetStaticBox();
  sizer->Add(box, 0, wxLEFT | wxTOP | wxBOTTOM, 5);

  auto *presets = new wxBoxSizer(wxHORIZONTAL);
  colour_mapping_choice = new wxChoice(in, ID_VOLUME_CMAP, wxDefaultPosition, SizeToPixels(wxSize(70, -1)));
  presets->Add(colour_mapping_choice, 0);
  presets->Add(new wxButton(in, ID_VOLUME_SAVE, "Save", wxDefaultPosition, SizeToPixels(wxSize(30, -1))), 0, wxLEFT,
               10);
  box->Add(presets, 0, wxALL, 10);
  colour_mapping_choice->Append(
      volume_preset_items(res->RES_EXEC_DIR->read(nullptr), res->RES_CONFIG_DIR->read(nullptr)));
  // This runs before the table is built, because the row controls below take their starting values
  // from the rows as it leaves them.
  reset_volume_properties(volume_rows(), -1);
  // The function captures nothing and finds the window through main_win when called, so a call
  // while there is no main window does nothing.
  reset_volume_properties_proc = [](volume_object *rows, int index) {
    if (main_win) main_win->reset_volume_properties(rows, index);
  };

  watch_visual(res->RES_CMAP_VOLUME, volume_proc);
  auto *cmap = new wxCheckBox(in, ID_CMAP_VOLUME, "Show colours on image data");
  cmap->SetValue(res->RES_CMAP_VOLUME->read(nullptr));
  box->Add(cmap, 0, wxALL, 10);

  auto *table = new wxBoxSizer(wxVERTICAL);
  box->Add(table, 0);
  auto *header = new wxBoxSizer(wxHORIZONTAL);
  const struct {
    const char *text;
    int width;
  } heads[] = {{" ", 29}, {"Opacity", 37}, {"Data", 37}};
  // The blank heading stands over the check box and swatch, 8 + 18 = 26 units before borders, so
  // that "Opacity" and "Data" come above the sliders, which are 38 units wide. Changing a column's
  // width means changing its heading too.
  for (const auto &h : heads)
    header->Add(new wxStaticText(in, wxID_ANY, h.text, wxDefaultPosition, SizeToPixels(wxSize(h.width, -1))), 0,
                wxLEFT | wxRIGHT | wxTOP, 3);
  table->Add(header, 0, wxALIGN_CENTER_HORIZONTAL);

  // Only the height is reduced: if a unit were 2 pixels, 36 by 36 less 0 by 16 would give a bitmap
  // of 36 by 20.
  const wxSize swatch = SizeToPixels(wxSize(18, 18)) - SizeToPixels(wxSize(0, 8));
  volume_object *rows = volume_rows();
  // Control ids count up from the four FIRST constants, so the opacity slider of row 3 has
  // ID_VOLUME_ALPHA_FIRST + 3. Each of those ranges must keep ten free numbers.
  for (int r = 0; r < 10; ++r) {
    const volume_object &v = rows[r];
    auto *line = new wxBoxSizer(wxHORIZONTAL);
    volume_enabled_checks[r] =
        new wxCheckBox(in, ID_VOLUME_ENABLED_FIRST + r, wxString(), wxDefaultPosition, SizeToPixels(wxSize(8, -1)));
    line->Add(volume_enabled_checks[r], 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    volume_material_buttons[r] = new wxButton(in, ID_VOLUME_MATERIAL_FIRST + r, wxString(), wxDefaultPosition,
                                              SizeToPixels(wxSize(18, 18)), wxBU_NOTEXT);
    // The button must exist by now. This first drawing also fills the remembered colour and
    // material that refresh_volume_rows compares with.
    draw_swatch(*this, r, v, swatch);
    line->Add(volume_material_buttons[r], 0, wxALL, 1);
    volume_alpha_sliders[r] = new wxSlider(in, ID_VOLUME_ALPHA_FIRST + r, v.opacity, 0, 255, wxDefaultPosition,
                                           SizeToPixels(wxSize(38, -1)), wxSL_HORIZONTAL);
    line->Add(volume_alpha_sliders[r], 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    volume_data_sliders[r] = new wxSlider(in, ID_VOLUME_DATA_FIRST + r, (int)v.level, 0, 255, wxDefaultPosition,
                                          SizeToPixels(wxSize(38, -1)), wxSL_HORIZONTAL);
    line->Add(volume_data_sliders[r], 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    volume_enabled_checks[r]->SetValue(v.enabled);
    // The starting state follows the check box, so a row that is off opens with its values visible
    // but its button and sliders greyed.
    enable_row(*this, r, v.enabled);
    table->Add(line, 0, wxALIGN_CENTER_HORIZONTAL);
  }

  auto *footer = new wxBoxSizer(wxHORIZONTAL);
  footer->Add(new wxStaticText(in, wxID_ANY, " ", wxDefaultPosition, SizeToPixels(wxSize(22, -1))), 0,
              wxLEFT | wxRIGHT | wxBOTTOM, 3);
  const struct {
    int id;
    const char *text;
  } sorts[] = {{ID_VOLUME_SORT_ALPHA, "Sort"},
               {ID_VOLUME_INVERT_ALPHA, "Flip"},
               {ID_VOLUME_SORT_DATA, "Sort"},
               {ID_VOLUME_INVERT_DATA, "Flip"}};
  // Two buttons of 17 units go under each 38-unit slider, so the order matters: the opacity pair
  // comes first, then the data pair.
  for (const auto &b : sorts)
    footer->Add(new wxButton(in, b.id, b.text, wxDefaultPosition, SizeToPixels(wxSize(17, -1))), 0,
                wxLEFT | wxRIGHT | wxBOTTOM, 3);
  table->Add(footer, 0, wxALIGN_CENTER_HORIZONTAL);
}

// Brings the controls into line with the rows after a change. Check boxes and sliders are set only
// where they differ, which spares needless repainting, and setting them from code sends no event,
// so the refresh does not set off their handlers. It needs the controls that build_colour_mapping
// makes.
void MainFrame::refresh_volume_rows() {
  const volume_object *rows = volume_rows();
  for (int r = 0; r < 10; ++r) {
    const volume_object &v = rows[r];
    if (volume_enabled_checks[r]->GetValue() != v.enabled) volume_enabled_checks[r]->SetValue(v.enabled);
    // The bitmap size comes from the button as it now stands, less 5 units of height, and not from
    // the 18 units asked for when it was built.
    if (swatch_differs(v, volume_button_colours[r], volume_button_metallic[r], volume_button_roughness[r],
                       volume_button_anisotropy[r]))
      draw_swatch(*this, r, v, volume_material_buttons[r]->GetSize() - SizeToPixels(wxSize(0, 5)));
    if (volume_alpha_sliders[r]->GetValue() != v.opacity) volume_alpha_sliders[r]->SetValue(v.opacity);
    // The level is cut to a whole number before the comparison because the slider holds only whole
    // numbers; a fraction would otherwise look like a change at each refresh.
    if (volume_data_sliders[r]->GetValue() != (int32_t)v.level) volume_data_sliders[r]->SetValue((int)v.level);
    enable_row(*this, r, v.enabled);
  }
  show_volume_preset_held();
}
