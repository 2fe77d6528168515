#include "volume/nifti_reader.h"

#include "volume/geometry_rule.h"

#include <wx/filename.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool read_exact(volume_stream &s, void *buffer, int64_t n) { return s.read(buffer, n) == n; }

// Reads the header from the start of the open stream: 348 bytes, or, when
// they do not announce themselves, 540 from the start again.
nifti_status read_header(volume_stream &s, const wxString &path, bool gz, nifti_info *info) {
  unsigned char h[nifti2_header_size];
  if (read_exact(s, h, nifti1_header_size)) {
    int32_t size;
    std::memcpy(&size, h, 4);
    if (size == 348) {
      const nifti_status st = recognise_nifti_header(h, nifti1_header_size, gz, info);
      return st == nifti_status::ok ? interpret_nifti_header(h, nifti1_header_size, info) : st;
    }
  }
  if (!s.open(path, gz) || !read_exact(s, h, nifti2_header_size)) return nifti_status::not_format;
  const nifti_status st = recognise_nifti_header(h, nifti2_header_size, gz, info);
  return st == nifti_status::ok ? interpret_nifti_header(h, nifti2_header_size, info) : st;
}

} // namespace

void nifti_reader::close() {
  stream.close();
  last_frame = 10000;
  open_path.clear();
}

// The load reads no further than the end of its last slice: a compressed file
// is inflated in one pass only when it holds no more than that. (The count may
// grow between the header read and the first frame.)
void nifti_reader::expect_slices(int64_t slices) {
  int64_t last = 0, one = 0;
  if (slices > 0 && nifti_slice_position(info, slices - 1, &last) && nifti_skip_bytes(info, 1, &one))
    stream.expect_end(last + one);
}

nifti_open_status nifti_reader::open_at(const wxString &path, int64_t index, int64_t slices) {
  // Only the file the stream belongs to continues: a call for another file,
  // after a load that stopped early, must not read the old one.
  if (stream.is_open() && index > last_frame && path == open_path) {
    expect_slices(slices);
    int64_t bytes = 0;
    if (index > last_frame + 1 && (!nifti_skip_bytes(info, index - last_frame - 1, &bytes) || !stream.skip(bytes))) {
      close();
      return nifti_open_status::read_failed;
    }
    return nifti_open_status::ok;
  }

  close();
  const wxFileName name(path);
  const bool gz = name.GetExt() == "gz";
  if (!stream.open(path, gz)) return nifti_open_status::not_format;
  const nifti_status st = read_header(stream, path, gz, &info);
  if (st != nifti_status::ok) {
    close();
    switch (st) {
    case nifti_status::not_3d:
      return nifti_open_status::not_3d;
    case nifti_status::bad_type:
      return nifti_open_status::bad_type;
    case nifti_status::bad_sizes:
      return nifti_open_status::bad_sizes;
    case nifti_status::bad_geometry:
      return nifti_open_status::bad_geometry;
    case nifti_status::no_magic:
      return nifti_open_status::no_magic;
    default:
      return nifti_open_status::not_format;
    }
  }

  if (info.separate_img) {
    wxFileName img(name);
    img.SetExt("img");
    data_file = img.GetFullName();
    stream.close();
    if (!is_regular_file(img.GetFullPath()) || !stream.open(img.GetFullPath(), false)) {
      close();
      return nifti_open_status::no_data_file;
    }
  }
  // The data must be able to hold the first slice: buffers of the size a
  // header claims are made only for a file that could fill one.
  int64_t first_end;
  if (!nifti_slice_position(info, 1, &first_end) || !stream.could_hold(first_end)) {
    close();
    return nifti_open_status::bad_sizes;
  }
  if (index < 0) {
    close();
    return nifti_open_status::ok;
  }

  expect_slices(slices);
  int64_t position;
  if (!nifti_slice_position(info, index, &position) || !stream.skip(position - stream.position())) {
    close();
    return nifti_open_status::read_failed;
  }
  last_frame = index - 1;
  open_path = path;
  return nifti_open_status::ok;
}

wxString nifti_geometry_refusal(const nifti_info &info, const wxString &name) {
  if (info.unusable_pixdim > 0)
    return wxString::Format("The NIfTI or Analyze file '%s' gives a voxel size pixdim[%d] of %s mm: voxel sizes must "
                            "be " SPACING_RULE_TEXT ".",
                            name, info.unusable_pixdim, number_text(info.unusable_value));
  return wxString::Format("The NIfTI file '%s' has an sform whose axes %s do not point three different ways.", name,
                          axes_text(info.sform_axes[0], info.sform_axes[1], info.sform_axes[2]));
}

unsigned short nifti_float_to_stored(float v, bool *out_of_range) {
  if (v < -32768.0f || v > 32767.0f) *out_of_range = true;
  const float r = roundf(v + 32768.0f);
  // Past 2^62 a float is a multiple of 2^16, so its low 16 bits are 0; NaN and
  // infinities have no bits to give.
  if (!std::isfinite(r) || std::fabs(r) >= 4.6e18f) return 0;
  return (unsigned short)((uint64_t)(int64_t)r & 0xFFFF);
}

nifti_slice_result nifti_reader::read_slice(unsigned short *pixels16, unsigned char *pixels8) {
  nifti_slice_result res;
  const int64_t w = info.xpixels, h = info.ypixels;
  // The gap before every slice (Analyze's negative vox_offset), the first included.
  const bool gap_ok = stream.skip(info.rel_offset);
  int64_t row = 0;
  if (!gap_ok) {
    if (info.datasize == 1 && pixels8) std::memset(pixels8, 0, (size_t)(w * h));
    if (info.datasize != 1 && pixels16) std::memset(pixels16, 0, (size_t)(w * h) * 2);
    close();
    return res;
  }
  if (info.datasize == 1) {
    if (!pixels8) return res;
    for (; row < h; ++row)
      if (!read_exact(stream, pixels8 + row * w, w)) break;
    if (row < h) std::memset(pixels8 + row * w, 0, (size_t)((h - row) * w));
  } else if (info.datasize == 2) {
    if (!pixels16) return res;
    for (; row < h; ++row)
      if (!read_exact(stream, pixels16 + row * w, 2 * w)) break;
    if (row < h) std::memset(pixels16 + row * w, 0, (size_t)((h - row) * w) * 2);
    if (info.datasigned)
      for (int64_t i = 0; i < row * w; ++i)
        pixels16[i] ^= 0x8000;
  } else {
    if (!pixels16) return res;
    std::vector<uint32_t> buf((size_t)w);
    for (; row < h; ++row) {
      if (!read_exact(stream, buf.data(), 4 * w)) break;
      unsigned short *out = pixels16 + row * w;
      if (info.datafloat) {
        for (int64_t i = 0; i < w; ++i) {
          float v;
          std::memcpy(&v, &buf[(size_t)i], 4);
          out[i] = nifti_float_to_stored(v, &res.out_of_range);
        }
      } else {
        for (int64_t i = 0; i < w; ++i) {
          const int64_t v = (int32_t)buf[(size_t)i];
          if (v < -32768 || v > 32767) res.out_of_range = true;
          out[i] = (unsigned short)((v + 32768) & 0xFFFF);
        }
      }
    }
    if (row < h) std::memset(pixels16 + row * w, 0, (size_t)((h - row) * w) * 2);
  }
  res.ok = row == h;
  if (res.ok) ++last_frame;
  return res;
}
