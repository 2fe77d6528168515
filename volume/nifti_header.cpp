#include "volume/nifti_header.h"

#include "volume/geometry_rule.h"
#include "volume/value_scale.h"
#include "volume/volume_limits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

template <typename T> T field(const unsigned char *h, size_t offset) {
  T v;
  std::memcpy(&v, h + offset, sizeof v);
  return v;
}

// The fields both layouts share, widened to the NIfTI-2 types.
struct wide_header {
  int64_t dim[8] = {};
  int datatype = 0;
  int bitpix = 0;
  double pixdim[4] = {};
  double vox_offset = 0; // NIfTI-1 keeps a float here; tested before it becomes an integer
  double scl_slope = 0, scl_inter = 0;
  int xyzt_units = 0;
  double cal_max = 0, cal_min = 0;
  int64_t glmax = 0, glmin = 0;
  int qform_code = 0, sform_code = 0;
  double quatern[3] = {};
  double qoffset[3] = {};
  double srow[3][4] = {};
};

wide_header widen(const unsigned char *h, bool nifti2) {
  wide_header w;
  if (nifti2) {
    for (int i = 0; i < 8; ++i)
      w.dim[i] = field<int64_t>(h, 16 + 8 * i);
    w.datatype = field<int16_t>(h, 12);
    w.bitpix = field<int16_t>(h, 14);
    for (int i = 0; i < 4; ++i)
      w.pixdim[i] = field<double>(h, 104 + 8 * i);
    w.vox_offset = (double)field<int64_t>(h, 168);
    w.scl_slope = field<double>(h, 176);
    w.scl_inter = field<double>(h, 184);
    w.cal_max = field<double>(h, 192);
    w.cal_min = field<double>(h, 200);
    w.qform_code = field<int32_t>(h, 344);
    w.sform_code = field<int32_t>(h, 348);
    for (int i = 0; i < 3; ++i) {
      w.quatern[i] = field<double>(h, 352 + 8 * i);
      w.qoffset[i] = field<double>(h, 376 + 8 * i);
      for (int j = 0; j < 4; ++j)
        w.srow[i][j] = field<double>(h, 400 + 32 * i + 8 * j);
    }
    w.xyzt_units = field<int32_t>(h, 500);
  } else {
    for (int i = 0; i < 8; ++i)
      w.dim[i] = field<int16_t>(h, 40 + 2 * i);
    w.datatype = field<int16_t>(h, 70);
    w.bitpix = field<int16_t>(h, 72);
    for (int i = 0; i < 4; ++i)
      w.pixdim[i] = field<float>(h, 76 + 4 * i);
    w.vox_offset = field<float>(h, 108);
    w.scl_slope = field<float>(h, 112);
    w.scl_inter = field<float>(h, 116);
    w.xyzt_units = field<unsigned char>(h, 123);
    w.cal_max = field<float>(h, 124);
    w.cal_min = field<float>(h, 128);
    w.glmax = field<int32_t>(h, 140);
    w.glmin = field<int32_t>(h, 144);
    w.qform_code = field<int16_t>(h, 252);
    w.sform_code = field<int16_t>(h, 254);
    for (int i = 0; i < 3; ++i) {
      w.quatern[i] = field<float>(h, 256 + 4 * i);
      w.qoffset[i] = field<float>(h, 268 + 4 * i);
      for (int j = 0; j < 4; ++j)
        w.srow[i][j] = field<float>(h, 280 + 16 * i + 4 * j);
    }
  }
  return w;
}

bool is_nifti2(const nifti_info &info) { return info.sizeof_hdr == (int64_t)nifti2_header_size; }

// NIfTI positions are right-anterior-superior; DICOM's are left-posterior-superior.
vertex3d ras_to_lps(const vertex3d &v) { return {-v.x, -v.y, v.z}; }

// The quaternion method's unit directions of the data axes (before the turn
// to left-posterior-superior).
void quaternion_axes(const wide_header &w, vertex3d *nx, vertex3d *ny, vertex3d *nz) {
  double b = w.quatern[0], c = w.quatern[1], d = w.quatern[2];
  const double u = b * b + c * c + d * d;
  double a;
  if (1.0 - u < 1e-71) {
    a = 0;
    const double r = std::sqrt(u);
    b /= r;
    c /= r;
    d /= r;
  } else {
    a = std::sqrt(1.0 - u);
  }
  matrix16d m;
  m.from_quat(a, b, c, d);
  *nx = m.get_x();
  *ny = m.get_y();
  *nz = m.get_z();
  if (w.pixdim[0] == -1.0) *nz = -*nz;
}

vertex3d sform_column(const wide_header &w, int j) { return {w.srow[0][j], w.srow[1][j], w.srow[2][j]}; }

