#pragma once
// The Volume page's rendering under test: a stack of posed frames with a blue
// transfer function opaque from level 100 (or the 64³ ball of
// tests/data/make/make_volume_ball.py), the scene without the volume, and the
// pixels that differ from it.

#include "scene_fixture.h"

#include "analysis/reslice_internals.h"
#include "core/reslice_info.h"
#include "core/volume_object.h"
#include "support/scripted_port.h"
#include "view3d/outline_volume.h"

#include <wx/wfstream.h>
#include <wx/zstream.h>

namespace volume_fixture_data {

constexpr int n = 64;
constexpr double spacing = 0.05; // cm

inline std::vector<unsigned char> ball_stack() {
  wxFileInputStream file(KEL_TEST_DATA "/volume/ball64.raw.gz");
  wxZlibInputStream z(file, wxZLIB_GZIP);
  std::vector<unsigned char> v(size_t(n) * n * n);
  z.Read(v.data(), v.size());
  EXPECT_EQ(z.LastRead(), v.size());
  return v;
}

} // namespace volume_fixture_data

using namespace volume_fixture_data;

class volume_test : public scene_fixture {
protected:
  std::vector<unsigned char> ball;

  void SetUp() override {
    scene_fixture::SetUp();
    set_ui_port(&port);
    volume_state() = volume_render_state();
  }
  void TearDown() override {
    if (canvas) {
      canvas->view.need_volume_reset = true;
      canvas->window_pixels();
    }
    set_ui_port(nullptr);
    scene_fixture::TearDown();
  }
  scripted_port port;

  // A stack of `frames` frames of w × h at `spacing` apart along z (or `frame_step`),
  // then the Volume page with a blue transfer function opaque from level 100.
  void load_stack(int w, int h, int frames, const std::function<int(int, int, int)> &value, bool posed = true,
                  double frame_step = spacing) {
    resource_t &r = *res;
    r.RES_XSCALE->write_no_changeprocs(spacing);
    r.RES_YSCALE->write_no_changeprocs(spacing);
    r.RES_ZSCALE->write_no_changeprocs(frame_step);
    r.RES_RADIANT_SHADOWS->write_no_changeprocs(false);
    r.RES_SEE_OUTLINES->write_no_changeprocs(0L);
    r.RES_SEE_DRAW->write_no_changeprocs(false);
    r.RES_SEE_MARK->write_no_changeprocs(false);
    r.RES_DISPLAY_COG->write_no_changeprocs(false);
    r.RES_POS_REC->write_no_changeprocs(posed);
    volume_object *rows = r.RES_VOLUME->value;
    for (int i = 0; i < 10; ++i)
      rows[i] = volume_object();
    rows[0] = {true, colour_t(0, 0, 255), 0, 0, 100, 0, 99};
    rows[1] = {true, colour_t(0, 0, 255), 255, 0, 100, 0, 100};
    std::vector<std::vector<float>> poses;
    for (int k = 0; k < frames; ++k)
      poses.push_back({0, 0, float(k * frame_step), 0, 0, 0});
    load_posed_frames(w, h, poses, value);
    r.RES_CURRENT_VISUAL_PAGE->write(3L);
    base_res_t::make_pending_writes_happen();
    if (posed) canvas->setup_centre_of_gravity();
    canvas->view.have_scene = posed;
  }

  void load_ball() {
    ball = ball_stack();
    load_stack(n, n, n, [this](int f, int x, int y) { return ball[(size_t(f) * n + y) * n + x]; });
  }

  // Volume (frame 0's) coordinates in cm to the world.
  vertex3d world(const vertex3d &v) const {
    const float pose[6] = {0, 0, 0, 0, 0, 0};
    return matrix16d().forward(pose) * canvas->view.calibration * v;
  }
  // The ball's centre and radius in the world, and on the screen.
  vertex3d ball_centre() const { return world(vertex3d(32 * spacing, 32 * spacing, 31.5 * spacing)); }
  static constexpr double ball_radius = 20 * spacing;
  vertex2d screen(const vertex3d &p) const {
    vertex2d s;
    EXPECT_TRUE(canvas->world_to_click(p, &s));
    return s;
  }
  vertex3d eye_axis(int row) const {
    const matrix16d &m = canvas->view.modelview;
    return vertex3d(m.m[row], m.m[4 + row], m.m[8 + row]);
  }
  double screen_radius(double r) const {
    const vertex2d c = screen(ball_centre()), e = screen(ball_centre() + eye_axis(0) * r);
    return std::hypot(e.x - c.x, e.y - c.y);
  }

