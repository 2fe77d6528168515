// Surfaces in the 3D view: lit spheres by every shading model, depth order,
// translucency and the order of equal opacities, wireframes and open ends,
// and a loaded shape model as the model surface.

#include "scene_fixture.h"
#include "support/write_passes.h"

#include "core/objects.h"
#include "resources/res_objects.h"
#include "surface/fit_model.h"
#include "view3d/shader.h"
#include "view3d/surface_vbos.h"

namespace {

// The disc a sphere of radius r at the origin covers on the screen.
struct disc {
  vertex2d centre;
  double radius;
};

} // namespace

class surfaces_test : public scene_fixture {
protected:
  disc sphere_disc(double r) {
    vertex2d c, e;
    EXPECT_TRUE(canvas->world_to_click(vertex3d(0, 0, 0), &c));
    EXPECT_TRUE(canvas->world_to_click(vertex3d(r, 0, 0), &e));
    return {c, std::fabs(e.x - c.x)};
  }
};

TEST_F(surfaces_test, a_lit_sphere_fills_its_disc_and_darkens_to_its_rim) {
  show(300, 300);
  place_scene(1.5);
  add_surface(0, icosphere(4, 1.0), colour_t(255, 0, 0), 1);
  res->RES_SEE_DRAW->write(true);
  res->RES_DISPLAY_COG->write(false);
  res->RES_SEE_OUTLINES->write(0L);
  for (long model : {0L, 1L, 2L, 3L, -1L}) {
    res->RES_SHADER->write(model);
    const screenshot_pixels p = canvas->window_pixels();
    ASSERT_TRUE(canvas->surfaces_drawn) << model;
    const disc d = sphere_disc(1.0);
    ASSERT_GT(d.radius, 20) << model;
    long both = 0, either = 0;
    double inner = 0, rim = 0;
    long n_inner = 0, n_rim = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const double r = std::hypot(x + 0.5 - d.centre.x, y + 0.5 - d.centre.y);
        const bool in_disc = r < d.radius, red = reddish(at(p, x, y));
        both += in_disc && red;
        either += in_disc || red;
        if (r < 0.3 * d.radius) inner += brightness(at(p, x, y)), ++n_inner;
        if (r > 0.85 * d.radius && r < 0.95 * d.radius) rim += brightness(at(p, x, y)), ++n_rim;
      }
    EXPECT_GE(double(both) / double(either), 0.95) << model;
    EXPECT_LT(rim / n_rim, inner / n_inner) << model;
  }
  ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/view3d_sphere.png", wxBITMAP_TYPE_PNG));
}

TEST_F(surfaces_test, nearer_surfaces_hide_and_translucent_ones_mix) {
  show(300, 300);
  place_scene(2);
  res->RES_SEE_DRAW->write(true);
  res->RES_DISPLAY_COG->write(false);
  res->RES_SEE_OUTLINES->write(0L);
  // Blue lies behind red (view z points at the viewer), a little to the right.
  add_surface(0, icosphere(3, 1.0), colour_t(255, 0, 0), 1);
  add_surface(1, moved(icosphere(3, 1.0), vertex3d(0.5, 0, -3)), colour_t(0, 0, 255), 1);
  vertex2d overlap, blue_only;
  canvas->world_to_click(vertex3d(0.3, 0, 0), &overlap);
  canvas->world_to_click(vertex3d(1.35, 0, -3), &blue_only);
  screenshot_pixels p = canvas->window_pixels();
  EXPECT_TRUE(reddish(at(p, int(overlap.x), int(overlap.y))));
  EXPECT_TRUE(bluish(at(p, int(blue_only.x), int(blue_only.y))));
  // A half-opaque red before the blue lets the blue through.
  res->RES_OBJECT->value[0].opacity = 0.5;
  canvas->view.surface_colours_stale[0] = true;
  p = canvas->window_pixels();
  const wxColour mix = at(p, int(overlap.x), int(overlap.y));
  EXPECT_GT(mix.Red(), 40);
  EXPECT_GT(mix.Blue(), 40);
  // Wireframe: every surface opaque, drawn as lines; the background shows between them.
  canvas->view.wireframe = true;
  p = canvas->window_pixels();
  long red = 0, blue_through = 0;
  for (int y = int(overlap.y) - 10; y <= int(overlap.y) + 10; ++y)
    for (int x = int(overlap.x) - 10; x <= int(overlap.x) + 10; ++x) {
      red += reddish(at(p, x, y));
      blue_through += bluish(at(p, x, y));
    }
  EXPECT_GT(red, 0);
  EXPECT_GT(blue_through, 0);
}

TEST_F(surfaces_test, equal_opacities_draw_in_slot_order) {
  show(200, 200);
  place_scene(2);
  res->RES_SEE_DRAW->write(true);
  res->RES_DISPLAY_COG->write(false);
  res->RES_SEE_OUTLINES->write(0L);
  // Two coincident translucent spheres blended sorted: the later slot is blended
  // last, so it dominates the mixture.
  res->RES_TRANSLUCENT_LAYERS->write(0L);
  add_surface(0, icosphere(3, 1.0), colour_t(255, 0, 0), 0.5);
  add_surface(1, icosphere(3, 1.0), colour_t(0, 0, 255), 0.5);
  vertex2d c;
  canvas->world_to_click(vertex3d(0, 0, 0), &c);
  const wxColour a = at(canvas->window_pixels(), int(c.x), int(c.y));
  EXPECT_GT(a.Blue(), a.Red());
  std::swap(res->RES_OBJECT->value[0].colour, res->RES_OBJECT->value[1].colour);
  canvas->view.surface_colours_stale[0] = canvas->view.surface_colours_stale[1] = true;
  canvas->view.surface_buffers_stale[0] = canvas->view.surface_buffers_stale[1] = true;
  const wxColour b = at(canvas->window_pixels(), int(c.x), int(c.y));
  EXPECT_GT(b.Red(), b.Blue());
}

