#pragma once
// The graphics, material, undo and view dialogs' decisions that need no window: how a
// slider position stands for a value, which requests need the 3D view's shader
// programs, what a dragged slider writes, the landmarks the light can be fixed at, and
// how the undo memory field is read.

#include "core/landmark.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>

// ---- sliders ---------------------------------------------------------------------------

// A slider standing for value = position / scale + offset over positions lo to hi.
struct slider_scale {
  double scale = 100;
  double offset = 0;
  int lo = 0, hi = 100;
};

// The graphics dialog's scaled sliders and the material dialog's three.
constexpr slider_scale unit_slider{100, 0, 0, 100};      // 0 to 1: focus, ambient, balance
constexpr slider_scale rotation_slider{100, -1, 0, 200}; // -1 to 1: "Rotation:  left"
constexpr slider_scale half_unit_slider{50, -1, 0, 100}; // -1 to 1: "Position:   up", "Distance:   near"
constexpr slider_scale material_slider{255, 0, 0, 255};  // 0 to 1: roughness, metallic, anisotropy

double slider_value(const slider_scale &s, int position);
// The position of a value: rounded to the nearest position, so that every position
// comes back from its own value, and held inside the slider's range.
int slider_position(const slider_scale &s, double value);

// ---- what needs shader programs ----------------------------------------------------------

enum class shader_feature { translucency, varying_background, shading, occlusion, radiant_shadows, ambient_scatter };

// The warning that refuses a request without shader programs, or empty when the
// request is allowed. `requested` is the control's new state: the slider position, the
// shader choice's item, or 1 for a ticked check box and 0 for a cleared one. Turning a
// feature off is always allowed (for the background: ticking "Keep background
// constant").
wxString shader_refusal(shader_feature feature, long requested, uint64_t installed_programs);

// ---- dragged sliders ---------------------------------------------------------------------

// What one scroll event of a dynamic slider does. While the thumb is dragged every new
// value is written with the 3D view told to draw quickly; the first event that brings
// no new value after such a drag (the release) ends the quick drawing and asks for one
// full redraw.
enum class drag_action { nothing, write, write_dragging, end_drag };
drag_action dynamic_slider_step(bool value_differs, bool thumb_track, bool *dragged);

// ---- the light's landmark ----------------------------------------------------------------

struct light_landmark_choice {
  wxArrayString items; // "(none)", then the data and surface landmarks
  int selection = 0;
  bool enabled = false; // only with something to choose
};
// The "Fix light at: " list for the landmark named `name` ("??" for none). Data
// landmarks are listed by name, surface ones as "<object>:<name>"; fiducial, 2D and
// spine landmarks are not offered, and a name that finds one of them selects "(none)".
light_landmark_choice light_landmark_list(const landmarks &marks, const wxString &name);
// What the choice writes for a selection: "??" for "(none)" or no selection.
wxString light_landmark_value(const wxArrayString &items, int selection);

// ---- undo and view -----------------------------------------------------------------------

constexpr long undo_memory_cap = 32768;
// The memory limit an entry asks for; *reshow gets the text the field must show instead
// of the entry (empty: the entry stands). An empty field, a word or a negative number
// keeps the current limit, more than the cap is held at the cap.
long undo_memory_entry(const wxString &text, long current, wxString *reshow);

// The undo groups offered by the dialog's check boxes, in order: the group bit of box i.
constexpr int undo_group_boxes = 9;
extern const int undo_group_bits[undo_group_boxes];
// The groups with box i ticked or cleared.
long undo_groups_with(long groups, int box, bool ticked);

// The toolbar icon size choice: "auto" is -1.
inline long icon_size_for_item(int item) { return item - 1; }

// The comment lines of the comment field's text: one per line of the text. The empty
// remainder after a final line break is no line, so a refilled field (every line ends
// with a break) gives back its lines and saving never adds an empty comment.
wxArrayString comment_lines_of(const wxString &text);
