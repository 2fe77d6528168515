#pragma once
// One row of the volume-rendering transfer function; RES_VOLUME holds ten.
// Material bytes stand for value / 255.

#include "core/colour.h"

#include <cstdint>

struct volume_object {
  bool enabled = false;
  colour_t colour{0, 0, 0, 255};
  uint8_t opacity = 0;
  uint8_t metallic = 0;
  uint8_t roughness = 100;
  uint8_t anisotropy = 0;
  int64_t level = 0; // data level, 0 to 255 on the scale of the 8-bit data

  bool operator==(const volume_object &) const = default;
};