// Cosine of the angle between two columns of the sform (0 for a zero column).
double column_cosine(const wide_header &w, int i, int j) {
  const vertex3d a = sform_column(w, i), b = sform_column(w, j);
  const double l = a.length() * b.length();
  return l > 0 ? std::fabs(a.dot(b)) / l : 0;
}

// Square pixels within the slices, but slices that are not at right angles
// to them: a gantry tilt's shear, which the frames can hold and a quaternion
// cannot. Axes that do not span space hold no tilt: the qform places them.
bool sform_sheared(const wide_header &w) {
  constexpr double square = 1e-4;
  return column_cosine(w, 0, 1) <= square && (column_cosine(w, 0, 2) > square || column_cosine(w, 1, 2) > square) &&
         axes_usable(sform_column(w, 0), sform_column(w, 1), sform_column(w, 2));
}

// Whether the quaternion method (with directions nx, ny, nz) and the affine
// place every voxel at the same point, up to the rounding of their numbers: a
// thousandth of the smallest voxel, and a millionth of the nearer origin's
// distance, so that an origin infinitely far off is never near. A number
// that is not one places nothing, so it never agrees.
bool forms_agree(const wide_header &w, const vertex3d &nx, const vertex3d &ny, const vertex3d &nz) {
  const vertex3d q[3] = {nx * w.pixdim[1], ny * w.pixdim[2], nz * w.pixdim[3]};
  double voxel = HUGE_VAL;
  for (int j = 0; j < 3; ++j)
    voxel = std::min(voxel, std::fabs(w.pixdim[j + 1]));
  const double tolerance = 1e-3 * voxel;
  for (int j = 0; j < 3; ++j)
    if (!((q[j] - sform_column(w, j)).length() <= tolerance)) return false;
  const vertex3d qo(w.qoffset[0], w.qoffset[1], w.qoffset[2]), so = sform_column(w, 3);
  return (qo - so).length() <= tolerance + 1e-6 * std::min(qo.length(), so.length());
}

// Whether the sform's rows and columns of voxels are at right angles, as the
// pixels of a frame are.
bool sform_square(const wide_header &w) { return column_cosine(w, 0, 1) <= 1e-4; }

// The voxel size along data axis j that the sform gives: the length of its
// column, or pixdim[j] where the two agree up to their rounding.
double sform_size(const wide_header &w, int j) {
  const double length = sform_column(w, j).length(), given = w.pixdim[j + 1];
  return std::fabs(length / given - 1) <= 1e-6 ? given : length;
}

// False, with the sform's axes in out, when the affine method is chosen and
// its axes do not point three different ways, or (with no qform to place
// them instead) its rows and columns of voxels are not at right angles.
// size[1..3]: the voxel sizes, pixdim's unless the sform places the voxels.
bool orient(const wide_header &w, nifti_info *out, double size[4]) {
  out->nx = {1, 0, 0};
  out->ny = {0, 1, 0};
  out->nz = {0, 0, 1};
  out->offset = {0, 0, 0};
  if (out->analyze) return true;
  const int q = w.qform_code, s = w.sform_code;
  const bool both = q >= 1 && s >= 1;
  vertex3d qx, qy, qz;
  quaternion_axes(w, &qx, &qy, &qz);
  // With both set, a sheared affine places the frames where the quaternion
  // cannot; otherwise the codes choose.
  out->sheared_sform = both && sform_sheared(w);
  if (q <= 0 && s <= 0) {
    // identity directions, zero offset
  } else if ((q <= 0 && s >= 1) || (q >= 2 && s == 1 && sform_square(w)) || out->sheared_sform) {
    // An sform sheared within its slices places pixels no frame can hold:
    // with a qform, the qform places them instead.
    out->by_sform = true;
    for (int j = 0; j < 3; ++j)
      out->sform_axes[j] = sform_column(w, j);
    if (!axes_usable(out->sform_axes[0], out->sform_axes[1], out->sform_axes[2])) return false;
    if (!sform_square(w)) {
      out->sform_shear_in_slice = true;
      return false;
    }
    for (int j = 0; j < 3; ++j)
      size[j + 1] = sform_size(w, j);
    out->nx = sform_column(w, 0) / size[1];
    out->ny = sform_column(w, 1) / size[2];
    out->nz = sform_column(w, 2) / size[3];
    out->offset = sform_column(w, 3) / out->fact;
  } else {
    out->nx = qx;
    out->ny = qy;
    out->nz = qz;
    out->offset = vertex3d(w.qoffset[0], w.qoffset[1], w.qoffset[2]) / out->fact;
  }
  out->forms_disagree = both && !out->sheared_sform && !forms_agree(w, qx, qy, qz);
  out->nx = ras_to_lps(out->nx);
  out->ny = ras_to_lps(out->ny);
  out->nz = ras_to_lps(out->nz);
  out->offset = ras_to_lps(out->offset);
  out->oriented = q == 1 || s == 1;
  return true;
}

