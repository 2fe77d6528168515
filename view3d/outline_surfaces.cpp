// The surfaces of the objects and of the shape model: buffers brought up to date,
// the draw list sorted by opacity, centre-of-gravity marks, the opaque pass and
// the sorted two-sided translucent pass.

#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "view3d/logic/screen_effects.h"
#include "view3d/logic/surface_list.h"
#include "view3d/outline_canvas.h"
#include "view3d/qz_fonts.h"
#include "view3d/shader.h"

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <utility>

namespace {

// Colours come from the vertex buffer when the surface has thickness or a compound depth of either
// sign. The answer picks the program and the colour array in draw_surface, and decides in
// update_surface_buffers whether stale colours call for an upload.
bool coloured_per_vertex(const surface_interp &s) { return s.have_thickness() || std::fabs(s.compound_depth) > 0; }

void settle_colour(const char *version) {
  glColor4f(0, 0, 0, 0);
  glFlush();
  if (needs_empty_batch(version)) {
    glBegin(GL_POINTS);
    glEnd();
    glFlush();
  }
}

} // namespace

// Draws one slot from its buffers, either shaded or, with depth_only, through the depth program.
// The buffers must already be up to date, and colour must point at four floats. Face culling,
// blending and the shadow textures are the caller's to set; the polygon mode and buffer bindings
// changed here are put back before returning.
void outline_canvas::draw_surface(unsigned slot, const float *colour, bool depth_peeling, bool radiant_shadows,
                                  int ambient_occlusion, bool depth_only, bool radial_depth) {
  const resource_t &r = *res;
  const contour_object &object = r.RES_OBJECT->value[slot];
  const surface_interp *surface = r.RES_SURFACE->value[slot];
  if (view.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  const bool per_vertex = surface && coloured_per_vertex(*surface);
  const long n = long(surface_vertex_count[slot]);
  glBindBuffer(GL_ARRAY_BUFFER, surface_vbos[slot]);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, surface_ibos[slot]);
  if (view.use_shaders) {
    const float one = 1, zero = 0;
    if (depth_only) {
      shaders->use_built_for(8, depth_program_symbols(radial_depth));
      shaders->start(8, n,
                     {view.world_to_ndc_f, radial_depth ? light1_radial : key_light_position,
                      radial_depth ? &one : &zero, colour});
    } else {
      const float levels[4] = {key_light, head_light, specular_light, ambient_light};
      const float occlusion = float(ambient_occlusion);
      const float material[3] = {float(object.roughness), float(object.metallic), float(object.anisotropy)};
      // The list holds bare pointers without names, so their order is the only thing that tells
      // the values apart. A surface coloured per vertex leaves out the single colour, and material
      // then moves up into its place.
      std::vector<const float *> list = {view.modelview_f,
                                         view.world_to_ndc_f,
                                         levels,
                                         key_light_position,
                                         radial_depth ? &one : &zero,
                                         depth_peeling ? &one : &zero,
                                         radiant_shadows ? &one : &zero,
                                         &occlusion};
      // The setting is held to the four models the tables are indexed by: 7 becomes 3 and -1
      // becomes 0.
      const long model = std::clamp(r.RES_SHADER->value, 0L, 3L);
      const int program = per_vertex ? shaders->shading_program_coloured[model] : shaders->shading_program[model];
      shaders->use_built_for(program,
                             surface_program_symbols(radial_depth, depth_peeling, radiant_shadows, ambient_occlusion));
      if (!per_vertex) list.push_back(colour);
      list.push_back(material);
      shaders->start(program, n, list);
    }
  } else {
    glColor4fv(colour);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    // With a buffer bound, these pointers are byte offsets. All positions come first, then all
    // normals, then the colours, and positions and normals take three 4-byte floats per vertex.
    // For 1000 vertices the normals start at byte 12000 and the colours at 24000.
    glNormalPointer(GL_FLOAT, 0, (const void *)(12 * n));
    if (per_vertex) {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(4, GL_UNSIGNED_BYTE, 0, (const void *)(24 * n));
    }
  }
  // The cap triangles follow the surface's own in the index buffer, so showing them only lengthens
  // the range drawn. With 500 surface and 20 cap triangles, a solid object draws 520 triangles, or
  // 1560 indices, and any other object draws 1500.
  const int64_t triangles = surface_triangle_count[slot] + (caps_drawn(slot) ? surface_cap_count[slot] : 0);
  glDrawElements(GL_TRIANGLES, GLsizei(3 * triangles), GL_UNSIGNED_INT, nullptr);
  if (view.use_shaders)
    shaders->stop();
  else {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    if (per_vertex) glDisableClientState(GL_COLOR_ARRAY);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (view.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Brings a slot's buffers up to date; true when its surface can be drawn.
int outline_canvas::caps_drawn(unsigned slot) const { return res->RES_OBJECT->value[slot].solid ? 1 : 0; }

// Both flags are references into the view, so clearing them here settles the slot for later
// paints. A slot without a surface is emptied, a stale one is rebuilt, and one with only its
// colours stale is refreshed if it is coloured per vertex.
bool outline_canvas::update_surface_buffers(int slot) {
  surface_interp *surface = res->RES_SURFACE->value[slot];
  bool &stale = view.surface_buffers_stale[slot], &colours_stale = view.surface_colours_stale[slot];
  if (!surface) {
    if (stale) {
      for (GLuint b : {surface_vbos[slot], surface_ibos[slot]}) {
        // The index buffer is bound to the array target too, which is allowed because a buffer
        // object's storage does not depend on the target it is bound to. Size zero releases the
        // storage but keeps the name for the next surface.
        gl->bind_buffer(GL_ARRAY_BUFFER, b);
        gl->buffer_data(GL_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
      }
      gl->bind_buffer(GL_ARRAY_BUFFER, 0);
      surface_vertex_count[slot] = surface_triangle_count[slot] = surface_cap_count[slot] = 0;
      surface_closed[slot][0] = surface_closed[slot][1] = false;
      surface_one_piece[slot][0] = surface_one_piece[slot][1] = false;
      stale = false;
    }
    return false;
  }
  // Stale colours alone do not matter to a plainly coloured surface, since draw_surface is handed
  // its colour at each draw.
  if (stale || (colours_stale && coloured_per_vertex(*surface))) {
    // The triangle and cap counts start from the kept values, so a refresh that leaves them
    // untouched does not lose them.
    long nv = 0, ns = long(surface_triangle_count[slot]), nc = long(surface_cap_count[slot]);
    // The count is part of effects_inputs, so any upload, even of colours alone, makes the kept
    // shadows be worked out again.
    ++surface_uploads;
    generate_surface_vbos(*surface, surface_vbos[slot], surface_ibos[slot], slot, stale, &nv, &ns, &nc, *gl,
                          surface_closed[slot], surface_one_piece[slot]);
    surface_vertex_count[slot] = nv;
    surface_triangle_count[slot] = ns;
    surface_cap_count[slot] = nc;
    if (stale) {
      // The reach is the radius of a sphere about the surface's centre that holds all its points.
      // Squares are compared and one root is taken at the end: squared distances 9 and 16 give 4.
      // Colours do not move points, so a colour refresh keeps the old reach.
      double reach2 = 0;
      for (int64_t i = 0; i < surface->surf.np; ++i)
        reach2 = std::max(reach2, (surface->surf.points[i].pos - surface->centre).length2());
      surface_reach[slot] = std::sqrt(reach2);
    }
    // Emptied buffers draw nothing until an upload succeeds.
    if (!surface->vbo_valid) surface_vertex_count[slot] = surface_triangle_count[slot] = surface_cap_count[slot] = 0;
  }
  stale = colours_stale = false;
  return surface->vbo_valid && surface->volume > 0;
}

// Marks each listed surface's centroid with a small sphere, two crossing lines and the object's
// name. It relies on the list having been classified, since it takes its colours from there.
void outline_canvas::draw_centre_marks(const std::vector<surface_entry> &list) {
  const resource_t &r = *res;
  for (const surface_entry &e : list) {
    const surface_interp *surface = r.RES_SURFACE->value[e.slot];
    // Full opacity is forced, so the mark of a faint surface is as clear as that of an opaque one.
    const float colour[4] = {e.colour[0], e.colour[1], e.colour[2], 1};
    glColor4fv(colour);
    glFlush();
    const vertex3d c = surface->centroid;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(c.x, c.y, c.z);
    const double rad = get_sphere_factor(c);
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    draw_sphere(rad);
    glBegin(GL_LINES);
    // The matrix is stored by columns, so elements 0, 4 and 8 form its first row, which is the
    // screen's horizontal axis in model coordinates. Elements 1, 5 and 9 give the vertical one.
    // The cross therefore keeps facing the viewer as the scene turns, and each arm reaches three
    // sphere radii from the centre.
    glVertex3d(3 * rad * m[0], 3 * rad * m[4], 3 * rad * m[8]);
    glVertex3d(-3 * rad * m[0], -3 * rad * m[4], -3 * rad * m[8]);
    glVertex3d(3 * rad * m[1], 3 * rad * m[5], 3 * rad * m[9]);
    glVertex3d(-3 * rad * m[1], -3 * rad * m[5], -3 * rad * m[9]);
    glEnd();
    glPopMatrix();
    // The label is given the centroid itself, so the translation has to be popped first or it
    // would be applied twice.
    draw_label(r.RES_OBJECT->value[e.slot].name, c, vertex3d(0.32, 0.6, 0), colour);
  }
}

// Runs the whole surface pass: update buffers, sort and classify, work out or reuse the shadows,
// draw the opaque surfaces, then the translucent ones by peeling or by sorted blending. The order
// matters, because each stage reads what the earlier ones stored in the list or in the canvas.
void outline_canvas::display_surfaces() {
  const resource_t &r = *res;
  std::vector<surface_entry> list;
  for (int slot : surface_slots(r.RES_SEE_DRAW->value, r.RES_SEE_SSM->value, base_res_t::get_max_objects())) {
    if (!update_surface_buffers(slot)) continue;
    const contour_object &o = r.RES_OBJECT->value[slot];
    surface_entry e;
    e.slot = slot;
    e.opacity = float(o.opacity);
    e.rgb[0] = o.colour.r;
    e.rgb[1] = o.colour.g;
    e.rgb[2] = o.colour.b;
    list.push_back(e);
  }
  // The translucent pass depends on this order: it walks the list forwards for front faces and
  // backwards for back faces.
  sort_surface_list(list, view.objects_to_delete);
  surface_style style;
  style.programs_installed = shaders->installed != 0;
  style.shader = r.RES_SHADER->value;
  style.wireframe = view.wireframe;
  style.volume_active = view.volume_active;
  // The colour and opaque flag of each entry are read from here on. An alpha of 1 goes to the
  // opaque pass, one between 0 and 1 to the translucent pass, and 0 to neither.
  classify_surfaces(list, style);
  // The effects run on the shader path, and not on the volume page.
  const bool volume_page = view.volume_active && style.programs_installed;
  const bool effects = view.use_shaders && !volume_page;
  const bool peeling = effects && effect_translucent_layers(r.RES_TRANSLUCENT_LAYERS->value) > 0;
  // Radiant shadows are enough by themselves, while ambient scatter counts only with an occlusion
  // range above zero.
  const bool shadows =
      effects && ((effect_occlusion_range(r.RES_OCCLUSION_RANGE->value) > 0 && r.RES_AMBIENT_SCATTER->value) ||
                  r.RES_RADIANT_SHADOWS->value);
  // Translucent planes are peeled with the surfaces, so peeling runs for them alone;
  // with no plane to show, peeling nothing would leave the picture as it is.
  bool planes_shown = r.RES_SEE_OUTLINES->value && frame_placed(r.RES_BUF_CURRENT_FRAME->value);
  for (int k = 0; k < outline_reslice_planes; ++k)
    planes_shown |= reslice_plane_shown(k);
  const bool peel_planes = peeling && r.RES_RESLICE_OPACITY->value < 1 && planes_shown;
  // Returning before any GL state is changed means there is nothing to restore on this path.
  if (list.empty() && !peel_planes) return;
  // The volume pass reads this flag to learn that opaque content may lie in the scene.
  if (!list.empty()) surfaces_drawn = true;

  const char *version = gl_version();
  settle_colour(version);
  const GLfloat specular[4] = {specular_light, specular_light, specular_light, 1}, none[4] = {0, 0, 0, 0};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
  // Tracking is switched off while its target changes, so the current colour is not written into a
  // material property by the way.
  glDisable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  glEnable(GL_LIGHT2);

  if (r.RES_DISPLAY_COG->value && view.objects_to_delete.empty()) draw_centre_marks(list);

  for (const surface_entry &e : list) {
    const surface_interp *s = r.RES_SURFACE->value[e.slot];
    // Back faces may be skipped only where they can never be seen: the surface must be closed in
    // its present cap state and lie wholly beyond the near plane, which would otherwise cut it
    // open. The sphere is tested first, and the points are gone through only if that fails. This
    // must precede effects_inputs, which records the result.
    back_faces_hidden[e.slot] = !view.wireframe && s && surface_closed[e.slot][caps_drawn(unsigned(e.slot))] &&
                                (beyond_near_plane(view.modelview, view.near_plane, s->centre, surface_reach[e.slot]) ||
                                 beyond_near_plane(view.modelview, view.near_plane, s->surf.points.get(), s->surf.np));
  }

  bool any_opaque = false, any_translucent = false;
  std::vector<int> slots;
  std::vector<std::array<float, 4>> colours;
  for (const surface_entry &e : list) {
    any_opaque |= e.opaque && e.colour[3] == 1;
    any_translucent |= e.colour[3] > 0 && e.colour[3] < 1;
    slots.push_back(e.slot);
    colours.push_back(e.colour);
  }
  // The slots and colours run in parallel, one pair per list entry. This pointer looks straight
  // into the vector, so nothing may be added to it while the pointer is in use.
  auto *colour_list = reinterpret_cast<float(*)[4]>(colours.data());
  if (shadows) {
    std::vector<double> inputs = effects_inputs(list);
    // Shadows are reused while every recorded input is exactly equal, so repainting an unchanged
    // view does not work them out again.
    if (inputs != effects_kept.inputs) {
      // The old textures are given back before their names are overwritten, or they could no
      // longer be returned.
      drop_kept_effects();
      kept_effects &k = effects_kept;
      calculate_shadows(slots.data(), colour_list, long(list.size()), &k.opaque_shadow, &k.translucent_shadow,
                        &k.opaque_occlusion, &k.translucent_occlusion);
      ++effects_worked_out;
      // Passes that could not run are tried again at the next paint.
      if (k.opaque_shadow || k.translucent_shadow || k.opaque_occlusion || k.translucent_occlusion)
        k.inputs = std::move(inputs);
    }
  } else {
    drop_kept_effects();
  }
  const unsigned opaque_shadow = effects_kept.opaque_shadow, translucent_shadow = effects_kept.translucent_shadow,
                 opaque_occlusion = effects_kept.opaque_occlusion,
                 translucent_occlusion = effects_kept.translucent_occlusion;
  // A name of zero means there is no such texture, and its unit is left alone. Unit 0 is made
  // active again so that later binds do not land on the effect units.
  auto bind_effects = [](unsigned shadow, unsigned occlusion) {
    if (shadow) glActiveTexture(GL_TEXTURE3), glBindTexture(GL_TEXTURE_2D, shadow);
    if (occlusion) glActiveTexture(GL_TEXTURE4), glBindTexture(GL_TEXTURE_2D, occlusion);
    glActiveTexture(GL_TEXTURE0);
  };
  if (any_opaque) {
    // Wireframes always go through the fixed-function pipeline.
    const bool programs = view.use_shaders;
    // draw_surface chooses its path by this flag, so it is changed only for the opaque pass and
    // put back afterwards.
    if (view.wireframe) view.use_shaders = false;
    bind_effects(opaque_shadow, opaque_occlusion);
    glCullFace(GL_BACK);
    for (const surface_entry &e : list) {
      if (e.colour[3] != 1) continue;
      // Culling is decided surface by surface, so an open or cut surface still shows its inside.
      if (back_faces_hidden[e.slot]) glEnable(GL_CULL_FACE);
      draw_surface(e.slot, e.colour.data(), false, opaque_shadow != 0, occlusion_read(opaque_shadow, opaque_occlusion),
                   false, false);
      glDisable(GL_CULL_FACE);
    }
    view.use_shaders = programs;
  }
  // The slot is meaningful only when the count is exactly one, which is tested before it is used.
  int translucent_count = 0, translucent_slot = 0;
  for (const surface_entry &e : list)
    if (e.colour[3] > 0 && e.colour[3] < 1) ++translucent_count, translucent_slot = e.slot;
  // Entered and left by turns only if it is one piece: pieces may lie inside each other.
  const bool alternate_faces = translucent_count == 1 && back_faces_hidden[translucent_slot] &&
                               surface_one_piece[translucent_slot][caps_drawn(unsigned(translucent_slot))] &&
                               !peel_planes;
  // Sorted blending is the fallback: it runs when peeling is off or when depth_peel returns false.
  // The volume page takes neither route.
  if ((any_translucent || peel_planes) && !volume_page &&
      !(peeling && depth_peel(slots.data(), colour_list, long(list.size()), translucent_shadow, translucent_occlusion,
                              alternate_faces))) {
    if (shadows) bind_effects(translucent_shadow, translucent_occlusion);
    // Alpha has its own source factor of one, so coverage adds up properly: 0.5 drawn over 0.5
    // gives 0.5 + 0.5 × 0.5 = 0.75, where the colour's factor would give only 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const int translucent_read = occlusion_read(translucent_shadow, translucent_occlusion);
    // Back faces first, least opaque first; then front faces, most opaque first.
    glEnable(GL_CULL_FACE);
    // Culling the front faces leaves the back ones. For opacities 0.8 and 0.3 the sequence is back
    // 0.3, back 0.8, front 0.8, front 0.3, which is right when the fainter surface encloses the
    // denser one.
    glCullFace(GL_FRONT);
    for (auto e = list.rbegin(); e != list.rend(); ++e)
      if (e->colour[3] > 0 && e->colour[3] < 1)
        draw_surface(e->slot, e->colour.data(), false, translucent_shadow != 0, translucent_read, false, false);
    glCullFace(GL_BACK);
    for (const surface_entry &e : list)
      if (e.colour[3] > 0 && e.colour[3] < 1)
        draw_surface(e.slot, e.colour.data(), false, translucent_shadow != 0, translucent_read, false, false);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_ZERO);
  }
  // Only the bindings are cleared; the textures themselves stay in effects_kept for the next
  // paint.
  for (GLenum unit : {GL_TEXTURE3, GL_TEXTURE4}) {
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);

  settle_colour(version);
  const GLfloat black[4] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
  glDisable(GL_COLOR_MATERIAL);
  // From here on the current colour drives the emission, so what is drawn next shows its colour
  // without depending on the lights.
  glColorMaterial(GL_FRONT_AND_BACK, GL_EMISSION);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHT0);
  glDisable(GL_LIGHT1);
  glDisable(GL_LIGHT2);
  glFrontFace(GL_CCW);
}

// Builds the key that decides whether the kept shadows still hold. Anything that can change them
// has to be in it, or an outdated shadow would stay on screen. The fixed part has 53 values and
// each surface adds 9, so two surfaces give 71.
std::vector<double> outline_canvas::effects_inputs(const std::vector<surface_entry> &list) const {
  const resource_t &r = *res;
  std::vector<double> v(view.modelview.m, view.modelview.m + 16);
  v.insert(v.end(), view.projection.m, view.projection.m + 16);
  v.insert(v.end(), key_light_position, key_light_position + 4);
  v.insert(v.end(), {double(view.viewport.x), double(view.viewport.y), double(view.viewport.width),
                     double(view.viewport.height), double(view.client_width), double(view.client_height), view.zoom,
                     view.extent, view.eye_distance, double(view.view_angle), view.near_plane, double(view.wireframe),
                     double(r.RES_RADIANT_SHADOWS->value), double(r.RES_AMBIENT_SCATTER->value),
                     double(r.RES_OCCLUSION_RANGE->value), r.RES_XSCALE->value, double(surface_uploads)});
  // Entries are added in list order, so a change in sorting alone also gives a different key.
  for (const surface_entry &e : list) {
    v.insert(v.end(), {double(e.slot), double(caps_drawn(unsigned(e.slot))), double(surface_closed[e.slot][0]),
                       double(surface_closed[e.slot][1]), double(back_faces_hidden[e.slot])});
    v.insert(v.end(), e.colour.begin(), e.colour.end());
  }
  return v;
}

// Gives back both pairs of textures and clears the record with its inputs. A freshly built key is
// never empty, so the next paint with shadows cannot match and works them out anew.
void outline_canvas::drop_kept_effects() {
  kept_effects &k = effects_kept;
  give_back_effect_textures(k.opaque_shadow, k.opaque_occlusion);
  give_back_effect_textures(k.translucent_shadow, k.translucent_occlusion);
  k = {};
}
