// The Draw page follows the document: after every batch that touched one of its
// resources it brings the object rows, the read-outs, the enabling and the setting
// controls up to date, touching only what the batch changed.

#include "analysis/value_inside_region.h"
#include "app/control_ids.h"
#include "app/logic/draw_page_rules.h"
#include "app/main_frame.h"
#include "core/dynabuf.h"
#include "core/objects.h"
#include "resources/planimetry_volume.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "ui/draw_page.h"
#include "views/logic/frame_editor.h"
#include "views/material_bitmap.h"
#include "volume/dicom_utility.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The resources have different types, hence the template. The fold stops at the first changed one
// and gives false for an empty list.
template <class... R> bool any_changed(R *...r) { return (r->changed || ...); }

wxString readout_text(bool encloses, const enclosed_values &v) {
  return encloses ? enclosed_text(v) : no_intersection_text(v.name);
}

// The text is stored along with its values, so that DrawChanged can later tell whether the alert
// still shows this read-out or something else has replaced it.
void show_readout(draw_page &draw, bool encloses, const enclosed_values &v, long object) {
  draw.readout = {v, encloses, object, readout_text(encloses, v)};
  res->RES_ALERT_STRING->write_no_changeprocs(draw.readout.shown);
  base_res_t::make_pending_writes_happen();
}

} // namespace

