#pragma once
// The visual notebook's rules that need no window: what each page shows and needs,
// the order in which a page change frees and makes the reslice and panorama engines,
// and the rules the Ortho and Reslice pages share (slab thickness, opacity, the
// crop-surface list, the quarter turns and the plane through three landmarks).

#include "app/logic/main_frame_rules.h"
#include "core/geometry.h"

#include <functional>
#include <string>
#include <vector>
#include <wx/string.h>

class landmarks;

// ---- the page table ------------------------------------------------------------------

enum class lower_view { blank, centre, centre_and_corner };
enum class panorama_use { none, keep_size, plain };

struct visual_page_row {
  const char *title;
  const char *help; // null: the help page stays as it was
  bool planes[4];   // reslice planes with an engine while the page is shown
  panorama_use panorama;
  lower_view layout;
};
// Indexed by visual_page_kind, which is also the page's notebook index.
extern const visual_page_row visual_page_table[8];
// 5, 7 or 8: the Pressure and Panorama pages come with the pressure task, the Spine
// page with the spine task (start-up sets the pressure task with the spine task).
int visual_page_count(bool pressure_task, bool spine_task);
// The page (visual_page_kind) at a notebook index; Blank for an index of no page.
int visual_page_at(long index, bool pressure_task, bool spine_task);

// ---- engines -------------------------------------------------------------------------

// How a page change reaches the engines: the program makes and frees real ones,
// tests count and order the calls.
struct engine_factory {
  std::function<bool(int plane)> has_plane;
  std::function<void(int plane)> make_plane;
  std::function<void(int plane)> free_plane;
  std::function<bool()> has_panorama;
  std::function<void(bool keep_size)> make_panorama;
  std::function<void()> free_panorama;
};
// Frees every engine page `kind` does not keep: the planes it does not show, and the
// panorama always (a page with a panorama makes a fresh one).
void free_engines_for(int kind, const engine_factory &f);
// Makes what page `kind` needs and lacks: its panorama first, then its planes from
// the highest index down (the Ortho page's left plane 2 before its right plane 1).
void make_engines_for(int kind, const engine_factory &f);

// ---- slab thickness and opacity --------------------------------------------------------

// Half the slab thickness (cm) of slider position v (0 to 200): quadratic in v, up
// to the image's half diagonal-like base (width x xscale + height x yscale) / 2√2,
// or 50 cm when that base is not above 0.
double slice_half_thickness(long v, long width, long height, double xscale, double yscale);
// " %5.2lf  " of a value; thickness labels show 20 x the half thickness (mm).
wxString value_label(double value);
// The opacity slider's position for an opacity, truncated toward zero.
int opacity_slider_position(double opacity);

// ---- crop-surface lists ---------------------------------------------------------------

constexpr int crop_none = -1;
constexpr int crop_all = -2;
struct crop_item {
  wxString label;
  int value; // object index, crop_none or crop_all
};
// "(none)", one item per object with a surface (its name), and "(all)" when there is
// at least one such object.
std::vector<crop_item> crop_surface_items(const std::vector<bool> &has_surface, const std::vector<wxString> &names);
// The item selected after a refill: "(none)" when surfaces changed, else the item
// that was selected (when the list still has it).
int crop_selection_after(bool surface_changed, int selected, size_t count);

// ---- the free plane ------------------------------------------------------------------

struct plane_orientation {
  vertex3d normal, up;
};
// A quarter turn of the plane about its horizontal axis ('X': the normal becomes the
// old up, the up the old normal reversed), its up vector ('Y': the normal becomes
// normal x up) or its normal ('Z': the up becomes up x normal).
plane_orientation quarter_turn(char axis, const plane_orientation &p);

struct landmark_plane {
  vertex3d normal, centre, up;
};
// The plane through A, B and C, centred on A, up from B towards A. B equal to A is
// moved by (0, 1, 0); collinear points give the normal (0, 0, 1).
landmark_plane plane_through(vertex3d a, vertex3d b, vertex3d c);
// The plane through the landmarks named in the three slots; false when a slot is
// free (empty). A name no landmark bears counts as the origin.
bool plane_through_slots(const landmarks &store, const wxString slots[3], landmark_plane *out);

// The reslice size sliders hold 24 to 5000 pixels.
int size_slider_position(long pixels);
