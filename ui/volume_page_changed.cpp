// The Volume page's refresh: the controls follow the resources that changed in the
// batch (setting a control sends no event, so nothing is written back), the landmark
// and surface lists are refilled, the transfer-function rows refreshed, and the 3D
// view is told the least it must redo: a new volume, new maps, or a redraw.

#include "app/logic/settings_dialog_rules.h"
#include "app/logic/visual_page_rules.h"
#include "app/logic/volume_page_rules.h"
#include "app/main_frame.h"
#include "core/landmark.h"
#include "resources/res_catalogue.h"
#include "ui/visual_page_parts.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>

namespace {

// A null slider is skipped. A slider already at the position is left alone, as is the case when
// the change came from the user dragging that same slider.
void set_slider(wxSlider *slider, int position) {
  if (slider && slider->GetValue() != position) slider->SetValue(position);
}

// Unlike set_slider this takes no null: the box must exist.
void set_check(wxCheckBox *box, bool on) {
  if (box->GetValue() != on) box->SetValue(on);
}

bool landmark_named(const wxString &name) {
  landmarks::const_iterator found;
  return res->RES_LANDMARKS->read(nullptr)->find(name, &found);
}

} // namespace

// Fills `b` from the `changed` flags of the batch while bringing the controls along, then lets
// volume_update_for turn it into at most one flag for the 3D view.
void MainFrame::VolumeVisualChanged() {
  resource_t &r = *res;
  auto *page = static_cast<wxScrolled<wxPanel> *>(visual_page_windows[VISUAL_VOLUME]);
  volume_page_batch b;
  // Rendering needs at least two frames, placing needs one: with a single placed frame
  // frames_placed is true and can_render false.
  b.can_render = shader_programs_installed() && r.RES_BUF_FRAMES->value > 1 && r.RES_POS_REC->value;
  b.frames_placed = r.RES_BUF_FRAMES->value > 0 && r.RES_POS_REC->value;
  // Holds back repainting until the Thaw below. A return added in between would leave the page
  // frozen.
  page->Freeze();
  for (base_res_t *d : {(base_res_t *)r.RES_BUF_FRAMES, (base_res_t *)r.RES_POS_REC, (base_res_t *)r.RES_DICOM_REDRAW,
                        (base_res_t *)r.RES_ZTRANS, (base_res_t *)r.RES_CORRECTED_POS,
                        (base_res_t *)r.RES_CORRECTED_PRESSURE, (base_res_t *)r.RES_MASKED_DATA})
    b.data = b.data || d->changed;
  b.frames = r.RES_BUF_FRAMES->changed;

  // The selection depends on both the list and the stored name, so a change of either refills the
  // choice. Set drops the old selection, hence SetSelection comes after it.
  b.landmark = r.LANDMARK->changed || r.RES_VOLUME_LANDMARK->changed;
  if (b.landmark) {
    const light_landmark_choice list = light_landmark_list(*r.RES_LANDMARKS->value, r.RES_VOLUME_LANDMARK->value);
    volume_landmark_choice->Set(list.items);
    volume_landmark_choice->SetSelection(list.selection);
    volume_landmark_choice->Enable(list.enabled);
  }

  b.surfaces = r.SURFACE->changed;
  b.objects = r.OBJECT->changed;
  if (b.objects || b.surfaces) {
    // A surface built, changed or deleted leaves the volume uncropped.
    if (refill_crop_list(page, volume_surface_choice)) r.RES_VOLUME_SURFACE->write(crop_none);
  }

  if (r.RES_VOLUME_QUALITY->changed) {
    b.quality = true;
    const int item = volume_quality_item(r.RES_VOLUME_QUALITY->value);
    if (volume_quality_choice->GetSelection() != item) volume_quality_choice->SetSelection(item);
  }
  if (r.RES_VOLUME_TRANSLUCENCY->changed) {
    b.translucency = true;
    set_slider(volume_translucency_slider, (int)r.RES_VOLUME_TRANSLUCENCY->value);
  }
  // Each resource sits beside its own slider, so a change moves that slider alone, while all five
  // share the one `appearance` flag.
  const struct {
    long_res_t *resource;
    wxSlider *slider;
  } appearance[] = {{r.RES_VOLUME_WETNESS, volume_wetness_slider},
                    {r.RES_VOLUME_CLARITY, volume_clarity_slider},
                    {r.RES_VOLUME_BRIGHTNESS, volume_brightness_slider},
                    {r.RES_VOLUME_GRADIENT, volume_gradient_slider},
                    {r.RES_VOLUME_FWHM, volume_fwhm_slider}};
  for (const auto &a : appearance)
    if (a.resource->changed) {
      b.appearance = true;
      set_slider(a.slider, (int)a.resource->value);
    }
  // The order must match volume_crop_sliders, since k indexes both: low before high, x then y then
  // z, so k = 3 is the high y bound.
  double_res_t *const bounds[6] = {r.RES_VOLUME_CROP_X_LOW,  r.RES_VOLUME_CROP_X_HIGH, r.RES_VOLUME_CROP_Y_LOW,
                                   r.RES_VOLUME_CROP_Y_HIGH, r.RES_VOLUME_CROP_Z_LOW,  r.RES_VOLUME_CROP_Z_HIGH};
  for (int k = 0; k < 6; ++k)
    if (bounds[k]->changed) {
      b.crop_box = true;
      set_slider(volume_crop_sliders[k], crop_slider_position(bounds[k]->value));
    }
  if (r.RES_VOLUME_CROP_RESLICE->changed) {
    b.crop_box = true;
    set_check(volume_crop_reslice_check, r.RES_VOLUME_CROP_RESLICE->value);
  }
  // Either change sets both controls; the helpers skip the one that already agrees.
  if (r.RES_VOLUME_LANDMARK_RADIUS->changed || r.RES_VOLUME_LANDMARK_INVERT->changed) {
    b.radius = true;
    set_check(volume_landmark_invert_check, r.RES_VOLUME_LANDMARK_INVERT->value);
    set_slider(volume_radius_slider, radius_slider_position(r.RES_VOLUME_LANDMARK_RADIUS->value));
    b.landmark_found = landmark_named(r.RES_VOLUME_LANDMARK->value);
  }
  // This tells that the choice changed in the batch; the next two give the present state and are
  // filled in whether or not anything changed.
  b.crop_surface_choice = r.RES_VOLUME_SURFACE->changed;
  b.object_colours = r.RES_VOLUME_OBJECT_COLOURS->value;
  b.crop_surface = r.RES_VOLUME_SURFACE->value != crop_none;
  if (r.RES_VOLUME_SURFACE_INVERT->changed || r.RES_VOLUME_USE_ALPHA->changed) {
    b.invert_or_alpha = true;
    set_check(volume_surface_invert_check, r.RES_VOLUME_SURFACE_INVERT->value);
    set_check(volume_use_alpha_check, r.RES_VOLUME_USE_ALPHA->value);
  }
  if (r.RES_VOLUME_SURFACE_ANTIALIAS->changed || r.RES_VOLUME_OBJECT_COLOURS->changed) {
    b.antialias_or_colours = true;
    set_check(volume_antialias_check, r.RES_VOLUME_SURFACE_ANTIALIAS->value);
    set_check(volume_object_colours_check, r.RES_VOLUME_OBJECT_COLOURS->value);
  }
  b.rows = r.VOLUME->changed;
  // New frames refresh the rows too, even when no row was edited.
  if (b.rows || b.frames) refresh_volume_rows();

  // Stays null when nothing needs redrawing, and then no write is made.
  flag_res_t *flag = nullptr;
  switch (volume_update_for(b)) {
  case volume_update::volume:
    flag = r.RES_UPDATE_VOLUME;
    break;
  case volume_update::maps:
    flag = r.RES_UPDATE_VOLUME_MAP;
    break;
  case volume_update::redisplay:
    flag = r.RES_REDISPLAY_VOLUME;
    break;
  case volume_update::none:
    break;
  }
  if (flag) {
    // The flag is written first, and the call after it delivers the write while the page is still
    // frozen.
    flag->write_no_changeprocs(-1, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
  }
  page->Thaw();
  // Refilled lists and rows can change the size of the contents, so the sizer runs first and the
  // scrolled area is then fitted to the result.
  page->Layout();
  page->FitInside();
}
