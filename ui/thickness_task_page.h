#pragma once
// The Thickness task page's controls, which the main window keeps: the page's
// change procedure, its handlers, the mapping operations and the script
// functions reach them here.

#include <wx/string.h>

#include <array>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxSlider;
class wxStaticText;
class wxTextCtrl;
class wxWindow;
class MainFrame;
class double_res_t;
class surface_interp;

struct thickness_task_page {
  wxWindow *page = nullptr;
  wxSlider *line_slider = nullptr, *width_slider = nullptr;
  wxStaticText *width_label = nullptr;
  std::array<wxStaticText *, 3> density_labels{};
  wxCheckBox *reverse = nullptr;
  wxChoice *technique = nullptr;
  // "inner", "outer", "metal", "Use thresholding", "Use local peak as density",
  // "Use global smooth density", "Post-correct density for blur", "Use
  // endocortical model", "Same inner/outer levels": the ones a technique locks.
  wxCheckBox *inner = nullptr, *outer = nullptr, *metal = nullptr, *threshold = nullptr, *fwhm = nullptr,
             *local_density = nullptr, *post_blur = nullptr, *endo_model = nullptr, *de_from_ac = nullptr;
  std::array<wxTextCtrl *, 5> levels{}; // A, B, C, in-plane and out-of-plane blur
  wxButton *estimate_density = nullptr, *convert_fwhm = nullptr;
  wxChoice *current_surface = nullptr, *map_direction = nullptr, *alternate_surface = nullptr;
  wxStaticText *no_surface = nullptr; // what makes a surface, while there is none
  wxButton *map = nullptr, *compare = nullptr, *save = nullptr, *load = nullptr, *create = nullptr;
  wxChoice *create_outer = nullptr, *create_inner = nullptr;
  wxCheckBox *create_caps = nullptr;
  // The current surface's object since its surface went (-1 none), to be
  // current again when an undo or redo gives it back.
  long surface_away = -1;

  std::array<wxCheckBox *, 9> model_checks() const {
    return {inner, outer, metal, threshold, fwhm, local_density, post_blur, endo_model, de_from_ac};
  }
  // The six controls that need a current surface.
  void enable_mapping(bool on);
  // Masses awaiting their blur correction are held (after the estimate, or
  // read from a thickness file): "Convert thickness from FWHM" is offered
  // where the technique is "Manual".
  void offer_fwhm_conversion();
};

// The setting a level field writes, in thickness_level order.
double_res_t *level_resource(int level);
// The object of the current surface when it has a surface, else -1.
long thickness_current_object();
surface_interp *thickness_surface_of(long object);
// Brings the Thickness page forward while a script runs, as a user would have it.
void thickness_page_forward(MainFrame &frame);
// The units the pages give the document's image values in (value_units).
wxString thickness_value_units();
// Says why the document's frames cannot be mapped over (mapping_refusal), as
// the script's error while one runs, else as a warning; false when they can.
bool refuse_unmappable_frames();
