/*
 * Compares each channel strictly, so a single one at 220 gives false.
 */
#include "views/logic/contrast.h"

#include "volume/colour_tables.h"

bool light_background() {
  unsigned char c[3];
  background_rgb(c);
  return c[0] > 220 && c[1] > 220 && c[2] > 220;
}
