/*
 * Computes the Volume page's settings from plain values, without touching a window. The
 * transfer-function rows are changed in place, while the crop functions take the current bounds
 * and return new ones, moving the opposite bound only when the gap demands it. Slider positions
 * are tenths of the values they stand for. The last function reduces a batch of change marks to
 * the single most far-reaching update.
 */
#include "app/logic/volume_page_rules.h"

#include <cmath>
#include <utility>

// `rows` must point to ten rows, as both branches run over that fixed number.
void change_volume_properties(volume_object *rows, bool flip, bool opacity_column) {
  if (flip) {
    for (int i = 0; i < 10; ++i) {
      volume_object &v = rows[i];
      if (!v.enabled) continue;
      if (opacity_column)
        v.opacity = static_cast<uint8_t>(255 - v.opacity);
      else
        v.level = 255 - v.level;
    }
    return;
  }
  auto key = [opacity_column](const volume_object &v) -> long {
    // 256 lies above the largest 8-bit opacity, 255, so a disabled row sorts behind even a fully
    // opaque one.
    if (!v.enabled) return 256;
    return opacity_column ? (long)v.opacity : (long)static_cast<int32_t>(static_cast<uint32_t>(v.level));
  };
  // Whole rows change places, so the order among equal keys is not kept.
  for (int i = 0; i < 9; ++i)
    for (int k = i + 1; k < 10; ++k)
      if (key(rows[i]) > key(rows[k])) std::swap(rows[i], rows[k]);
}

const char *const volume_quality_names[volume_quality_items] = {"Very low, linear", "Low, linear",     "Low, cubic",
                                                                "Medium, linear",   "Medium, cubic",   "High, linear",
                                                                "High, cubic",      "Very high, cubic"};

int volume_quality_item(long quality) {
  if (quality >= volume_quality_items) return 5;
  return quality < 0 ? 0 : (int)quality;
}

double volume_crop_gap(long width, long height) { return 200.0 / ((double)(width + height) + 1.0); }

// With gap 2 and bounds 20 to 50, position 600 gives low 60 and pushes high to 62. Position 999 is
// held to 98, which puts high at 100.
crop_bounds crop_after_low(long position, crop_bounds now, double gap) {
  double v = position / 10.0;
  if (v + gap > 100) v = 100 - gap;
  crop_bounds b = now;
  if (v == now.low) return b;
  if (v + gap >= now.high) b.high = v + gap;
  b.low = v;
  return b;
}

// The mirror of crop_after_low: with gap 2 and bounds 40 to 80, position 300 gives high 30 and
// pulls low down to 28. Position 1 is raised to 2, which puts low at 0.
crop_bounds crop_after_high(long position, crop_bounds now, double gap) {
  double v = position / 10.0;
  if (v - gap < 0) v = gap;
  crop_bounds b = now;
  if (v == now.high) return b;
  if (v - gap <= now.low) b.low = v - gap;
  b.high = v;
  return b;
}

int crop_slider_position(double bound) { return (int)std::lround(10 * bound); }

double radius_for_position(long position) { return position / 10.0; }

int radius_slider_position(double radius) { return (int)std::lround(10 * radius); }

// Marks are gathered first and ranked at the end, so a batch with both `rows` and `crop_box`
// yields maps, which outranks a redraw. can_render gates only the redraw. Several marks count only
// together with a state: antialias_or_colours does nothing without a crop surface, and
// invert_or_alpha also needs object_colours off.
volume_update volume_update_for(const volume_page_batch &b) {
  bool rebuild_volume = b.data && b.frames_placed;
  bool rebuild_maps = false, redisplay = false;
  if (b.surfaces) redisplay = b.can_render;
  if (b.objects && b.object_colours && b.crop_surface) rebuild_maps = true;
  if (b.quality || b.translucency) rebuild_maps = true;
  if (b.appearance || b.crop_box || b.landmark) redisplay = redisplay || b.can_render;
  if (b.radius && b.landmark_found) redisplay = redisplay || b.can_render;
  if (b.crop_surface_choice) rebuild_volume = true;
  if (b.invert_or_alpha && !b.object_colours && b.crop_surface) rebuild_volume = true;
  if (b.antialias_or_colours && b.crop_surface) rebuild_volume = true;
  if (rebuild_volume) return volume_update::volume;
  if (b.rows || b.frames || rebuild_maps) return volume_update::maps;
  return redisplay ? volume_update::redisplay : volume_update::none;
}
