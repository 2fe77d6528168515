#pragma once
// What the shape-model fits read from and write to the Shape model task page:
// the registration type, the search range slider with its label, the landmark
// weighting, the inside/outside match and the output settings. The page
// implements it with its controls; with none installed a plain set of values
// answers, starting as the page starts.

#include <wx/string.h>

struct ssm_controls {
  virtual ~ssm_controls() = default;
  // "Registration type": 0 SSM, 1 LAD.
  virtual int registration_type() const = 0;
  // The search range slider: value, maximum, and what the fits set on it.
  virtual int search_range() const = 0;
  virtual int search_range_max() const = 0;
  virtual void set_search_range(int value) = 0;
  virtual void set_search_range_max(int maximum) = 0;
  virtual void set_search_range_label(const wxString &text) = 0;
  // "Landmark weighting:", 0 to 10.
  virtual int landmark_weighting() const = 0;
  // "Match inside/outside": 0 "&both", 1 "&in", 2 "&out".
  virtual int match_side() const = 0;
  // "Frames": 0 "&All", 1 "&Low", 2 "&High"; the "Every" step, 1 to 50; the
  // contour accuracy in tenths of a pixel, 0 to 10.
  virtual int frames_choice() const = 0;
  virtual int every() const = 0;
  virtual int accuracy() const = 0;
};

// The controls as plain values.
struct ssm_control_values : ssm_controls {
  int type = 0;
  int range = 100;
  int range_max = 100;
  wxString range_label = "Search range (x0.1 mm):";
  int weighting = 0;
  int side = 2;
  int frames = 0;
  int step = 1;
  int accuracy_tenths = 1;

  int registration_type() const override { return type; }
  int search_range() const override { return range; }
  int search_range_max() const override { return range_max; }
  void set_search_range(int value) override { range = value; }
  void set_search_range_max(int maximum) override { range_max = maximum; }
  void set_search_range_label(const wxString &text) override { range_label = text; }
  int landmark_weighting() const override { return weighting; }
  int match_side() const override { return side; }
  int frames_choice() const override { return frames; }
  int every() const override { return step; }
  int accuracy() const override { return accuracy_tenths; }
};

// The installed controls (never null: a default set of values answers).
ssm_controls &ssm_page();
// Installs controls; nullptr restores the default values. Returns the previous.
ssm_controls *set_ssm_page(ssm_controls *controls);
