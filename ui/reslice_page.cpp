// The Reslice page: plane 0, free in position and orientation, turned by quarter
// turns about its own axes, sized to the data, placed through three landmarks, with
// the Ortho page's slab, interpolation and crop settings.

#include "app/control_ids.h"
#include "app/kelmorant.h"
#include "app/logic/visual_page_rules.h"
#include "app/main_frame.h"
#include "core/landmark.h"
#include "core/reslice_info.h"
#include "resources/res_catalogue.h"
#include "ui/visual_page_parts.h"
#include "views/trackball.h"
#include "views/trackgrid.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

namespace {

// A reference into RES_RESLICE, so the setters below change the shared plane and a later read of
// width or height sees their result.
reslice_info &plane0() { return res->RES_RESLICE->read(nullptr)[0]; }

// The size sliders show the plane's size within their range; the plane keeps its own.
void show_size(long width, long height) {
  // show_size is also installed in document_objects, so it can be called when there is no main
  // window or the page is not built. The page makes the two sliders together, so testing one
  // serves for both.
  if (!main_win || !main_win->reslice_width_slider) return;
  main_win->reslice_width_slider->SetValue(size_slider_position(width));
  main_win->reslice_height_slider->SetValue(size_slider_position(height));
}

// The new directions are computed once, before any setter changes the plane. Each axis then passes
// on only what its turn alters: X the normal and up, Y the normal, Z up.
void turn(char axis) {
  reslice_info &p = plane0();
  const plane_orientation turned = quarter_turn(axis, {p.normal, p.up});
  // The plane's own centre is handed back unchanged, so the plane turns in place.
  if (axis == 'X') p.set_reslice_plane_position(turned.normal, p.centre, turned.up, true);
  if (axis == 'Y') p.set_reslice_plane_normal(turned.normal, true);
  if (axis == 'Z') p.set_reslice_plane_up(turned.up);
}

} // namespace

