// The image location dialog: the pixel size, the spacing of a regular stack and a sweep
// of frame poses set by hand, for frames without positions or, once the user agreed,
// in place of the positions that came with the data.

#include "app/control_ids.h"
#include "app/logic/config_dialog_rules.h"
#include "app/main_frame.h"
#include "resources/manual_sweep.h"
#include "resources/res_catalogue.h"
#include "ui/config_dialogs.h"
#include "views/message_box.h"
#include "volume/dicom_utility.h"
#include "volume/load_checks.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include <cmath>

namespace {

long frame_count() { return res->RES_BUF_FRAMES->read(nullptr); }

// These are the inputs of location_enabling_for, gathered afresh at each call so that the start-up
// state and every later refresh are decided from the same set.
location_facts current_location_facts() {
  location_facts f;
  f.frames = frame_count();
  f.pos_rec = res->RES_POS_REC->read(nullptr);
  f.manual = res->RES_POS_MANUAL->read(nullptr);
  f.data_positions = dicom_utility::dicom_has_pos;
  f.translation = res->RES_POS_MANUAL_TRAN->read(nullptr);
  f.rotation = res->RES_POS_MANUAL_ROT->read(nullptr);
  return f;
}

// The span, angle and radius have switches of their own because they depend on the chosen axes,
// while the other controls go on and off together.
void enable_location_controls(location_dialog_controls &c, const location_enabling &e) {
  for (wxWindow *w :
       std::initializer_list<wxWindow *>{c.translation, c.rotation, c.width, c.height, c.spacing, c.pixel_size})
    w->Enable(e.controls);
  c.span->Enable(e.span);
  c.angle->Enable(e.rotation);
  c.radius->Enable(e.rotation);
}

} // namespace

void MainFrame::build_location_dialog() {
  location = new location_dialog_controls;
  position_proc = new pmf_functor<MainFrame>(this, &MainFrame::PosChanged);
  // Reading through position_proc ties the resource to PosChanged, and location_watched keeps a
  // list of what was tied. A resource that PosChanged tests for a change has to be watched here,
  // or the dialog would not follow it.
  auto watch = [this](auto *r) {
    location_watched.push_back(r);
    return r->read(position_proc);
  };
  const long translation = watch(res->RES_POS_MANUAL_TRAN);
  const double span = watch(res->RES_POS_MANUAL_SPAN);
  const long rotation = watch(res->RES_POS_MANUAL_ROT);
  const long angle = watch(res->RES_POS_MANUAL_ANGLE), radius = watch(res->RES_POS_MANUAL_RADIUS);
  const double zscale = watch(res->RES_ZSCALE);
  // Watched for its changes only, so the value is dropped; the same goes for the three at the end
  // of this list.
  watch(res->RES_BUF_DICOM);
  const long width = watch(res->RES_BUF_WIDTH);
  const double xscale = watch(res->RES_XSCALE);
  const long height = watch(res->RES_BUF_HEIGHT);
  const double yscale = watch(res->RES_YSCALE);
  watch(res->RES_POS_REC);
  watch(res->RES_BUF_FRAMES);
  watch(res->RES_POS_MANUAL);

  location_dialog_controls &c = *location;
  dialog_builder b(this, location_dialog);
  c.override_button = b.button(b.column(), ID_POS_MANUAL_OVERRIDE, "Change location and size", -1);
  c.location_status = b.label(b.column(), "(no images loaded)");

  b.begin_box("3D location");
  wxSizer *r = b.row();
  b.label(r, "Translate along:");
  // The position in this list is the number stored in RES_POS_MANUAL_TRAN, so 1 is elevational.
  // The rotation list below has another order, where 1 is lateral and elevational is 3; reordering
  // either changes what stored numbers mean.
  c.translation = b.choice(r, ID_POS_MANUAL_TRAN, {"none", "elevational", "lateral", "axial"}, 60,
                           sweep_axis_selection(translation));
  r = b.row();
  b.label(r, "By (mm):");
  c.span = b.slider(r, ID_POS_MANUAL_SPAN, span_slider_position(span), span_range.lo, span_range.hi, 100, 1, true);
  r = b.row();
  b.label(r, "Rotate around:");
  c.rotation =
      b.choice(r, ID_POS_MANUAL_ROT, {"none", "lateral", "axial", "elevational"}, 60, sweep_axis_selection(rotation));
  r = b.row();
  b.label(r, "By (deg):");
  // Only the shown position is limited: a stored angle of 400 appears as 360, and the resource
  // keeps 400 until something writes it.
  c.angle = b.slider(r, ID_POS_MANUAL_ANGLE, (int)std::clamp(angle, -360L, 360L), -360, 360, 100, 1, true);
  r = b.row();
  b.label(r, "Offset (mm):");
  c.radius = b.slider(r, ID_POS_MANUAL_RADIUS, (int)std::clamp(radius, -200L, 200L), -200, 200, 90, 1, true);
  b.label(b.column(), "Or set frame spacing (mm):");
  // The scale resources hold a tenth of the millimetre figure, so a stored 0.05 shows as 0.5 mm.
  c.spacing = b.field(b.column(), ID_POS_MANUAL_Z_SCALE, four_decimals(10 * zscale), 30);
  b.end_box();

  c.size_status = b.label(b.column(), "(no images loaded)");

  b.begin_box("Image size");
  r = b.row();
  b.label(r, "Width (mm):");
  c.width = b.slider(r, ID_POS_MANUAL_WIDTH, image_size_slider_position(width, xscale), image_size_range.lo,
                     image_size_range.hi, 90, 1, true);
  r = b.row();
  b.label(r, "Height (mm):");
  c.height = b.slider(r, ID_POS_MANUAL_HEIGHT, image_size_slider_position(height, yscale), image_size_range.lo,
                      image_size_range.hi, 90, 1, true);
  b.label(b.column(), "Or set pixel size (mm):");
  // One number stands for both axes but is taken from the X scale alone, so it does not show a
  // differing Y scale.
  c.pixel_size = b.field(b.column(), ID_POS_MANUAL_XY_SCALE, four_decimals(10 * xscale), 30);
  b.end_box();

  enable_location_controls(c, location_enabling_for(current_location_facts()));
  // The button starts hidden whatever the facts say; PosChanged shows it once the enabling rules
  // ask for it.
  c.override_button->Hide();
  update_pos_status();
}

