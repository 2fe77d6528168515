// The Shape model page's commands: loading a model, fitting it to landmarks and
// to an object's points, and mapping the fit back into objects.

#include "analysis/object_surfaces.h"
#include "app/logic/ssm_page_rules.h"
#include "app/main_frame.h"
#include "core/contour.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"
#include "surface/fit_model.h"
#include "ui/ssm_task_page.h"
#include "views/message_box.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

namespace {

fit_model &model() { return *res->RES_FIT_MODEL->read(nullptr); }

// A missing object table or an index outside the user's objects counts as empty, so the callers
// ask no overwrite question for it.
bool object_empty(int object) {
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  return !objects || object < 0 || object >= user_objects || objects[object].sets.empty();
}

wxString object_name(int object) {
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  return objects && object >= 0 && object < user_objects ? objects[object].name : wxString();
}

bool overwrite_agreed(wxWindow *parent, const wxString &question) {
  message_box_request ask;
  ask.message = question;
  ask.caption = "Overwrite object";
  ask.style = wxOK | wxCANCEL | wxICON_WARNING;
  return show_message_box(parent, ask) == wxID_OK;
}

// The progress bar of a registration, closed however the run ends.
struct progress_bar {
  explicit progress_bar(int maximum) { ui().progress_begin("Shape model registration", wxString(), maximum, true); }
  ~progress_bar() { ui().progress_end(); }
  // A copy would end the same progress display a second time from its own destructor.
  progress_bar(const progress_bar &) = delete;
  progress_bar &operator=(const progress_bar &) = delete;
};

} // namespace

void MainFrame::OnSSMLoadModel(wxCommandEvent &) {
  // The working folder stays as it is.
  const wxString path = ui().file_chooser("Open ply file", wxString(), wxString(), "PLY file|*.ply", false);
  if (path.empty() || !wxFileName::FileExists(path)) return;
  // The outcome carries both the label and an optional warning, so the label is set whether or not
  // the file could be read.
  const model_load_outcome outcome = model_load_result(model().parse_ply_and_ssm_files(path), path);
  ssm->model_label->SetLabel(outcome.label);
  // The text is passed as an argument, so a percent sign in a path is not taken for a format.
  if (!outcome.warning.empty()) wxLogWarning("%s", outcome.warning);
}

void MainFrame::OnSSMFitLandmarks(wxCommandEvent &) {
  ssm->flexibility_slider->SetValue(0);
  model().fit_to_landmarks();
}

// Runs the registration with the page's settings. It needs target points in the model, which
// OnSSMMapPoints supplies; without them it stops before the progress bar opens.
void MainFrame::OnSSMDoICP(wxCommandEvent &) {
  fit_model &m = model();
  if (m.target_object.n_points == 0) {
    wxLogWarning("First map some points from one of the objects");
    return;
  }
  wxSlider *iterations = ssm->iterations_slider;
  progress_bar bar(iterations->GetValue());
  const int flexibility = ssm->flexibility_slider->GetValue();
  // One slider feeds both settings, whichever registration type is chosen: at 4 the model gets 4
  // fit modes and a radius worked out from 4.
  m.lad_radius = lad_sphere_radius(flexibility, m.lad_radius_hint);
  m.n_fit_modes = flexibility;
  m.reset_nonrigid();
  // The iteration count is handed over as a function that reads the slider at each call, while the
  // bar's maximum stays at the value it had on opening. The second function returns the answer of
  // progress_update to the run.
  run_registration([&] { return iterations->GetValue(); },
                   [](int i, int n) { return ui().progress_update(i, iteration_text(i, n)); }, [&] { m.DoICP(); });
}

void MainFrame::OnSSMCpLim(wxScrollEvent &) { model().new_search_range(); }

// The user's objects have the indexes 0 to user_objects - 1, so this write names the surface just
// after them and none of theirs.
void MainFrame::OnSSMReviewCompounding(wxScrollEvent &) { res->SURFACE->write(user_objects, -2, -2, -2); }

void MainFrame::OnSSMMapPoints(wxCommandEvent &) { model().points_from_object(ssm->points_choice->GetSelection()); }

void MainFrame::OnSSMMapContours(wxCommandEvent &) { model().contours_to_object(ssm->contours_choice->GetSelection()); }

// The choice's position is the object's index, because fill_objects lists the objects in order.
// The user is asked before check_surface_taken, and either one can end the command before the
// model is touched.
void MainFrame::OnSSMMapSurface(wxCommandEvent &) {
  const int object = ssm->contours_choice->GetSelection();
  if (object < 0) return;
  if (!object_empty(object) && !overwrite_agreed(this, map_surface_question(object_name(object)))) return;
  if (check_surface_taken(object)) return;
  model().map_surface(object);
}

// Writes the sub-structures into consecutive objects from the chosen one on: with object index 5
// and three sub-structures the targets are 5, 6 and 7. The whole range is tested first, since a
// run past the last object has no place to go.
void MainFrame::OnSSMInterpSubstruct(wxCommandEvent &) {
  const int first = ssm->contours_choice->GetSelection();
  const int count = (int)model().substructures.size();
  if (first < 0) return;
  if (!substructures_fit(first, count)) {
    wxLogWarning("The %i sub-structures from object %i on would pass the last object (%i).\nChoose an earlier "
                 "object.",
                 count, first, last_user_object);
    return;
  }
  // The names are gathered for the whole range so that one question covers it, asked if at least
  // one target has contours.
  std::vector<wxString> names;
  bool all_empty = true;
  for (int k = 0; k < count; ++k) {
    names.push_back(object_name(first + k));
    all_empty = all_empty && object_empty(first + k);
  }
  if (!all_empty && !overwrite_agreed(this, substructure_question(names))) return;
  std::vector<long> targets;
  for (int k = 0; k < count; ++k)
    targets.push_back(first + k);
  if (check_unsaved_results(targets)) return;
  // Every target is checked before the model writes to the first, so a refusal for the last one
  // does not leave the earlier ones overwritten.
  for (int k = 0; k < count; ++k)
    if (check_cortical_object(first + k)) return;
  model().interpolate_substructure(first);
}

// The flexibility slider has another meaning for each type, so its label and range are set anew
// and its value returns to 0.
void MainFrame::OnSSMRegType(wxCommandEvent &) { set_flexibility_range(ssm->type_radio->GetSelection()); }