// Every starting value comes from plane 0, and controls go into the sizer in the order they appear
// down the page.
void MainFrame::build_reslice_page(wxWindow *page, wxSizer *sizer) {
  const int w = SizeToPixels(wxSize(50, 50)).x;
  const reslice_info &p = plane0();
  auto *grid = new wxFlexGridSizer(2, 0, 0);
  reslice_trackball = new trackball(0, page, -1, wxDefaultPosition, wxSize(w, w), 0, "trackball");
  reslice_trackgrid = new trackgrid(0, page, -1, wxDefaultPosition, wxSize(w, w), 0, "trackgrid");
  add_centred(grid, reslice_trackball);
  add_centred(grid, reslice_trackgrid);
  add_caption(grid, page, "Rotate");
  add_caption(grid, page, "Translate in plane");
  sizer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  reslice_trackzgrid = add_normal_track(*this, page, sizer, 0);

  const slab_rows s = add_slab_rows(
      *this, page, sizer, p, {ID_RESLICE_SLICE_THICK, ID_RESLICE_LINEAR, ID_RESLICE_COMPOUNDING, ID_RESLICE_OPACITY},
      reslice_proc);
  // The returned pointers are kept in members because ResliceChanged and the handlers use these
  // controls later.
  reslice_thickness_label = s.thickness_label;
  reslice_thickness_slider = s.thickness_slider;
  reslice_linear_check = s.linear_check;
  reslice_compound_radio = s.compound_radio;
  reslice_opacity_label = s.opacity_label;
  reslice_opacity_slider = s.opacity_slider;

  const wxSize wide = SizeToPixels(wxSize(100, -1));
  // The title and the slider are added together, so each call puts a complete row at the current
  // end of the page. The initial position goes through size_slider_position because the plane's
  // size may lie outside 24 to 5000.
  auto size_slider = [&](const char *title, int id, long value) {
    sizer->Add(new wxStaticText(page, wxID_ANY, title), 0, wxALIGN_LEFT | wxALL, 10);
    auto *slider = new wxSlider(page, id, size_slider_position(value), 24, 5000, wxDefaultPosition, wide,
                                wxSL_HORIZONTAL | wxSL_LABELS);
    // Paging moves the slider by one pixel, so a size can be set exactly.
    slider->SetPageSize(1);
    add_centred(sizer, slider);
    return slider;
  };
  reslice_width_slider = size_slider("Reslice width (pixels)", ID_RESLICE_WIDTH, p.width);
  reslice_height_slider = size_slider("Reslice height (pixels)", ID_RESLICE_HEIGHT, p.height);
  add_centred(sizer, new wxButton(page, ID_RESLICE_SIZE, " Auto centre and size ", wxDefaultPosition, wide));

  reslice_surface_choice = add_crop_row(*this, page, sizer, ID_RESLICE_SURFACE, reslice_proc);
  reslice_invert_crop_check = new wxCheckBox(page, ID_RESLICE_INVERT_CROP, "Show data outside surface");
  reslice_invert_crop_check->SetValue(p.invert_crop);
  add_centred(sizer, reslice_invert_crop_check);

  auto *turns = new wxBoxSizer(wxHORIZONTAL);
  turns->Add(new wxStaticText(page, wxID_ANY, "Rotate about:"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  const wxSize narrow = SizeToPixels(wxSize(20, -1));
  // Each letter must stay paired with its own id, since the id selects the handler and so the axis
  // that is turned about.
  for (const auto &[id, label] :
       {std::pair{ID_RESLICE_ROTATE_X, "X"}, std::pair{ID_RESLICE_ROTATE_Y, "Y"}, std::pair{ID_RESLICE_ROTATE_Z, "Z"}})
    turns->Add(new wxButton(page, id, label, wxDefaultPosition, narrow), 0, wxALL, 5);
  sizer->Add(turns, 0, wxALIGN_CENTER_HORIZONTAL);

  reslice_landmarks_button =
      new wxButton(page, ID_RESLICE_LANDMARKS, " Locate to selected landmarks ", wxDefaultPosition, wide);
  add_centred(sizer, reslice_landmarks_button);
  add_centred(sizer, new wxButton(page, ID_RESLICE_LOCATE, " Locate to current frame ", wxDefaultPosition, wide));
  add_centred(sizer, new wxButton(page, ID_RESLICE_VOXEL, " Locate for minimum voxels ", wxDefaultPosition, wide));
  add_centred(sizer, new wxButton(page, ID_RESLICE_SAVE, " Save reslice "));
  // Starts disabled. OnResliceLandmarks makes its own check of the engine and the landmarks, and
  // does not rely on the button's state.
  reslice_landmarks_button->Disable();
  watch_visual(res->RES_BUF_FRAMES, reslice_proc);
  // Installed after the sliders exist. The hook takes only a width and a height, so its caller
  // needs to know nothing of this page.
  document_objects.reslice_size_read = show_size;
}

void MainFrame::ResliceChanged() {
  reslice_info &p = plane0();
  if (res->RES_BUF_FRAMES->changed) {
    // Noted before the locate call, which may change it. A plane not yet placed gets its size from
    // the default place, so the sliders must be brought up to date; one already placed leaves them
    // as they are.
    const bool placed = p.located;
    p.set_reslice_plane_locate(false);
    if (!placed) show_size(p.width, p.height);
    // The slider's position is kept but converted again for the new data, then given to the label
    // and the plane alike.
    const double half = half_thickness_for_data(reslice_thickness_slider->GetValue());
    reslice_thickness_label->SetLabel(value_label(20 * half));
    p.set_reslice_slice_half_thickness(half);
  }
  // The Ortho page writes this resource too, so this slider follows changes made there.
  if (res->RES_RESLICE_OPACITY->changed) show_opacity(reslice_opacity_slider, reslice_opacity_label);
  // A true result from the refill means the plane's crop is reset to none.
  if ((res->OBJECT->changed || res->SURFACE->changed) &&
      refill_crop_list(visual_page_windows[VISUAL_RESLICE], reslice_surface_choice))
    p.set_reslice_surface(crop_none);
}

void MainFrame::OnResliceSliceThick(wxScrollEvent &event) {
  // Without an engine neither the label nor the plane changes.
  if (!plane0().engine) return;
  const double half = half_thickness_for_data(event.GetPosition());
  reslice_thickness_label->SetLabel(value_label(20 * half));
  // The label above follows the drag; the plane is set only for the events sets_on_release
  // accepts.
  if (sets_on_release(event)) plane0().set_reslice_slice_half_thickness(half);
}

void MainFrame::OnResliceOpacity(wxScrollEvent &event) {
  // Position 40 becomes 0.4. The value is shared with the Ortho page and written on every scroll
  // event.
  const double opacity = event.GetPosition() / 100.0;
  reslice_opacity_label->SetLabel(value_label(opacity));
  res->RES_RESLICE_OPACITY->write(opacity);
}

// The box is inverted: ticked turns linear off.
void MainFrame::OnResliceLinear(wxCommandEvent &) { plane0().set_reslice_linear(!reslice_linear_check->GetValue()); }

void MainFrame::OnResliceCompounding(wxCommandEvent &) {
  // The radio's index is used as the enum value, so the order of its items must match
  // reslice_compounding_t.
  plane0().set_reslice_compound((reslice_compounding_t)reslice_compound_radio->GetSelection());
}

// The slider was made with wxSL_LABELS and shows its own value during a drag, so only the final
// size needs handling. The same goes for the height.
void MainFrame::OnResliceWidth(wxScrollEvent &event) {
  if (sets_on_release(event)) plane0().set_reslice_width(event.GetPosition());
}

void MainFrame::OnResliceHeight(wxScrollEvent &event) {
  if (sets_on_release(event)) plane0().set_reslice_height(event.GetPosition());
}

// This button and OnResliceVoxel share one setter, with false here and true there. The size is
// read again afterwards, since the setter may have changed it.
void MainFrame::OnResliceSize(wxCommandEvent &) {
  plane0().set_reslice_for_min_voxels(false);
  show_size(plane0().width, plane0().height);
}

void MainFrame::OnResliceVoxel(wxCommandEvent &) {
  plane0().set_reslice_for_min_voxels(true);
  show_size(plane0().width, plane0().height);
}

// True marks a request by the user; ResliceChanged makes the same call with false when new frames
// arrive.
void MainFrame::OnResliceLocate(wxCommandEvent &) {
  plane0().set_reslice_plane_locate(true);
  // The default place sizes the plane to the data.
  show_size(plane0().width, plane0().height);
}

void MainFrame::OnResliceLandmarks(wxCommandEvent &) {
  reslice_info &p = plane0();
  landmark_plane through;
  // through is used only if plane_through_slots succeeds, so with no engine or unsuitable
  // landmarks the plane stays where it is.
  if (!p.engine || !plane_through_slots(*res->RES_LANDMARKS->read(nullptr), landmark_slots, &through)) return;
  // Only position and direction are passed, not a size, so the size sliders are not refreshed
  // here.
  p.set_reslice_plane_position(through.normal, through.centre, through.up, true);
}

void MainFrame::OnResliceRotateX(wxCommandEvent &) { turn('X'); }
void MainFrame::OnResliceRotateY(wxCommandEvent &) { turn('Y'); }
void MainFrame::OnResliceRotateZ(wxCommandEvent &) { turn('Z'); }

void MainFrame::OnResliceSurface(wxCommandEvent &) {
  int value = crop_none;
  // A selection that yields no crop value leaves the plane's surface as it was.
  if (crop_value_of(reslice_surface_choice, reslice_surface_choice->GetSelection(), &value))
    plane0().set_reslice_surface(value);
}

void MainFrame::OnResliceInvertCrop(wxCommandEvent &) {
  // Passed on as ticked, unlike the linear box, whose state is inverted.
  plane0().set_reslice_invert_crop(reslice_invert_crop_check->GetValue());
}
