// The Volume page's settings: quality, the appearance sliders (drawn quickly while
// dragged), the crop box (each low bound kept a pixel below its high bound), the crop
// landmark and its radius, the crop surface and the crop switches.

#include "app/control_ids.h"
#include "app/logic/settings_dialog_rules.h"
#include "app/logic/visual_page_rules.h"
#include "app/logic/volume_page_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/dynamic_slider.h"
#include "ui/visual_page_parts.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/log.h>
#include <wx/slider.h>

namespace {

// Raises the redraw flag without touching a setting. volume_crop hands it to dynamic_slider_event
// as the last callback.
void redisplay_volume() { res->RES_REDISPLAY_VOLUME->write_no_changeprocs(-1, -2, -2, -2); }

} // namespace

// A negative index means that no item is selected, and the stored quality is then kept.
void MainFrame::OnVolumeQuality(wxCommandEvent &event) {
  if (event.GetSelection() < 0) return;
  res->RES_VOLUME_QUALITY->write(event.GetSelection());
}

// The static flag outlives the call, so dynamic_write can carry its state from one scroll event of
// a drag to the next. Each slider handler has its own, which keeps one slider's drag from being
// taken for another's.
void MainFrame::OnVolumeTrans(wxScrollEvent &event) {
  static bool has_changed = false;
  dynamic_write(res->RES_VOLUME_TRANSLUCENCY, (long)event.GetPosition(), event, &has_changed);
}

void MainFrame::OnVolumeGradient(wxScrollEvent &event) {
  static bool has_changed = false;
  dynamic_write(res->RES_VOLUME_GRADIENT, (long)event.GetPosition(), event, &has_changed);
}

void MainFrame::OnVolumeFWHM(wxScrollEvent &event) {
  static bool has_changed = false;
  dynamic_write(res->RES_VOLUME_FWHM, (long)event.GetPosition(), event, &has_changed);
}

void MainFrame::OnVolumeClarity(wxScrollEvent &event) {
  static bool has_changed = false;
  dynamic_write(res->RES_VOLUME_CLARITY, (long)event.GetPosition(), event, &has_changed);
}

void MainFrame::OnVolumeWetness(wxScrollEvent &event) {
  static bool has_changed = false;
  dynamic_write(res->RES_VOLUME_WETNESS, (long)event.GetPosition(), event, &has_changed);
}

// The slider holds whole positions, so the radius is converted before it is stored;
// VolumeVisualChanged converts back with radius_slider_position when it sets the slider.
void MainFrame::OnVolumeLandmarkRadius(wxScrollEvent &event) {
  static bool has_changed = false;
  dynamic_write(res->RES_VOLUME_LANDMARK_RADIUS, radius_for_position(event.GetPosition()), event, &has_changed);
}

// Shared by the six crop sliders. `axis` must be 0, 1 or 2 for x, y or z, as it indexes the table
// unchecked; `high` tells which bound the slider moves. `dragged` is the calling handler's own
// static flag.
void MainFrame::volume_crop(int axis, bool high, wxScrollEvent &event, bool *dragged) {
  double_res_t *const bounds[3][2] = {{res->RES_VOLUME_CROP_X_LOW, res->RES_VOLUME_CROP_X_HIGH},
                                      {res->RES_VOLUME_CROP_Y_LOW, res->RES_VOLUME_CROP_Y_HIGH},
                                      {res->RES_VOLUME_CROP_Z_LOW, res->RES_VOLUME_CROP_Z_HIGH}};
  double_res_t *low = bounds[axis][0], *high_r = bounds[axis][1];
  // Both bounds are read, because the new value of one is limited by the other.
  const crop_bounds now{low->read(nullptr), high_r->read(nullptr)};
  // The smallest distance allowed between the bounds follows from the image size, so it is worked
  // out afresh for each event.
  const double gap = volume_crop_gap(res->RES_BUF_WIDTH->read(nullptr), res->RES_BUF_HEIGHT->read(nullptr));
  const crop_bounds next =
      high ? crop_after_high(event.GetPosition(), now, gap) : crop_after_low(event.GetPosition(), now, gap);
  // Compares the bound that belongs to this slider; a position that leaves it where it was counts
  // as no change.
  const bool differs = high ? next.high != now.high : next.low != now.low;
  // The first callback captures locals by reference, so it has to run before volume_crop returns
  // and must not be kept for later.
  dynamic_slider_event(
      differs, event, dragged,
      [&] {
        // Both bounds are written in one step, so that the pair stays the one the crop rule
        // returned.
        low->write_no_changeprocs(next.low);
        high_r->write_no_changeprocs(next.high);
      },
      redisplay_volume);
}

