// The Ortho page: planes 2 (left, the centre view) and 1 (right, the corner view)
// moved by their own widgets and given the same slab, interpolation and crop
// settings, right plane first.

#include "app/control_ids.h"
#include "app/logic/visual_page_rules.h"
#include "app/main_frame.h"
#include "core/reslice_info.h"
#include "resources/res_catalogue.h"
#include "ui/visual_page_parts.h"
#include "views/trackgrid.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

namespace {

// Returned by reference, so a setter called on the result acts on the plane held in RES_RESLICE
// itself; k is 1 or 2 throughout this page.
reslice_info &plane(int k) { return res->RES_RESLICE->read(nullptr)[k]; }

// The setter applied to the right plane and then the left one.
template <class F> void both_planes(F set) {
  set(plane(1));
  set(plane(2));
}

} // namespace

// The grid has two columns and fills row by row, so each left control must be added just before
// its right partner or the sides swap. The left controls are given plane 2 and the right ones
// plane 1, the same numbers OrthoChanged and both_planes use.
void MainFrame::build_ortho_page(wxWindow *page, wxSizer *sizer) {
  const int w = SizeToPixels(wxSize(50, 50)).x;
  auto *grid = new wxFlexGridSizer(2, 0, 0);
  ortho_left_trackgrid = new trackgrid(2, page, -1, wxDefaultPosition, wxSize(w, w), 0, "trackgrid");
  ortho_right_trackgrid = new trackgrid(1, page, -1, wxDefaultPosition, wxSize(w, w), 0, "trackgrid");
  add_centred(grid, ortho_left_trackgrid);
  add_centred(grid, ortho_right_trackgrid);
  add_caption(grid, page, "Translate left");
  add_caption(grid, page, "Translate right");
  // A fifth as high as it is wide, by integer division: a w of 200 gives 40.
  ortho_left_trackzgrid = new trackzgrid(2, page, -1, wxDefaultPosition, wxSize(w, w / 5), 0, "trackzgrid");
  ortho_right_trackzgrid = new trackzgrid(1, page, -1, wxDefaultPosition, wxSize(w, w / 5), 0, "trackzgrid");
  add_centred(grid, ortho_left_trackzgrid);
  add_centred(grid, ortho_right_trackzgrid);
  add_caption(grid, page, "Offset left");
  add_caption(grid, page, "Offset right");
  sizer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  // The right plane alone supplies the starting values. The handlers below set both planes alike,
  // so one can stand for both.
  const reslice_info &right = plane(1);
  const slab_rows s =
      add_slab_rows(*this, page, sizer, right,
                    {ID_ORTHO_SLICE_THICK, ID_ORTHO_LINEAR, ID_ORTHO_COMPOUNDING, ID_ORTHO_OPACITY}, ortho_proc);
  // The rows come back as bare pointers in s; the members keep them because the handlers read and
  // relabel these controls later.
  ortho_thickness_label = s.thickness_label;
  ortho_thickness_slider = s.thickness_slider;
  ortho_linear_check = s.linear_check;
  ortho_compound_radio = s.compound_radio;
  ortho_opacity_label = s.opacity_label;
  ortho_opacity_slider = s.opacity_slider;
  ortho_surface_choice = add_crop_row(*this, page, sizer, ID_ORTHO_SURFACE, ortho_proc);
  ortho_invert_crop_check = new wxCheckBox(page, ID_ORTHO_INVERT_CROP, "Show data outside surface");
  ortho_invert_crop_check->SetValue(right.invert_crop);
  add_centred(sizer, ortho_invert_crop_check);
  sizer->Add(new wxButton(page, ID_ORTHO_LOCATE, " Centre on current frame "), 0,
             wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
  auto *saves = new wxFlexGridSizer(2, 0, 0);
  saves->Add(new wxButton(page, ID_ORTHO_SAVE_LEFT, " Save left"), 0, wxALL, 5);
  saves->Add(new wxButton(page, ID_ORTHO_SAVE_RIGHT, " Save right"), 0, wxALL, 5);
  sizer->Add(saves, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  watch_visual(res->RES_BUF_FRAMES, ortho_proc);
}

// More than one resource may have changed in a call, so each test stands on its own.
void MainFrame::OrthoChanged() {
  if (res->RES_BUF_FRAMES->changed) {
    // Placed left plane first here, the reverse of both_planes. The argument is false for new
    // frames and true when the user presses the button (OnOrthoLocate).
    plane(2).set_reslice_plane_locate(false);
    plane(1).set_reslice_plane_locate(false);
    // The slider stays where it is, but its position is converted afresh for the new data, and
    // both the label and the planes take the result.
    const double half = half_thickness_for_data(ortho_thickness_slider->GetValue());
    ortho_thickness_label->SetLabel(value_label(20 * half));
    both_planes([half](reslice_info &p) { p.set_reslice_slice_half_thickness(half); });
  }
  // The Reslice page writes this same resource, so a move of its opacity slider is followed here
  // too.
  if (res->RES_RESLICE_OPACITY->changed) show_opacity(ortho_opacity_slider, ortho_opacity_label);
  // The list is refilled only after an object or surface change. When refill_crop_list returns
  // true, both planes go back to no cropping.
  if ((res->OBJECT->changed || res->SURFACE->changed) &&
      refill_crop_list(visual_page_windows[VISUAL_ORTHO], ortho_surface_choice))
    both_planes([](reslice_info &p) { p.set_reslice_surface(crop_none); });
}

// The label follows every scroll event, while the planes are set only for events that
// sets_on_release accepts. The label shows 20 times the half thickness: 0.25 reads as 5.
void MainFrame::OnOrthoSliceThick(wxScrollEvent &event) {
  const double half = half_thickness_for_data(event.GetPosition());
  ortho_thickness_label->SetLabel(value_label(20 * half));
  if (sets_on_release(event)) both_planes([half](reslice_info &p) { p.set_reslice_slice_half_thickness(half); });
}

// Position 35 becomes 0.35. Unlike the thickness, it is written on every scroll event, and to the
// shared resource rather than to the two planes.
void MainFrame::OnOrthoOpacity(wxScrollEvent &event) {
  const double opacity = event.GetPosition() / 100.0;
  ortho_opacity_label->SetLabel(value_label(opacity));
  res->RES_RESLICE_OPACITY->write(opacity);
}

void MainFrame::OnOrthoLinear(wxCommandEvent &) {
  // The box means the opposite of the setting: ticked gives linear false.
  const bool linear = !ortho_linear_check->GetValue();
  both_planes([linear](reslice_info &p) { p.set_reslice_linear(linear); });
}

void MainFrame::OnOrthoCompounding(wxCommandEvent &) {
  // The selected index is cast straight to the enum, so the radio items must stay in the order of
  // reslice_compounding_t.
  const auto mode = (reslice_compounding_t)ortho_compound_radio->GetSelection();
  both_planes([mode](reslice_info &p) { p.set_reslice_compound(mode); });
}

void MainFrame::OnOrthoSurface(wxCommandEvent &) {
  int value = crop_none;
  // When the selection yields no crop value, both planes keep the surface they have.
  if (!crop_value_of(ortho_surface_choice, ortho_surface_choice->GetSelection(), &value)) return;
  both_planes([value](reslice_info &p) { p.set_reslice_surface(value); });
}

void MainFrame::OnOrthoInvertCrop(wxCommandEvent &) {
  const bool invert = ortho_invert_crop_check->GetValue();
  both_planes([invert](reslice_info &p) { p.set_reslice_invert_crop(invert); });
}

void MainFrame::OnOrthoLocate(wxCommandEvent &) {
  both_planes([](reslice_info &p) { p.set_reslice_plane_locate(true); });
}
