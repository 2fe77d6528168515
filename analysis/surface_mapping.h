#pragma once
// Thickness mapping over a surface (surface_interp::calc_thickness): the
// vertices are fitted on several threads, one fit record each, and stored,
// summed and written in vertex order on the calling thread, so the results
// are those of one thread bit for bit.

#include <wx/string.h>

// Threads the mapping fits on: 0 means one per core (tests set 1 or more).
extern unsigned mapping_threads;

// Microseconds between progress renewals and between running density
// estimates.
constexpr long mapping_progress_us = 200999;
constexpr long mapping_estimate_us = 2000999;

// Whether frames 0 to frames - 1 all have a pose and an image, windowing the
// 16-bit ones into their display pixels on the way.
bool frames_ready(long frames);

// Why a document's frames cannot be mapped over: the fit needs image data in
// its own units (not raw 8-bit frames) at known places, in two frames or more.
// Empty when they can.
wxString mapping_refusal(bool pos_rec, bool image_data, long frames);
// The same for the document held now.
wxString mapping_refusal();