  // The scene without the volume: the crop box squeezed to nothing.
  screenshot_pixels bare() {
    const double high = res->RES_VOLUME_CROP_X_HIGH->value;
    res->RES_VOLUME_CROP_X_HIGH->write(0.0);
    screenshot_pixels p = canvas->window_pixels();
    res->RES_VOLUME_CROP_X_HIGH->write(high);
    return p;
  }
  // Drawn pixels of a disc on either side of the line through its centre
  // across dir, leaving a 3-pixel strip along the line out.
  struct half_discs {
    long plus_drawn = 0, minus_drawn = 0, minus_pixels = 0;
  };
  static half_discs split_disc(const screenshot_pixels &q, const std::vector<bool> &e, vertex2d c, double radius,
                               vertex2d dir) {
    half_discs h;
    for (int y = 0; y < q.height; ++y)
      for (int x = 0; x < q.width; ++x) {
        const double dx = x + 0.5 - c.x, dy = y + 0.5 - c.y;
        if (std::hypot(dx, dy) > radius) continue;
        const double along = (dx * dir.x + dy * dir.y) / std::hypot(dir.x, dir.y);
        if (along > 3) h.plus_drawn += e[size_t(y) * q.width + x];
        if (along < -3) h.minus_drawn += e[size_t(y) * q.width + x], ++h.minus_pixels;
      }
    return h;
  }

  // The halves of the ball's disc (radius R on screen) drawn in a fresh paint,
  // against the scene without the volume.
  half_discs paint_halves(const screenshot_pixels &none, vertex2d c, double R, vertex2d dir) {
    const screenshot_pixels q = canvas->window_pixels();
    return split_disc(q, drawn(q, none), c, 0.9 * R, dir);
  }

  // Pixels that differ from the scene without the volume.
  static std::vector<bool> drawn(const screenshot_pixels &p, const screenshot_pixels &bare) {
    std::vector<bool> d(size_t(p.width) * p.height);
    for (size_t i = 0; i < d.size(); ++i)
      d[i] = std::abs(p.rgb[3 * i] - bare.rgb[3 * i]) + std::abs(p.rgb[3 * i + 1] - bare.rgb[3 * i + 1]) +
                 std::abs(p.rgb[3 * i + 2] - bare.rgb[3 * i + 2]) >
             6;
    return d;
  }
  static bool bluish(const wxColour &c) { return c.Blue() > c.Red() + 40 && c.Blue() > c.Green() + 40; }
  static bool greenish(const wxColour &c) { return c.Green() > c.Red() + 40 && c.Green() > c.Blue() + 40; }
  // Pixels of the volume's blue in a picture.
  static long blue_pixels(const screenshot_pixels &p) {
    long blue = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        blue += bluish(at(p, x, y));
    return blue;
  }

  // The GL state the other passes expect after the volume: clear alpha, blend
  // factors, depth function and test, two-sided lighting, array buffer,
  // framebuffer, then the texture bound to each unit (0 to 5, and with radiant
  // shadows 6 to 9).
  static std::vector<int> gl_state(bool radiant) {
    GLint v = 0;
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    std::vector<int> state = {int(clear[3])};
    for (GLenum q : {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_DEPTH_FUNC})
      glGetIntegerv(q, &v), state.push_back(v);
    state.push_back(glIsEnabled(GL_DEPTH_TEST));
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &v), state.push_back(v);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &v), state.push_back(v);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &v), state.push_back(v);
    const GLenum bindings[10] = {GL_TEXTURE_BINDING_3D, GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_1D,
                                 GL_TEXTURE_BINDING_1D, GL_TEXTURE_BINDING_1D, GL_TEXTURE_BINDING_1D,
                                 GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_2D,
                                 GL_TEXTURE_BINDING_2D};
    for (int u = 0; u < (radiant ? 10 : 6); ++u) {
      glActiveTexture(GLenum(GL_TEXTURE0 + u));
      glGetIntegerv(bindings[u], &v), state.push_back(v);
    }
    glActiveTexture(GL_TEXTURE0);
    return state;
  }
  static std::vector<int> expected_gl_state(bool radiant) {
    std::vector<int> state = {0, GL_ONE, GL_ZERO, GL_LEQUAL, 1, 1, 0, 0};
    state.resize(state.size() + (radiant ? 10 : 6), 0);
    return state;
  }

  // The texture names alive in the view's context: every name up to well past
  // the next one GL would hand out.
  long live_textures() {
    canvas->SetCurrent(*canvas->context);
    GLuint probe = 0;
    glGenTextures(1, &probe);
    glDeleteTextures(1, &probe);
    long live = 0;
    for (GLuint name = 1; name < probe + 65536; ++name)
      live += glIsTexture(name);
    return live;
  }

  // The data texture as bytes, `channels` per texel.
  std::vector<unsigned char> texture_bytes(int channels) {
    canvas->SetCurrent(*canvas->context);
    const volume_render_state &st = volume_state();
    const long nx = (st.nx - 1) / st.xy_skip + 1, ny = (st.ny - 1) / st.xy_skip + 1, nz = (st.nz - 1) / st.z_skip + 1;
    std::vector<unsigned char> v(size_t(nx * ny * nz * channels));
    glBindTexture(GL_TEXTURE_3D, st.volume_texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, channels == 2 ? GL_RG : GL_RED, GL_UNSIGNED_BYTE, v.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_3D, 0);
    return v;
  }
};
