// The volume's 3D data texture: one reduced layer at a time from the frames of a
// regular stack (or the slices of a private reslice plane for freehand data),
// smoothed across slices, masked or labelled by object surfaces, with the
// per-level boxes of where each data level lies, behind a progress dialog when
// the build is slow.

#include "analysis/reslice_internals.h"
#include "core/band_workers.h"
#include "core/contour.h"
#include "core/dynabuf.h"
#include "core/ordered_workers.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"
#include "surface/nearest_tree.h"
#include "surface/surface_hash.h"
#include "surface/surface_interp.h"
#include "view3d/logic/render_schedule.h"
#include "view3d/logic/volume_setup.h"
#include "view3d/outline_canvas.h"
#include "view3d/outline_volume.h"
#include "volume/dicom_utility.h"

#include <wx/log.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The surfaces that mask the volume: every object slot with one for -2.
std::vector<int> masking_objects(long selection) {
  std::vector<int> list;
  surface_interp **surfaces = res->RES_SURFACE->value;
  for (int i = 0; i < 200; ++i)
    if ((selection == -2 || selection == i) && surfaces[i]) list.push_back(i);
  return list;
}

// Allocates the texture at the current skips, growing them after each failure;
// false after ten failures.
bool allocate_texture(volume_render_state &st, texture_skips *skips, GLenum internal, GLenum format,
                      const gl_buffer_calls &gl, GLenum *error) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (st.volume_texture && glIsTexture(st.volume_texture)) glDeleteTextures(1, &st.volume_texture);
    glGenTextures(1, &st.volume_texture);
    glBindTexture(GL_TEXTURE_3D, st.volume_texture);
    glTexImage3D(GL_TEXTURE_3D, 0, GLint(internal), GLsizei(reduced_size(st.nx, skips->xy_skip)),
                 GLsizei(reduced_size(st.ny, skips->xy_skip)), GLsizei(reduced_size(st.nz, skips->z_skip)), 0, format,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    *error = gl.get_error();
    if (*error == GL_NO_ERROR) return true;
    grow_skip_for_memory(skips, st.dx, st.dy, std::fabs(st.dz));
  }
  glDeleteTextures(1, &st.volume_texture);
  st.volume_texture = 0;
  return false;
}

} // namespace

