// Building the Shape model page and keeping it in step: the object lists, the
// next landmark to place, and the registration controls for the model loaded.

#include "ui/ssm_task_page.h"
#include "app/control_ids.h"
#include "app/logic/ssm_page_rules.h"
#include "app/main_frame.h"
#include "core/contour.h"
#include "resources/res_catalogue.h"
#include "surface/fit_model.h"
#include "ui/side_page.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

fit_model &page_model() { return *res->RES_FIT_MODEL->read(nullptr); }

// One titled box of the page and the controls put into it.
struct page_box {
  // Neither pointer is owned, so a page_box can be returned and copied freely while the window and
  // its sizers live on.
  MainFrame *frame;
  wxStaticBoxSizer *box;

  // The controls become children of the static box rather than of the panel, as wxWidgets advises
  // for controls inside a box.
  wxWindow *parent() const { return box->GetStaticBox(); }
  // The height of 8 just completes the size to convert; the result uses the width and leaves the
  // height to the control.
  wxSize width(int units) const { return wxSize(frame->SizeToPixels(wxSize(units, 8)).x, -1); }
  // Returns the control with its own type, so one expression can create it, place it and store it
  // in the page record. Without a sizer of its own it goes straight into the box.
  template <class T> T *add(T *w, wxSizer *to = nullptr) {
    if (to)
      to->Add(w, 0, wxALL | wxALIGN_CENTRE_VERTICAL, 3);
    else
      box->Add(w, 0, wxALL, 3);
    return w;
  }
  wxStaticText *text(const wxString &label, wxSizer *to = nullptr) {
    return add(new wxStaticText(parent(), wxID_ANY, label), to);
  }
  wxButton *button(int id, const wxString &label) {
    return add(new wxButton(parent(), id, label, wxDefaultPosition, width(100)));
  }
  wxSlider *slider(int id, int value, int low, int high, int units = 100, wxSizer *to = nullptr) {
    return add(new wxSlider(parent(), id, value, low, high, wxDefaultPosition, width(units),
                            wxSL_HORIZONTAL | wxSL_VALUE_LABEL),
               to);
  }
  // The order of the items fixes the numbers that GetSelection gives later, so reordering them
  // would change what the accessors of ssm_task_page report. The last arguments put the buttons in
  // a single row.
  wxRadioBox *radio(int id, const wxString &title, std::initializer_list<const char *> items, int selection) {
    wxArrayString choices;
    for (const char *item : items)
      choices.Add(item);
    auto *r = add(new wxRadioBox(parent(), id, title, wxDefaultPosition, width(100), choices, 1, wxRA_SPECIFY_ROWS));
    r->SetSelection(selection);
    return r;
  }
  // The row has no border because add gives each control in it a border of 3.
  wxBoxSizer *row() {
    auto *r = new wxBoxSizer(wxHORIZONTAL);
    box->Add(r, 0, wxALL, 0);
    return r;
  }
};

// Refills an object list with the user's objects, keeping its selection while valid.
void fill_objects(wxChoice *choice) {
  // Read before Clear, which drops the selection along with the items.
  const int selected = choice->GetSelection();
  choice->Clear();
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  // Without an object table the list stays empty.
  const long count = objects ? base_res_t::get_max_objects() : 0;
  // Objects are appended from 0 without skipping one, so a position in the list is the object's
  // index; the map commands depend on this.
  for (long i = 0; i < count; ++i)
    choice->Append(objects[i].name);
  // A negative result means the former selection cannot be kept, and the list is left with none
  // selected.
  const int keep = kept_selection(selected, (int)choice->GetCount());
  if (keep >= 0) choice->SetSelection(keep);
}

} // namespace

