#pragma once
// The surfaces of the user's objects in the undo history. A surface is not a
// resource line: the table of RES_SURFACE holds pointers, and a contour change
// throws the object's surface away. So that an undo can bring back a surface
// that was deleted, replaced or moved to another slot, every step keeps, beside
// its text, which surface each slot held before the step; the surfaces that
// left the document with the step belong to the step until it is replayed or
// dropped.
//
// Each surface is held in exactly one place: a slot of the table, or the one
// step that took it out. A replay puts back no surface that another step
// keeps: changes left unrecorded (contours not recorded) can make a later
// step keep a surface an earlier step remembers in a slot. A surface that
// leaves with no step to keep it is freed, and every step forgets the slot it
// remembered it in: replayed, the step leaves that slot as it finds it. A step
// that goes (dropped, cleared, replayed) frees its surfaces only at the next
// settled point of the engine, and only those no slot and no other step
// holds.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class surface_interp;

struct surface_stash {
  // Per slot that the step changed: the surface it held before (null: none).
  std::vector<std::pair<int, surface_interp *>> before;
  // The surfaces of `before` that are in no slot: the step owns them, and
  // hands them to free_surfaces_of_gone_steps when it goes.
  std::vector<surface_interp *> owned;
  int64_t bytes = 0; // an estimate of the owned surfaces' memory
  surface_stash() = default;
  surface_stash(const surface_stash &) = delete;
  surface_stash &operator=(const surface_stash &) = delete;
  ~surface_stash();
};

// A slot's surface leaves the document (slot < 0: not one of the user's
// objects). While the engine is on, the next step to close takes it, or frees
// it when the step does not need it. Otherwise it is freed now.
void release_surface(long slot, surface_interp *s);

// Closes the surface part of the open step: compares the table with the copy
// taken when the last step closed. With `record`, returns the slots that
// changed and the surfaces they held (null when nothing changed); without, or
// for what is not recorded, surfaces that left are freed. The copy then
// follows the table.
std::shared_ptr<surface_stash> settle_step_surfaces(bool record);

// A replay puts the surfaces of a step back in their slots, announces each slot
// and hands the step's owned surfaces to the table. What they displace is taken
// by the step the replay records.
void put_back_surfaces(surface_stash &stash);

// Frees the surfaces of the steps that went since the last call, except those
// a slot or another step holds; the engine calls it once its lists are
// settled.
void free_surfaces_of_gone_steps();

// The copy of the table follows it again while the engine is on (switched on,
// the history cleared); surfaces waiting for the open step are freed.
// forget_step_surfaces also drops the copy (the engine switched off).
void refresh_surface_copy();
void forget_step_surfaces();

// The object rows shown as the last step to close left them, which the step
// closing now changes from (-1 while the engine is off). The copy of the table
// keeps them beside the surfaces.
long rows_before_step();
