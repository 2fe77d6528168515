/*
 * Walks the vertebrae once, in index order, turning their landmarks into lines, centres and
 * labels, then adds the spine frame's axes and the Cobb lines. The centres of the two Cobb
 * vertebrae are kept from the first part for the second. Nothing is drawn here; the caller gets
 * lists.
 */
#include "view3d/logic/spine_display.h"

#include <optional>

spine_drawing plan_spine(const landmarks &marks, const spine_alignment &a, bool names, double axis_length) {
  spine_drawing out;
  std::optional<vertex3d> cobb[2];
  for (int v = 0; v < spine_vertebra_count; ++v) {
    landmarks::const_iterator A, B, C;
    const bool has_a = marks.find(0, v, &A), has_b = marks.find(1, v, &B), has_c = marks.find(2, v, &C);
    std::optional<vertex3d> label;
    if (has_a && has_b && has_c) {
      const vertex3d F = vertebra_centre(A->position, B->position, C->position);
      if (v == a.cobb_upper) cobb[0] = F;
      if (v == a.cobb_lower) cobb[1] = F;
      out.vertebra_lines.push_back({A->position, C->position});
      out.vertebra_lines.push_back({B->position, F});
      out.centre_line.push_back(F);
      label = F;
    } else if (has_a && has_c) {
      // Without all three landmarks there is a label but no line: midway between landmarks 0 and
      // 2, else at landmark 1.
      label = (A->position + C->position) * 0.5;
    } else if (has_b) {
      label = B->position;
    }
    if (label && names) out.labels.push_back({spine_vertebrae[v], *label});
  }
  // The Cobb lines also depend on a valid frame, since they are added inside this branch.
  if (a.spine_frame_valid) {
    const vertex3d &O = a.spine_centre;
    const vertex3d ends[3] = {O + a.spine_axial_axis * axis_length, O + a.spine_lateral_axis * axis_length,
                              O + a.spine_dorsal_axis * axis_length};
    for (const vertex3d &e : ends)
      out.axis_lines.push_back({O, e});
    // A Cobb vertebra missing one of its landmarks has no centre: no line to it.
    if (a.cobb_upper >= 0 && a.cobb_lower >= 0)
      for (const std::optional<vertex3d> &c : cobb)
        if (c) out.axis_lines.push_back({a.cobb_vertex, *c});
    if (names) {
      static const char *axis_names[3] = {"axial", "lateral", "dorsal"};
      for (int k = 0; k < 3; ++k)
        out.labels.push_back({axis_names[k], ends[k]});
    }
  }
  return out;
}
