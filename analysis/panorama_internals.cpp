// The panorama engine: chaining the frames into one plane, the sweep verdict,
// the alignment, sizing and filling, its life on the visual pages and its save.

#include "analysis/panorama_internals.h"
#include "core/atomic_file.h"

#include "analysis/image_correlation.h"
#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "resources/res_watch.h"
#include "volume/colour_tables.h"
#include "volume/rgb_image_file.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// allocate() reads this on each call, so it also fails the picture buffer of a save, not just the
// buffers of a build.
bool panorama_internals::fail_allocation = false;

namespace {

// Gives null instead of throwing, so each caller has to test the result. Bytes come uninitialised,
// which is why the image and the picture are cleared after allocation.
template <class T> std::unique_ptr<T[]> allocate(size_t n) {
  if (panorama_internals::fail_allocation) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

// Scan conversion of one quadrilateral of panorama pixels, each taking the
// frame pixel that `t` (panorama pixel to frame pixel) points to.
void fill(const vertex3d *c, const matrix16d &t, const unsigned char *src, long fw, long fh, unsigned char *image,
          int width, int height, bool masked) {
  int top = 0, bottom = 0;
  for (int k = 1; k < 4; ++k) {
    if (c[k].y < c[top].y) top = k;
    if (c[k].y > c[bottom].y) bottom = k;
  }
  // Two walks lead from the top corner to the bottom one, round opposite sides. Adding 3 modulo 4
  // steps back by one, so from corner 0 the second walk goes to corner 3.
  struct chain {
    int at, dir;
    double slope = 0;
  } chains[2] = {{top, 1}, {top, 3}};
  auto next = [](int i, int dir) { return (i + dir) % 4; };
  // Rows lie strictly between the top and bottom corners: a quadrilateral from y 2.3 to 7.0 covers
  // rows 3 to 6.
  for (long v = (long)c[top].y + 1; (double)v < c[bottom].y; ++v) {
    double x[2];
    for (chain &ch : chains) {
      while (ch.at != bottom && c[next(ch.at, ch.dir)].y <= (double)v)
        ch.at = next(ch.at, ch.dir);
      const vertex3d &a = c[ch.at], &b = c[next(ch.at, ch.dir)];
      // A level edge keeps the former slope, which avoids a division by zero.
      if (b.y - a.y > 0) ch.slope = (b.x - a.x) / (b.y - a.y);
      x[&ch - chains] = a.x + ((double)v - a.y) * ch.slope;
    }
    if (v < 0 || v >= height) continue;
    // An edge between pixels is shared without overlap: a row from 2.3 to 6.8 fills columns 3 to
    // 6, and a neighbour that starts at 6.8 begins at 7.
    const long x0 = std::max((long)std::min(x[0], x[1]) + 1, 0L);
    const long x1 = std::min((long)std::max(x[0], x[1]), (long)width - 1);
    // The row's part of the source position, once per row.
    const double rx = t.m[4] * (double)v + t.m[12] + 0.5, ry = t.m[5] * (double)v + t.m[13] + 0.5;
    unsigned char *row = image + v * width;
    for (long px = x0; px <= x1; ++px) {
      const double sx = t.m[0] * (double)px + rx, sy = t.m[1] * (double)px + ry;
      // Written as a negated test so that NaN is rejected too. What passes truncates to a pixel
      // inside the source frame.
      if (!(sx > 0 && sx < (double)fw && sy > 0 && sy < (double)fh)) continue;
      const unsigned char value = src[(long)sy * fw + (long)sx];
      // In the panorama 0 means that no frame covers the pixel. Masked zeros are therefore left
      // unwritten, letting an earlier frame show through, while an unmasked zero is raised to 1 to
      // count as covered.
      if (masked) {
        if (value) row[px] = value;
      } else {
        row[px] = value ? value : 1;
      }
    }
  }
}

// Where a point of a frame whose column runs along e meets the boundary line
// through C along m, level with the point along that column. A column
// parallel to the boundary keeps the point.
vertex3d on_boundary(const vertex3d &P, const vertex3d &e, const vertex3d &C, const vertex3d &m) {
  const double me = m.dot(e);
  if (me == 0 || !std::isfinite(me)) return P;
  // s makes C + m s - P perpendicular to e. With e (0, 1), C (5, 5), m (0.1, 1) and P (0, 0), s is
  // -5 and the result (4.5, 0), level with P.
  const double s = (P - C).dot(e) / me;
  return C + m * s;
}

} // namespace

panorama_internals::panorama_internals(bool keep) : keep_size(keep) {
  // The functor must exist before the loop registers it. The list of watched resources is kept for
  // the destructor and for change_panorama_internals.
  change_functor =
      std::make_unique<pmf_functor<panorama_internals>>(this, &panorama_internals::change_panorama_internals);
  resource_t &r = *res;
  for (base_res_t *x : std::initializer_list<base_res_t *>{
           r.RES_BUF_FRAMES, r.RES_CORRECTED_POS, r.RES_CORRECTED_PRESSURE, r.RES_MASKED_DATA, r.RES_CMAP_CHANGED,
           r.RES_BUF_WIDTH, r.RES_BUF_HEIGHT, r.RES_XTRANS, r.RES_YTRANS, r.RES_ZTRANS, r.RES_AZIMUTH, r.RES_ELEVATION,
           r.RES_ROLL, r.RES_YSCALE, r.RES_XSCALE, r.RES_POS_REC})
    watch_resource(x, change_functor.get(), &watched);
  build_panorama();
}

panorama_internals::~panorama_internals() {
  // The functor points at this object, so it is unhooked before anything is torn down.
  if (change_functor) unwatch_resources(change_functor.get(), watched);
  delete_buffers();
  if (res) {
    res->RES_PANORAMA->write_no_changeprocs(nullptr);
    base_res_t::make_pending_writes_happen();
  }
}

// Width and height keep their values; panorama() returns null because valid is cleared.
void panorama_internals::delete_buffers() {
  frames.reset();
  frame_count = 0;
  image.reset();
  valid = false;
}

void panorama_internals::raise_redisplay() {
  res->RES_REDISPLAY_PANORAMA->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
}

void panorama_internals::change_panorama_internals() {
  // The image holds levels, and colours are applied when it is shown or saved, so a new colour map
  // alone leaves a valid panorama as it is. An invalid one is built again on any notification.
  for (base_res_t *x : watched)
    if (x != res->RES_CMAP_CHANGED && x->changed) valid = false;
  if (valid) return;
  build_panorama();
  raise_redisplay();
}

void panorama_internals::set_panorama_pressure(bool on) {
  if (on == pressure) return;
  pressure = on;
  build_panorama();
  raise_redisplay();
}

// Steps through 0, 1 and 2, which build_panorama takes as upright along the mean column direction,
// the first frame's, and the last frame's.
void panorama_internals::toggle_panorama_relative() {
  relative = (relative + 1) % 3;
  build_panorama();
  raise_redisplay();
}

// The caller provides room for four corners; they are left untouched when false is returned.
bool panorama_internals::bscan_intersection(long frame, vertex3d *corners) const {
  if (!frames || frame < 0 || frame >= frame_count) return false;
  std::copy(frames[(size_t)frame].corner, frames[(size_t)frame].corner + 4, corners);
  return true;
}

void panorama_internals::build_panorama() {
  panoramic = false;
  valid = false;
  // Read before the reset, because keep_size compares the new size with the last one. valid is set
  // again at the very end, so each early return leaves no panorama to show.
  const int previous_width = width, previous_height = height;
  width = height = 0;
  image.reset();
  frames.reset();
  frame_count = 0;
  if (!bufp) return;
  resource_t &r = *res;
  const bool masked = r.RES_MASKED_DATA->value > 0;
  const long n = (long)bufp->images.size();
  if (n <= 0) return;
  frames = allocate<panorama_frame_t>((size_t)n);
  if (!frames) return;
  frame_count = n;

  const long fw = r.RES_BUF_WIDTH->value, fh = r.RES_BUF_HEIGHT->value;
  const double XS = r.RES_XSCALE->value, YS = r.RES_YSCALE->value;
  const double cx = (double)(fw / 2), H = (double)fh;
  // A frame pixel is scaled to cm, then calibrated, then posed. The way back applies the inverses
  // in the opposite order.
  matrix16d calibration, inverse_calibration, scale, unscale;
  calibration.forward(r.RES_XTRANS->value, r.RES_YTRANS->value, r.RES_ZTRANS->value, r.RES_AZIMUTH->value,
                      r.RES_ELEVATION->value, r.RES_ROLL->value);
  inverse_calibration.inverse(r.RES_XTRANS->value, r.RES_YTRANS->value, r.RES_ZTRANS->value, r.RES_AZIMUTH->value,
                              r.RES_ELEVATION->value, r.RES_ROLL->value);
  scale[0] = XS;
  scale[5] = YS;
  unscale[0] = 1 / XS;
  unscale[5] = 1 / YS;
  image_correlation *correction = pressure ? r.RES_CORRELATION->value : nullptr;

  // Chaining: each frame's centre column projected into its predecessor's plane.
  const long poses = (long)bufp->positions.size();
  long first = -1, last = -1;
  vertex3d pA, pB, pd, A, B, d, rdir, sum, first_origin, last_origin;
  matrix16d previous_to_pixel;
  for (long i = 0; i < n && i < poses; ++i) {
    const counted_array_ptr<float> pose = correction ? correction->corrected_pos(i) : bufp->positioncp(i);
    if (!pose) continue; // a frame without a pose takes no part
    panorama_frame_t &f = frames[(size_t)i];
    matrix16d to_world, to_pixel;
    to_world.forward(pose.get());
    to_world = to_world * calibration * scale;
    to_pixel.inverse(pose.get());
    to_pixel = unscale * inverse_calibration * to_pixel;
    f.placed = true;
    // The first placed frame defines the plane: its pixels are the panorama's pixels, so its
    // centre column runs straight down from (cx, 0).
    if (first < 0) {
      first = i;
      A = {cx, 0, 0};
      B = {cx, H, 0};
      d = {0, 1, 0};
      rdir = {1, 0, 0};
      first_origin = to_world * vertex3d(0, 0, 0);
    } else {
      panorama_frame_t &p = frames[(size_t)last];
      vertex3d a = previous_to_pixel * (to_world * vertex3d(cx, 0, 0));
      vertex3d b = previous_to_pixel * (to_world * vertex3d(cx, H, 0));
      a.z = b.z = 0;
      A = p.transform * a;
      B = p.transform * b;
      d = (B - A).norm();
      // Perpendicular to the column: d (0, 1) gives (1, 0).
      rdir = vertex3d(d.y, -d.x, 0).norm();
      f.transform.set_x(rdir);
      f.transform.set_y(d);
      f.transform.set_z({0, 0, 1});
      // Chosen so that pixel (cx, 0) lands on A, since rdir cx + A - rdir cx = A.
      f.transform.set_t(A - rdir * cx);
      // The boundary passes through the mean of the four column ends along the mean direction.
      // Upright columns at x 100 and 110 meet at 105, and both frames take their corners from that
      // line, leaving no gap.
      const vertex3d C = (pA + pB + A + B) * 0.25, m = (pd + d) * 0.5;
      f.corner[0] = on_boundary(A, d, C, m);
      f.corner[1] = on_boundary(B, d, C, m);
      p.corner[2] = on_boundary(pB, pd, C, m);
      p.corner[3] = on_boundary(pA, pd, C, m);
    }
    sum += d;
    pA = A;
    pB = B;
    pd = d;
    // Replaced only after use, since the next frame is projected through its predecessor's matrix.
    previous_to_pixel = to_pixel;
    last_origin = to_world * vertex3d(0, 0, 0);
    last = i;
  }
  if (first < 0) return;

  // The outer halves of the end frames lie outside the sweep.
  panorama_frame_t &f0 = frames[(size_t)first], &fl = frames[(size_t)last];
  // The side to which the last column lies tells the direction of the sweep. A lone frame has A.x
  // equal to cx and takes the second branch, where its corners span the full width.
  if (A.x > cx) {
    f0.corner[0] = {0, 0, 0};
    f0.corner[1] = {0, H, 0};
    fl.corner[2] = B + rdir * cx;
    fl.corner[3] = A + rdir * cx;
  } else {
    f0.corner[0] = {2 * cx, 0, 0};
    f0.corner[1] = {2 * cx, H, 0};
    fl.corner[2] = B - rdir * cx;
    fl.corner[3] = A - rdir * cx;
  }

  // Panoramic when the chained sweep covers most of the distance travelled.
  const double Dw = (last_origin - first_origin).length() / XS;
  const double Dp = (fl.transform * vertex3d(0, 0, 0)).length();
  panoramic = Dp > 0.8 * Dw;

  if (relative != 1) {
    const vertex3d D = relative == 0 ? sum.norm() : d;
    const double len = std::sqrt(D.y * D.y + D.x * D.x);
    const double nrm = len > 0 ? len : 1;
    // R turns D onto the y axis: D (0.6, 0.8) goes to x 0.48 - 0.48 = 0 and y 0.36 + 0.64 = 1.
    // Transforms and corners are turned together so that they still agree.
    matrix16d R;
    R[0] = D.y / nrm;
    R[4] = -D.x / nrm;
    R[1] = D.x;
    R[5] = D.y;
    for (long i = first; i <= last; ++i) {
      panorama_frame_t &f = frames[(size_t)i];
      if (!f.placed) continue;
      f.transform = R * f.transform;
      for (vertex3d &c : f.corner)
        c = R * c;
    }
  }

  double minx = 1e10, miny = 1e10, maxx = -1e10, maxy = -1e10;
  for (long i = first; i <= last; ++i) {
    const panorama_frame_t &f = frames[(size_t)i];
    if (!f.placed) continue;
    for (const vertex3d &c : f.corner) {
      // A corner that is no number gives no image.
      if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
      minx = std::min(minx, c.x);
      maxx = std::max(maxx, c.x);
      miny = std::min(miny, c.y);
      maxy = std::max(maxy, c.y);
    }
  }
  double x0 = std::floor(minx), y0 = std::floor(miny);
  // Both end pixels count: x from 2.3 to 9.6 gives 10 - 2 + 1 = 9 columns. The limits are tested
  // as doubles, before the conversion to int.
  const double wd = std::ceil(maxx) - x0 + 1, hd = std::ceil(maxy) - y0 + 1;
  if (!(wd >= 1 && hd >= 1 && wd <= max_side && hd <= max_side)) return;
  width = (int)wd;
  height = (int)hd;
  // The image may grow but not shrink, with the content centred: going from 200 columns to 150
  // moves the origin by 25 and leaves 25 spare on each side.
  if (keep_size) {
    if (previous_height > height) {
      y0 -= (previous_height - height) / 2;
      height = previous_height;
    }
    if (previous_width > width) {
      x0 -= (previous_width - width) / 2;
      width = previous_width;
    }
  }
  for (long i = first; i <= last; ++i) {
    panorama_frame_t &f = frames[(size_t)i];
    if (!f.placed) continue;
    for (vertex3d &c : f.corner)
      c -= vertex3d(x0, y0, 0);
    // Shifted before the inversion, because the inverse has to start from final image pixels, as
    // fill does.
    f.transform[12] -= x0;
    f.transform[13] -= y0;
    f.transform = f.transform.invertT();
  }

  const size_t pixels = (size_t)((int64_t)width * (int64_t)height);
  image = allocate<unsigned char>(pixels);
  if (!image) return;
  std::memset(image.get(), 0, pixels);
  std::unique_ptr<unsigned char[]> buffer;
  // A correction without pressure changes the poses alone; the pixels are then the recorded ones.
  const bool corrected_frames = correction && correction->correct_pressure;
  if (corrected_frames) {
    buffer = allocate<unsigned char>((size_t)(fw * fh));
    if (!buffer) return;
  }
  const long images = (long)bufp->images.size();
  for (long i = first; i <= last && i < images; ++i) {
    const panorama_frame_t &f = frames[(size_t)i];
    if (!f.placed) continue;
    const unsigned char *src = nullptr;
    if (corrected_frames) {
      // Only the columns the quadrilateral reads (with a pixel to spare).
      double lo = 1e30, hi = -1e30;
      // The mapping is affine, so the corners hold the extreme columns. Extremes of 100.4 and
      // 131.7 ask for columns 98 to 133; one that is not finite falls back to the frame's edge.
      for (const vertex3d &c : f.corner) {
        const double sx = f.transform.m[0] * c.x + f.transform.m[4] * c.y + f.transform.m[12] + 0.5;
        lo = std::min(lo, sx);
        hi = std::max(hi, sx);
      }
      const long first_column = std::isfinite(lo) ? (long)std::max(lo - 2, 0.0) : 0;
      const long last_column = std::isfinite(hi) ? (long)std::min(hi + 2, (double)fw - 1) : fw - 1;
      correction->corrected_frame(i, buffer.get(), first_column, last_column);
      src = buffer.get();
    } else {
      const cip_t &im = bufp->images[(size_t)i];
      // fill reads anywhere within fw x fh, so a smaller image is passed over.
      if (!im.ptr || im.ptr->size < (int64_t)fw * fh) continue;
      if (im.ptr->pixels16) im.update();
      src = im.ptr->pixels;
    }
    if (!src) continue;
    // Frames are drawn in index order, so a later one overwrites an earlier one where they
    // overlap.
    fill(f.corner, f.transform, src, fw, fh, image.get(), width, height, masked);
  }
  valid = true;
}

void panorama_internals::panorama_file_name_chosen(const write_pass &pass, const wxString &name, wxBitmapType type) {
  // Without a panorama the picture is black, at least one pixel.
  const int w = std::max(width, 1), h = std::max(height, 1);
  std::unique_ptr<unsigned char[]> rgb = allocate<unsigned char>((size_t)w * (size_t)h * 3);
  if (!rgb) {
    wxLogError("Error allocating buffer for saving panorama image file.\n");
    return;
  }
  std::memset(rgb.get(), 0, (size_t)w * (size_t)h * 3);
  // A valid image has exactly w x h pixels, since both sides are then at least 1. Otherwise the
  // cleared buffer is saved as it stands.
  if (valid && image && colourmap) colourmap->map_to_rgb(image.get(), w, h, rgb.get(), w, h, 1);
  int error = 0;
  if (!write_rgb_image(pass, rgb.get(), w, h, nullptr, name, type, &error))
    log_file_error("Error writing panorama image file", "'" + name + "'", error);
}
