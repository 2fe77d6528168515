// The current frame's image as a textured rectangle in its plane, with its "L"
// and "R" marks for data without a patient orientation.

#include "app/kelmorant.h"
#include "resources/res_catalogue.h"
#include "view3d/logic/plane_drawing.h"
#include "view3d/outline_canvas.h"
#include "view3d/qz_fonts.h"
#include "view3d/shader.h"
#include "volume/colour_tables.h"
#include "volume/dicom_utility.h"

#include <wx/log.h>

#include <new>

namespace {

void to_floats(const matrix16d &m, float *f) {
  for (int i = 0; i < 16; ++i)
    f[i] = float(m.m[i]);
}

} // namespace

// The driver's texture upload (tests make it refuse large textures).
bool (*outline_canvas::upload_texture)(int64_t w, int64_t h, const unsigned char *rgba) =
    [](int64_t w, int64_t h, const unsigned char *rgba) {
      while (glGetError() != GL_NO_ERROR) {
      }
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
      return glGetError() == GL_NO_ERROR;
    };

void outline_canvas::generate_bscan_texture(long frame) {
  const resource_t &r = *res;
  frame_texture_valid = false;
  if (frame < 0 || frame >= r.RES_BUF_FRAMES->value || frame >= long(bufp->images.size())) return;
  const cip_t image = bufp->imagecp(frame);
  if (!image.ptr) return;
  image.update();
  if (!image.ptr->pixels) return;
  int64_t w = texture_size(view.frame_width), h = texture_size(view.frame_height);
  const bool zero_clear = r.RES_MASKED_DATA->value >= 1 || r.RES_CMAP_LABELS->value;
  unsigned char *texels = new (std::nothrow) unsigned char[size_t(w * h * 4)];
  if (!texels) return;
  colourmap->image_to_rgba(image.ptr->pixels, view.frame_width, view.frame_height, texels, w, h, 0.2f, 0.1f, 0.1f,
                           zero_clear ? 0.f : 1.f, false, zero_clear);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, frame_texture);
  static bool warned = false;
  if (!upload_texture(w, h, texels)) {
    const texture_shrink s = shrink_texture(w, h);
    const unsigned char fill[4] = {51, 25, 25, 255};
    // Repack the rows to the new width, keeping their first columns.
    for (int64_t y = 0; y < s.height; ++y)
      for (int64_t x = 0; x < s.width; ++x) {
        unsigned char *to = texels + 4 * (y * s.width + x);
        const unsigned char *from = texels + 4 * (y * w + x);
        const bool edge = (s.fill_last_row && y == s.height - 1) || (s.fill_last_column && x == s.width - 1);
        for (int c = 0; c < 4; ++c)
          to[c] = edge ? fill[c] : from[c];
      }
    w = s.width;
    h = s.height;
    if (!upload_texture(w, h, texels)) {
      delete[] texels;
      if (!warned) wxLogError("Unable to create an image texture map.\nTexturing disabled.");
      warned = true;
      glBindTexture(GL_TEXTURE_2D, 0);
      return;
    }
    if (!warned)
      wxLogError("Unable to create a suitably large image texture map.\nOnly part of the image will be mapped.");
    warned = true;
  }
  frame_texture_width = w;
  frame_texture_height = h;
  delete[] texels;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const GLint filter = r.RES_DISPLAY_PIXELS->value || r.RES_CMAP_LABELS->value ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  frame_texture_valid = true;
  glBindTexture(GL_TEXTURE_2D, 0);
}

bool outline_canvas::display_current_frame(long frame, bool depth_peeling) {
  const resource_t &r = *res;
  if (frame < 0 || frame >= r.RES_BUF_FRAMES->value || frame >= long(bufp->positions.size()) || !bufp->positions[frame])
    return false;
  const float W = float(view.frame_width * r.RES_XSCALE->value), H = float(view.frame_height * r.RES_YSCALE->value);
  planes_drawn = true;
  const float dz = depth_peeling ? float((r.RES_XSCALE->value + r.RES_YSCALE->value) * 0.5 * 0.001) : 0.f;
  const counted_array_ptr<float> pose = bufp->positioncp(frame);
  const matrix16d F = matrix16d().forward(pose.get()) * view.calibration;
  float P[16];
  to_floats(view.projection * view.modelview * F, P);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixd(F.m);
  if (frame_texture_valid) {
    const float o = float(r.RES_RESLICE_OPACITY->value);
    const float colour[4] = {1, 1, 1, o}, material[4] = {0, 0, 0, o};
    glColor4fv(colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material);
    glFlush();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frame_texture);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    if (!depth_peeling) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const float a = float(view.frame_width) / float(frame_texture_width),
                b = float(view.frame_height) / float(frame_texture_height);
    const float quad[20] = {0, 0, dz, W, 0, dz, 0, H, dz, W, H, dz, 0, 0, a, 0, 0, b, a, b};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    const float peel = depth_peeling ? 1 : 0;
    if (view.use_shaders)
      shaders->start(11, 4, {P, &peel, colour});
    else {
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, 0, nullptr);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, 0, (const void *)48);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (view.use_shaders)
      shaders->stop();
    else {
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    if (!depth_peeling) glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glColor4f(1, 1, 1, 1);
    const float black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, black);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  const bool oriented = r.RES_BUF_DICOM->value && dicom_utility::dicom.oriented;
  if (r.RES_DISPLAY_COG->value && frame == r.RES_BUF_CURRENT_FRAME->value && !oriented && fonts) {
    const float red[4] = {1, 0, 0, 1};
    const wxRect port(view.viewport.x, view.viewport.y, view.viewport.width, view.viewport.height);
    const matrix16d to_ndc = view.projection * view.modelview * F;
    fonts->draw("L", port, to_ndc * vertex3d(0, 0, 0), vertex3d(0.25, 0.6, 0), red, depth_peeling);
    fonts->draw("R", port, to_ndc * vertex3d(W, 0, 0), vertex3d(0.25, 0.6, 0), red, depth_peeling);
  }
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  return true;
}
