#pragma once
// Where a surface is built or saved relative to the cortex its thickness
// mapping found: the surface itself, or one of the four edges the mapping
// placed. The numbers are those the settings and scripts give.

enum surface_layer : long { surface_itself = 0, outer_gap_edge = 1, outer_edge = 2, inner_edge = 3, inner_gap_edge = 4 };
