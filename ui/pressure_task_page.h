#pragma once
// The Pressure task page's controls, and the steps of a correction run. The
// steps are the correction engine's own; a test may put its own in their place
// and restore them.

#include <functional>
#include <memory>

class image_correlation;
class wxButton;
class wxStaticText;
class wxWindow;

struct pressure_task_page {
  wxWindow *panel = nullptr;
  wxButton *correct_positions = nullptr; // " Correct positions " (7510)
  wxButton *correct_pressure = nullptr;  // " Correct positions and pressure " (7511)
  wxButton *reject = nullptr;            // " Reject correction " (7513)
  wxButton *accept = nullptr;            // " Accept correction " (7512)
  wxStaticText *movement[2] = {};        // the lines under "Maximum data movement:"
  // The largest movements of the data (cm) the last run reported: due to the
  // position correction and due to the pressure correction.
  double position_movement = 0, pressure_movement = 0;
};

struct correction_steps {
  std::function<std::unique_ptr<image_correlation>(bool pressure)> make;
  std::function<bool(image_correlation &, long frame)> add;
  std::function<bool(image_correlation &, double *position_cm, double *pressure_cm)> optimise;
  std::function<void(image_correlation &)> apply;
};
correction_steps &pressure_correction_steps();
// The engine's own steps.
correction_steps engine_correction_steps();
