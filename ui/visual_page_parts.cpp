/*
 * Builds and refreshes the controls that several visual pages have in common. The slab rows take
 * their first values from a plane and from the opacity resource, and show_opacity later brings the
 * opacity row up to date. A crop choice starts as a disabled placeholder from add_crop_row;
 * fill_crop_surface_list then gives it items whose client data point into the static crop values,
 * and crop_value_of follows such a pointer back to a number. Those static values are shared by the
 * crop choices of all pages.
 */
#include "ui/visual_page_parts.h"

#include "app/logic/visual_page_rules.h"
#include "app/main_frame.h"
#include "core/contour.h"
#include "core/objects.h"
#include "core/reslice_info.h"
#include "resources/res_catalogue.h"
#include "views/trackgrid.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/event.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/window.h>

namespace {
// The crop values the items of every crop choice point at.
int surface_choice[user_objects];
// Client data is a pointer, so these two values need variables with an address that outlasts the
// choices. A null pointer is thus left to mean an item without a value.
int surface_choice_none = crop_none;
int surface_choice_all = crop_all;

wxStaticText *add_label_row(wxSizer *sizer, wxWindow *page, const wxString &text, const wxString &value) {
  auto *row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(page, wxID_ANY, text), 0, wxALL, 5);
  auto *label = new wxStaticText(page, wxID_ANY, value);
  row->Add(label, 0, wxALL, 5);
  sizer->Add(row, 0, wxALIGN_LEFT | wxALL, 5);
  return label;
}
} // namespace

void add_centred(wxSizer *sizer, wxWindow *window, int border) {
  sizer->Add(window, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
}

wxStaticText *add_caption(wxSizer *sizer, wxWindow *page, const wxString &text, int border) {
  auto *caption = new wxStaticText(page, wxID_ANY, text);
  add_centred(sizer, caption, border);
  return caption;
}

void refit_page(wxWindow *page) {
  page->Layout();
  // A page that is not a scrolled panel gets the layout alone. For a scrolled one, FitInside
  // resizes the scrollable area, without which the scroll bars would keep to the old contents.
  if (auto *scrolled = dynamic_cast<wxScrolled<wxPanel> *>(page)) scrolled->FitInside();
}

trackzgrid *add_normal_track(MainFrame &frame, wxWindow *page, wxSizer *sizer, int plane) {
  const int w = frame.SizeToPixels(wxSize(50, 50)).x;
  // The track is eight times as wide as it is high: if 50 units come to 100 pixels, it is 200 by
  // 25.
  auto *track = new trackzgrid(plane, page, -1, wxDefaultPosition, wxSize(2 * w, w / 4), 0, "trackzgrid");
  add_centred(sizer, track);
  add_caption(sizer, page, "Translate normal to plane");
  return track;
}

slab_rows add_slab_rows(MainFrame &frame, wxWindow *page, wxSizer *sizer, const reslice_info &plane,
                        const slab_ids &ids, base_functor *proc) {
  slab_rows s;
  const wxSize slider_size = frame.SizeToPixels(wxSize(100, -1));
  // Twice the half thickness, times ten for the millimetres of the label: a half thickness of 0.25
  // gives 5.
  s.thickness_label =
      add_label_row(sizer, page, "Slice thickness (mm): ", value_label(20 * plane.slice_half_thickness));
  s.thickness_slider = new wxSlider(page, ids.thickness, 0, 0, 200, wxDefaultPosition, slider_size);
  s.thickness_slider->SetPageSize(1);
  add_centred(sizer, s.thickness_slider);
  s.linear_check = new wxCheckBox(page, ids.linear, "Faster, less accurate reslice");
  // The box is the inverse of the field: ticked means plane.linear is false.
  s.linear_check->SetValue(!plane.linear);
  add_centred(sizer, s.linear_check);
  const wxString modes[] = {"&Max", "M&in", "&Ave"};
  s.compound_radio = new wxRadioBox(page, ids.compound, "Compounding", wxDefaultPosition, wxDefaultSize, 3, modes, 3,
                                    wxRA_SPECIFY_COLS);
  // The value is used directly as an item number, so the order of modes must follow the numbering
  // of plane.compound.
  s.compound_radio->SetSelection((int)plane.compound);
  add_centred(sizer, s.compound_radio);
  frame.watch_visual(res->RES_RESLICE_OPACITY, proc);
  const double opacity = res->RES_RESLICE_OPACITY->read(nullptr);
  s.opacity_label = add_label_row(sizer, page, "Opacity in 3D display: ", value_label(opacity));
  s.opacity_slider =
      new wxSlider(page, ids.opacity, opacity_slider_position(opacity), 0, 100, wxDefaultPosition, slider_size);
  s.opacity_slider->SetPageSize(1);
  add_centred(sizer, s.opacity_slider);
  return s;
}

bool sets_on_release(const wxScrollEvent &event) {
  // Thumb-track events, sent during a drag, match neither type. One drag may end with both types,
  // so a handler using this test can run twice for it.
  return event.GetEventType() == wxEVT_SCROLL_CHANGED || event.GetEventType() == wxEVT_SCROLL_THUMBRELEASE;
}

double half_thickness_for_data(long position) {
  // The result depends on the buffer size and scales as well as the position, so it has to be
  // worked out again when other data is loaded.
  return slice_half_thickness(position, res->RES_BUF_WIDTH->read(nullptr), res->RES_BUF_HEIGHT->read(nullptr),
                              res->RES_XSCALE->read(nullptr), res->RES_YSCALE->read(nullptr));
}

void show_opacity(wxSlider *slider, wxStaticText *label) {
  const double opacity = res->RES_RESLICE_OPACITY->read(nullptr);
  slider->SetValue(opacity_slider_position(opacity));
  label->SetLabel(value_label(opacity));
}

bool refill_crop_list(wxWindow *page, wxChoice *choice) {
  const bool surfaces = res->SURFACE->changed;
  // The old selection and item count are read as arguments, before fill_crop_surface_list clears
  // the choice and loses them.
  fill_crop_surface_list(page, choice, crop_selection_after(surfaces, choice->GetSelection(), choice->GetCount()));
  return surfaces;
}

wxChoice *add_crop_row(MainFrame &frame, wxWindow *page, wxSizer *sizer, int id, base_functor *proc) {
  auto *row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(page, wxID_ANY, "Crop to surface: "), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  auto *choice = new wxChoice(page, id, wxDefaultPosition, frame.SizeToPixels(wxSize(50, -1)));
  choice->Append("(none)");
  choice->SetSelection(0);
  // The placeholder has no client data, so crop_value_of returns false for it until the first
  // fill.
  choice->Disable();
  row->Add(choice, 0, wxALL, 5);
  sizer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);
  frame.watch_visual(res->SURFACE, proc);
  frame.watch_visual(res->OBJECT, proc);
  return choice;
}

