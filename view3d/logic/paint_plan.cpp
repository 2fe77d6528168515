/*
 * Turns the display switches into an ordered list of passes, in two halves around the volume pass:
 * scene_passes works from the switches alone, closing_passes also from what the first half led to.
 */
#include "view3d/logic/paint_plan.h"

namespace {

void add_planes(std::vector<outline_pass> &p, const paint_switches &s) {
  if (s.see_outlines) p.push_back(outline_pass::current_frame);
  p.push_back(outline_pass::reslice_planes);
}

} // namespace

std::vector<outline_pass> scene_passes(const paint_switches &s) {
  std::vector<outline_pass> p;
  if (s.frame_texture_changed) p.push_back(outline_pass::frame_texture);
  p.push_back(outline_pass::plane_textures);
  p.push_back(outline_pass::background);
  if (s.orientation_known) p.push_back(outline_pass::orientation);
  if (s.see_outlines || s.see_draw) p.push_back(outline_pass::outlines);
  if (s.see_draw) p.push_back(outline_pass::curves);
  if (s.see_mark) p.push_back(outline_pass::landmarks);
  if (s.thickness_page) p.push_back(outline_pass::thickness);
  // Only an opacity of exactly 1.0 puts the planes here; 0.5 leaves them to closing_passes, which
  // tests for less than 1.0, so they are not listed twice.
  if (s.reslice_opacity == 1.0) add_planes(p, s);
  if (s.see_draw || s.see_ssm || s.volume_active) p.push_back(outline_pass::surfaces);
  if (s.volume_active) p.push_back(outline_pass::volume);
  return p;
}

std::vector<outline_pass> closing_passes(const paint_switches &s, const paint_outcome &o) {
  std::vector<outline_pass> p;
  // With the volume shown, translucent planes are left out altogether.
  if (o.volume_active) {
    if (o.surfaces_drawn || o.lit_shadows) p.push_back(outline_pass::depth_of_field);
    return p;
  }
  if (!o.peeling_done && s.reslice_opacity < 1.0) add_planes(p, s);
  if (o.surfaces_drawn) p.push_back(outline_pass::depth_of_field);
  return p;
}
