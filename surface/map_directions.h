#pragma once
// The stopping rule of the smoothing of mapping directions: a run that stops
// improving ends at most eight iterations later.

struct direction_stop_rule {
  int limit; // iterations still allowed in all (k < limit runs)
  double least_change = 0;
  long least_flipped = 0;
  explicit direction_stop_rule(int iterations) : limit(iterations) {}
  // After iteration k with largest change u and `flipped` flipped triangles.
  void after(int k, double u, long flipped);
};
