#pragma once
// What the Landmarks page measures between the landmarks of its slots A, B
// and C: their coordinates, the three distances and the triangle's angles, in
// millimetres and degrees. An empty value is a cell shown as "--.--".

#include "app/logic/landmark_slots.h"

#include <optional>

struct landmark_measures {
  // The coordinate columns worked out, A first. Fewer than three when a slot
  // names a landmark the store does not know: the run stops there, and the
  // cells of that column and after, the distances, the angles and the
  // reslice button keep what they showed.
  int columns = 0;
  bool complete() const { return columns == 3; }
  // Rows x, y, z and the angle at that corner; columns A, B and C.
  std::optional<double> cells[4][3];
  std::optional<double> distances[3]; // AB, AC, BC
  // The three landmarks span a plane in space (the reslice page may put its
  // plane through them).
  bool locate = false;
};

landmark_measures measure_landmarks(const landmarks &store, const landmark_selection &selection);