void MainFrame::update_pos_status() {
  if (!location) return;
  const pos_status s =
      pos_status_for(frame_count(), res->RES_POS_REC->read(nullptr), res->RES_POS_MANUAL->read(nullptr),
                     res->RES_BUF_WIDTH->read(nullptr), res->RES_BUF_HEIGHT->read(nullptr));
  location->location_status->SetLabel(s.location);
  location->location_status->Enable(s.location_enabled);
  location->size_status->SetLabel(s.size);
  location->size_status->Enable(s.size_enabled);
}

// One run can serve several resources written together, so each block tests the changed flags it
// depends on. Some blocks write watched resources themselves, and they set the matching controls
// directly as well.
void MainFrame::PosChanged() {
  if (!location) return;
  location_dialog_controls &c = *location;
  const long frames = frame_count();
  auto changed = [](std::initializer_list<base_res_t *> list) {
    for (base_res_t *r : list)
      if (r->changed) return true;
    return false;
  };

  if (changed({res->RES_BUF_FRAMES, res->RES_POS_MANUAL, res->RES_POS_REC})) update_pos_status();
  if (res->RES_POS_MANUAL_TRAN->changed)
    c.translation->SetSelection(sweep_axis_selection(res->RES_POS_MANUAL_TRAN->read(nullptr)));
  if (res->RES_POS_MANUAL_ROT->changed)
    c.rotation->SetSelection(sweep_axis_selection(res->RES_POS_MANUAL_ROT->read(nullptr)));

  if (changed({res->RES_POS_MANUAL_SPAN, res->RES_BUF_FRAMES})) {
    const double spacing =
        elevational_spacing_mm(res->RES_POS_MANUAL_TRAN->read(nullptr), res->RES_POS_MANUAL_ROT->read(nullptr),
                               res->RES_POS_MANUAL_SPAN->read(nullptr), frames);
    // The Z scale is filled in only while it is still 0 and manual positions are in force, so a
    // spacing already known is kept. A spacing of 0.5 mm is stored as 0.05.
    if (spacing != 0 && res->RES_POS_MANUAL->read(nullptr) && res->RES_ZSCALE->read(nullptr) == 0)
      res->RES_ZSCALE->write(spacing * 0.1);
    c.span->SetValue(span_slider_position(res->RES_POS_MANUAL_SPAN->read(nullptr)));
  }
  if (res->RES_POS_MANUAL_ANGLE->changed)
    c.angle->SetValue((int)std::clamp(res->RES_POS_MANUAL_ANGLE->read(nullptr), -360L, 360L));
  if (res->RES_POS_MANUAL_RADIUS->changed)
    c.radius->SetValue((int)std::clamp(res->RES_POS_MANUAL_RADIUS->read(nullptr), -200L, 200L));

  if (changed({res->RES_BUF_WIDTH, res->RES_XSCALE}))
    c.width->SetValue(image_size_slider_position(res->RES_BUF_WIDTH->read(nullptr), res->RES_XSCALE->read(nullptr)));
  if (changed({res->RES_BUF_HEIGHT, res->RES_YSCALE}))
    c.height->SetValue(image_size_slider_position(res->RES_BUF_HEIGHT->read(nullptr), res->RES_YSCALE->read(nullptr)));
  // ChangeValue replaces the text without sending a text event, so a refresh is not mistaken for
  // typing.
  if (res->RES_XSCALE->changed) c.pixel_size->ChangeValue(four_decimals(10 * res->RES_XSCALE->read(nullptr)));

  // Spacing is a distance between neighbouring frames, so a single frame has none to show.
  if (changed({res->RES_BUF_FRAMES, res->RES_ZSCALE}) && frames > 1) {
    const double zscale = res->RES_ZSCALE->read(nullptr);
    if (zscale != 0) {
      // A regular stack always shows as an elevational translation over its length.
      c.spacing->ChangeValue(four_decimals(10 * zscale));
      res->RES_POS_MANUAL_TRAN->write(1);
      c.translation->SetSelection(1);
      // There is one gap fewer than there are frames: 21 frames at a Z scale of 0.05 give 20 * 10
      // * 0.05 = 10 mm.
      res->RES_POS_MANUAL_SPAN->write((double)(frames - 1) * 10 * zscale);
      c.span->SetValue(span_slider_position(res->RES_POS_MANUAL_SPAN->read(nullptr)));
      res->RES_POS_MANUAL_ANGLE->write(0);
      res->RES_POS_MANUAL_RADIUS->write(0);
      c.angle->SetValue(0);
      c.radius->SetValue(0);
      res->RES_POS_MANUAL_ROT->write(0);
      c.rotation->SetSelection(0);
    } else {
      // Without a Z scale only the field is reset; the sweep's axes, span and angle stay as they
      // are.
      c.spacing->ChangeValue(four_decimals(0));
    }
  }

  // Changes of size, scale, span, angle or radius alone end here, which spares the dialog a new
  // layout at each slider step.
  if (!changed({res->RES_BUF_FRAMES, res->RES_POS_REC, res->RES_POS_MANUAL, res->RES_POS_MANUAL_TRAN,
                res->RES_POS_MANUAL_ROT}))
    return;
  const location_enabling e = location_enabling_for(current_location_facts());
  enable_location_controls(c, e);
  c.override_button->Show(e.override_shown);
  c.override_button->SetLabel(e.override_label);
  // The button may have appeared, gone or changed its label, so the sizer is laid out again and
  // the dialog's minimum size and fit are taken from the result.
  location_dialog->Layout();
  location_dialog->GetSizer()->SetSizeHints(location_dialog);
  location_dialog->Refresh();
}

