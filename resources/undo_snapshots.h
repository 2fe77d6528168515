#pragma once
// Copies of the document collections that change in place. While undo is on,
// a section's write-out procedure in undo mode writes the old state of the part
// that changed from these copies and then brings the copy of that part up to
// date (its own section, any change applied while the engine is on). Made and
// deleted only by base_res_t::enable_undo / disable_undo.

#include "resources/res_objects.h"

// The user's objects, records 0 to 199 of RES_OBJECT (sets, name and
// properties; the cached volume is not kept).
constexpr int saved_object_count = 200;
extern contour_object *saved_res_object;
// The object count in use when the object copy was taken or last refreshed; 0
// without a copy.
extern long saved_max_objects;
extern long saved_max_contours;
extern landmarks *saved_res_landmark;   // RES_LANDMARKS
extern curve_set *saved_res_curve;      // RES_CURVE
extern volume_object *saved_res_volume; // the res_volume_rows rows of RES_VOLUME
extern reslice_info *saved_res_reslice; // the res_reslice_planes planes of RES_RESLICE, without builders

// Deletes every copy (the engine off, exit, test tear-down).
void delete_undo_snapshots();

// While it lives (one replay), every collection has a copy that matches the
// document as the replay found it, whatever groups are recorded: the step a
// replay records is the whole inverse of what it applies. The copies the
// recorded groups do not keep go again with it.
class replay_snapshots {
public:
  replay_snapshots();
  ~replay_snapshots();
  replay_snapshots(const replay_snapshots &) = delete;
  replay_snapshots &operator=(const replay_snapshots &) = delete;

private:
  bool objects = false, marks = false, volume = false, reslice = false;
};
