#pragma once
// The Shape model page's decisions: the sphere radius and non-rigid terms from
// the flexibility slider, the flexibility slider's label and range for a
// registration type, the texts of a model load, the registration loop with its
// progress texts, the object lists' kept selection, the overwrite questions and
// the bound on where sub-structures may go.

#include "core/objects.h"

#include <functional>
#include <vector>
#include <wx/string.h>

// The local registration's sphere radius: five times the model's hint over the
// flexibility, 0 for a flexibility of 0.
double lad_sphere_radius(int flexibility, double hint);

// The flexibility slider for registration type 0 (SSM, up to the model's modes)
// or 1 (LAD, 0 to 10).
struct flexibility_setup {
  wxString label;
  int maximum = 10;
};
flexibility_setup flexibility_for(int registration_type, int modes);

// The current-model label and the warning (empty when none) after a load that
// answered `result` for the file `path`.
struct model_load_outcome {
  wxString label;
  wxString warning;
};
model_load_outcome model_load_result(int result, const wxString &path);

// "Iteration %i of %i".
wxString iteration_text(int i, int n);

// Runs steps while i stays below iterations() (read before every step), telling
// progress(i, n) first; a false answer (cancelled) stops. Returns the steps run.
int run_registration(const std::function<int()> &iterations, const std::function<bool(int, int)> &progress,
                     const std::function<void()> &step);

// A list's selection after it was refilled with `count` entries: the one it had
// while still within the list, else the first (-1 for an empty list).
int kept_selection(int selected, int count);

constexpr int last_user_object = user_objects - 1;
// Whether `count` sub-structures from object `first` on stay within the user's objects.
bool substructures_fit(int first, int count);

// The questions before the fitted model overwrites objects.
wxString map_surface_question(const wxString &object_name);
wxString substructure_question(const std::vector<wxString> &object_names);
