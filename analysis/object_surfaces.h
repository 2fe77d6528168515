#pragma once
// Building, recompounding, reverting and resetting the objects' surfaces, and
// the guard that keeps a derived cortical-layer surface from outliving a change
// of the surface it was built from. Questions and progress go through ui();
// every function ends by applying its batch, so one call is one undo step.

#include <cstddef>
#include <vector>

class surface_interp;

// The grid step in pixels for a resolution setting: 0 to 6 give 24, 16, 10, 6,
// 4, 2, 1; anything else (an odd settings file) gives 2.
int surface_step(long resolution);
// Connection analysis bits: 1 for the body, 2 for the holes.
int surface_prioritise(bool body, bool holes);

// What Update does to one slot.
enum class slot_update {
  nothing,    // neither surface nor contours
  build,      // contours without a surface: a new surface from them
  recompound, // keep the triangles, set compounding and recolour
  rebuild,    // a new surface replaces the old one once it is built
};
// derived: the surface was built as a layer of another object's surface;
// source_ready: that object still has a surface with thickness mapped on it.
// A surface that no rebuild could reproduce (an imported one that cut fewer
// than two frames, or a layer whose source is gone) is only recompounded.
slot_update decide_slot_update(bool has_surface, bool derived, bool source_ready, std::size_t contour_sets,
                               bool geometry_changed, bool compound_changed);

// Writes the compounding depth (cm) and mode of the Draw page's settings into s.
void set_compounding(surface_interp &s);

// Asks, for every derived surface that a change of `object`'s surface (or
// with -1 of every surface) would orphan, whether it may go, and deletes each
// one agreed to in a batch of its own. True when the user cancelled: stop.
bool check_cortical_object(int object);

// Asks, before a step takes the surfaces of `objects` out of the document
// (with the layer surfaces derived from them, which go with them), when any
// of them holds thickness results that no thickness file holds, naming those.
// True when the user cancelled: stop. Nothing is asked while a script runs.
bool check_unsaved_results(std::vector<long> objects);
// The guard of a step that replaces or deletes the surface of `object`: the
// question above, then the derived-surface guard. True: stop.
bool check_surface_taken(int object);
// While one lives, the user has agreed that the surfaces of these objects go:
// a step made of several that each guard their object asks once.
class surfaces_agreed {
public:
  explicit surfaces_agreed(std::vector<long> objects);
  ~surfaces_agreed();
  surfaces_agreed(const surfaces_agreed &) = delete;
  surfaces_agreed &operator=(const surfaces_agreed &) = delete;
  static bool covers(long object);

private:
  std::vector<long> objects_;
  const surfaces_agreed *outer_;
};
// The objects whose layer surfaces were derived, directly or through another
// layer, from the surface of one of `objects`.
std::vector<long> derived_layers(const std::vector<long> &objects);
// The objects whose surfaces are layers derived from another surface: those
// the derived-surface guard takes for a step on every object.
std::vector<long> layer_objects();

// The Draw page's change flags since the last Update.
struct surface_changes {
  bool geometry = false;
  bool compound = false;
};

// Update of the current object and of every slot in use. Both clear the
// flags when done; a stop by the guard leaves them and changes nothing more.
void update_current_surface(surface_changes &changes);
void update_all_surfaces(surface_changes &changes);

// Revert: drop the surfaces that have contours behind them.
void revert_current_surface();
void revert_all_surfaces();

// Reset: the current object's properties, or (after a question unless in
// expert mode) every object's.
void reset_current_properties();
void reset_all_properties();