// A NIfTI magic: "n+" (single file) or "ni" (pair), a version digit, a zero.
bool nifti_magic(const unsigned char *m) { return m[0] == 'n' && m[3] == 0 && (m[1] == '+' || m[1] == 'i'); }

} // namespace

bool nifti_big_endian_size(const unsigned char *h) {
  const uint32_t size = uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
  return size == 348 || size == 540;
}

nifti_status recognise_nifti_header(const unsigned char *h, size_t n, bool compressed, nifti_info *out) {
  *out = nifti_info{};
  // A big-endian header is known by its size and its marks, whose bytes
  // keep their order (Analyze's extents aside).
  if (n >= 8 && nifti_big_endian_size(h)) {
    out->sizeof_hdr = h[2] << 8 | h[3];
    const bool marked =
        out->sizeof_hdr == 540
            ? nifti_magic(h + 4)
            : n >= nifti1_header_size &&
                  (nifti_magic(h + 344) || (h[32] == 0 && h[33] == 0 && h[34] == 0x40 && h[35] == 0 && h[38] == 'r'));
    return marked ? nifti_status::big_endian : nifti_status::not_format;
  }
  if (n == nifti1_header_size && field<int32_t>(h, 0) == 348) {
    out->sizeof_hdr = 348;
  } else if (n == nifti2_header_size && field<int32_t>(h, 0) == 540) {
    out->sizeof_hdr = 540;
  } else {
    return nifti_status::not_format;
  }
  const unsigned char *magic = h + (is_nifti2(*out) ? 4 : 344);
  std::memcpy(out->magic, magic, 4);
  if (!is_nifti2(*out)) {
    out->extents = field<int32_t>(h, 32);
    out->regular = h[38];
  }
  if (nifti_magic(magic)) {
    out->nii = true;
    out->separate_img = magic[1] == 'i';
  } else if (!is_nifti2(*out) && out->extents == 16384 && out->regular == 'r') {
    out->analyze = true;
    out->separate_img = true;
  } else {
    return nifti_status::no_magic;
  }
  // Detached pixels beside a compressed header have no agreed name.
  if (compressed && out->separate_img) return nifti_status::compressed_pair;
  return nifti_status::ok;
}

