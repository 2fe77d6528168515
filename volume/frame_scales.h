#pragma once
// Frames of one load read with scales of their own (the files of a DICOM
// series, or the frames of one file, each with its own rescale slope and
// intercept) share one 16-bit store, whose values have one meaning: the
// frames are brought to one scale that holds them all.

#include "volume/value_scale.h"

#include <wx/string.h>

#include <vector>

// A load begins (its frame 0): the scales of the last one are forgotten.
void frame_scales_begin();
// Frame `frame` of the load holds 16-bit stored values p meaning
// slope x p + intercept.
void frame_scale_read(long frame, double slope, double intercept);
// The load's images were held by slope and intercept in versions that read
// them otherwise (a float NIfTI rounded to whole numbers, a negative
// scl_slope ignored, or on 8-bit samples held with a negative step): a data
// file saved then holds that scale. Each such scale is kept for the load.
void frame_scale_earlier(double slope, double intercept);

// After a load in which frame j of the frame buffer was read at load position
// positions[j]: when those frames were read with scales that differ, brings
// their 16-bit pixels to one scale that holds every value (exactly, where a
// common step holds them within 16 bits), which the volume description takes,
// and writes RES_DICOM_HUM and RES_DICOM_HUB (without change procedures) when
// they differ from it. keep_document_scale: a data file is being read, whose
// RES_DICOM_HUM and RES_DICOM_HUB are kept when they hold the frames as
// exactly; where they are the six-decimal rounding the data file keeps of the
// images' own scale, they take that scale back whole. One warning naming
// `name` says what was done: at an import whenever frames were brought
// together, when a data file is read only when its values had to change.
// Returns whether the frames were brought together.
bool settle_frame_scales(const std::vector<long> &positions, const wxString &name, bool keep_document_scale);
