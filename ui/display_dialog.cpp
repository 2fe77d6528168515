// The image display dialog: raw values to data units, the display window, the bone
// density formula and the smoothing of 16-bit data. Every control shows a resource and
// every change re-windows the frames through the redraw flag.

#include "app/control_ids.h"
#include "app/logic/config_dialog_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/config_dialogs.h"
#include "volume/dicom_utility.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// Ties the image display controls to their resources in both directions. build_display_dialog
// creates the controls and subscribes DICOMChanged to the resources behind them; a handler writes
// its resource, and DICOMChanged carries changed values back into the controls, going by the
// changed flags. Slider ranges and enabling are worked out from one snapshot of facts, taken
// partly from resources and partly from the shared dicom_utility::dicom record. The sliders and
// the two number fields also raise the redraw flag before they flush their writes.
display_facts current_display_facts() {
  display_facts f;
  f.from_volume = res->RES_BUF_DICOM->read(nullptr);
  f.eight_bit = dicom_utility::dicom.eight_bit;
  f.labels = res->RES_CMAP_LABELS->read(nullptr);
  f.data_units = dicom_utility::dicom.units;
  f.units = res->RES_DICOM_UNITS->read(nullptr);
  f.hum = res->RES_DICOM_HUM->read(nullptr);
  f.hub = res->RES_DICOM_HUB->read(nullptr);
  return f;
}

// Callers write their own value first, raise this flag and then call make_pending_writes_happen
// once, so value and redraw request go out in the same flush.
void raise_redraw() { res->RES_DICOM_REDRAW->write_no_changeprocs(-1, -2, -2, -2); }

// A slider handler: the position becomes the value, and the frames are windowed again.
template <class R> void slide_to(R *resource, int position) {
  // Compared as doubles because the resource may hold a fraction: a stored 40.5 differs from
  // position 40 and is replaced by it, while a repeated event at a stored 40 does nothing.
  if ((double)position == (double)resource->read(nullptr)) return;
  resource->write_no_changeprocs(position);
  raise_redraw();
  base_res_t::make_pending_writes_happen();
}

// The toolkit resets a slider's page size with its range; a click beside the thumb
// must keep moving the window by the dialog's step.
void set_range(wxSlider *slider, slider_range range) {
  const int page = slider->GetPageSize();
  slider->SetRange(range.lo, range.hi);
  slider->SetPageSize(page);
}

// Works from the range the slider has now, so a new range must be set before the value is placed.
void place(wxSlider *slider, double value) {
  slider->SetValue(window_slider_position(value, {slider->GetMin(), slider->GetMax()}));
}

} // namespace