nifti_status interpret_nifti_header(const unsigned char *h, size_t n, nifti_info *out) {
  wide_header w = widen(h, is_nifti2(*out));

  if (out->nii) {
    // Only a slope of 0 or NaN (nibabel's mark of unscaled data) means no
    // scale; a negative slope scales as any other. An infinite slope, or a
    // slope whose intercept is not finite, is no usable scale either: the data
    // is read unscaled and the caller says why.
    const bool scaled = w.scl_slope != 0 && !std::isnan(w.scl_slope);
    out->scale_unusable = std::isinf(w.scl_slope) || (scaled && !std::isfinite(w.scl_inter));
    out->file_slope = scaled && !out->scale_unusable ? w.scl_slope : 1;
    out->file_inter = scaled && !out->scale_unusable ? w.scl_inter : 0;
    if (w.cal_max > w.cal_min) {
      out->winc = (w.cal_max + w.cal_min) / 2;
      out->winw = w.cal_max - w.cal_min;
    }
    // Limits that are not finite, or so far apart that the width is not, give
    // the default window as unset ones do.
    out->window_unusable = !std::isfinite(w.cal_max) || !std::isfinite(w.cal_min) || !std::isfinite(out->winc) ||
                           !std::isfinite(out->winw);
    if (out->window_unusable || !(w.cal_max > w.cal_min)) {
      out->winc = 1000;
      out->winw = 4000;
    }
  } else {
    out->file_slope = 1;
    out->file_inter = 0;
    // 64-bit sums: two large 32-bit values must not overflow.
    out->winc = (double)((w.glmin + w.glmax) / 2);
    out->winw = (double)(w.glmax - w.glmin);
  }

  std::copy(w.dim, w.dim + 8, out->dim);
  // Dimensions beyond the third of one sample each leave a volume.
  int64_t dims = w.dim[0];
  if (dims > 3 && dims <= 7 && std::all_of(w.dim + 4, w.dim + dims + 1, [](int64_t d) { return d == 1; })) dims = 3;
  if (dims != 3) return nifti_status::not_3d;
  // The datatype says how the samples are read (as nibabel reads them);
  // bitpix only repeats their width, and a bitpix that does not fit it is named.
  const int t = w.datatype;
  const int type_bits = t == 2 || t == 256 ? 8 : t == 4 || t == 512 ? 16 : t == 8 || t == 16 ? 32 : 0;
  out->datatype = t;
  if (type_bits == 0) return nifti_status::bad_type;
  out->bitpix = w.bitpix;
  out->bitpix_unfit = w.bitpix != type_bits;

  out->xpixels = w.dim[1];
  out->ypixels = w.dim[2];
  out->frames = w.dim[3];
  if (!volume_limits::sizes_ok(out->xpixels, out->ypixels, out->frames)) return nifti_status::bad_sizes;
  // Lengths are in the spatial unit of xyzt_units (its low three bits; the
  // time unit lies above them): metres, micrometres, else millimetres.
  const int space_unit = w.xyzt_units & 7;
  out->fact = space_unit == 1 ? 0.01 : space_unit == 3 ? 10000 : 10;
  // A negative voxel size is taken by its magnitude, as nibabel takes it; one
  // that is 0, too small to keep or not a number is refused.
  for (int j = 1; j <= 3; ++j) {
    const double given = w.pixdim[j];
    if (given < 0) {
      if (out->negative_pixdim == 0) {
        out->negative_pixdim = j;
        out->negative_value = given;
      }
      w.pixdim[j] = -given;
    }
    if (!spacing_usable(w.pixdim[j] * 10 / out->fact)) {
      out->unusable_pixdim = j;
      out->unusable_value = given;
      return nifti_status::bad_geometry;
    }
  }
  out->oriented = false;
  double size[4] = {0, w.pixdim[1], w.pixdim[2], w.pixdim[3]};
  if (!orient(w, out, size)) return nifti_status::bad_geometry;
  out->xscale = size[1] / out->fact;
  out->yscale = size[2] / out->fact;
  out->zscale = size[3] / out->fact;

  // vox_offset is a float in NIfTI-1: tested before it becomes an integer.
  int64_t vox;
  if (!volume_limits::whole_in_range(w.vox_offset, -(int64_t(1) << 40), int64_t(1) << 40, &vox))
    return nifti_status::bad_sizes;
  if (vox >= 0) {
    out->abs_offset = vox;
    out->rel_offset = 0;
  } else {
    out->rel_offset = -vox;
    out->abs_offset = 0;
  }
  if (out->nii && !out->separate_img && out->abs_offset < out->sizeof_hdr + 4) {
    out->abs_offset = out->sizeof_hdr + 4;
    out->rel_offset = 0;
  }

  out->datasize = type_bits / 8;
  out->datasigned = t == 4 || t == 8 || t == 256;
  out->datafloat = t == 16;
  // Signed and float samples are stored with 32768 added, signed bytes with 128.
  const double shift = out->datasize == 1 ? (out->datasigned ? 128 : 0) : out->datasigned || out->datafloat ? 32768 : 0;
  out->hum = out->file_slope;
  out->hub = out->file_inter - shift * out->file_slope;
  // A slope so large that the range of stored values does not come out
  // finite is no usable scale either.
  if (!std::isfinite(out->hub) || !std::isfinite(65535 * out->hum + out->hub)) {
    out->scale_unusable = true;
    out->file_slope = 1;
    out->file_inter = 0;
    out->hum = 1;
    out->hub = -shift;
  }
  const bool earlier_scaled = w.scl_slope > 0 && !out->scale_unusable;
  out->earlier_hum = earlier_scaled ? w.scl_slope : 1;
  out->earlier_hub = (earlier_scaled ? w.scl_inter : 0) - shift * out->earlier_hum;
  // A negative slope on 16-bit samples: the store holds them turned round, so
  // that its values rise with the data's, every one as exactly as before.
  if (out->datasize == 2 && out->file_slope < 0) {
    const double lo = out->datasigned ? -32768 : 0, top = lo + 65535;
    const value_scale s = scale_holding({{out->file_slope * top + out->file_inter,
                                          out->file_slope * lo + out->file_inter, out->file_slope, out->file_inter}});
    out->hum = s.step;
    out->hub = s.base;
  }
  // And 8-bit ones are turned round: 255 - q stands for the stored value q.
  if (out->datasize == 1 && out->hum < 0) {
    out->turned8 = true;
    out->unturned_hum = out->hum;
    out->unturned_hub = out->hub;
    out->hub = 255 * out->hum + out->hub;
    out->hum = -out->hum;
  }
  out->slice_bytes = out->xpixels * out->ypixels * out->datasize; // within caps: no overflow
  int64_t last;
  if (!nifti_slice_position(*out, out->frames, &last)) return nifti_status::bad_sizes;
  (void)n;
  return nifti_status::ok;
}

bool nifti_skip_bytes(const nifti_info &info, int64_t count, int64_t *bytes) {
  using namespace volume_limits;
  int64_t stride;
  return checked_add(info.slice_bytes, info.rel_offset, &stride) && checked_mul(count, stride, bytes);
}

bool nifti_slice_position(const nifti_info &info, int64_t index, int64_t *position) {
  using namespace volume_limits;
  int64_t slices;
  return nifti_skip_bytes(info, index, &slices) && checked_add(info.abs_offset, slices, position);
}
