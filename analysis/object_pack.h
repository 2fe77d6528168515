#pragma once
// Pack: every object that holds contours or a surface moves down into the
// lowest free slot, in order, with its surface landmarks and curves.

#include <vector>

// For each slot, whether it holds anything; the answer gives each slot's new
// place (-1 for an empty slot). Objects keep their order; only gaps close.
std::vector<int> pack_plan(const std::vector<bool> &occupied);

// Packs the user's objects after the derived-surface guard, in one batch.
// An object that still has its default name takes the default name and
// colour of its new slot; a named one keeps its name and appearance. Empty
// slots get their properties reset.
void pack_objects();