void MainFrame::build_display_dialog() {
  display = new display_dialog_controls;
  // Has to exist before the first watch call, which hands it to the resource.
  display_proc = new pmf_functor<MainFrame>(this, &MainFrame::DICOMChanged);
  // Reads a resource and subscribes the refresh to it in one step, and records it in
  // display_watched. A resource left out here would not trigger DICOMChanged by itself.
  auto watch = [this](auto *r) {
    display_watched.push_back(r);
    return r->read(display_proc);
  };
  const wxString units = watch(res->RES_DICOM_UNITS);
  const double hum = watch(res->RES_DICOM_HUM), hub = watch(res->RES_DICOM_HUB);
  const double centre = watch(res->RES_DICOM_WIN_CENTRE), width = watch(res->RES_DICOM_WIN_WIDTH);
  const double bmd_scale = watch(res->RES_DICOM_BMD_SCALE), bmd_offset = watch(res->RES_DICOM_BMD_OFFSET);
  const wxString phantom = watch(res->RES_DICOM_BMD_PHANTOM);
  const long filter = watch(res->RES_DICOM_FILTER), filter_z = watch(res->RES_DICOM_FILTER_Z);
  // These two are read for the subscription alone; their values are dropped, and the refresh uses
  // them for ranges and enabling.
  watch(res->RES_BUF_FRAMES);
  watch(res->RES_CMAP_LABELS);

  display_dialog_controls &d = *display;
  dialog_builder b(this, display_dialog);
  b.begin_box("Convert image data");
  wxSizer *r = b.row();
  b.label(r, "from Raw to");
  d.units = b.field(r, ID_DICOM_UNITS, units, 30);
  b.label(r, ":");
  r = b.row();
  b.label(r, " =");
  d.hum = b.field(r, ID_DICOM_HUM, multiplier_text(hum), 30);
  b.label(r, " x Raw + ");
  d.hub = b.field(r, ID_DICOM_HUB, offset_text(hub), 30);
  d.heading = b.label(b.column(), "from HU to display brightness:");
  b.label(b.column(), " Window centre (mid-grey):");
  // Starting ranges only: the refresh replaces them with those from display_window_ranges once the
  // units, the conversion or the frames change.
  const slider_range centre_range{-1000, 3000}, width_range{1, 4000};
  d.centre = b.slider(b.column(), ID_DICOM_CENTRE, window_slider_position(centre, centre_range), centre_range.lo,
                      centre_range.hi, 100, 100, true, wxALIGN_CENTER_HORIZONTAL);
  b.label(b.column(), " Window width (range):");
  d.width = b.slider(b.column(), ID_DICOM_WIDTH, window_slider_position(width, width_range), width_range.lo,
                     width_range.hi, 100, 100, true, wxALIGN_CENTER_HORIZONTAL);
  b.label(b.column(), "from HU to BMD (mg/cm^3):");
  d.formula = b.label(b.column(), bmd_formula_text(bmd_offset, bmd_scale));
  d.calibrate = b.button(b.column(), ID_DICOM_CALIBRATE, "Calibrate for BMD", 80, wxALIGN_CENTER_HORIZONTAL);
  d.phantom = b.label(b.column(), phantom_text(phantom), wxALIGN_CENTER_HORIZONTAL);
  b.end_box();

  b.begin_box("Smooth image data");
  b.label(b.column(), "within each image (xy):");
  // The stored value is clamped to the slider's range, so 55 starts at 40 and -3 at 0. The
  // resource itself is not altered.
  d.filter = b.slider(b.column(), ID_DICOM_FILTER, (int)std::clamp(filter, 0L, 40L), 0, 40, 100, 1, true,
                      wxALIGN_CENTER_HORIZONTAL);
  b.label(b.column(), "across images (z):");
  d.filter_z = b.slider(b.column(), ID_DICOM_FILTER_Z, (int)std::clamp(filter_z, 0L, 40L), 0, 40, 100, 1, true,
                        wxALIGN_CENTER_HORIZONTAL);
  b.end_box();

  // Nothing can be changed until 16-bit data is loaded.
  for (wxWindow *w :
       std::initializer_list<wxWindow *>{d.units, d.hum, d.hub, d.centre, d.width, d.filter, d.filter_z, d.calibrate})
    w->Disable();
}

void MainFrame::DICOMChanged() {
  // A refresh or handler does nothing while the controls do not exist.
  if (!display) return;
  display_dialog_controls &d = *display;
  const display_facts f = current_display_facts();
  // Set where a label's text may grow or shrink, so the dialog is laid out again once at the end.
  bool relabelled = false;

  if (res->RES_DICOM_UNITS->changed) {
    // ChangeValue sends no text event, so filling a field from here does not look like typing by
    // the user.
    d.units->ChangeValue(f.units);
    d.heading->SetLabel(brightness_heading_text(f.units));
    relabelled = true;
  }
  // The window sliders' ranges are recomputed when the units, multiplier, offset or frames change.
  // The window centre and width themselves do not count, as they move the thumbs only.
  const bool ranges = res->RES_DICOM_UNITS->changed || res->RES_DICOM_HUM->changed || res->RES_DICOM_HUB->changed ||
                      res->RES_BUF_FRAMES->changed;
  if (ranges) {
    const window_ranges w = display_window_ranges(f);
    set_range(d.centre, w.centre);
    set_range(d.width, w.width);
  }
  // A new range also calls for placing the thumb again, even if the value stayed the same. The
  // position is taken from the resource, not from what the slider showed under its old range.
  if (ranges || res->RES_DICOM_WIN_WIDTH->changed) place(d.width, res->RES_DICOM_WIN_WIDTH->read(nullptr));
  if (ranges || res->RES_DICOM_WIN_CENTRE->changed) place(d.centre, res->RES_DICOM_WIN_CENTRE->read(nullptr));
  // Both fields are rewritten when either number changes.
  if (res->RES_DICOM_HUM->changed || res->RES_DICOM_HUB->changed) {
    d.hum->ChangeValue(multiplier_text(f.hum));
    d.hub->ChangeValue(offset_text(f.hub));
  }
  if (res->RES_DICOM_FILTER->changed) d.filter->SetValue((int)res->RES_DICOM_FILTER->read(nullptr));
  if (res->RES_DICOM_FILTER_Z->changed) d.filter_z->SetValue((int)res->RES_DICOM_FILTER_Z->read(nullptr));
  if (res->RES_DICOM_BMD_PHANTOM->changed || res->RES_DICOM_BMD_SCALE->changed || res->RES_DICOM_BMD_OFFSET->changed) {
    d.phantom->SetLabel(phantom_text(res->RES_DICOM_BMD_PHANTOM->read(nullptr)));
    // The formula takes the offset first and the scale second.
    d.formula->SetLabel(
        bmd_formula_text(res->RES_DICOM_BMD_OFFSET->read(nullptr), res->RES_DICOM_BMD_SCALE->read(nullptr)));
    relabelled = true;
  }
  // Enabling is looked at again only when the frames or the label display change; other changes
  // leave the controls as they were.
  if (res->RES_BUF_FRAMES->changed || res->RES_CMAP_LABELS->changed) {
    const display_enabling e = display_enabling_for(f);
    d.units->Enable(e.units);
    d.hum->Enable(e.conversion);
    d.hub->Enable(e.conversion);
    d.centre->Enable(e.window);
    d.width->Enable(e.window);
    d.filter->Enable(e.smoothing);
    d.filter_z->Enable(e.smoothing);
    d.calibrate->Enable(e.calibrate);
  }
  // A longer label must not be cut off.
  if (relabelled) display_dialog->GetSizer()->SetSizeHints(display_dialog);
}

