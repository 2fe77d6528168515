/*
 * Works out what the Shape model page shows and allows, without touching controls: values go in,
 * and texts, numbers or yes/no answers come out. Only the registration loop calls back to its
 * caller, asking for the limit, reporting progress and running one step, in that order each time
 * round.
 */
#include "app/logic/ssm_page_rules.h"

// The test also keeps a zero flexibility out of the division; 10 gives half the hint.
double lad_sphere_radius(int flexibility, double hint) { return flexibility >= 1 ? 5.0 * hint / flexibility : 0.0; }

flexibility_setup flexibility_for(int registration_type, int modes) {
  if (registration_type == 0) return {"Number of SSM modes:", modes};
  return {"Nonrigid flexibility:", 10};
}

model_load_outcome model_load_result(int result, const wxString &path) {
  if (result == 1) return {"none", "Could not parse ply file\nShape model cleared"};
  if (result == 2) return {"none", "Could not parse ssm file\nShape model cleared"};
  // The name without folder and extension.
  wxString name = path.AfterLast('/');
  // BeforeLast returns an empty text when the character is absent, so a name without a dot must
  // skip it; "a.b.ply" becomes "a.b".
  if (name.Contains(".")) name = name.BeforeLast('.');
  return {name, wxString()};
}

wxString iteration_text(int i, int n) { return wxString::Format("Iteration %i of %i", i, n); }

int run_registration(const std::function<int()> &iterations, const std::function<bool(int, int)> &progress,
                     const std::function<void()> &step) {
  int i = 0;
  for (int n = iterations(); i < n; n = iterations()) {
    if (!progress(i, n)) break;
    step();
    ++i;
  }
  return i;
}

int kept_selection(int selected, int count) {
  if (count <= 0) return -1;
  return selected >= 0 && selected < count ? selected : 0;
}

bool substructures_fit(int first, int count) {
  // The last object used is first + count - 1, hence the - 1.
  return first >= 0 && count >= 0 && first + count - 1 <= last_user_object;
}

wxString map_surface_question(const wxString &object_name) {
  return "Fitted shape model will be stored in object:\n" + object_name + "\n" + "This object is not empty.\n" +
         "Select OK to proceed and overwrite.";
}

wxString substructure_question(const std::vector<wxString> &object_names) {
  wxString text = "Interpolated sub-structure will be stored in objects:\n";
  for (const wxString &name : object_names)
    text += name + "\n";
  return text + "Not all of these objects are empty.\n" + "Select OK to proceed and overwrite.";
}
