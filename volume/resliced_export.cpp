// The resliced data set: one slice per plane position along the normal, its
// frame line posed at the corner of the plane's pixel (0, 0), its contours cut
// from the surfaces, and its pixels subsampled by the chosen step.

#include "volume/resliced_export.h"

#include "core/atomic_file.h"
#include "core/landmark.h"
#include "core/ui_port.h"
#include "core/version.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "volume/document_files.h"
#include "volume/folder_frames.h"

#include <wx/log.h>

#include <cmath>

namespace {

// A real with six decimals; a negative zero is written as zero.
wxString real(double v) { return wxString::Format("%f", v == 0 ? 0.0 : v); }

// The header and body lines down to the frames file's name.
wxString data_set_head(const reslice_grid &g, double xscale, const wxString &frames_path) {
  // The text runs in file order, the frames file's name last; write_resliced_data then appends the
  // IM and CONT lines slice by slice.
  wxString t;
  // The slice count is written before any slice exists, so the loop in write_resliced_data must
  // add exactly that many frames; if it stops early, both files are discarded.
  t << "RES_BUF_FRAMES " << g.slices << "\nRES_BUF_WIDTH " << g.width << "\nRES_BUF_HEIGHT " << g.height
    << "\nRES_POS_REC true\nRES_BUF_RF false\nRES_BUF_DICOM false\nRES_END_HEADER\n";
  t << "RES_VERSION " << SVERSION << "\n";
  t << "RES_BUF_DOPPLER " << (res->RES_BUF_DOPPLER->read(nullptr) ? "true" : "false") << "\n";
  const bool masked = res->RES_MASKED_DATA->read(nullptr) >= 1 || res->RES_BUF_DICOM->read(nullptr);
  t << "RES_MASKED_DATA " << (masked ? 1 : 0) << "\n";
  // With a zero calibration, the pose on each IM line applies to the slice's pixels as it stands.
  t << "RES_XTRANS 0\nRES_YTRANS 0\nRES_ZTRANS 0\nRES_AZIMUTH 0\nRES_ELEVATION 0\nRES_ROLL 0\n";
  // Reslice pixels are square, so xscale serves both axes: 0.02 cm at step 3 gives 0.06 cm.
  t << "RES_XSCALE " << real(g.step * xscale) << "\nRES_YSCALE " << real(g.step * xscale) << "\n";
  for (const landmark_t &l : *res->RES_LANDMARKS->value) {
    if (l.kind == LMARK_2D) continue;
    t << (l.kind == LMARK_FIDUCIAL ? "FIDUCIAL " : "LANDMARK ") << real(l.position.x) << " " << real(l.position.y)
      << " " << real(l.position.z) << " " << l.name << "\n";
  }
  const contour_object *objects = res->RES_OBJECT->value;
  for (long o = 0; o < base_res_t::get_max_objects(); ++o) {
    // An object with a surface is listed even at opacity 0, when has_reslice_outline keeps its
    // contours out, so a CONT line's object number has its OBJECT line.
    if (!res->RES_SURFACE->value[o]) continue;
    const contour_object &ob = objects[o];
    t << "OBJECT " << o << " " << (ob.solid ? 1 : 0) << " " << (int)ob.colour.Red() << " " << (int)ob.colour.Green()
      << " " << (int)ob.colour.Blue() << " " << wxString::Format("%.3lf", ob.opacity) << " " << ob.name << "\n";
  }
  t << "RES_BIN_IM_FILENAME " << frames_path << "\n";
  return t;
}

bool put(atomic_file &f, const wxString &text) {
  // The length is counted in UTF-8 bytes, not characters, so that an accented name still passes
  // the test for a short write.
  const wxScopedCharBuffer utf8 = text.utf8_str();
  f.stream().Write(utf8.data(), utf8.length());
  return f.ok() && f.stream().LastWrite() == utf8.length();
}

} // namespace

reslice_resolution resolution_choice(int index, double xscale) {
  reslice_resolution r;
  // The first eight choices keep the voxels cubic: index 2 with xscale 0.02 gives step 3 and
  // spacing 0.06 cm.
  if (index < 8) {
    r.step = index + 1;
    r.spacing = r.step * xscale;
  } else {
    // The others keep the full pixel resolution and widen only the spacing, from 0.1 cm at index 8
    // to 2.0 cm at index 27.
    r.spacing = (index - 7) * 0.1;
  }
  return r;
}