// The axis and slider handlers pass 0; only a typed frame spacing passes a value, in mm.
void MainFrame::update_manual_positions(double spacing) { apply_manual_sweep(spacing); }

// The button has two roles, chosen by RES_POS_MANUAL. While it is off, a press asks and then turns
// it on; while it is on, a press brings back the data's own positions. Without frames or recorded
// positions it does nothing.
void MainFrame::OnPosManualOverride(wxCommandEvent &) {
  if (frame_count() < 1 || !res->RES_POS_REC->read(nullptr)) return;
  if (!res->RES_POS_MANUAL->read(nullptr)) {
    // Asked every time, in expert mode too: the positions came from the data itself.
    message_box_request question;
    question.caption = "Change location and size";
    question.message = "This data set includes locations which were originally derived\nfrom the (non-Kelmorant) "
                       "data file. Over-riding these will allow\nyou to manually adjust the locations in the "
                       "Kelmorant file without\naffecting the original data file.\n\nDo you still want to "
                       "over-ride these locations?";
    question.style = wxYES_NO | wxNO_DEFAULT | wxICON_WARNING;
    if (show_message_box(this, question) == wxID_YES) res->RES_POS_MANUAL->write(true);
    return;
  }
  // The stack check runs only when the reset reports success.
  if (dicom_utility::reset_dicom_positions()) check_for_image_stack(true);
}

void MainFrame::OnPosManualTran(wxCommandEvent &) {
  if (!location) return;
  // The axis is stored before the sweep is applied, since update_manual_positions is handed
  // nothing but the spacing.
  res->RES_POS_MANUAL_TRAN->write(location->translation->GetSelection());
  update_manual_positions(0);
}

void MainFrame::OnPosManualRot(wxCommandEvent &) {
  if (!location) return;
  res->RES_POS_MANUAL_ROT->write(location->rotation->GetSelection());
  update_manual_positions(0);
}