// Each block asks the changed flags whether the batch concerns it. The order matters: rows are
// rebuilt before they are filled, and volumes are cached before they are shown.
void MainFrame::DrawChanged() {
  if (!draw) return;
  // The flag skips one refresh and is used up by it. The return must stay before Freeze, which
  // needs its matching Thaw.
  if (draw->dont_change_draw_task) {
    draw->dont_change_draw_task = false;
    return;
  }
  // Nothing is painted until Thaw near the end. A return added in between would leave the page
  // frozen.
  draw->panel->Freeze();
  const long n = res->CURRENT_OBJECT->read(nullptr);
  contour_object *records = res->RES_OBJECT->read(nullptr);
  surface_interp **surfaces = res->RES_SURFACE->read(nullptr);
  // With n out of range both pointers below are null. A valid object can still have a null
  // surface, so the two are tested separately.
  const bool valid = n >= 0 && n < user_objects;
  contour_object *current = valid ? &records[n] : nullptr;
  surface_interp *current_surface = valid ? surfaces[n] : nullptr;
  auto *choice = draw->get<wxChoice>(ID_CURRENT_OBJECT);
  auto *slider = draw->get<wxSlider>(ID_OBJECT_SLIDER);

  if (res->CURRENT_OBJECT->changed && n >= 0 && n < (long)choice->GetCount()) choice->SetSelection((int)n);
  if (any_changed(res->CURRENT_OBJECT, res->CONT, res->OBJECT)) {
    // An object without contour sets leaves the slider at 0 .. 0, disabled below.
    const int last = std::max(0, (current ? (int)current->sets.size() : 0) - 1);
    if (slider->GetMax() != last) {
      // The range first: a value set outside the old range would be held at
      // its end, and show the thumb at the far end of the new one.
      const bool to_start = slider->GetValue() >= last;
      slider->SetRange(0, last);
      if (to_start) slider->SetValue(0);
    }
  }

  // This comes before the loops that index draw->rows. A true result forces the new rows to be
  // filled even when no object changed.
  const bool rebuilt = UpdateDrawObjectList(base_res_t::get_max_objects());
  const long count = std::min<long>(base_res_t::get_max_objects(), user_objects);
  const bool geometry = any_changed(res->OBJECT, res->CONT, res->SURFACE, res->RES_XSCALE, res->RES_YSCALE,
                                    res->RES_XTRANS, res->RES_YTRANS, res->RES_ZTRANS, res->RES_AZIMUTH,
                                    res->RES_ELEVATION, res->RES_ROLL, res->RES_BUF_FRAMES);
  // The volume label below reads current->volume, so the cache has to be brought up to date first.
  if (geometry) cache_planimetric_volumes(count);
  if ((geometry || res->CURRENT_OBJECT->changed) && current) {
    draw->get<wxStaticText>(ID_OBJECT_VOLUME)
        ->SetLabel(volume_text(current_surface != nullptr, !current->sets.empty(), current->volume,
                               current_surface ? current_surface->volume : 0));
  }

  if (rebuilt || any_changed(res->OBJECT, res->RES_BUF_FRAMES)) {
    for (long i = 0; i < count && i < (long)draw->rows.size(); ++i) {
      draw_object_row &row = draw->rows[i];
      const contour_object &o = records[i];
      // Controls are written only where they differ, which leaves alone a field the user may be
      // working in.
      if (row.name->GetValue() != o.name) row.name->ChangeValue(o.name);
      // The row remembers the material it last drew, so the bitmap is rendered again only when one
      // of these four values differs.
      if (row.colour != o.colour || row.metallic != o.metallic || row.anisotropy != o.anisotropy ||
          row.roughness != o.roughness) {
        row.colour = o.colour;
        row.metallic = o.metallic;
        row.anisotropy = o.anisotropy;
        row.roughness = o.roughness;
        wxSize size = row.material->GetClientSize();
        size.y -= SizeToPixels(wxSize(0, 4)).y;
        if (size.x > 0 && size.y > 0)
          row.material->SetBitmap(create_material_bitmap(size, wxColour(o.colour.r, o.colour.g, o.colour.b), o.metallic,
                                                         o.roughness, o.anisotropy));
      }
      // The cast cuts the fraction off: an opacity of 0.5 is 127.5 and shows as 127.
      const int opacity = (int)(255 * o.opacity);
      if (row.opacity->GetValue() != opacity) row.opacity->SetValue(opacity);
      if (row.cap->GetValue() != o.solid) row.cap->SetValue(o.solid);
    }
    // Clearing the list loses its selection, so the index is saved first. One that is no longer in
    // range falls back to object 0.
    int kept = curve_object_choice ? curve_object_choice->GetSelection() : 0;
    if (kept >= count || kept < 0) kept = 0;
    choice->Clear();
    if (curve_object_choice) curve_object_choice->Clear();
    // Names are added in object order, so an entry's index is the object number; OnCurrentObject
    // writes the selection straight to CURRENT_OBJECT on that basis.
    for (long i = 0; i < count; ++i) {
      choice->Append(records[i].name);
      if (curve_object_choice) curve_object_choice->Append(records[i].name);
    }
    if (n >= 0 && n < count) choice->SetSelection((int)n);
    if (curve_object_choice && kept < count) curve_object_choice->SetSelection(kept);
  }

  if (any_changed(res->OBJECT, res->SURFACE, res->RES_BUF_FRAMES, res->CONT))
    for (long i = 0; i < count && i < (long)draw->rows.size(); ++i) {
      // Opacity and cap can be used only for an object with a surface or at least one contour set.
      const bool in_use = surfaces[i] || !records[i].sets.empty();
      draw->rows[i].opacity->Enable(in_use);
      draw->rows[i].cap->Enable(in_use);
    }

  if (any_changed(res->OBJECT, res->RES_BUF_FRAMES, res->CURRENT_OBJECT) && current) {
    // The buttons that act on the current object carry its colour. With no valid current object
    // they keep the last tint.
    const wxColour tint = half_way_tint(current->colour);
    for (int id : {ID_IMPORT_SURFACE, ID_SURFACE_CURRENT, ID_REVERT_CURRENT_SURFACE, ID_RESET_CURRENT_SURFACE,
                   ID_DELETE_CURRENT_SURFACE, ID_SAVE_CURRENT_SURFACE, ID_SURFACE_FIND})
      draw->controls[id]->SetBackgroundColour(tint);
  }

  // A renamed object's read-out, still shown, names it as it is named now.
  const long said = draw->readout.object;
  // The alert is compared with the stored text so that a later message from elsewhere is not
  // overwritten by the renamed read-out.
  if (res->OBJECT->changed && said >= 0 && said < count && records[said].name != draw->readout.values.name &&
      res->RES_ALERT_STRING->read(nullptr) == draw->readout.shown) {
    // Only the name is replaced; the measured values are reused, not worked out again.
    enclosed_values v = draw->readout.values;
    v.name = records[said].name;
    show_readout(*draw, draw->readout.encloses, v, said);
  }

  if (any_changed(res->RES_BUF_CURRENT_FRAME, res->CURRENT_OBJECT, res->OBJECT, res->CONT, res->RES_XSCALE,
                  res->RES_YSCALE, res->RES_BUF_FRAMES, res->RES_DICOM_UNITS)) {
    const long frame = res->RES_BUF_CURRENT_FRAME->read(nullptr);
    contour_set *found = nullptr;
    // The first set on the current frame is taken. found stays null when the object has none
    // there.
    if (current)
      for (contour_set &set : current->sets)
        if (set.frame == frame) {
          found = &set;
          break;
        }
    const double xs = res->RES_XSCALE->read(nullptr), ys = res->RES_YSCALE->read(nullptr);
    // Merely changing frame updates the labels below but not the alert. The alert follows edited
    // contours or a move of the object slider, and clearing the flag makes one move report once.
    if (found && (res->CONT->changed || object_slider_moved)) {
      report_enclosed_values(*found, n);
      object_slider_moved = false;
    }
    // Without a set the text functions get a null, which counts as false, and the -1 and 0 are
    // mere fillers. The perimeter is given the ratio of the scales: xs 0.5 and ys 1 give 2.
    draw->get<wxStaticText>(ID_OBJECT_AREA)->SetLabel(area_text(found, found ? found->area : -1, xs, ys));
    draw->get<wxStaticText>(ID_OBJECT_PERIMETER)
        ->SetLabel(perimeter_text(found, found ? found->perimeter(ys / xs) : 0, xs));
  }

  const struct {
    long_res_t *r;
    int id;
  } greys[] = {{res->RES_CMAP_GREY_LO, ID_GREY_LO},
               {res->RES_CMAP_GREY_HI, ID_GREY_HI},
               {res->RES_CMAP_GREY_ANTI, ID_GREY_ANTI}};
  for (const auto &g : greys)
    if (g.r->changed) draw->get<wxSlider>(g.id)->SetValue((int)g.r->read(nullptr));
  bool converted = false;
  // The converted values also depend on the window centre and width, which are not listed.
  // OnCmapLabels writes RES_DICOM_REDRAW whenever it changes them, and that brings the refresh
  // here.
  if (any_changed(res->RES_DICOM_REDRAW, res->RES_BUF_FRAMES, res->RES_CMAP_GREY_LO, res->RES_CMAP_GREY_HI,
                  res->RES_CMAP_GREY_ANTI, res->RES_DICOM_UNITS) &&
      sixteen_bit_data()) {
    convert_threshold();
    converted = true;
  }

  // The enabling is worked out afresh on every refresh, whatever changed. The facts are gathered
  // here and draw_enabling_for turns them into the switches applied below.
  draw_facts facts;
  for (long i = 0; i < count; ++i) {
    facts.any_surface = facts.any_surface || surfaces[i];
    facts.any_contours = facts.any_contours || !records[i].sets.empty();
  }
  facts.current_surface = current_surface != nullptr;
  facts.current_contours = current && !current->sets.empty();
  facts.pos_rec = res->RES_POS_REC->read(nullptr);
  facts.frames = res->RES_BUF_FRAMES->read(nullptr);
  const draw_enabling on = draw_enabling_for(facts);
  for (int id : {ID_SURFACE_ALL, ID_DELETE_ALL_SURFACE, ID_SAVE_ALL_SURFACE})
    draw->controls[id]->Enable(on.all_update_delete_save);
  draw->controls[ID_REVERT_ALL_SURFACE]->Enable(on.all_revert);
  for (int id : {ID_SURFACE_CURRENT, ID_DELETE_CURRENT_SURFACE, ID_SAVE_CURRENT_SURFACE})
    draw->controls[id]->Enable(on.current_update_delete_save);
  draw->controls[ID_REVERT_CURRENT_SURFACE]->Enable(on.current_revert);
  slider->Enable(on.contour_slider);
  for (int id : {ID_IMPORT_SURFACE, ID_CREATE_CONTOURS, ID_IMPORT_CONTOURS})
    draw->controls[id]->Enable(on.imports);
  for (int id : {ID_CMAP_BINARY, ID_CMAP_LABELS})
    draw->controls[id]->Enable(on.cmap_checks);
  draw->position->SetLabel(
      position_text(current_surface != nullptr, current_surface ? current_surface->centroid : vertex3d()));
  draw->controls[ID_SURFACE_FIND]->Enable(on.find);

  const bool regrid = any_changed(res->RES_BUF_DOPPLER, res->RES_CMAP_BINARY, res->RES_BUF_FRAMES);
  if (regrid) {
    const bool doppler = res->RES_BUF_DOPPLER->read(nullptr);
    const bool binary = res->RES_CMAP_BINARY->read(nullptr);
    const bool units = sixteen_bit_data();
    // The grid's 16 items are split by mode. Doppler shows 8 to 15; grey shows 0 to 5, and adds 6
    // and 7 only for 16-bit data. Layout then closes the gaps.
    for (size_t i = 0; i < 16; ++i)
      draw->threshold_grid->Show(i, doppler ? i >= 8 : (i < 6 || (i < 8 && units)));
    // A threshold slider works only in its own mode and only while binary colouring is on.
    for (int id : {ID_GREY_LO, ID_GREY_HI, ID_GREY_ANTI})
      draw->controls[id]->Enable(!doppler && binary);
    for (int id : {ID_RED_LO, ID_RED_HI, ID_BLUE_LO, ID_BLUE_HI})
      draw->controls[id]->Enable(doppler && binary);
    draw->threshold_grid->Layout();
  }

  // The setting controls show their resources; the grey sliders were set above and the
  // colour sliders are left as the user put them.
  for (const setting_handler &h : draw_setting_handlers()) {
    // This relies on the ids from ID_GREY_LO to ID_BLUE_HI being consecutive, with no other
    // setting's id among them.
    if (h.id >= ID_GREY_LO && h.id <= ID_BLUE_HI) continue;
    base_res_t *r = base_res_t::find_named_resource(h.resource);
    if (!r || !r->changed) continue;
    wxWindow *control = draw->controls[h.id];
    // A bool resource must belong to a check box. Anything else is cast to long without a check,
    // so a table entry for another kind of resource, or with the wrong kind of control, would
    // break here.
    if (auto *b = dynamic_cast<bool_res_t *>(r)) {
      static_cast<wxCheckBox *>(control)->SetValue(b->read(nullptr));
      continue;
    }
    const long v = static_cast<long_res_t *>(r)->read(nullptr);
    // A slider takes the value as it is. A choice_less_one resource is shown one entry higher, so
    // -1 selects entry 0.
    if (h.value == setting_value::position)
      static_cast<wxSlider *>(control)->SetValue((int)v);
    else
      static_cast<wxChoice *>(control)->SetSelection((int)(h.value == setting_value::choice_less_one ? v + 1 : v));
    // The thickness slider is off while the compound resource is negative.
    if (h.id == ID_SURFACE_COMPOUND) draw->controls[ID_SURFACE_THICK]->Enable(v >= 0);
  }
  if (res->RES_CMAP_LABELS->changed)
    draw->get<wxCheckBox>(ID_CMAP_LABELS)->SetValue(res->RES_CMAP_LABELS->read(nullptr));

  draw->panel->Thaw();
  // Laying out is done only after changes that can alter rows, label lengths or visible items.
  // FitInside then fits the scrolled area to the new content.
  if (rebuilt || geometry || res->CURRENT_OBJECT->changed || converted || regrid) {
    draw->panel->Layout();
    draw->panel->FitInside();
    draw->panel->Refresh();
  }
}