wxArrayString resolution_choice_texts(double delta, long width, long height, double xscale) {
  const auto megabytes = [&](double step) {
    const double slices = std::floor(delta / step) + 1;
    return std::floor(slices * (double)width * (double)height / 1048576.0);
  };
  wxArrayString texts;
  // Step i thins all three directions, so 64 Mb at step 1 becomes 8 Mb at step 2, while a wider
  // spacing thins only the slices. The texts must stay in the index order of resolution_choice.
  const double full = megabytes(xscale), fine = megabytes(0.1);
  for (long i = 1; i <= 8; ++i)
    texts.Add(wxString::Format("Resolution and spacing = %2li pixel widths       (size = %5.2fMb)", i,
                               full / (double)(i * i * i)));
  for (long j = 1; j <= 20; ++j)
    texts.Add(wxString::Format("Resolution = 1 pixel width, spacing = %2li mm   (size = %5.2fMb)", j, fine / j));
  return texts;
}

reslice_grid make_reslice_grid(long plane_width, long plane_height, double offset_a, double offset_b,
                               const reslice_resolution &r) {
  reslice_grid g;
  g.step = r.step;
  g.spacing = r.spacing;
  // Counts the pixels 0, step, 2 x step and so on that lie inside the plane: 10 pixels at step 3
  // give 9 / 3 + 1 = 4, the last being pixel 9.
  g.width = (plane_width - 1) / r.step + 1;
  g.height = (plane_height - 1) / r.step + 1;
  // An extent of 1.0 cm at spacing 0.3 gives 4 slices, at 0, 0.3, 0.6 and 0.9 cm from
  // first_offset; the remainder gets no slice.
  g.slices = (long)std::floor(std::fabs(offset_a - offset_b) / r.spacing) + 1;
  g.first_offset = std::min(offset_a, offset_b);
  return g;
}

bool has_reslice_outline(long object) {
  return res->RES_SURFACE->value[object] && res->RES_OBJECT->value[object].opacity > 0;
}

