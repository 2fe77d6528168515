#pragma once
// The Shape model page's controls. They are the fits' controls: the fits read
// the registration type, search range, weighting, match side and output
// settings from here while the page exists, and set the search range's
// label and range.

#include "surface/ssm_controls.h"

class wxButton;
class wxChoice;
class wxRadioBox;
class wxSlider;
class wxStaticText;

struct ssm_task_page final : ssm_controls {
  wxStaticText *model_label = nullptr;       // the current model, "none" at first
  wxStaticText *landmark_label = nullptr;    // the model's next undefined landmark
  wxChoice *points_choice = nullptr;         // "Points from:" (7360)
  wxRadioBox *match_radio = nullptr;         // "Match inside/outside"
  wxSlider *iterations_slider = nullptr;     // "Number of iterations:" (7357)
  wxStaticText *flexibility_label = nullptr; // "Nonrigid flexibility:" or "Number of SSM modes:"
  wxSlider *flexibility_slider = nullptr;    // 7366
  wxSlider *weighting_slider = nullptr;      // "Landmark weighting:" (7367)
  wxStaticText *search_label = nullptr;      // "Search range (x0.1 mm):" until the fits relabel it
  wxSlider *search_slider = nullptr;         // 7358
  wxRadioBox *type_radio = nullptr;          // "Registration type" (7368)
  wxSlider *compounding_slider = nullptr;    // "Display compounding:" (7359)
  wxChoice *contours_choice = nullptr;       // "Contours to:" (7361)
  wxSlider *every_slider = nullptr;          // "Every " ... "frames"
  wxSlider *accuracy_slider = nullptr;       // "Contour accuracy (x0.1 pixels):"
  wxRadioBox *frames_radio = nullptr;        // "Frames"
  wxButton *substructure_button = nullptr;   // "Interpolate sub-structure" (7364)

  int registration_type() const override;
  int search_range() const override;
  int search_range_max() const override;
  void set_search_range(int value) override;
  void set_search_range_max(int maximum) override;
  void set_search_range_label(const wxString &text) override;
  int landmark_weighting() const override;
  int match_side() const override;
  int frames_choice() const override;
  int every() const override;
  int accuracy() const override;
};
