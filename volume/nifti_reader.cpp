#include "volume/nifti_reader.h"

#include "core/ordered_workers.h"
#include "volume/float_samples.h"
#include "volume/geometry_rule.h"
#include "volume/raw_file.h"
#include "volume/reader_common.h"
#include "volume/value_scale.h"
#include "volume/volume_limits.h"

#include <wx/filename.h>

#include <algorithm>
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
    if (size == 348 || nifti_big_endian_size(h)) {
      const nifti_status st = recognise_nifti_header(h, nifti1_header_size, gz, info);
      return st == nifti_status::ok ? interpret_nifti_header(h, nifti1_header_size, info) : st;
    }
  }
  if (!s.open(path, gz) || !read_exact(s, h, nifti2_header_size)) return nifti_status::not_format;
  const nifti_status st = recognise_nifti_header(h, nifti2_header_size, gz, info);
  return st == nifti_status::ok ? interpret_nifti_header(h, nifti2_header_size, info) : st;
}

// The detached data file of a header at `path`: its extension "img" in the
// case of the header's own, letter by letter ("HDR" gives "IMG", "Hdr"
// "Img"); else in small letters or in capitals, whichever is there.
wxString data_file_of(const wxString &path) {
  wxFileName img(path);
  const wxString ext = img.GetExt();
  wxString cased = "img";
  for (size_t i = 0; i < cased.length() && i < ext.length(); ++i)
    if (wxIsupper(ext[i])) cased[i] = wxToupper(cased[i]);
  for (const wxString &e : {cased, wxString("img"), wxString("IMG")}) {
    img.SetExt(e);
    if (is_regular_file(img.GetFullPath())) return img.GetFullPath();
  }
  img.SetExt(cased);
  return img.GetFullPath();
}

// Whether the file's last extension is "gz", in any case.
bool gzip_name(const wxFileName &name) { return name.GetExt().Lower() == "gz"; }

// Adds the 32-bit integer samples of `bytes` bytes at p to *tally, counting
// in locals: the bytes read could otherwise be the tally's own, to the
// compiler. Every one is a finite whole number.
void tally_int_samples(const unsigned char *p, int64_t bytes, sample_tally *tally) {
  sample_tally t = *tally;
  for (int64_t i = 0; i + 4 <= bytes; i += 4) {
    int32_t s;
    std::memcpy(&s, p + i, 4);
    t.lo = std::min(t.lo, (double)s);
    t.hi = std::max(t.hi, (double)s);
  }
  *tally = t;
}

} // namespace

void nifti_reader::close() {
  stream.close();
  plain_data.reset();
  last_frame = 10000;
  open_path.clear();
}

bool nifti_reader::pass_slice(const wxString &path, int64_t index, int64_t *at) {
  if (!stream.is_open() || stream.compressed() || index <= last_frame || path != open_path) return false;
  int64_t gap = 0, past = 0;
  if (index > last_frame + 1 && !nifti_skip_bytes(info, index - last_frame - 1, &gap)) return false;
  if (!volume_limits::checked_add(gap, info.rel_offset, &past) ||
      !volume_limits::checked_add(past, info.slice_bytes, &past))
    return false;
  if (!plain_data) plain_data = stream.plain_file();
  const int64_t start = stream.position() + gap + info.rel_offset;
  if (!plain_data || !stream.skip(past)) return false;
  *at = start;
  last_frame = index;
  return true;
}

// The load reads no further than the end of its last slice: a compressed file
// is inflated in one pass only when it holds no more than that. (The count may
// grow between the header read and the first frame.)
void nifti_reader::expect_slices(int64_t slices) {
  int64_t last = 0, one = 0;
  if (slices > 0 && nifti_slice_position(info, slices - 1, &last) && nifti_skip_bytes(info, 1, &one))
    stream.expect_end(last + one);
}