void MainFrame::OnDICOMUnits(wxCommandEvent &) {
  if (!display) return;
  // Written directly, without raise_redraw; the heading and the slider ranges follow through the
  // units' changed flag.
  res->RES_DICOM_UNITS->write(display->units->GetValue());
  // Clears the field's modified mark, so the stored text no longer counts as an unsaved edit.
  display->units->DiscardEdits();
}

void MainFrame::OnDICOMHum(wxCommandEvent &) {
  if (!display) return;
  // Starts from the stored multiplier, so a refused entry leaves that value to be put back into
  // the field below.
  double hum = res->RES_DICOM_HUM->read(nullptr), entered = 0;
  const multiplier_entry entry = check_multiplier(display->hum->GetValue(), &entered);
  if (entry == multiplier_entry::accepted) {
    hum = entered;
    res->RES_DICOM_HUM->write_no_changeprocs(hum);
  } else {
    // The text is passed through "%s" so that a percent sign inside it is not taken as a format.
    wxLogWarning("%s", multiplier_warning(entry, res->RES_DICOM_UNITS->read(nullptr)));
  }
  // Reached by accepted and refused entries alike: the field ends up showing the multiplier in
  // force, in its standard form.
  display->hum->ChangeValue(multiplier_text(hum));
  raise_redraw();
  base_res_t::make_pending_writes_happen();
}

void MainFrame::OnDICOMHub(wxCommandEvent &) {
  if (!display) return;
  const wxString units = res->RES_DICOM_UNITS->read(nullptr);
  // As with the multiplier, the stored offset stands unless the text parses as a number, and the
  // field is rewritten from whichever value holds.
  double hub = res->RES_DICOM_HUB->read(nullptr), entered = 0;
  if (parse_field_number(display->hub->GetValue(), &entered)) {
    if (offset_entry_warns(hub)) wxLogWarning("%s", offset_storage_warning(units));
    hub = entered;
    res->RES_DICOM_HUB->write_no_changeprocs(hub);
  } else {
    wxLogWarning("%s", offset_not_a_number_warning(units));
  }
  display->hub->ChangeValue(offset_text(hub));
  raise_redraw();
  base_res_t::make_pending_writes_happen();
}

// The four slider handlers differ only in their resource; slide_to adapts to its type.
void MainFrame::OnDICOMCentre(wxScrollEvent &event) { slide_to(res->RES_DICOM_WIN_CENTRE, event.GetPosition()); }
void MainFrame::OnDICOMWidth(wxScrollEvent &event) { slide_to(res->RES_DICOM_WIN_WIDTH, event.GetPosition()); }
void MainFrame::OnDICOMFilter(wxScrollEvent &event) { slide_to(res->RES_DICOM_FILTER, event.GetPosition()); }
void MainFrame::OnDICOMFilterZ(wxScrollEvent &event) { slide_to(res->RES_DICOM_FILTER_Z, event.GetPosition()); }
