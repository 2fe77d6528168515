#pragma once
// The reslice plane the resliced export follows in the program: the first of
// planes 0, 3 and 2 that has an image builder. Everything the export asks of
// the reslicing code goes through this one place.

#include "volume/resliced_export.h"

#include <memory>

// Null when none of those planes has an image builder.
std::unique_ptr<reslice_slice_source> program_slice_source();