namespace {

// The export itself; its files are in place, or the old ones back, when it returns.
bool write_resliced_data(reslice_slice_source &source, int choice, const wxString &chosen) {
  const save_as_plan names = plan_save_as(chosen, false, 0);
  const reslice_info plane = source.plane();
  const double xscale = res->RES_XSCALE->read(nullptr);
  double near_offset = 0, far_offset = 0;
  source.extent(&near_offset, &far_offset);
  const reslice_grid g =
      make_reslice_grid(plane.width, plane.height, near_offset, far_offset, resolution_choice(choice, xscale));
  // The plane's own size is tested because the grid's can hide an empty plane: width 0 at step 2
  // gives -1 / 2 + 1 = 1.
  if (plane.width <= 0 || plane.height <= 0 || !(g.spacing > 0) || g.slices > 100000) return false;

  const write_pass pass = pass_write_gate(plan_targets(names, file_writer::resliced_data), "Export resliced data");
  if (!pass) return false;
  atomic_file data(pass, names.data_path), frames(pass, names.frames_path);
  if (!data.ok() || !frames.ok()) {
    const atomic_file &failed = data.ok() ? frames : data;
    log_file_error("Error opening file for writing", failed.target(), failed.error());
    return false;
  }
  // There is no return from here to the end: a failure only clears ok, so the progress display is
  // closed and the plane restored on either outcome.
  ui().progress_begin("Export resliced data",
                      wxString::Format("Currently exporting slice %d to '%s'.\n", 0, names.frames_path), (int)g.slices,
                      false);
  res->RES_DYNAMIC_UPDATE->write(source.set_step((int)g.step));

  const vertex3d n = plane.normal.norm(), u = plane.up.norm(), r = u.cross(n);
  // A plane holds the points p where n.p + offset = 0, so a larger offset lies further against the
  // normal.
  const double old_offset = -n.dot(plane.centre);
  matrix16d axes;
  axes.set_x(r).set_y(u).set_z(n);
  double x, y, z, azimuth, elevation, roll;
  // The slices are parallel, so one set of angles serves them all; x, y and z are not used, as
  // each slice gets its own corner.
  axes.decompose(&x, &y, &z, &azimuth, &elevation, &roll);

  bool ok = put(data, data_set_head(g, xscale, names.frames_path));
  bool reported = false;
  std::vector<unsigned char> slice((size_t)(g.width * g.height));
  for (long s = 0; ok && s < g.slices; ++s) {
    ui().progress_update((int)s, wxString::Format("Currently exporting slice %li to '%s'.", s, names.frames_path));
    const double offset = g.first_offset + s * g.spacing;
    const unsigned char *image = source.image(offset);
    // A plane with no image still takes its place in the frames file.
    for (long row = 0; row < g.height; ++row)
      for (long col = 0; col < g.width; ++col)
        slice[(size_t)(row * g.width + col)] =
            image ? image[(row * g.step) * plane.width + col * g.step] : (unsigned char)0;
    // From old offset -2 to offset -3, the centre moves 1 cm along the normal.
    const vertex3d centre = plane.centre + n * (old_offset - offset);
    // The full plane size is used, not the grid's: sampling keeps pixel (0, 0), so the corner is
    // the same at any step.
    const vertex3d corner = centre - r * (plane.width / 2.0 * xscale) - u * (plane.height / 2.0 * xscale);
    wxString lines;
    lines << "IM 0 " << real(corner.x) << " " << real(corner.y) << " " << real(corner.z) << " " << real(azimuth) << " "
          << real(elevation) << " " << real(roll) << "\n";
    // Frames are raw bytes with nothing between them, so slice s starts at byte s x width x height
    // and its place must match the order of the IM lines.
    frames.stream().Write(slice.data(), slice.size());
    if (!frames.ok() || frames.stream().LastWrite() != slice.size()) {
      log_file_error("Failed to write binary data to binary file", frames.target(), frames.error());
      ok = false;
      reported = true;
      break;
    }
    for (long o = 0; o < base_res_t::get_max_objects(); ++o) {
      if (!has_reslice_outline(o)) continue;
      for (const contour &c : source.contours(o, offset)) {
        lines << "CONT " << o << " " << s << " " << (c.closed ? 1 : 0);
        // Plane pixels become output pixels: x = 30 at step 3 is written as 10.00.
        for (const vertex2d &p : c.vertices)
          lines << wxString::Format(" %.2lf %.2lf", p.x / g.step, p.y / g.step);
        lines << "\n";
      }
    }
    ok = put(data, lines);
  }
  // The reason of whichever file failed first.
  const auto write_failed = [&] {
    log_file_error("Error writing data file", names.data_path, data.error() ? data.error() : frames.error());
    reported = true;
  };
  // Both files are finished before either is renamed, so a failure here leaves the old pair in
  // place.
  if (ok) ok = data.finish() && frames.finish();
  if (!ok && !reported) write_failed();
  if (ok) {
    // The frames go first, so that a data file never names frames not yet there.
    frames.keep_old();
    ok = frames.rename_into_place();
    // If the data file cannot take its place, the old frames kept above return, so that the old
    // data file still has the frames it describes.
    if (ok && !data.rename_into_place()) {
      frames.put_back_old();
      ok = false;
    }
    if (ok) ok = frames.sync_folder() && data.sync_folder();
    if (!ok && !reported) write_failed();
  } else {
    data.discard();
    frames.discard();
  }
  ui().progress_end();
  res->RES_DYNAMIC_UPDATE->write(false);
  // Each call to image() moved the plane, so it goes back to the offset it had on entry.
  source.restore(old_offset);
  return ok;
}

} // namespace

bool export_resliced_data(reslice_slice_source &source, int choice, const wxString &chosen) {
  // The export's files may join the folder the document's frames are read
  // from, moving the places by which its frame list names them.
  const folder_frames kept = document_folder_frames();
  // The result is held rather than returned at once, so that the frame list is brought up to date
  // after a failed export too.
  const bool ok = write_resliced_data(source, choice, chosen);
  if (follow_folder_frames(kept)) {
    // A data file saved before names the old places: a save is offered.
    res->RES_DICOM_FRAME_LIST->write_no_changeprocs(res->RES_DICOM_FRAME_LIST->value);
    base_res_t::make_pending_writes_happen();
  }
  return ok;
}
