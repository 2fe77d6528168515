#pragma once
// Resetting the document: the resources that describe the data before any
// load, and the emptying of the whole document after a close or a failed
// load. The main window's methods of the same names call these.

struct reslice_info;
struct volume_object;

// Writes, without change procedures, what a data file that does not name them
// implies (RES_VERSION "3.6": a file without a version line is that old).
void set_default_resources();

// Empties frames, frame list, objects, volume-rendering rows, reslice planes,
// comments, landmarks (fiducials stay), curves and the volume description.
void clear_static_resources();

// Resets the ten volume-rendering rows from the default rendering file (file
// index -1). The visual pages install it at start-up; without it the rows
// take their plain defaults.
extern void (*reset_volume_properties_proc)(volume_object *rows, int file_index);

// The ten volume-rendering rows back to the defaults (through the hook above).
void reset_volume_rows();

// The four reslice planes back to their unplaced state, in place: normal
// (0, 0, 1) through the origin, up (0, 1, 0), no offset, not located. Their
// sizes and sampling settings stay.
void unplace_reslice_planes(reslice_info *planes);

// Abandons a load that failed: drops every pending value, empties the
// document and leaves no step to undo.
void abandon_load();
// Ends a load that succeeded: every pending value applied as one batch in
// loading mode, and the data file counted as saved.
void apply_load();