void MainFrame::OnPosManualSpan(wxScrollEvent &event) {
  if (!location) return;
  res->RES_POS_MANUAL_SPAN->write(event.GetPosition());
  const long translation = res->RES_POS_MANUAL_TRAN->read(nullptr), rotation = res->RES_POS_MANUAL_ROT->read(nullptr);
  // PosChanged fills the spacing field from the Z scale, so a span that amounts to a regular
  // elevational stack has its spacing shown from here.
  if (elevational_stack_sweep(translation, rotation, frame_count()))
    location->spacing->ChangeValue(four_decimals(
        elevational_spacing_mm(translation, rotation, res->RES_POS_MANUAL_SPAN->read(nullptr), frame_count())));
  update_manual_positions(0);
}

// The position comes from the event and no control is touched, so this needs no check that the
// dialog's controls exist.
void MainFrame::OnPosManualAngle(wxScrollEvent &event) {
  res->RES_POS_MANUAL_ANGLE->write(event.GetPosition());
  update_manual_positions(0);
}

void MainFrame::OnPosManualRadius(wxScrollEvent &event) {
  res->RES_POS_MANUAL_RADIUS->write(event.GetPosition());
  update_manual_positions(0);
}

namespace {
// The pixel size along one axis from the image's extent in mm; nothing without an image.
void set_extent(double_res_t *scale, long pixels, int mm) {
  // This also keeps the division below from dividing by zero.
  if (pixels < 1) return;
  // For example, 40 mm over 400 pixels gives 40 * 0.1 / 400 = 0.01. The scale and the manual flag
  // are both held back until the pending writes run, so the refresh sees them together.
  scale->write_no_changeprocs(mm * 0.1 / (double)pixels);
  res->RES_POS_MANUAL->write_no_changeprocs(true);
  base_res_t::make_pending_writes_happen();
}
} // namespace

// Width and height set their own axis only, so the two sliders can give pixels that are not
// square; typing a pixel size makes them equal again.
void MainFrame::OnPosManualWidth(wxScrollEvent &event) {
  set_extent(res->RES_XSCALE, res->RES_BUF_WIDTH->read(nullptr), event.GetPosition());
}

void MainFrame::OnPosManualHeight(wxScrollEvent &event) {
  set_extent(res->RES_YSCALE, res->RES_BUF_HEIGHT->read(nullptr), event.GetPosition());
}

namespace {
// A typed length of the dialog; says why a number out of range changes nothing.
bool typed_length(wxWindow *parent, const wxString &text, bool pixel_size, double *v) {
  const location_entry e = check_location_field(text, pixel_size, v);
  if (e == location_entry::out_of_range) {
    message_box_request box;
    box.message = location_range_warning();
    box.caption = "Image location configuration";
    box.style = wxOK | wxICON_WARNING;
    show_message_box(parent, box);
  }
  // Other rejected entries return false without a message, and callers must use *v only after
  // true.
  return e == location_entry::accepted;
}
} // namespace

void MainFrame::OnPosManualZScale(wxCommandEvent &) {
  if (!location) return;
  double v = 0;
  if (!typed_length(location_dialog, location->spacing->GetValue(), false, &v)) return;
  location->spacing->DiscardEdits();
  // A typed spacing describes a plain elevational stack, so the rotation, angle and radius are
  // cleared with it. With 21 frames, 0.5 mm gives a span of 20 * 0.5 = 10 and a Z scale of 0.05.
  // The six writes are held back so that PosChanged does not run on a half-changed sweep.
  res->RES_POS_MANUAL_TRAN->write_no_changeprocs(1);
  res->RES_POS_MANUAL_SPAN->write_no_changeprocs((double)(frame_count() - 1) * v);
  res->RES_POS_MANUAL_ANGLE->write_no_changeprocs(0);
  res->RES_POS_MANUAL_RADIUS->write_no_changeprocs(0);
  res->RES_ZSCALE->write_no_changeprocs(v * 0.1);
  res->RES_POS_MANUAL_ROT->write_no_changeprocs(0);
  base_res_t::make_pending_writes_happen();
  // This follows the pending writes, so the new sweep is already in the resources when the
  // positions are applied.
  update_manual_positions(v);
}

void MainFrame::OnPosManualXYScale(wxCommandEvent &) {
  if (!location) return;
  double v = 0;
  if (!typed_length(location_dialog, location->pixel_size->GetValue(), true, &v)) return;
  // A negative entry counts by its size: -0.2 is shown again as 0.2 and stored as 0.02 on both
  // axes.
  if (v < 0) location->pixel_size->ChangeValue(four_decimals(-v));
  location->pixel_size->DiscardEdits();
  res->RES_XSCALE->write_no_changeprocs(std::fabs(v) / 10);
  res->RES_YSCALE->write_no_changeprocs(std::fabs(v) / 10);
  res->RES_POS_MANUAL->write_no_changeprocs(true);
  base_res_t::make_pending_writes_happen();
}
