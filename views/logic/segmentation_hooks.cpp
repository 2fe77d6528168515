/*
 * Holds the one shared, replaceable table, filled with the engine's functions at first use.
 */
#include "views/logic/segmentation_hooks.h"

#include "analysis/grassfire.h"

segmentation_procs &segmentation() {
  static segmentation_procs procs{grassfire::segment, grassfire::segment3, grassfire::segment_label};
  return procs;
}
