// Compounding image data onto a surface: every vertex takes one grey value
// from the frames it passes through, sampled along a short segment on its
// normal, each sample from the nearest frame plane that covers it. The
// creator's compounding settings come from the Draw page.

#include "surface/surface_interp.h"

#include "core/dynabuf.h"
#include "core/long_progress.h"
#include "core/objects.h"
#include "core/ordered_workers.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"

#include <wx/log.h>

#include <cmath>
#include <vector>

namespace {

// Samples per vertex beyond which a depth is refused before anything is
// allocated: a hand-edited pixel size could otherwise ask for millions.
constexpr long max_compound_samples = 10000;

// Vertices sampled together on one worker.
constexpr long compound_run = 256;

// One frame ready for sampling: world to frame centimetres (rows x, y and the
// signed distance from the plane) and its 8-bit pixels.
struct sampled_frame {
  double row[3][4];
  const unsigned char *pixels;
};

struct projected {
  double x, y, t;
};

inline projected project(const sampled_frame &f, const vertex3d &p) {
  const auto r = [&](int i) { return f.row[i][0] * p.x + f.row[i][1] * p.y + f.row[i][2] * p.z + f.row[i][3]; };
  return {r(0), r(1), r(2)};
}

wxString object_name(int object) {
  if (object < 0 || object >= object_records) return wxString();
  return res->RES_OBJECT->read(nullptr)[object].name;
}

// One grey per vertex from its samples by the rule: 0 the maximum, 2 the mean
// of the non-zero samples, any other the minimum (uncovered samples are 0).
unsigned char combine(const std::vector<unsigned char> &grey, int rule) {
  if (rule == 0) {
    unsigned char m = 0;
    for (unsigned char g : grey)
      m = std::max(m, g);
    return m;
  }
  if (rule == 2) {
    long sum = 0, n = 0;
    for (unsigned char g : grey)
      if (g) sum += g, ++n;
    return n ? (unsigned char)(sum / n) : 0;
  }
  unsigned char m = 255;
  for (unsigned char g : grey)
    m = std::min(m, g);
  return m;
}

} // namespace

void surface_interp::set_compounding() {
  if (!res) return;
  const long type = res->RES_SURFACE_COMPOUND_TYPE->read(nullptr);
  if (type < 0) {
    compound_depth = 0.0;
    compound_type = 0;
    return;
  }
  compound_depth = (res->RES_XSCALE->read(nullptr) + res->RES_YSCALE->read(nullptr)) *
                   (double)res->RES_SURFACE_COMPOUND_THICK->read(nullptr) * 0.5;
  compound_type = (int)type;
}

void surface_interp::colour_points() {
  if (!res || !bufp) return;
  if (vertex_thickness_error || compound_depth == 0.0 || !res->RES_POS_REC->read(nullptr)) return;
  if (!surf.points || surf.np <= 0) return;

  const double xs = res->RES_XSCALE->read(nullptr), ys = res->RES_YSCALE->read(nullptr);
  const double reach = std::fabs(compound_depth) / xs;
  if (!std::isfinite(reach) || !(xs > 0.0)) {
    wxLogWarning("No data compounded onto %s: the compounding depth (%g cm) or the pixel size (%g cm) is not usable.",
                 object_name(object_no), compound_depth, xs);
    return;
  }
  if (reach >= max_compound_samples + 1.0) {
    wxLogWarning("No data compounded onto %s: a depth of %g cm at a pixel size of %g cm needs more than %li samples "
                 "per point.",
                 object_name(object_no), compound_depth, xs, max_compound_samples);
    return;
  }
  const long s_count = (long)reach;

  const long frames = res->RES_BUF_FRAMES->read(nullptr);
  const long width = res->RES_BUF_WIDTH->read(nullptr), height = res->RES_BUF_HEIGHT->read(nullptr);
  if (frames < 0 || frames > (long)bufp->images.size() || frames > (long)bufp->positions.size()) return;
  long pixels = 0;
  if (frames > 0 && (width <= 0 || height <= 0 || __builtin_mul_overflow(width, height, &pixels))) return;
  // Copies keep every frame's image alive while the vertices are sampled.
  std::vector<cip_t> images((size_t)frames);
  std::vector<sampled_frame> planes((size_t)frames);
  for (long f = 0; f < frames; ++f) {
    const counted_array_ptr<float> &pose = bufp->positions[(size_t)f];
    cip_t &image = images[(size_t)f] = bufp->images[(size_t)f];
    if (!pose || !image.ptr) return;
    image.update();
    if (!image.ptr->pixels || image.ptr->size < pixels) return;
    const matrix16d m = world_to_frame(pose.get());
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        planes[(size_t)f].row[r][c] = m[4 * c + r];
    planes[(size_t)f].pixels = image.ptr->pixels;
  }

  // Vertices are sampled a run at a time on every core, ahead of this thread,
  // which takes their greys in vertex order and reports progress before each
  // one; a cancel stores nothing from that vertex on.
  const double depth = compound_depth, span = std::fabs(depth);
  const auto sample_run = [&](long first) {
    const long last = std::min(first + compound_run, (long)surf.np);
    std::vector<unsigned char> out((size_t)(last - first)), grey((size_t)s_count + 1);
    std::vector<double> nearest((size_t)s_count + 1);
    for (long i = first; i < last; ++i) {
      const point_t &pt = surf.points[i];
      const vertex3d p = pt.pos, q = p + pt.normal.norm() * depth;
      std::fill(grey.begin(), grey.end(), 0);
      std::fill(nearest.begin(), nearest.end(), 1e10);
      for (const sampled_frame &f : planes) {
        const projected a = project(f, p), b = project(f, q);
        const bool crosses = (a.t < 0 && b.t > 0) || (a.t > 0 && b.t < 0);
        if (!crosses && !(span > std::fabs(a.t)) && !(span > std::fabs(b.t))) continue;
        for (long k = 0; k <= s_count; ++k) {
          const double w = s_count ? (double)k / (double)s_count : 0.0;
          const double x = a.x + w * (b.x - a.x), y = a.y + w * (b.y - a.y), t = std::fabs(a.t + w * (b.t - a.t));
          // Frame coordinates start at the corner of the first pixel: the
          // sample reads the pixel that contains it. The range test comes
          // first so that no distant point is converted to an integer.
          const double cx = std::floor(x / xs), cy = std::floor(y / ys);
          if (!(cx >= 0.0 && cx < (double)width && cy >= 0.0 && cy < (double)height)) continue;
          if (!(t < nearest[(size_t)k])) continue;
          nearest[(size_t)k] = t;
          grey[(size_t)k] = f.pixels[(long)cy * width + (long)cx];
        }
      }
      out[(size_t)(i - first)] = combine(grey, compound_type);
    }
    return out;
  };
  const long n = (long)surf.np;
  long_progress progress(
      "Compounding data onto " + object_name(object_no),
      [](long i, long count) { return wxString::Format("Currently calculating point %i of %li.\n", (int)i, count); }, n,
      true, true);
  const long runs = (n + compound_run - 1) / compound_run;
  run_ordered<std::vector<unsigned char>>(
      runs, load_thread_count(), [&](long r) { return sample_run(r * compound_run); },
      [&](long r, std::vector<unsigned char> out) {
        for (size_t j = 0; j < out.size(); ++j) {
          const long i = r * compound_run + (long)j;
          if (!progress.step(i)) return false;
          surf.points[i].grey = out[j];
        }
        return true;
      });
}