// Builds four boxes: loading, initializing, registering and mapping back. Controls that are read
// or changed later are kept in the page record; the others are reached through their ids. The
// record is handed to the fits at the end, when its pointers have been set.
void MainFrame::CreateSSMTaskPage(wxNotebook *book) {
  auto *panel = new side_page(book);
  panel->SetScrollRate(10, 10);
  book->AddPage(panel, "Fit shape model", false);
  ssm = new ssm_task_page;
  ssm_task_page &p = *ssm;
  base_functor *proc = page_proc(&MainFrame::SSMChanged);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  auto new_box = [&](const wxString &title, bool space_after) {
    auto *box = new wxStaticBoxSizer(wxVERTICAL, panel, title);
    sizer->Add(box, 0, wxEXPAND | wxALL, 3);
    if (space_after) sizer->AddSpacer(10);
    return page_box{this, box};
  };

  page_box load = new_box("Load shape model", true);
  load.text("Current shape model:");
  p.model_label = load.text("none");
  load.button(ID_SSM_LOAD_MODEL, "Load");

  page_box init = new_box("Initialize from object", true);
  init.text("Undefined landmarks:");
  p.landmark_label = init.text(page_model().next_unidentified_landmark());
  // The same procedure serves every resource watched here, and SSMChanged looks at the changed
  // flags to decide which controls to refresh.
  watch_visual(res->LANDMARK, proc);
  watch_visual(res->RES_BUF_FRAMES, proc);
  watch_visual(res->RES_NEW_SHAPE_MODEL, proc);
  init.button(ID_SSM_FIT_LANDMARKS, "Fit to landmarks");
  wxBoxSizer *points_row = init.row();
  init.text("Points from:", points_row);
  p.points_choice =
      init.add(new wxChoice(init.parent(), ID_SSM_POINTS_FROM, wxDefaultPosition, init.width(60)), points_row);
  watch_visual(res->OBJECT, proc);
  watch_visual(res->CONT, proc);
  watch_visual(res->SURFACE, proc);
  fill_objects(p.points_choice);
  p.match_radio = init.radio(wxID_ANY, "Match inside/outside", {"&both", "&in", "&out"}, 2);
  init.button(ID_SSM_MAP_POINTS, "Map points");

  page_box reg = new_box("Register", true);
  reg.text("Number of iterations:");
  p.iterations_slider = reg.slider(ID_SSM_ITERATIONS, 10, 1, 50);
  // The label is kept because set_flexibility_range replaces its text with the registration type.
  p.flexibility_label = reg.text("Nonrigid flexibility:");
  p.flexibility_slider = reg.slider(ID_SSM_FLEXIBILITY, 0, 0, 10);
  reg.text("Landmark weighting:");
  p.weighting_slider = reg.slider(ID_SSM_WEIGHTING, 0, 0, 10);
  p.search_label = reg.text("Search range (x0.1 mm):");
  p.search_slider = reg.slider(ID_SSM_CP_LIM, 100, 0, 100);
  // Starts at LAD and locked; SSMChanged unlocks it once the model loaded has modes for an SSM
  // fit.
  p.type_radio = reg.radio(ID_SSM_REG_TYPE, "Registration type", {"&SSM", "&LAD"}, 1);
  p.type_radio->Disable();
  reg.button(ID_SSM_DO_ICP, "Start registration");
  reg.text("Display compounding:");
  p.compounding_slider = reg.slider(ID_SSM_REVIEW_COMPOUNDING, 0, 0, 50);
  p.compounding_slider->SetPageSize(1);

  page_box out = new_box("Map back to object", false);
  wxBoxSizer *contours_row = out.row();
  out.text("Contours to:", contours_row);
  p.contours_choice =
      out.add(new wxChoice(out.parent(), ID_SSM_CONTOURS_TO, wxDefaultPosition, out.width(60)), contours_row);
  fill_objects(p.contours_choice);
  wxBoxSizer *every_row = out.row();
  out.text("Every ", every_row);
  p.every_slider = out.slider(wxID_ANY, 1, 1, 50, 56, every_row);
  out.text("frames", every_row);
  out.text("Contour accuracy (x0.1 pixels):");
  p.accuracy_slider = out.slider(wxID_ANY, 1, 0, 10);
  p.frames_radio = out.radio(wxID_ANY, "Frames", {"&All", "&Low", "&High"}, 0);
  out.button(ID_SSM_MAP_CONTOURS, "Map contours");
  out.button(ID_SSM_MAP_SURFACE, "Map surface");
  p.substructure_button = out.button(ID_SSM_INTERP_SUBSTRUCT, "Interpolate sub-structure");
  // Stays disabled until SSMChanged finds sub-structures in the model.
  p.substructure_button->Disable();

  panel->SetSizer(sizer);
  // The scrolled area is computed from the sizer, so this has to follow SetSizer and the last
  // control; without it the scrollbars would not know the height of the page.
  panel->FitInside();
  // From now on the fits read and set these controls.
  set_ssm_page(ssm);
}

// Refreshes the parts of the page whose resources changed: the two object lists, the next landmark
// to place, and the registration controls.
void MainFrame::SSMChanged() {
  ssm_task_page &p = *ssm;
  fit_model &m = page_model();
  resource_t &r = *res;
  // New frames may bring other objects, and a change of contours or surfaces is treated in the
  // same way; fill_objects keeps the selection where it can.
  if (r.OBJECT->changed || r.CONT->changed || r.SURFACE->changed || r.RES_BUF_FRAMES->changed) {
    fill_objects(p.points_choice);
    fill_objects(p.contours_choice);
  }
  if (r.LANDMARK->changed || r.RES_BUF_FRAMES->changed || r.RES_NEW_SHAPE_MODEL->changed)
    p.landmark_label->SetLabel(m.next_unidentified_landmark());
  if (r.RES_NEW_SHAPE_MODEL->changed) {
    const bool modes = m.n_modes > 0;
    // A model with modes starts at SSM (0) and leaves the choice open; one without is held at LAD
    // (1).
    p.type_radio->SetSelection(modes ? 0 : 1);
    p.type_radio->Enable(modes);
    // Setting the radio box from code sends no event, so OnSSMRegType does not run and the range
    // has to be set here.
    set_flexibility_range(modes ? 0 : 1);
  }
  // Depends on no changed flag, so the button follows the model at each call.
  p.substructure_button->Enable(!m.substructures.empty());
}

// Fits label and range to the registration type and the number of modes in the model. The value is
// set last and to 0, the lower end, so a setting made for the former range is not carried into the
// new one.
void MainFrame::set_flexibility_range(int registration_type) {
  const flexibility_setup f = flexibility_for(registration_type, page_model().n_modes);
  ssm->flexibility_label->SetLabel(f.label);
  ssm->flexibility_slider->SetMin(0);
  ssm->flexibility_slider->SetMax(f.maximum);
  ssm->flexibility_slider->SetValue(0);
}

// A second call does nothing, since the pointer is null by then. The controls themselves belong to
// their windows and are not deleted here.
void MainFrame::release_ssm_page() {
  if (!ssm) return;
  // The fits reach the controls through the registered page, so it is withdrawn before the record
  // is freed; a different page registered meanwhile is left in place.
  if (&ssm_page() == ssm) set_ssm_page(nullptr);
  delete ssm;
  ssm = nullptr;
}