void fill_crop_surface_list(wxWindow *page, wxChoice *choice, int keep) {
  page->Freeze();
  // The limit keeps the loop inside surface_choice, which has user_objects elements.
  const int slots = (int)std::min<long>(base_res_t::get_max_objects(), user_objects);
  contour_object *objects = res->RES_OBJECT->read(nullptr);
  surface_interp **surfaces = res->RES_SURFACE->read(nullptr);
  std::vector<bool> has(slots);
  std::vector<wxString> names(slots);
  for (int i = 0; i < slots; ++i) {
    surface_choice[i] = i;
    has[i] = surfaces && surfaces[i];
    if (objects) names[i] = objects[i].name;
  }
  choice->Clear();
  for (const crop_item &item : crop_surface_items(has, names)) {
    // The item for object 3 points at surface_choice[3], which holds 3; none and all are not
    // object numbers and have variables of their own.
    int *value = item.value == crop_none  ? &surface_choice_none
                 : item.value == crop_all ? &surface_choice_all
                                          : &surface_choice[item.value];
    choice->Append(item.label, value);
  }
  choice->Enable(choice->GetCount() > 1);
  // Clear dropped the selection, so one is set again. With three items, a keep of 2 stands, while
  // 3 or -1 falls back to item 0.
  choice->SetSelection(keep >= 0 && (unsigned)keep < choice->GetCount() ? keep : 0);
  page->Thaw();
}

bool crop_value_of(wxChoice *choice, int item, int *value) {
  if (item == wxNOT_FOUND || item < 0 || (unsigned)item >= choice->GetCount()) return false;
  const int *p = static_cast<const int *>(choice->GetClientData((unsigned)item));
  // On each false return *value is left untouched, so callers must test the result before using
  // it.
  if (!p) return false;
  *value = *p;
  return true;
}
