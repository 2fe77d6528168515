// The Landmarks page's "Curves" box: choosing a surface curve, then renaming it,
// marking it closed, moving it to another object, finding or deleting it, or cutting
// its object's surface along it; and keeping the list and the curves' paths over the
// surfaces in step with the curves.

#include "app/logic/curve_panel_rules.h"
#include "app/main_frame.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "ui/landmarks_page.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/textctrl.h>

namespace {

// Works on one chosen surface curve, remembered in curve_chosen as its list text rather than as an
// index, so a handler looks the curve up again each time it runs. The editing handlers change the
// shared curve store in place and then write the CURVE resource; CurveChanged rebuilds the list,
// settles the choice and brings the surfaces' intersections up to date. Cutting goes another way:
// it changes a surface, so it announces the object instead of the curve.
curve_set &curves() { return *res->RES_CURVE->read(nullptr); }
// Gives null for an object number outside 0 to user_objects - 1, so callers test the result before
// using it.
surface_interp *surface_of(long object) {
  return object >= 0 && object < user_objects ? res->RES_SURFACE->read(nullptr)[object] : nullptr;
}

// The curve `index` changed (or went); the panel refreshes from the batch.
void raise_curve(long index) { res->CURVE->write(index, (long)curves().size(), -2, -2); }

// The chosen curve, among the unsplit ones only with unsplit_only; -1 when none.
long chosen(const MainFrame &f, bool unsplit_only) {
  // An empty text means no choice and is answered here, without a search of the store.
  return f.curve_chosen.empty() ? -1 : find_curve(curves(), f.curve_chosen, unsplit_only);
}

} // namespace

// A negative index blanks and disables the controls and forgets the choice. Any other index must
// lie inside the store, as it is used unchecked.
void show_curve(MainFrame &f, long index) {
  if (index < 0) {
    f.curve_chosen.clear();
    f.curve_name_field->ChangeValue(wxString());
    f.curve_name_field->SetEditable(false);
    f.curve_closed_check->Disable();
    f.curve_object_choice->SetSelection(wxNOT_FOUND);
    f.curve_object_choice->Disable();
    return;
  }
  const curve &c = curves()[(size_t)index];
  f.curve_closed_check->SetValue(c.closed);
  f.curve_closed_check->Enable();
  // An object number beyond the entries of the choice control shows as no selection.
  f.curve_object_choice->SetSelection(c.object < (int)f.curve_object_choice->GetCount() ? c.object : wxNOT_FOUND);
  f.curve_object_choice->Enable();
  f.curve_name_field->ChangeValue(c.name);
  f.curve_name_field->SetEditable(true);
}

void MainFrame::CurveChanged() {
  const curve_set &all = curves();
  // Must run before the list is cleared, because it is given the old entry count. It also receives
  // curve_chosen by address, so the remembered text may be different afterwards.
  const curve_shown shown = refresh_curve_choice(all, curve_list->GetCount(), &curve_chosen);
  curve_list->Clear();
  for (const curve &c : all)
    curve_list->Append(curve_list_text(c));
  if (shown == curve_shown::none) show_curve(*this, -1);
  if (shown == curve_shown::last) show_curve(*this, long(all.size()) - 1);
  if (shown != curve_shown::none) curve_list->SetStringSelection(curve_chosen);
  // The list above is rebuilt on any call, but the surfaces are gone through only when the curves
  // themselves changed.
  if (!res->CURVE->changed) return;
  for (long object = 0; object < user_objects; ++object)
    if (surface_interp *s = surface_of(object); s && s->update_intersections(false))
      updated_object(false, false, true, object, -1, -1, true);
  base_res_t::make_pending_writes_happen();
}

void MainFrame::OnCurveChoose(wxCommandEvent &) {
  const int selection = curve_list->GetSelection();
  const wxString text = selection == wxNOT_FOUND ? wxString() : curve_list->GetString(selection);
  // Choosing the same entry again leaves the controls as they are.
  if (text == curve_chosen) return;
  const long index = curve_named_by(curves(), text);
  show_curve(*this, index);
  // Set after show_curve and only for a curve that was found; for a negative index show_curve has
  // just cleared the text.
  if (index >= 0) curve_chosen = text;
}

void MainFrame::OnCurveName(wxCommandEvent &) {
  const long index = chosen(*this, false);
  if (index < 0) return;
  curve &c = curves()[(size_t)index];
  const wxString kept = curve_rename(curves(), index, curve_object_choice->GetSelection(), curve_name_field->GetValue(),
                                     "Surface curve must have a different name to all other curves.");
  // An empty result means there is no name to store, so the field goes back to the remembered one.
  // That is what follows the first colon of the list text: from "x:a:b" the field gets "a:b".
  if (kept.empty()) {
    curve_name_field->ChangeValue(curve_chosen.AfterFirst(':'));
    return;
  }
  curve_name_field->ChangeValue(kept);
  if (kept == c.name) return;
  c.name = kept;
  // The new list text has to be remembered before the change is raised, or the refresh would look
  // for the old name.
  curve_chosen = curve_list_text(c);
  raise_curve(index);
}

void MainFrame::OnCurveClosed(wxCommandEvent &) {
  const long index = chosen(*this, true);
  if (index < 0) return;
  curves()[(size_t)index].closed = curve_closed_check->GetValue();
  raise_curve(index);
}

void MainFrame::OnCurveObject(wxCommandEvent &) {
  const long index = chosen(*this, true);
  if (index < 0) return;
  curve &c = curves()[(size_t)index];
  const int object = curve_object_choice->GetSelection();
  if (object < 0 || object >= base_res_t::get_max_objects() || object == c.object) return;
  if (curve_name_taken(curves(), index, object, c.name)) {
    wxLogWarning("A surface curve with this name already exists in the new object.");
    // The control already shows the refused object, so it is set back to the curve's own.
    curve_object_choice->SetSelection(c.object);
    return;
  }
  // The remembered text no longer names the moved curve, so the refresh chooses the
  // last curve of the store.
  c.object = object;
  raise_curve(index);
}

void MainFrame::OnCurveFind(wxCommandEvent &) {
  const long index = chosen(*this, false);
  if (index >= 0 && !curves()[(size_t)index].points.empty()) FindLocation(curves()[(size_t)index].points.front().pos);
}

void MainFrame::OnCurveDelete(wxCommandEvent &) {
  const long index = chosen(*this, false);
  if (index < 0) return;
  // Erased before raising, so the size written is the new one: deleting index 2 of 5 curves writes
  // 2 and 4.
  curves().erase(curves().begin() + index);
  raise_curve(index);
}

void MainFrame::OnCurveSplit(wxCommandEvent &) {
  long index = -1;
  // Stops at the first curve that has the chosen text and whose object has a surface; a match
  // without a surface is passed over.
  for (size_t i = 0; i < curves().size() && index < 0; ++i)
    if (curve_list_text(curves()[i]) == curve_chosen && surface_of(curves()[i].object)) index = long(i);
  if (curve_chosen.empty() || index < 0) return;
  curve &c = curves()[(size_t)index];
  if (!surface_of(c.object)->cut_surface(&c)) {
    wxLogWarning("Surface splitting was not successful.\n\nThe curve must be closed in order to split the "
                 "surface.\nAlternatively, try defining more points between any two marked red,\nor reducing the "
                 "convexity at any single point marked red.");
    return;
  }
  updated_object(false, false, true, c.object, -1, -1, true);
  base_res_t::make_pending_writes_happen();
}