nifti_open_status nifti_reader::open_at(const wxString &path, int64_t index, int64_t slices, bool pick_store) {
  surveyed_now = false;
  // Only the file the stream belongs to continues: a call for another file,
  // after a load that stopped early, must not read the old one.
  if (stream.is_open() && index > last_frame && path == open_path) {
    expect_slices(slices);
    int64_t stride = 0;
    if (!nifti_skip_bytes(info, 1, &stride) || !skip_to_slice(stream, &last_frame, index, stride)) {
      close();
      return nifti_open_status::read_failed;
    }
    return nifti_open_status::ok;
  }

  close();
  const wxFileName name(path);
  const bool gz = gzip_name(name);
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
    case nifti_status::big_endian:
      return nifti_open_status::big_endian;
    case nifti_status::compressed_pair:
      return nifti_open_status::compressed_pair;
    default:
      return nifti_open_status::not_format;
    }
  }

  wxString pixels_path = path;
  if (info.separate_img) {
    pixels_path = data_file_of(path);
    data_file = wxFileName(pixels_path).GetFullName();
    stream.close();
    if (!is_regular_file(pixels_path) || !stream.open(pixels_path, false)) {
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
  if (pick_store && info.datasize == 4) survey_samples(pixels_path, gz && !info.separate_img);
  turned.reset();
  if (info.datasize == 2 && info.file_slope < 0) {
    auto table = std::make_shared<std::vector<unsigned short>>(65536);
    for (int u = 0; u < 65536; ++u)
      (*table)[(size_t)u] = nifti_sample_to_stored(info.datasigned ? (double)(int16_t)u : (double)u, info, nullptr);
    turned = std::move(table);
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

namespace {

wxString geometry_refusal(const nifti_info &info, const wxString &name) {
  if (info.unusable_pixdim > 0)
    return wxString::Format("The NIfTI or Analyze file '%s' gives a voxel size pixdim[%d] of %s mm: voxel sizes must "
                            "be " SPACING_RULE_TEXT ".",
                            name, info.unusable_pixdim, number_text(info.unusable_value));
  if (info.sform_shear_in_slice)
    return wxString::Format("The NIfTI file '%s' has an sform whose rows and columns of voxels, %s, are not at right "
                            "angles: its slices cannot be placed.",
                            name, vector_text(info.sform_axes[0]) + " and " + vector_text(info.sform_axes[1]));
  return wxString::Format("The NIfTI file '%s' has an sform whose axes %s do not point three different ways.", name,
                          axes_text(info.sform_axes[0], info.sform_axes[1], info.sform_axes[2]));
}

// The dimension beyond the third that holds more than one sample, named.
wxString dimension_refusal(const nifti_info &info, const wxString &name) {
  const wxString lead =
      wxString::Format("The NIfTI or Analyze file '%s' gives dim[0] %lld", name, (long long)info.dim[0]);
  const char *const only = "Kelmorant reads volumes of three axes in space only.";
  for (int k = 4; k <= 7 && k <= info.dim[0]; ++k)
    if (info.dim[k] != 1)
      return lead + wxString::Format(" with dim[%d] %lld: its axis %d is no axis in space, and %s", k,
                                     (long long)info.dim[k], k, only);
  return lead + ": " + only;
}

wxString type_refusal(const nifti_info &info, const wxString &name) {
  struct named {
    int datatype;
    const char *what;
  };
  static const named types[] = {{1, "single bits"},
                                {32, "complex numbers"},
                                {64, "64-bit floats"},
                                {128, "RGB colours"},
                                {768, "32-bit unsigned whole numbers"},
                                {1024, "64-bit whole numbers"},
                                {1280, "64-bit unsigned whole numbers"},
                                {1536, "128-bit floats"},
                                {1792, "complex numbers"},
                                {2048, "complex numbers"},
                                {2304, "RGBA colours"}};
  wxString given = wxString::Format("%d", info.datatype);
  for (const named &t : types)
    if (t.datatype == info.datatype) given += wxString::Format(" (%s)", t.what);
  return wxString::Format(
      "The NIfTI or Analyze file '%s' gives datatype %s: Kelmorant reads the datatypes 2, 4, 8, 16, "
      "256 and 512 (whole numbers of 8, 16 or 32 bits, and 32-bit floats) only.",
      name, given);
}

// A mark as the messages give it: its printable characters.
wxString mark_text(const unsigned char *m, size_t n) {
  wxString t;
  for (size_t i = 0; i < n && m[i] != 0; ++i)
    t += m[i] >= 32 && m[i] < 127 ? wxString(wxUniChar(m[i])) : wxString::Format("\\x%02x", m[i]);
  return t;
}

} // namespace

wxString nifti_refusal(nifti_open_status st, const nifti_reader &reader, const wxString &name) {
  const nifti_info &info = reader.info;
  switch (st) {
  case nifti_open_status::not_3d:
    return dimension_refusal(info, name);
  case nifti_open_status::bad_type:
    return type_refusal(info, name);
  case nifti_open_status::bad_sizes:
    return wxString::Format("The NIfTI or Analyze file '%s' declares sizes or offsets out of range.", name);
  case nifti_open_status::bad_geometry:
    return geometry_refusal(info, name);
  case nifti_open_status::no_data_file:
    return wxString::Format("The detached NIfTI or Analyze data file '%s' does not exist or is not openable.",
                            reader.data_file);
  case nifti_open_status::big_endian:
    return wxString::Format("The NIfTI or Analyze file '%s' gives sizeof_hdr %lld in big-endian byte order: Kelmorant "
                            "reads NIfTI and Analyze files in little-endian byte order only.",
                            name, (long long)info.sizeof_hdr);
  case nifti_open_status::compressed_pair:
    return wxString::Format(
        "The NIfTI or Analyze file '%s' is compressed and gives %s, the header of a pair whose data "
        "lie in a file of their own: Kelmorant reads such headers and data files uncompressed only.",
        name,
        info.nii ? "magic '" + mark_text(info.magic, 4) + "'"
                 : wxString::Format("extents %d and regular 'r'", info.extents));
  case nifti_open_status::no_magic:
    return wxString::Format("The NIfTI or Analyze file '%s' gives extents %d and no NIfTI magic: Kelmorant reads "
                            "Analyze 7.5 headers of extents 16384 (and regular 'r') and NIfTI headers with their "
                            "magic only.",
                            name, info.extents);
  case nifti_open_status::read_failed:
    return "Unable to read data from NIfTI or Analyze file.";
  case nifti_open_status::not_format:
  case nifti_open_status::ok:
    break;
  }
  return wxString();
}

bool nifti_header_name(const wxString &name) {
  wxFileName f(name);
  if (gzip_name(f)) f = wxFileName(f.GetPathWithSep() + f.GetName());
  const wxString ext = f.GetExt().Lower();
  return ext == "nii" || ext == "hdr";
}

namespace {

sample_store store_of(const nifti_info &info) {
  return sample_store(info.file_slope, info.file_inter, info.hum, info.hub);
}

} // namespace

unsigned short nifti_sample_to_stored(double v, const nifti_info &info, bool *out_of_range) {
  bool out = false;
  const unsigned short stored = store_of(info)(v, &out);
  if (out_of_range && out) *out_of_range = true;
  return stored;
}

// Every sample, looked at before any slice is stored: the range of the data
// values, whether all lie on the file's scale's grid of whole samples, and how
// many are not numbers. The store then holds that range (the plain offset
// form when it holds it exactly); a volume cut short holds what it has. A
// compressed file's samples are looked at where the open stream holds them
// inflated, once for the survey and the slices alike; a plain file's are
// read at their offsets. Both are looked at on every core, in runs of slices whose
// tallies join in order up to the first slice cut short (the extremes, the
// counts and whether all are whole come out the same in any order). Any
// other file goes through a stream of its own, in order.
void nifti_reader::survey_samples(const wxString &pixels_path, bool gz) {
  const auto look = [&](const unsigned char *p, int64_t bytes, sample_tally *t) {
    if (info.datafloat)
      tally_float_samples(p, bytes / 4, t);
    else
      tally_int_samples(p, bytes, t);
  };
  // The survey reads every slice of the volume, and only those.
  expect_slices(info.frames);
  const unsigned char *held = nullptr;
  const int64_t held_bytes = stream.ahead(&held), here = stream.position();
  sample_tally all;
  // A plain file is read at offsets, for the survey and the slices read on
  // the load's workers alike.
  if (held_bytes <= 0 && !gz && !plain_data) plain_data = stream.plain_file();
  if (held_bytes <= 0 && (gz || !plain_data)) {
    volume_stream s;
    if (!s.open(pixels_path, gz)) return;
    int64_t end = 0, one = 0;
    if (nifti_slice_position(info, info.frames - 1, &end) && nifti_skip_bytes(info, 1, &one)) s.expect_end(end + one);
    std::vector<unsigned char> chunk;
    for (int64_t k = 0; k < info.frames; ++k) {
      int64_t at;
      if (!nifti_slice_position(info, k, &at) || !s.skip(at + info.rel_offset - s.position())) break;
      int64_t left = info.slice_bytes;
      bool ended = false;
      while (left > 0 && !ended) {
        chunk.resize((size_t)std::min<int64_t>(left, 1 << 20));
        const int64_t got = s.read(chunk.data(), (int64_t)chunk.size()) / 4 * 4;
        ended = got < (int64_t)chunk.size();
        left -= got;
        look(chunk.data(), got, &all);
      }
      if (ended) break;
    }
  } else {
    // Slice k's samples as far as the data holds them; false when it is cut
    // short, so that no later slice counts.
    const auto look_slice = [&](int64_t k, sample_tally *t) {
      int64_t at;
      if (!nifti_slice_position(info, k, &at)) return false;
      at += info.rel_offset;
      if (held_bytes > 0) {
        if (at < here || at - here >= held_bytes) return false;
        const int64_t got = std::min(info.slice_bytes, held_bytes - (at - here));
        look(held + (at - here), got, t);
        return got == info.slice_bytes;
      }
      file_slice_bytes bytes(*plain_data, at);
      for (int64_t left = info.slice_bytes; left > 0;) {
        const unsigned char *p = nullptr;
        const int64_t want = std::min<int64_t>(left, 1 << 18), got = bytes.next(want, &p);
        look(p, got / 4 * 4, t);
        if (got < want) return false;
        left -= got;
      }
      return true;
    };
    struct run_tally {
      sample_tally tally;
      bool whole = true; // every slice of the run was there
    };
    const unsigned threads = load_thread_count();
    const int64_t runs = std::min<int64_t>(info.frames, 8 * (int64_t)threads);
    std::vector<run_tally> tallies((size_t)runs);
    run_parallel((long)runs, threads, [&](long r) {
      run_tally &t = tallies[(size_t)r];
      for (int64_t k = info.frames * r / runs; k < info.frames * (r + 1) / runs && t.whole; ++k)
        t.whole = look_slice(k, &t.tally);
    });
    for (const run_tally &t : tallies) {
      all.lo = std::min(all.lo, t.tally.lo);
      all.hi = std::max(all.hi, t.tally.hi);
      all.whole = all.whole && t.tally.whole;
      all.not_finite += t.tally.not_finite;
      if (!t.whole) break;
    }
  }
  double lo = all.lo, hi = all.hi;
  const bool whole = all.whole;
  const int64_t not_finite = all.not_finite;
  if (lo > hi) lo = hi = 0; // no finite sample
  const double fs = info.file_slope, fi = info.file_inter;
  survey = nifti_survey{std::min(fs * lo, fs * hi) + fi, std::max(fs * lo, fs * hi) + fi, false, not_finite};
  // Samples that are not numbers are read as 0, which the store must hold too.
  std::vector<value_range> ranges = {{survey.lo, survey.hi, whole ? fs : 0, fi}};
  if (not_finite > 0) ranges.push_back({0, 0, whole ? fs : 0, 0});
  const value_scale plain{info.hum, info.hub};
  bool exact = true;
  const value_scale picked = scale_holding(ranges, &plain, &exact);
  info.hum = picked.step;
  info.hub = picked.base;
  survey.lost = !exact;
  surveyed_now = true;
}

nifti_slice_result nifti_land_slice(slice_bytes &bytes, const nifti_info &info, const unsigned short *turned,
                                    unsigned short *pixels16, unsigned char *pixels8) {
  nifti_slice_result res;
  const int64_t w = info.xpixels, h = info.ypixels;
  int64_t rows = 0;
  if (info.datasize == 1) {
    if (!pixels8) return res;
    // Signed bytes held 128 on; turned round under a negative slope.
    const unsigned char mask = (info.datasigned ? 0x80 : 0) ^ (info.turned8 ? 0xFF : 0);
    rows = land_rows(bytes, h, w, nullptr,
                     [&](const unsigned char *from, int64_t first, int64_t n) {
                       copy_held8(pixels8 + first * w, from, n * w, mask);
                     }) /
           w;
    if (rows < h) std::memset(pixels8 + rows * w, 0, (size_t)((h - rows) * w));
  } else if (info.datasize == 2) {
    if (!pixels16) return res;
    rows = land_rows(bytes, h, 2 * w, nullptr,
                     [&](const unsigned char *from, int64_t first, int64_t n) {
                       if (turned)
                         copy_table16(pixels16 + first * w, from, n * w, turned);
                       else
                         copy_held16(pixels16 + first * w, from, n * w, info.datasigned);
                     }) /
           (2 * w);
    if (rows < h) std::memset(pixels16 + rows * w, 0, (size_t)((h - rows) * w) * 2);
  } else {
    if (!pixels16) return res;
    const sample_store store = store_of(info);
    bool out_of_range = false;
    rows = land_rows(bytes, h, 4 * w, nullptr,
                     [&](const unsigned char *from, int64_t first, int64_t n) {
                       unsigned short *out = pixels16 + first * w;
                       bool out_here = false; // kept in a register, not through the closure
                       if (info.datafloat) {
                         out_here = store_float_samples(from, n * w, store, out);
                       } else {
                         for (int64_t i = 0; i < n * w; ++i) {
                           int32_t v;
                           std::memcpy(&v, from + 4 * i, 4);
                           out[i] = store(v, &out_here);
                         }
                       }
                       out_of_range |= out_here;
                     }) /
           (4 * w);
    res.out_of_range = out_of_range;
    if (rows < h) std::memset(pixels16 + rows * w, 0, (size_t)((h - rows) * w) * 2);
  }
  res.ok = rows == h;
  return res;
}

nifti_slice_result nifti_reader::read_slice(unsigned short *pixels16, unsigned char *pixels8) {
  const int64_t w = info.xpixels, h = info.ypixels;
  // The gap before every slice (Analyze's negative vox_offset), the first included.
  if (!stream.skip(info.rel_offset)) {
    if (info.datasize == 1 && pixels8) std::memset(pixels8, 0, (size_t)(w * h));
    if (info.datasize != 1 && pixels16) std::memset(pixels16, 0, (size_t)(w * h) * 2);
    close();
    return nifti_slice_result{};
  }
  read_slice_bytes bytes([&](void *to, int64_t n) { return stream.read(to, n); });
  const nifti_slice_result res = nifti_land_slice(bytes, info, turned ? turned->data() : nullptr, pixels16, pixels8);
  if (res.ok) ++last_frame;
  return res;
}