// The page must exist and object must be a valid index, as DrawChanged ensures before calling.
void MainFrame::report_enclosed_values(contour_set &set, long object) {
  contour_object *records = res->RES_OBJECT->read(nullptr);
  enclosed_values v;
  v.name = records[object].name;
  // An area of zero or less is reported as no intersection, with only the name filled in.
  if (set.area <= 0) return show_readout(*draw, false, v, object);
  // When the region yields no values, the previous read-out stays as it was.
  if (!value_inside_region(&set, &v.mean, &v.maximum, &v.minimum)) return;
  const cip_t image = bufp->imagecp(set.frame);
  v.sixteen_bit = res->RES_BUF_DICOM->read(nullptr) && image.ptr && image.ptr->pixels16;
  v.hum = res->RES_DICOM_HUM->read(nullptr);
  v.hub = res->RES_DICOM_HUB->read(nullptr);
  v.bmd_offset = res->RES_DICOM_BMD_OFFSET->read(nullptr);
  v.bmd_scale = res->RES_DICOM_BMD_SCALE->read(nullptr);
  v.units = res->RES_DICOM_UNITS->read(nullptr);
  show_readout(*draw, true, v, object);
}

// The texts are built from the resources, not from the slider positions, so the result does not
// depend on whether the sliders have been updated yet.
void MainFrame::convert_threshold() {
  if (!draw) return;
  draw->threshold_units->SetLabel(threshold_units_text(res->RES_DICOM_UNITS->read(nullptr)));
  draw->threshold_values->SetLabel(
      threshold_values_text(res->RES_CMAP_GREY_LO->read(nullptr), res->RES_CMAP_GREY_HI->read(nullptr),
                            res->RES_CMAP_GREY_ANTI->read(nullptr), res->RES_DICOM_WIN_CENTRE->read(nullptr),
                            res->RES_DICOM_WIN_WIDTH->read(nullptr)));
}
