#pragma once
// Where the pixels of the current frame lie in the world: the recorded pose of the
// frame times the probe calibration, with the pixel size. The frame view, the 3D
// view and the surface cuts all convert through these, so each call fetches the
// pose and the calibration anew.

#include "core/dynabuf.h"
#include "core/geometry.h"

// The probe calibration transform of the current settings (RES_XTRANS to RES_ROLL).
matrix16d probe_calibration();

// The pose of the current frame. False, with *p untouched, when the data carry no
// positions, there are no frames, or the frame lies outside the pose list (logged
// at debug level); false after replacing *p when the frame has no pose record.
bool get_current_pos(counted_array_ptr<float> *p);

// Frame pixel p of the current frame in world centimetres; false (w untouched)
// without a pose.
bool bscan_to_world(vertex2d p, vertex3d *w);

// n world points as (x, y) pixels of the current frame and, as z, their signed
// distance from the frame plane in centimetres. in and out may be the same array;
// false (out untouched) without a pose.
bool world_to_bscan(const vertex3d *in, vertex3d *out, int n);

// The transform from world centimetres to frame centimetres of a frame with this
// pose under the current calibration.
matrix16d world_to_frame(const float *pose);

// The transform from frame centimetres to world centimetres of a frame with this
// pose (null: the identity pose): the pose times the calibration (the current
// one unless given).
matrix16d frame_to_world(const float *pose, const matrix16d &calibration);
matrix16d frame_to_world(const float *pose);

// world_to_bscan for the frame with this pose, whichever frame is shown.
void world_to_bscan(const float *pose, const vertex3d *in, vertex3d *out, int n);