// The six handlers differ in axis and bound alone. Each keeps its own drag flag, for the reason
// given at OnVolumeTrans.
void MainFrame::OnVolumeCropXLow(wxScrollEvent &event) {
  static bool has_changed = false;
  volume_crop(0, false, event, &has_changed);
}
void MainFrame::OnVolumeCropXHigh(wxScrollEvent &event) {
  static bool has_changed = false;
  volume_crop(0, true, event, &has_changed);
}
void MainFrame::OnVolumeCropYLow(wxScrollEvent &event) {
  static bool has_changed = false;
  volume_crop(1, false, event, &has_changed);
}
void MainFrame::OnVolumeCropYHigh(wxScrollEvent &event) {
  static bool has_changed = false;
  volume_crop(1, true, event, &has_changed);
}
void MainFrame::OnVolumeCropZLow(wxScrollEvent &event) {
  static bool has_changed = false;
  volume_crop(2, false, event, &has_changed);
}
void MainFrame::OnVolumeCropZHigh(wxScrollEvent &event) {
  static bool has_changed = false;
  volume_crop(2, true, event, &has_changed);
}

void MainFrame::OnVolumeCropReslice(wxCommandEvent &event) { res->RES_VOLUME_CROP_RESLICE->write(event.IsChecked()); }
// The landmark crop and the surface crop have separate inversion switches; this one leaves
// RES_VOLUME_SURFACE_INVERT alone.
void MainFrame::OnVolumeInvertLandmark(wxCommandEvent &event) {
  res->RES_VOLUME_LANDMARK_INVERT->write(event.IsChecked());
}
void MainFrame::OnVolumeInvertCrop(wxCommandEvent &event) { res->RES_VOLUME_SURFACE_INVERT->write(event.IsChecked()); }
void MainFrame::OnVolumeObjectColours(wxCommandEvent &event) {
  res->RES_VOLUME_OBJECT_COLOURS->write(event.IsChecked());
}
void MainFrame::OnVolumeUseAlpha(wxCommandEvent &event) { res->RES_VOLUME_USE_ALPHA->write(event.IsChecked()); }

// The warning comes when the box is switched on while RES_ZSCALE is exactly 0; switching off is
// silent.
void MainFrame::OnVolumeAntialiasCrop(wxCommandEvent &event) {
  // Stored all the same: the data may be made regular later.
  if (event.IsChecked() && res->RES_ZSCALE->read(nullptr) == 0.0)
    wxLogWarning("Volume anti-aliasing only works for regular isotropic data sets.");
  res->RES_VOLUME_SURFACE_ANTIALIAS->write(event.IsChecked());
}

// Reads the control rather than the event, because the value is worked out from the item list and
// the selection together.
void MainFrame::OnVolumeLandmark(wxCommandEvent &) {
  res->RES_VOLUME_LANDMARK->write(
      light_landmark_value(volume_landmark_choice->GetStrings(), volume_landmark_choice->GetSelection()));
}

// The list position is not the stored value, so crop_value_of translates it. When it reports
// failure the handler returns and the current crop surface stays.
void MainFrame::OnVolumeSurface(wxCommandEvent &) {
  int value = crop_none;
  if (!crop_value_of(volume_surface_choice, volume_surface_choice->GetSelection(), &value)) return;
  res->RES_VOLUME_SURFACE->write(value);
}
