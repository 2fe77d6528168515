// The Volume page's controls: display quality, the five appearance sliders, the two
// configuration buttons, the "Colour mapping" box (presets and the ten
// transfer-function rows) and the "Volume cropping" box. Each control starts at its
// resource's value and the page's refresh is registered on that resource.

#include "app/control_ids.h"
#include "app/logic/volume_page_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/visual_page_parts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// A check box showing a bool resource.
wxCheckBox *resource_check(wxWindow *parent, int id, const wxString &label, bool_res_t *r) {
  // The value is read once, and nothing is registered here. The caller has to call watch_visual
  // for the resource, or the page would not be refreshed when it changes.
  auto *box = new wxCheckBox(parent, id, label);
  box->SetValue(r->read(nullptr));
  return box;
}

} // namespace

// Builds the page from top to bottom, since the order of adding to the sizer is the order on
// screen. volume_proc must already exist, as CreateVisualPages ensures by making it before the
// pages. Registration goes through watch_visual, which notes the resource in visual_watched so
// that release_visual_pages can take the procedure off again before deleting it.
void MainFrame::build_volume_page(wxWindow *page, wxSizer *sizer) {
  base_functor *proc = volume_proc;
  auto row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(page, wxID_ANY, "Display quality: "), 0, wxALIGN_CENTER_VERTICAL);
  volume_quality_choice = new wxChoice(page, ID_VOLUME_QUALITY, wxDefaultPosition, SizeToPixels(wxSize(60, -1)));
  for (const char *name : volume_quality_names)
    volume_quality_choice->Append(name);
  watch_visual(res->RES_VOLUME_QUALITY, proc);
  const long quality = res->RES_VOLUME_QUALITY->read(nullptr);
  // The stored quality is not used as an item number directly; volume_quality_item turns it into
  // one, and the items follow the order of volume_quality_names.
  volume_quality_choice->SetSelection(volume_quality_item(quality));
  row->Add(volume_quality_choice, 0);
  sizer->Add(row, 0, wxALL, 10);

  // Each entry ties a resource to the address of the member that will hold its slider. The loop
  // stores the new slider through that address, so a further slider needs one more entry here and
  // a member to point at.
  const struct {
    const char *label;
    int id;
    long_res_t *resource;
    wxSlider **slider;
  } appearance[] = {
      {"Overall translucency", ID_VOLUME_TRANS, res->RES_VOLUME_TRANSLUCENCY, &volume_translucency_slider},
      {"Gradient noise threshold", ID_VOLUME_GRADIENT, res->RES_VOLUME_GRADIENT, &volume_gradient_slider},
      {"Min gradient distance", ID_VOLUME_FWHM, res->RES_VOLUME_FWHM, &volume_fwhm_slider},
      {"Front face translucency", ID_VOLUME_CLARITY, res->RES_VOLUME_CLARITY, &volume_clarity_slider},
      {"Overall wetness", ID_VOLUME_WETNESS, res->RES_VOLUME_WETNESS, &volume_wetness_slider},
  };
  for (const auto &a : appearance) {
    sizer->Add(new wxStaticText(page, wxID_ANY, a.label), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    watch_visual(a.resource, proc);
    // These resources are shown without conversion: a value of 40 puts the slider at 40, so they
    // are expected to lie from 0 to 100. The crop and radius sliders further down convert theirs
    // first.
    auto *slider = new wxSlider(page, a.id, (int)a.resource->read(nullptr), 0, 100, wxDefaultPosition,
                                SizeToPixels(wxSize(100, -1)), wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
    // A click beside the thumb, or a page key, then moves the slider by 1, which allows fine
    // setting.
    slider->SetPageSize(1);
    *a.slider = slider;
    add_centred(sizer, slider);
  }

  auto *buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(
      new wxButton(page, ID_VOLUME_CONFIG_DICOM, "Input data", wxDefaultPosition, SizeToPixels(wxSize(50, -1))), 0,
      wxALL, 3);
  buttons->Add(
      new wxButton(page, ID_VOLUME_CONFIG_GRAPHICS, "Lighting", wxDefaultPosition, SizeToPixels(wxSize(50, -1))), 0,
      wxALL, 3);
  sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  // Both boxes append themselves to the sizer, so the order of these two calls decides which comes
  // first on the page.
  build_colour_mapping(page, sizer);
  build_volume_cropping(page, sizer);

  // No control made in this function shows these resources, but a change to one of them must still
  // refresh the page. The casts to base_res_t give resources of different types one element type
  // for the list.
  for (base_res_t *r :
       {(base_res_t *)res->LANDMARK, (base_res_t *)res->RES_VOLUME_LANDMARK, (base_res_t *)res->VOLUME,
        (base_res_t *)res->RES_VOLUME_SURFACE, (base_res_t *)res->RES_BUF_FRAMES, (base_res_t *)res->RES_POS_REC,
        (base_res_t *)res->RES_DICOM_REDRAW, (base_res_t *)res->RES_CORRECTED_POS,
        (base_res_t *)res->RES_CORRECTED_PRESSURE, (base_res_t *)res->RES_MASKED_DATA, (base_res_t *)res->RES_ZTRANS})
    watch_visual(r, proc);
}

void MainFrame::build_volume_cropping(wxWindow *page, wxSizer *sizer) {
  base_functor *proc = volume_proc;
  auto *box = new wxStaticBoxSizer(wxVERTICAL, page, "Volume cropping");
  wxWindow *in = box->GetStaticBox();
  sizer->Add(box, 0, wxLEFT | wxTOP | wxBOTTOM, 5);

  auto *axes = new wxBoxSizer(wxVERTICAL);
  // The order is low then high for each axis, and the index k below relies on it, as do
  // volume_crop_sliders and the ids counted from ID_VOLUME_CROP_X_LOW. Reordering one means
  // reordering all of them.
  double_res_t *bounds[6] = {res->RES_VOLUME_CROP_X_LOW,  res->RES_VOLUME_CROP_X_HIGH, res->RES_VOLUME_CROP_Y_LOW,
                             res->RES_VOLUME_CROP_Y_HIGH, res->RES_VOLUME_CROP_Z_LOW,  res->RES_VOLUME_CROP_Z_HIGH};
  const char *labels[3] = {"X: ", "Y: ", "Z: "};
  for (int axis = 0; axis < 3; ++axis) {
    auto *line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(in, wxID_ANY, labels[axis], wxDefaultPosition, SizeToPixels(wxSize(10, -1))), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 3);
    for (int side = 0; side < 2; ++side) {
      // For the high bound of Y, axis is 1 and side is 1, so k is 3, which picks
      // RES_VOLUME_CROP_Y_HIGH.
      const int k = 2 * axis + side;
      watch_visual(bounds[k], proc);
      // Side shifts the range by one: a low slider runs from 0 to 999 and a high one from 1 to
      // 1000. The low one therefore cannot reach the very top, nor the high one the very bottom.
      volume_crop_sliders[k] =
          new wxSlider(in, ID_VOLUME_CROP_X_LOW + k, crop_slider_position(bounds[k]->read(nullptr)), side, 999 + side,
                       wxDefaultPosition, SizeToPixels(wxSize(45, -1)), wxSL_HORIZONTAL);
      line->Add(volume_crop_sliders[k], 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    }
    axes->Add(line, 0, wxALIGN_CENTER_HORIZONTAL);
  }
  box->Add(axes, 0);

  watch_visual(res->RES_VOLUME_CROP_RESLICE, proc);
  volume_crop_reslice_check =
      resource_check(in, ID_VOLUME_CROP_RESLICE, "to reslice plane", res->RES_VOLUME_CROP_RESLICE);
  box->Add(volume_crop_reslice_check, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

  auto *landmark = new wxBoxSizer(wxHORIZONTAL);
  landmark->Add(new wxStaticText(in, wxID_ANY, "to landmark: "), 0, wxALL, 3);
  volume_landmark_choice = new wxChoice(in, ID_VOLUME_LANDMARK, wxDefaultPosition, SizeToPixels(wxSize(56, -1)));
  // The choice starts with this one item and disabled, as there is nothing else to pick yet. The
  // page's refresh is registered on LANDMARK and RES_VOLUME_LANDMARK at the end of
  // build_volume_page.
  volume_landmark_choice->Append("(none)");
  volume_landmark_choice->SetSelection(0);
  volume_landmark_choice->Disable();
  landmark->Add(volume_landmark_choice, 0, wxALL, 3);
  box->Add(landmark, 0, wxLEFT | wxRIGHT | wxTOP, 7);

  auto *radius = new wxBoxSizer(wxHORIZONTAL);
  radius->Add(new wxStaticText(in, wxID_ANY, "within radius: "), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  watch_visual(res->RES_VOLUME_LANDMARK_RADIUS, proc);
  // The range starts at 1, so the slider has no position for 0.
  volume_radius_slider = new wxSlider(in, ID_VOLUME_LANDMARK_RADIUS,
                                      radius_slider_position(res->RES_VOLUME_LANDMARK_RADIUS->read(nullptr)), 1, 1000,
                                      wxDefaultPosition, SizeToPixels(wxSize(55, -1)), wxSL_HORIZONTAL);
  radius->Add(volume_radius_slider, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  box->Add(radius, 0, wxALL, 7);

  watch_visual(res->RES_VOLUME_LANDMARK_INVERT, proc);
  volume_landmark_invert_check =
      resource_check(in, ID_VOLUME_INVERT_LANDMARK, "Show data outside radius", res->RES_VOLUME_LANDMARK_INVERT);
  box->Add(volume_landmark_invert_check, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

  auto *surface = new wxBoxSizer(wxHORIZONTAL);
  surface->Add(new wxStaticText(in, wxID_ANY, "to surface: "), 0, wxALL, 3);
  volume_surface_choice = new wxChoice(in, ID_VOLUME_SURFACE, wxDefaultPosition, SizeToPixels(wxSize(60, -1)));
  // As with the landmark choice, only the placeholder is there at first, and it cannot be opened.
  volume_surface_choice->Append("(none)");
  volume_surface_choice->SetSelection(0);
  volume_surface_choice->Disable();
  surface->Add(volume_surface_choice, 0, wxALL, 3);
  box->Add(surface, 0, wxALL, 7);
  // The surfaces and the objects they belong to are separate resources, and a change to either has
  // to reach the page.
  watch_visual(res->SURFACE, proc);
  watch_visual(res->OBJECT, proc);

  watch_visual(res->RES_VOLUME_SURFACE_INVERT, proc);
  volume_surface_invert_check =
      resource_check(in, ID_VOLUME_INVERT_CROP, "Show data outside surface", res->RES_VOLUME_SURFACE_INVERT);
  box->Add(volume_surface_invert_check, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  watch_visual(res->RES_VOLUME_OBJECT_COLOURS, proc);
  volume_object_colours_check =
      resource_check(in, ID_VOLUME_OBJECT_COLOURS, "Use surface material settings", res->RES_VOLUME_OBJECT_COLOURS);
  box->Add(volume_object_colours_check, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

  // These two boxes share one row and their labels read on as a phrase, "Antialias, use alpha",
  // which is why the first ends in a comma. They still show two separate resources, each with its
  // own registration.
  auto *antialias = new wxBoxSizer(wxHORIZONTAL);
  watch_visual(res->RES_VOLUME_SURFACE_ANTIALIAS, proc);
  volume_antialias_check =
      resource_check(in, ID_VOLUME_ANTIALIAS_CROP, "Antialias,", res->RES_VOLUME_SURFACE_ANTIALIAS);
  antialias->Add(volume_antialias_check, 0, wxALL, 3);
  watch_visual(res->RES_VOLUME_USE_ALPHA, proc);
  volume_use_alpha_check = resource_check(in, ID_VOLUME_USE_ALPHA, "use alpha", res->RES_VOLUME_USE_ALPHA);
  antialias->Add(volume_use_alpha_check, 0, wxALL, 3);
  box->Add(antialias, 0, wxALL, 7);
}
