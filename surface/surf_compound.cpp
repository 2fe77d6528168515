#include "surface/surface_interp.h"

// Placeholder until compounding lands: leaves every grey as it is.
void surface_interp::colour_points() {}
