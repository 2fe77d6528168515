// The order of the 3D view's drawing passes under the display switches.

#include "view3d/logic/paint_plan.h"

#include <gtest/gtest.h>

namespace {

using P = outline_pass;

// Joins the passes known from the switches alone with those that depend on how the drawing went,
// giving the order of one whole paint. The test runs this over a table of switches and outcomes
// and compares complete lists, so a missing, extra or misplaced pass fails the case. Each case
// needs both structs, because closing_passes reads the switches as well as the outcome.
std::vector<P> whole_paint(const paint_switches &s, const paint_outcome &o) {
  std::vector<P> p = scene_passes(s);
  const std::vector<P> rest = closing_passes(s, o);
  p.insert(p.end(), rest.begin(), rest.end());
  return p;
}

} // namespace

TEST(paint_plan, passes_in_order) {
  paint_switches all;
  all.frame_texture_changed = all.orientation_known = all.see_outlines = all.see_draw = all.see_mark = true;
  all.thickness_page = true;
  paint_switches bare;
  // Just under full opacity already counts as translucent, which moves the planes from before the
  // surfaces to the end.
  bare.reslice_opacity = 0.99;
  paint_switches volume;
  // The switches and the outcome each have a volume_active. They can differ when the volume ends
  // during the paint, as in the last case.
  volume.volume_active = true;
  volume.reslice_opacity = 0.5;
  paint_outcome drawn;
  drawn.surfaces_drawn = true;
  paint_outcome peeled = drawn;
  peeled.peeling_done = true;
  paint_outcome still_volume = drawn;
  still_volume.volume_active = true;
  paint_outcome volume_dark;
  volume_dark.volume_active = true;
  paint_outcome volume_lit = volume_dark;
  volume_lit.lit_shadows = true;
  const struct {
    const char *what;
    paint_switches s;
    paint_outcome o;
    std::vector<P> passes;
  } cases[] = {
      {"opaque planes before the surfaces",
       all,
       drawn,
       {P::frame_texture, P::plane_textures, P::background, P::orientation, P::outlines, P::curves, P::landmarks,
        P::thickness, P::current_frame, P::reslice_planes, P::surfaces, P::depth_of_field}},
      {"translucent planes after them", bare, paint_outcome(), {P::plane_textures, P::background, P::reslice_planes}},
      {"not when peeling drew them",
       [&] {
         // Only the opacity differs from the first case. The planes are now too translucent for
         // the early place, and peeling has taken the late one, so reslice_planes appears nowhere.
         paint_switches s = all;
         s.reslice_opacity = 0.99;
         return s;
       }(),
       peeled,
       {P::frame_texture, P::plane_textures, P::background, P::orientation, P::outlines, P::curves, P::landmarks,
        P::thickness, P::surfaces, P::depth_of_field}},
      {"the volume shows no translucent planes",
       volume,
       still_volume,
       {P::plane_textures, P::background, P::surfaces, P::volume, P::depth_of_field}},
      {"volume without surfaces or lit shadows",
       volume,
       volume_dark,
       {P::plane_textures, P::background, P::surfaces, P::volume}},
      {"volume with lit shadows",
       volume,
       volume_lit,
       {P::plane_textures, P::background, P::surfaces, P::volume, P::depth_of_field}},
      {"a volume ended meanwhile draws the planes",
       volume,
       paint_outcome(),
       {P::plane_textures, P::background, P::surfaces, P::volume, P::reslice_planes}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(whole_paint(c.s, c.o), c.passes) << c.what;
}