bool outline_canvas::build_volume_texture(reslice_internals *engine, GLenum *error) {
  const resource_t &r = *res;
  volume_render_state &st = volume_state();
  const bool dicom16 = r.RES_BUF_DICOM->value && !dicom_utility::dicom.eight_bit;
  if (!st.texture_limit) {
    GLint m = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &m);
    st.texture_limit = m;
  }
  texture_skips skips = choose_skips(st.nx, st.ny, st.nz, st.texture_limit);
  const GLenum internal = st.two_channel ? GL_RG8 : GL_R8, format = st.two_channel ? GL_RG : GL_RED;
  if (!allocate_texture(st, &skips, internal, format, *gl, error)) return false;
  st.xy_skip = skips.xy_skip;
  st.z_skip = skips.z_skip;
  if (!st.user_warned && !r.RES_EXPERT_MODE->value) {
    const wxString m =
        reduction_message(skips, st.texture_limit, dicom16, r.RES_DICOM_FILTER->value, r.RES_DICOM_FILTER_Z->value);
    if (!m.empty()) {
      wxLogWarning("%s", m);
      st.user_warned = true;
    }
  }

  const long nx = st.nx, ny = st.ny, nz = st.nz;
  const long nxr = reduced_size(nx, st.xy_skip), nyr = reduced_size(ny, st.xy_skip), nzr = reduced_size(nz, st.z_skip);
  const long a = smoothing_half_width(st.z_skip, dicom16, r.RES_DICOM_FILTER_Z->value);
  const std::vector<double> weights = smoothing_weights(a, st.z_skip);
  if (engine && a >= 1) engine->override_xy_res(int(st.xy_skip));

  // Masking by surfaces (the private plane's engine masks by itself).
  const long selection = r.RES_VOLUME_SURFACE->value;
  const bool masked = !engine && selection != -1;
  const bool invert = r.RES_VOLUME_SURFACE_INVERT->value, antialias = r.RES_VOLUME_SURFACE_ANTIALIAS->value;
  const layer_mode mode = !st.two_channel                      ? layer_mode::one_channel
                          : r.RES_VOLUME_OBJECT_COLOURS->value ? layer_mode::object_colours
                                                               : layer_mode::alpha_mask;
  std::vector<int> objects;
  bool contour_masking = true;
  std::unique_ptr<surface_hash> hash;
  std::unique_ptr<nearest_tree> tree;
  std::vector<float> coverage;
  if (masked) {
    objects = masking_objects(selection);
    for (int i : objects)
      contour_masking = contour_masking && res->RES_SURFACE->value[i]->volume_valid;
    if (!contour_masking) {
      hash = std::make_unique<surface_hash>(int(selection), true);
      // Every texel of every layer asks for its nearest surface point, many of
      // them far from the surface: the tree answers those in a few steps.
      tree = std::make_unique<nearest_tree>(*hash);
      coverage.resize(size_t(nxr * nyr));
    }
  }
  if (engine) {
    engine->info->set_reslice_surface(int(selection));
    engine->info->set_reslice_invert_crop(invert);
  }

  // Source slices: regular stacks are read in place; the plane's slices are
  // copied only while the smoothing window needs them.
  std::vector<const unsigned char *> slices(size_t(nz), nullptr);
  std::vector<std::vector<unsigned char>> copies;
  reslice_info *plane = engine ? engine->info : nullptr;
  const vertex3d plane_centre = plane ? plane->centre : vertex3d();
  const double plane_offset = plane ? plane->offset : 0, plane_upper = plane ? plane->upper_offset : 0;
  auto fetch = [&](long k) {
    if (k < 0 || k >= nz) return;
    if (!engine) {
      if (k >= long(bufp->images.size())) return;
      const cip_t image = bufp->imagecp(k);
      if (!image.ptr) return;
      image.update();
      slices[size_t(k)] = image.ptr->pixels;
      return;
    }
    plane->set_reslice_plane_cent(plane_centre + plane->normal * (plane_offset - plane_upper + (k + 0.00001) * st.dz),
                                  false);
    const unsigned char *img = engine->reslice();
    if (a == 0 || !img) {
      slices[size_t(k)] = img;
      return;
    }
    if (k >= 2 * a + 1) {
      std::vector<unsigned char> &reuse = copies[size_t(k % (2 * a + 1))];
      slices[size_t(k - 2 * a - 1)] = nullptr;
      reuse.assign(img, img + nx * ny);
      slices[size_t(k)] = reuse.data();
    } else {
      copies[size_t(k)].assign(img, img + nx * ny);
      slices[size_t(k)] = copies[size_t(k)].data();
    }
  };
  if (engine && a >= 1) copies.resize(size_t(2 * a + 1));

  std::vector<unsigned char> reduced(size_t(nxr * nyr)), output(size_t(nxr * nyr * (st.two_channel ? 2 : 1)));
  st.boxes.reset(nxr, nyr, nzr);
  // Each layer shares out three or four runs: helpers kept awake between them do
  // not pay a wake-up for each.
  band_workers workers(load_thread_count(), std::chrono::microseconds(300));
  st.progress_watch.Start();
  // Layers can cost very different times (a mask's surface crosses only some of
  // them), so the dialog opens whenever the build has run long enough.
  render_pace pace(0);
  bool dialog = false, cancelled = false;
  long done_layers = 0;
  for (long k = 0; k < a; ++k)
    fetch(k);
  glBindTexture(GL_TEXTURE_3D, st.volume_texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (long k = 0; k < nz; ++k) {
    const wxString message = wxString::Format("Currently updating frame %li of %li.", k, nz);
    const render_pace::report report = pace.at(st.elapsed_us(st.progress_watch));
    if (report == render_pace::report::open) {
      ui().progress_begin("Creating image data for volume rendering", message + "\n", int(nz), true);
      dialog = true;
    }
    if (report != render_pace::report::none) cancelled = !ui().progress_update(int(k), message);
    if (cancelled) {
      st.cancelled = true;
      break;
    }
    fetch(k + a);
    if (k % st.z_skip) continue;
    const long l = k / st.z_skip;
    // Rows are shared out in blocks; each block writes only its own rows.
    const long blocks = std::min(nyr, 4L * long(workers.size()));
    workers.run(blocks, [&](long b) {
      reduce_layer_rows(slices, k, nx, st.xy_skip, weights, nxr, nyr * b / blocks, nyr * (b + 1) / blocks,
                        reduced.data());
    });
    const unsigned char *layer = reduced.data();
    if (masked) {
      start_masked_layer(reduced.data(), nxr * nyr, mode, invert, output.data());
      counted_array_ptr<float> pose;
      if (k < long(bufp->positions.size())) pose = bufp->positioncp(k);
      if (contour_masking) {
        for (int i : objects) {
          const surface_interp *s = res->RES_SURFACE->value[i];
          if (!antialias) {
            auto rows = s->intersection(int(k), nullptr, int(st.xy_skip), 0);
            if (rows) apply_inside_runs(*rows, nxr, nyr, reduced.data(), mode, invert, i, output.data());
            continue;
          }
          std::unique_ptr<contour_set> cut = s->intersection_contour(int(k), nullptr, int(st.xy_skip), 0.0, 0.1);
          if (std::unique_ptr<int16_t[]> map = cut ? cut->region(3, false) : nullptr)
            apply_distance_map(map.get(), cut->left, cut->top, cut->width, cut->height, nxr, nyr, reduced.data(), mode,
                               invert, i, output.data());
        }
      } else if (pose.get()) {
        const matrix16d F = matrix16d().forward(pose.get()) * view.calibration;
        const double reach = r.RES_THICKNESS_LINE->value >= 10 ? 1e10 : r.RES_THICKNESS_LINE->value;
        const double texel = double(st.xy_skip) * (st.dx + st.dy) / 2;
        std::vector<float> &q = coverage;
        const vertex3d origin = F * vertex3d(0, 0, 0);
        const vertex3d step_x = F * vertex3d(double(st.xy_skip) * st.dx, 0, 0) - origin;
        const vertex3d step_y = F * vertex3d(0, double(st.xy_skip) * st.dy, 0) - origin;
        distance_layer_coverage(
            nxr, nyr, origin, step_x, step_y, texel, reach, antialias, invert, tree->closed(),
            [&](const vertex3d &p, double within) {
              mask_hit h;
              tree->nearest(p, within, h.d, h.point, h.normal);
              return h;
            },
            [&](long count, const std::function<void(long)> &work) { workers.run(count, work); }, q.data());
        const int stride = st.two_channel ? 2 : 1;
        workers.run(nyr, [&](long j) {
          for (long i = 0; i < nxr; ++i) {
            const long n = j * nxr + i;
            unsigned char *t = output.data() + n * stride;
            if (mode == layer_mode::object_colours) {
              if (q[size_t(n)] > 0.5f && selection != -2) t[1] = (unsigned char)(selection + 1);
            } else {
              apply_coverage(q[size_t(n)], reduced[size_t(n)], mode, invert, t);
            }
          }
        });
      }
      layer = output.data();
    } else if (st.two_channel) {
      unmasked_two_channel(reduced.data(), nxr * nyr, output.data());
      layer = output.data();
    }
    st.boxes.add_layer(layer, nxr, nyr, l, st.two_channel, mode == layer_mode::alpha_mask);
    glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, GLint(l), GLsizei(nxr), GLsizei(nyr), 1, format, GL_UNSIGNED_BYTE, layer);
    done_layers = l + 1;
  }
  // Layers a cancelled build did not reach show nothing rather than whatever the
  // driver's memory held.
  if (done_layers < nzr) {
    std::fill(output.begin(), output.end(), 0);
    for (long l = done_layers; l < nzr; ++l)
      glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, GLint(l), GLsizei(nxr), GLsizei(nyr), 1, format, GL_UNSIGNED_BYTE,
                      output.data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  st.boxes.normalise(nxr, nyr, nzr);
  if (dialog) ui().progress_end();
  if (engine) plane->set_reslice_for_min_voxels(false);
  st.last_reslice = engine != nullptr;
  return true;
}
