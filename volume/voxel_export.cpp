// The loaded regular volume, the label volume of the objects' surfaces or one
// object's mask written as NIfTI-1 or NRRD. Every file is written whole to a
// temporary name and renamed into place, so a cancel or failure leaves any
// old file as it was.

#include "core/atomic_file.h"
#include "core/dynabuf.h"
#include "core/file_names.h"
#include "core/long_progress.h"
#include "core/ordered_workers.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "volume/chunked_gzip.h"
#include "volume/dicom_utility.h"
#include "volume/object_hooks.h"
#include "volume/voxel_export_header.h"

#include <wx/log.h>

#include <cstring>
#include <optional>

namespace {

export_volume describe_volume(int what, const float *pose) {
  export_volume v;
  v.width = res->RES_BUF_WIDTH->read(nullptr);
  v.height = res->RES_BUF_HEIGHT->read(nullptr);
  v.frames = res->RES_BUF_FRAMES->read(nullptr);
  matrix16d m;
  m.forward(pose);
  v.x = m.get_x();
  v.y = m.get_y();
  v.z = m.get_z();
  v.corner = m.get_t();
  v.xscale = res->RES_XSCALE->read(nullptr);
  v.yscale = res->RES_YSCALE->read(nullptr);
  v.zscale = res->RES_ZSCALE->read(nullptr);
  v.label = what != -2;
  if (what == -2 && res->RES_BUF_DICOM->read(nullptr) && !dicom_utility::dicom.eight_bit)
    v.samples = res->RES_DICOM_HUB->read(nullptr) == -32768 ? export_samples::signed16 : export_samples::unsigned16;
  v.hum = res->RES_DICOM_HUM->read(nullptr);
  v.hub = res->RES_DICOM_HUB->read(nullptr);
  v.win_centre = res->RES_DICOM_WIN_CENTRE->read(nullptr);
  v.win_width = res->RES_DICOM_WIN_WIDTH->read(nullptr);
  v.oriented = dicom_utility::dicom.oriented;
  return v;
}

// The first frame without the pixels the export writes, or -1.
long frame_without_pixels(const export_volume &v) {
  const int64_t pixels = (int64_t)v.width * v.height;
  for (long f = 0; f < v.frames; ++f) {
    const shared_image *im = f < (long)bufp->images.size() ? bufp->images[f].ptr : nullptr;
    if (!im) return f;
    if (v.samples != export_samples::eight_bit ? !im->pixels16
                                               : !im->pixels16 && (!im->pixels || (im->size > 0 && im->size < pixels)))
      return f;
  }
  return -1;
}

// Writes one frame's samples; the buffer is reused from frame to frame.
void frame_bytes(const export_volume &v, int what, long f, unsigned short offset, std::vector<unsigned char> &out) {
  const size_t pixels = (size_t)v.width * (size_t)v.height;
  if (what != -2) {
    out.assign(pixels, 0);
    const surface_rows_proc rows_of = volume_object_hooks().surface_rows;
    const long first = what >= 0 ? what : 0, last = what >= 0 ? what : base_res_t::get_max_objects() - 1;
    std::vector<std::vector<int32_t>> rows;
    for (long i = first; rows_of && i <= last; ++i) {
      rows.clear();
      if (!rows_of(i, (int)f, &rows)) continue;
      for (size_t r = 0; r < rows.size() && r < (size_t)v.height; ++r)
        for (size_t k = 0; k + 1 < rows[r].size(); k += 2) {
          const long a = std::max<long>(rows[r][k], 0), b = std::min<long>(rows[r][k + 1], v.width - 1);
          for (long c = a; c <= b; ++c)
            out[r * v.width + c] = (unsigned char)(i + 1);
        }
    }
    return;
  }
  cip_t image = bufp->imagecp(f);
  if (v.samples == export_samples::eight_bit) {
    if (image.ptr->pixels16) image.update();
    out.assign(image.ptr->pixels, image.ptr->pixels + pixels);
    return;
  }
  out.resize(pixels * 2);
  const unsigned short *p = image.ptr->pixels16;
  for (size_t i = 0; i < pixels; ++i) {
    const unsigned short s = (unsigned short)(p[i] - offset);
    out[2 * i] = (unsigned char)(s & 0xff);
    out[2 * i + 1] = (unsigned char)(s >> 8);
  }
}

enum class write_result { done, cancelled, failed };

// Streams every frame through write(bytes, n), which is false when writing
// failed.
template <class Write> write_result write_frames(const export_volume &v, int what, unsigned short offset, Write write) {
  std::optional<long_progress> progress;
  if (!res->RES_IN_SCRIPT->read(nullptr))
    progress.emplace("Exporting data", "Currently exporting frame %li of %li.\n", v.frames);
  std::vector<unsigned char> bytes;
  for (long f = 0; f < v.frames; ++f) {
    if (progress && !progress->step(f)) return write_result::cancelled;
    frame_bytes(v, what, f, offset, bytes);
    if (!write(bytes.data(), bytes.size())) return write_result::failed;
  }
  return write_result::done;
}

// Writes the header and the frames, compressed with gzip when asked; the
// compression runs on every core the loads use.
write_result write_file(atomic_file &file, const void *header, size_t size, const export_volume &v, int what,
                        unsigned short offset, bool gzip) {
  std::optional<chunked_gzip> zip;
  if (gzip) zip.emplace(file.stream(), load_thread_count());
  const auto write = [&](const void *p, size_t n) {
    if (zip) return zip->write(p, n);
    file.stream().Write(p, n);
    return file.stream().LastWrite() == n;
  };
  if (size && !write(header, size)) return write_result::failed;
  const write_result r = write_frames(v, what, offset, write);
  if (r != write_result::done) return r;
  if (zip && !zip->finish()) return write_result::failed;
  return file.ok() ? write_result::done : write_result::failed;
}

// A file that opened but could not be written whole: the reason, such as a
// full disk, is the first step that failed.
void write_failed(const char *kind, const wxString &path, const atomic_file &file) {
  const wxString reason = errno_reason(file.error());
  wxLogWarning("Couldn't write %s file '%s'%s.\n", kind, path, reason.empty() ? wxString() : ": " + reason);
}

// No temporary file could be made beside it (a read-only folder, say).
void open_failed(const char *kind, const wxString &path, const atomic_file &file) {
  const wxString reason = errno_reason(file.error());
  wxLogWarning("Couldn't open %s file '%s' for writing%s.\n", kind, path, reason.empty() ? wxString() : ": " + reason);
}

bool export_nifti(const wxFileName &file, const export_volume &v, int what, target_naming naming) {
  const wxString path = file.GetFullPath();
  const write_pass pass = pass_write_gate({{file_writer::voxel_data, path, naming}});
  if (!pass) return false;
  atomic_file out(pass, path);
  if (!out.ok()) {
    open_failed("NIfTI", path, out);
    return false;
  }
  const auto header = nifti1_export_header(v);
  // Signed 16-bit samples are stored values less 32768.
  const unsigned short offset = v.samples == export_samples::signed16 ? 32768 : 0;
  const write_result r = write_file(out, header.data(), header.size(), v, what, offset, path.EndsWith("gz"));
  if (r == write_result::cancelled) return false;
  if (r == write_result::failed || !out.finish() || !out.commit()) {
    write_failed("NIfTI", path, out);
    return false;
  }
  return true;
}

bool export_nrrd(const wxFileName &file, const export_volume &v, int what, target_naming naming) {
  const wxString path = file.GetFullPath();
  const unsigned short offset = nrrd_value_offset(v);
  // A detached header's data file takes a name of the program's making.
  const bool detached = path.EndsWith("nhdr");
  wxFileName data_name(file);
  data_name.SetExt("raw.gz");
  std::vector<write_target> targets = {{file_writer::voxel_data, path, naming}};
  if (detached) targets.push_back({file_writer::voxel_data, data_name.GetFullPath(), target_naming::made_up});
  const write_pass pass = pass_write_gate(targets);
  if (!pass) return false;
  atomic_file head(pass, path);
  if (!head.ok()) {
    open_failed("NRRD", path, head);
    return false;
  }
  if (!detached) {
    const std::string text = nrrd_export_header(v, std::string());
    const write_result r = write_file(head, text.data(), text.size(), v, what, offset, false);
    if (r == write_result::cancelled) return false;
    if (r == write_result::failed || !head.finish() || !head.commit()) {
      write_failed("NRRD", path, head);
      return false;
    }
    return true;
  }
  const std::string text = nrrd_export_header(v, path_bytes(file.GetName() + ".raw.gz"));
  head.stream().Write(text.data(), text.size());
  if (!head.finish()) {
    write_failed("NRRD", path, head);
    return false;
  }
  atomic_file data(pass, data_name.GetFullPath());
  if (!data.ok()) {
    open_failed("NRRD", data_name.GetFullPath(), data);
    return false;
  }
  const write_result r = write_file(data, nullptr, 0, v, what, offset, true);
  if (r == write_result::cancelled) return false;
  // The data go into place first; a header that then fails to follow puts the
  // old data file back.
  if (r == write_result::failed || !data.finish()) {
    write_failed("NRRD", data_name.GetFullPath(), data);
    return false;
  }
  data.keep_old();
  if (!data.rename_into_place()) {
    write_failed("NRRD", data_name.GetFullPath(), data);
    return false;
  }
  if (!head.rename_into_place()) {
    data.put_back_old();
    write_failed("NRRD", path, head);
    return false;
  }
  // Both are in place; a folder not forced to disk only risks a crash.
  data.sync_folder();
  head.sync_folder();
  return true;
}

} // namespace

bool dicom_utility::create_voxel_data(wxFileName file, int format, int what, target_naming naming) {
  if (!bufp || res->RES_BUF_FRAMES->read(nullptr) <= 0 || !res->RES_POS_REC->read(nullptr)) return false;
  if (format != 0 && format != 1) return false;
  if (res->RES_ZSCALE->read(nullptr) == 0) {
    wxLogWarning("Only regular data arrays can be saved in this format.\nTry using 'export resliced data' first.");
    return false;
  }
  counted_array_ptr<float> pose = bufp->positioncp(0);
  if (!pose) return false;
  const export_volume v = describe_volume(what, pose.get());
  if (v.width < 1 || v.height < 1) return false;
  if (format == 0 && (v.width > 32767 || v.height > 32767 || v.frames > 32767)) {
    wxLogWarning("This data is too large for a NIfTI-1 file: at most 32767 pixels across, 32767 rows and 32767 "
                 "frames can be saved.");
    return false;
  }
  if (what == -2) {
    const long missing = frame_without_pixels(v);
    if (missing >= 0) {
      wxLogWarning("Frame %li holds no image data to export.", missing);
      return false;
    }
  }
  return format == 0 ? export_nifti(file, v, what, naming) : export_nrrd(file, v, what, naming);
}
