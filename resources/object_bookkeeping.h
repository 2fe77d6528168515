#pragma once
// The change notification of the object table. Every change to the objects of
// RES_OBJECT ends with updated_object, which raises OBJECT, CONT and SURFACE
// with extents naming what changed, drops surfaces the change made stale,
// tidies and measures the changed contour sets and recomputes how many object
// rows the user interface shows. Both functions only queue writes; the caller
// applies the batch when its whole edit is done.

class surface_interp;

// props: names, colours or material changed; contours: contours changed;
// surface: the surface changed (a contour change then keeps the surface);
// object: the object, or -1 for all; frame: the frame whose contours changed,
// or -1 for all; contour: the contour's index in that frame's set, or -1;
// clean: tidy and measure the changed sets.
void updated_object(bool props, bool contours, bool surface, long object, long frame, long contour, bool clean);

// The object rows a data file holds: the rows shown, less those shown only
// for surfaces, which no data file holds (the rows their contours need and
// every row beyond them that holds something of the user's own).
long object_rows_in_file();

// After an undo or redo: the rows the objects need, and every row below the
// rows the step had shown before it, or below those shown now, that holds
// something of the user's own. The rows keep such objects beyond the
// contoured ones only while those rows are shown, so a replay that gives the
// objects back must give their rows back too.
void restore_rows_shown(long rows);

// Resets the properties (palette colour, default material, and the default
// name while the object has no contours), removes contours (all, one frame's
// set, or one contour) and/or deletes the surface of one object or of all
// (object -1), then notifies.
void clear_object(bool props, bool contours, bool surface, long object, long frame, long contour);

// Puts s in the object's slot (objects 0 to 200); a surface already there
// leaves the document as a deleted one does, so that undo can bring it back.
// Only the slot changes: the caller notifies.
void store_surface(long object, surface_interp *s);
