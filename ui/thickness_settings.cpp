// The Thickness task page's setting handlers: each writes one setting of the
// thickness group and applies it; the page's change procedure shows it.

#include "app/logic/thickness_task_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "ui/thickness_task_page.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/log.h>
#include <wx/textctrl.h>

namespace {

// The level picks both the page's field and its setting, so the two arrays must keep the same
// order. Only clearing the background depends on the text being readable. The write happens either
// way, so level_from_text decides what an unreadable entry stores.
void write_level(thickness_task_page *p, int level, const wxCommandEvent &event) {
  const wxString text = event.GetString();
  // show_levels greys a field that holds a fitted value; a readable entry takes the grey away at
  // once. Without a page only this step is skipped.
  if (p && level_text_readable(text)) {
    p->levels[level]->SetBackgroundColour(wxNullColour);
    p->levels[level]->Refresh();
  }
  // The flag is true for level_gauss and level_rect, the two blur widths, and false for the three
  // densities.
  level_resource(level)->write(level_from_text(text, level >= level_gauss));
}

} // namespace

// The slider's position is not the length itself: line_from_slider converts it here, and the page
// goes the other way with line_slider_position.
void MainFrame::OnThicknessLine(wxScrollEvent &event) {
  res->RES_THICKNESS_LINE->write(line_from_slider(event.GetPosition()));
}
void MainFrame::OnThicknessWidth(wxScrollEvent &event) { res->RES_THICKNESS_WIDTH->write((long)event.GetPosition()); }
// The entry's index is stored as the type, so the order of technique_names fixes what each stored
// number means. ThicknessChanged then applies the technique's presets.
void MainFrame::OnThicknessType(wxCommandEvent &) {
  if (thick) res->RES_THICKNESS_TYPE->write((long)thick->technique->GetSelection());
}
void MainFrame::OnThickThreshold(wxCommandEvent &e) { res->RES_THICKNESS_THRESHOLD->write(e.IsChecked()); }
void MainFrame::OnThickEndoModel(wxCommandEvent &e) { res->RES_THICKNESS_ENDO_MODEL->write(e.IsChecked()); }
void MainFrame::OnThickDEFromAC(wxCommandEvent &e) { res->RES_THICKNESS_DE_FROM_AC->write(e.IsChecked()); }
void MainFrame::OnThickLocalDensity(wxCommandEvent &e) { res->RES_THICKNESS_LOCAL_DENSITY->write(e.IsChecked()); }
void MainFrame::OnThickPostBlur(wxCommandEvent &e) { res->RES_THICKNESS_POST_BLUR->write(e.IsChecked()); }
void MainFrame::OnThickMetal(wxCommandEvent &e) { res->RES_THICKNESS_METAL->write(e.IsChecked()); }
void MainFrame::OnThickFWHM(wxCommandEvent &e) { res->RES_THICKNESS_FWHM->write(e.IsChecked()); }
void MainFrame::OnThickReverse(wxCommandEvent &e) { res->RES_THICKNESS_REVERSE->write(e.IsChecked()); }
void MainFrame::OnThickInnerLayer(wxCommandEvent &e) { res->RES_THICKNESS_INNER_LAYER->write(e.IsChecked()); }
void MainFrame::OnThickOuterLayer(wxCommandEvent &e) { res->RES_THICKNESS_OUTER_LAYER->write(e.IsChecked()); }
// Unlike the ticks above, this setting is not one for which ThicknessChanged redoes the point fit.
void MainFrame::OnThickCreateCaps(wxCommandEvent &e) { res->RES_THICKNESS_CREATE_CAPS->write(e.IsChecked()); }

// The smoothing runs for whichever direction is picked, with a third of the line length as its
// second argument. With no current surface only the setting is written.
void MainFrame::OnThickSmoothNormals(wxCommandEvent &e) {
  res->RES_THICKNESS_MAP_DIRECTION->write((long)e.GetInt());
  // The smoothed directions are worked out again on every change of the choice.
  if (surface_interp *s = thickness_surface_of(res->RES_THICKNESS_SURF->read(nullptr)))
    s->standard_smooth_normals(100, res->RES_THICKNESS_LINE->read(nullptr) / 3);
}

void MainFrame::OnThicknessLevelA(wxCommandEvent &e) { write_level(thick, level_a, e); }
void MainFrame::OnThicknessLevelB(wxCommandEvent &e) { write_level(thick, level_b, e); }
void MainFrame::OnThicknessLevelC(wxCommandEvent &e) { write_level(thick, level_c, e); }
void MainFrame::OnThicknessGauss(wxCommandEvent &e) { write_level(thick, level_gauss, e); }
void MainFrame::OnThicknessRect(wxCommandEvent &e) { write_level(thick, level_rect, e); }

// The choice already shows the new entry when this runs, so a refused one is put back from the
// setting, which still holds the last accepted value. SetSelection sends no event, so putting it
// back does not call the handler again.
void MainFrame::OnThickCreateInner(wxCommandEvent &e) {
  if (!thick) return;
  const long inner = e.GetInt();
  if (layers_in_order(thick->create_outer->GetSelection(), inner)) {
    res->RES_THICKNESS_CREATE_INNER->write(inner);
    return;
  }
  thick->create_inner->SetSelection((int)res->RES_THICKNESS_CREATE_INNER->read(nullptr));
  wxLogWarning("Inner layer must be inside outer layer");
}

// Mirrors OnThickCreateInner: layers_in_order takes the outer edge first, so here the new value is
// the first argument and the inner choice's selection the second.
void MainFrame::OnThickCreateOuter(wxCommandEvent &e) {
  if (!thick) return;
  const long outer = e.GetInt();
  if (layers_in_order(outer, thick->create_inner->GetSelection())) {
    res->RES_THICKNESS_CREATE_OUTER->write(outer);
    return;
  }
  thick->create_outer->SetSelection((int)res->RES_THICKNESS_CREATE_OUTER->read(nullptr));
  wxLogWarning("Outer layer must be outside inner layer");
}
