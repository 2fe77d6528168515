/*
 * Resolves the slots to positions, then derives distances from pairs and angles from the whole
 * triangle. Coordinates and lengths are multiplied by 10 on the way out. The frame tags collected
 * with the positions decide what may be measured together: only landmarks with equal tags.
 */
#include "app/logic/landmark_measurements.h"

#include <algorithm>
#include <cmath>

namespace {

double degrees_between(vertex3d a, vertex3d b) {
  // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN. Neither
  // vector may have zero length.
  const double c = std::clamp(a.dot(b) / (a.length() * b.length()), -1.0, 1.0);
  return std::acos(c) * 180.0 / M_PI;
}

} // namespace

landmark_measures measure_landmarks(const landmarks &store, const landmark_selection &selection) {
  landmark_measures m;
  vertex3d at[3];
  long tag[3] = {-1, -1, -1};
  bool used[3] = {};
  for (int s = 0; s < 3; ++s, ++m.columns) {
    if (!selection.slots[s].used) continue;
    const long i = selection.landmark_of(store, s);
    if (i < 0) return m;
    const landmark_t &l = store[(size_t)i];
    used[s] = true;
    at[s] = l.position;
    tag[s] = landmark_frame_tag(l);
    m.cells[0][s] = 10 * l.position.x;
    m.cells[1][s] = 10 * l.position.y;
    if (l.kind != LMARK_2D) m.cells[2][s] = 10 * l.position.z;
  }
  const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int p = 0; p < 3; ++p) {
    const int a = pairs[p][0], b = pairs[p][1];
    if (used[a] && used[b] && tag[a] == tag[b]) m.distances[p] = 10 * (at[a] - at[b]).length();
  }
  // Coinciding corners would give degrees_between a zero-length side.
  const bool distinct = !(at[0] == at[1]) && !(at[0] == at[2]) && !(at[1] == at[2]);
  if (used[0] && used[1] && used[2] && distinct && tag[0] == tag[1] && tag[1] == tag[2]) {
    for (int s = 0; s < 3; ++s) {
      const int u = (s + 1) % 3, v = (s + 2) % 3;
      m.cells[3][s] = degrees_between(at[u] - at[s], at[v] - at[s]);
    }
    m.locate = tag[0] == -1;
  }
  return m;
}
