#pragma once
// The Thickness task page's decisions as plain values: the nine measurement
// techniques, the reading and showing of the five model levels, the line and
// width conversions, the order of the two layer choices, the rebuild of the
// surface lists with the layer surfaces left without their source, and the
// names a script gives result files.

#include <wx/filename.h>
#include <wx/string.h>

#include <array>
#include <optional>
#include <vector>

// A level of this value is fitted, not held.
constexpr double fitted_level = 1e10;

// The five levels in their order: outer, cortical and inner density, in-plane
// and out-of-plane blur.
enum thickness_level { level_a, level_b, level_c, level_gauss, level_rect, level_count };

// What choosing a technique does. `writes` is false for "Manual", which keeps
// every value; the flags are FWHM, POST_BLUR, THRESHOLD, LOCAL_DENSITY,
// ENDO_MODEL and DE_FROM_AC in the order they are written.
struct thickness_technique {
  bool writes = false;
  std::array<bool, 6> flags{};
  std::array<bool, level_count> fitted{};  // written fitted_level
  std::array<bool, level_count> enabled{}; // level fields enabled
  bool estimate_with_surfaces = false;     // "Estimate cortical density" when surfaces exist
  bool layers = true;                      // inner and outer layer included
  bool widen_line = false;                 // a zero line width becomes 4
};
// The technique of RES_THICKNESS_TYPE; none outside 0 to 8.
std::optional<thickness_technique> technique_of(long type);
const std::array<const char *, 9> &technique_names();

// A level or blur field's text on Enter: the number it holds (a blur field's
// full width at half maximum in mm becomes a sigma in cm), or fitted_level when
// it is empty or not one readable number (leading blanks allowed).
double level_from_text(const wxString &text, bool blur);
// Whether the text is one readable number, as level_from_text reads it.
bool level_text_readable(const wxString &text);

// A level field's look: its text and whether it is shown as fitted (light
// grey). `fitted_value` is the fitter's last value for the level when it holds
// a result (for the blurs its Gaussian sigma in cm).
struct level_display {
  wxString text;
  bool fitted;
};
level_display show_level(double value, bool blur, std::optional<double> fitted_value);

// The units the Thickness pages give image values in: the data's units while
// the frames keep the values of the image data they were read from; none
// ("??") for raw 8-bit frames, whose values are grey levels whatever units
// their data file still names.
wxString value_units(bool image_data, const wxString &units);

// The line slider's position for a length in cm (the integer part of 10 x
// length), and the length a position stores.
int line_slider_position(double line_cm);
double line_from_slider(int position);
// "Line width (pixels), = %.2lf mm:" for width W and the pixel size in cm.
wxString line_width_label(long width, double xscale_cm);
// The three density labels for the data's units.
std::array<wxString, 3> level_density_labels(const wxString &units);

// The layer choices list edges from outside to inside ("None" 0 first): an
// outer layer must come before the inner one, and "None" goes with anything.
bool layers_in_order(long outer, long inner);

// One object slot as the lists see it.
struct thickness_slot {
  wxString name;
  bool has_surface = false;
  bool has_contours = false;
  int source = -1; // the object a layer surface was built from, else -1
};
// The current surface as the lists keep it: the object RES_THICKNESS_SURF
// names (-1 none), and the one whose surface went while it was current (-1
// none), which is current again when an undo or redo gives the surface back.
struct thickness_current {
  long object = -1, away = -1;
  bool operator==(const thickness_current &) const = default;
};
// The lists after objects, contours or surfaces changed. The current-surface
// choice shows the current surface's entry wherever the entries before it
// moved it; a current object without a surface is current no more, but kept
// aside until its surface is back: current again when an undo or redo
// (`replay`) gave it back, so that undoing whatever took the surface, or
// redoing what built it, leaves it current as it was; forgotten when
// anything else did. Where the choice offered no surface before (`offered`
// false) and nothing is current, the first surface made becomes current, so
// that it can be mapped at once.
struct thickness_lists {
  std::vector<wxString> current;    // "(none)", then the objects with a surface
  std::vector<int> current_objects; // their objects, -1 for "(none)"
  std::vector<wxString> alternate;  // every slot
  int current_selection = 0, alternate_selection = 0;
  long away = -1;             // the object kept aside afterwards
  bool have_surfaces = false; // the choice, the map direction and the visual sliders are enabled
  bool mapping_enabled = false;
  // Without a surface, what makes one (a data file keeps contours, not
  // surfaces); empty while there is one.
  wxString note;
  // The current surface afterwards: the selected entry's object, which
  // RES_THICKNESS_SURF then holds, and the one kept aside.
  thickness_current chosen() const { return {current_objects[(size_t)current_selection], away}; }
};
thickness_lists rebuild_thickness_lists(const std::vector<thickness_slot> &slots, thickness_current before, bool replay,
                                        int alternate_before, bool offered);
// The layer surfaces whose source has no surface any more, in the order they
// are cleared (a layer of a cleared layer follows it).
std::vector<int> orphaned_layers(std::vector<thickness_slot> slots);

// The name a script's save (load_name false) or load (true) of a surface's
// results passes to the thickness files: the results name in the results
// folder, with the data file's extension (save) or "bin" (load), and the
// surface's name, end blanks trimmed, blanks, separators and ".." replaced,
// after "_" (then "_thick_dat" for a load). An empty surface name leaves the
// name part as it is and sets *unnamed.
wxFileName script_thickness_name(const wxString &results_name, const wxString &results_dir, const wxString &data_name,
                                 const wxString &surface, bool load_name, bool *unnamed);