TEST_F(surfaces_test, an_open_surface_shows_its_inside_when_its_caps_are_hidden) {
  show(200, 200);
  place_scene(2);
  res->RES_SEE_DRAW->write(true);
  res->RES_DISPLAY_COG->write(false);
  res->RES_SEE_OUTLINES->write(0L);
  // A closed tube along z whose end discs are cap triangles.
  test_mesh m;
  const int n = 32;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    m.add(vertex3d(std::cos(a), std::sin(a), -1));
    m.add(vertex3d(std::cos(a), std::sin(a), 1));
  }
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    m.tri(2 * i, 2 * j, 2 * j + 1);
    m.tri(2 * i, 2 * j + 1, 2 * i + 1);
  }
  const int64_t top = m.add(vertex3d(0, 0, 1));
  for (int i = 0; i < n; ++i) {
    m.tri(2 * i + 1, 2 * ((i + 1) % n) + 1, top);
    m.triangles.back().type = 2;
  }
  add_surface(0, m, colour_t(255, 0, 0), 1, true);
  vertex2d c;
  canvas->world_to_click(vertex3d(0, 0, 0), &c);
  const wxColour capped = at(canvas->window_pixels(), int(c.x), int(c.y));
  res->RES_OBJECT->value[0].solid = false;
  const wxColour open = at(canvas->window_pixels(), int(c.x), int(c.y));
  // The cap facing the viewer, then nothing: the view runs down the open tube.
  EXPECT_TRUE(reddish(capped));
  EXPECT_FALSE(reddish(open));
}

namespace {

// The context's buffer calls, except that while `card_full` is set every
// allocation holding data reports that the graphics memory ran out.
bool card_full = false, out_of_memory = false;
const gl_buffer_calls filling_card = {
    context_buffer_calls().bind_buffer,
    [](GLenum target, GLsizeiptr size, const void *data, GLenum usage) {
      context_buffer_calls().buffer_data(target, size, data, usage);
      if (card_full && size > 0) out_of_memory = true;
    },
    context_buffer_calls().buffer_sub_data,
    [] {
      if (!out_of_memory) return glGetError();
      out_of_memory = false;
      return GLenum(GL_OUT_OF_MEMORY);
    },
};

} // namespace

TEST_F(surfaces_test, a_failed_re_upload_draws_nothing_until_an_upload_succeeds) {
  show(200, 200);
  place_scene(1.5);
  res->RES_SEE_DRAW->write(true);
  res->RES_DISPLAY_COG->write(false);
  res->RES_SEE_OUTLINES->write(0L);
  add_surface(0, icosphere(3, 1.0), colour_t(255, 0, 0), 1);
  vertex2d c;
  ASSERT_TRUE(canvas->world_to_click(vertex3d(0, 0, 0), &c));
  EXPECT_TRUE(reddish(at(canvas->window_pixels(), int(c.x), int(c.y))));
  ASSERT_GT(canvas->surface_triangle_count[0], 0);

  canvas->gl = &filling_card;
  card_full = true;
  canvas->view.surface_buffers_stale[0] = true;
  EXPECT_FALSE(reddish(at(canvas->window_pixels(), int(c.x), int(c.y))));
  EXPECT_EQ(canvas->surface_vertex_count[0], 0);
  EXPECT_EQ(canvas->surface_triangle_count[0], 0);
  EXPECT_EQ(canvas->surface_cap_count[0], 0);

  card_full = false;
  canvas->view.surface_buffers_stale[0] = true;
  EXPECT_TRUE(reddish(at(canvas->window_pixels(), int(c.x), int(c.y))));
  EXPECT_GT(canvas->surface_triangle_count[0], 0);
  canvas->gl = &context_buffer_calls();
}

TEST_F(surfaces_test, a_loaded_implant_model_shows_red_as_the_model_surface) {
  // The shape model record, as the program makes it with its catalogue.
  install_fit_model_record();
  res->RES_FIT_MODEL->value = document_objects.make_fit_model();
  show(300, 300);
  place_scene(1.0);
  res->RES_SEE_SSM->write(true);
  res->RES_DISPLAY_COG->write(false);
  res->RES_SEE_OUTLINES->write(0L);
  const screenshot_pixels before = canvas->window_pixels();
  slots.insert(user_objects); // the model's surface, freed with the others
  ASSERT_EQ(res->RES_FIT_MODEL->value->parse_ply_and_ssm_files(KEL_TEST_DATA "/shape_model/implant_two.ply"), 0)
      << log.dump();
  const screenshot_pixels p = canvas->window_pixels();
  long red = 0, red_before = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      red += reddish(at(p, x, y));
      red_before += reddish(at(before, x, y));
    }
  EXPECT_EQ(red_before, 0);
  EXPECT_GT(red, 100); // a thin tube a centimetre and a half across
  ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/view3d_implant_model.png", wxBITMAP_TYPE_PNG));
  // Hidden, the model draws nothing.
  res->RES_SEE_SSM->write(false);
  const screenshot_pixels hidden = canvas->window_pixels();
  long red_hidden = 0;
  for (int y = 0; y < hidden.height; ++y)
    for (int x = 0; x < hidden.width; ++x)
      red_hidden += reddish(at(hidden, x, y));
  EXPECT_EQ(red_hidden, 0);
}
