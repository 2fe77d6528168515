// The object table's rows. Fields are joined with commas and blank fields
// written as one space, so every line has eleven fields.

#include "analysis/object_table.h"

#include "analysis/value_inside_region.h"
#include "core/atomic_file.h"
#include "core/contour.h"
#include "core/dynabuf.h"
#include "core/objects.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "surface/surface_interp.h"

#include <wx/log.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// The running sums of one object's enclosed values over its frame rows.
struct enclosed_sums {
  // least and most start at opposite extremes so that the first enclosed row replaces both.
  // summary_row prints them once area is above zero, which keeps these starting values out of the
  // file.
  double weighted = 0, area = 0, least = 1e10, most = -1e10;
};

// A frame row for set s of the object called `name`.
wxString frame_row(contour_set &s, const wxString &name, const table_scale &scale, enclosed_sums &sums) {
  resource_t &r = *res;
  double average = 0, maximum = 0, minimum = 0;
  const bool enclosed = value_inside_region(&s, &average, &maximum, &minimum);
  const double xs = r.RES_XSCALE->read(nullptr), ys = r.RES_YSCALE->read(nullptr);
  const double area = s.area * xs * ys; // cm^2
  // Pixels need not be square, so the ratio of the scales goes into the call and xs turns the
  // result into cm. With xs 0.01 and ys 0.02 the ratio is 2.
  const double perimeter = s.perimeter(ys / xs) * xs;
  vertex3d centre(s.centroid.x * xs, s.centroid.y * ys, 0);
  // Without a pose for its frame the centre stays in the frame's own plane, with z at 0.
  if (bufp && s.frame >= 0 && s.frame < (long)bufp->positions.size() && bufp->pose_of(s.frame))
    centre = frame_to_world(bufp->pose_of(s.frame)) * centre;
  // Lengths are in cm up to here and written in mm: an area of 2.5 becomes 250, a perimeter of 3
  // becomes 30. The blank is the volume, which belongs to the summary row.
  wxString row = table_field(name) + wxString::Format(",%i, ,%.8lf,%.8lf,", (int)s.frame, area * 100, perimeter * 10);
  if (enclosed) {
    // Converted before the sums are taken, so that the summary needs no conversion of its own.
    average = scale.convert(average), minimum = scale.convert(minimum), maximum = scale.convert(maximum);
    row += wxString::Format("%.8lf,%.8lf,%.8lf,", average, minimum, maximum);
    // Weighting by area lets large cuts count for more: averages 10 and 20 over areas 1 and 3 give
    // (10 + 60) / 4 = 17.5.
    sums.weighted += average * area;
    sums.area += area;
    sums.least = std::min(sums.least, minimum);
    sums.most = std::max(sums.most, maximum);
  } else {
    row += " , , ,";
  }
  return row + wxString::Format("%.8lf,%.8lf,%.8lf", centre.x * 10, centre.y * 10, centre.z * 10);
}

// Frame, area and perimeter are blank here. The volume is written as it comes, and a null centre
// gives three blank fields.
wxString summary_row(const wxString &name, double volume, const enclosed_sums &sums, const vertex3d *centre) {
  wxString row = table_field(name) + wxString::Format(", ,%.8lf, , ,", volume);
  if (sums.area > 0)
    row += wxString::Format("%.8lf,%.8lf,%.8lf,", sums.weighted / sums.area, sums.least, sums.most);
  else
    row += " , , ,";
  if (centre) return row + wxString::Format("%.8lf,%.8lf,%.8lf", centre->x * 10, centre->y * 10, centre->z * 10);
  return row + " , , ";
}

} // namespace

// Density goes on from the rescaled value: raw 100 with slope 2, intercept -50, offset 10 and
// scale 0.5 gives (150 - 10) / 0.5 = 280, where rescaling alone gives 150.
double table_scale::convert(double raw) const {
  if (density) return (raw * slope + intercept - bmd_offset) / bmd_scale;
  if (rescale) return raw * slope + intercept;
  return raw;
}

table_scale read_table_scale() {
  resource_t &r = *res;
  table_scale s;
  // The first image decides for the whole buffer. Without 16-bit pixels there, the default scale
  // is returned, which leaves values unchanged and the suffix empty.
  const bool sixteen = r.RES_BUF_DICOM->read(nullptr) && bufp && !bufp->images.empty() && bufp->images[0].ptr &&
                       bufp->images[0].ptr->pixels16;
  if (!sixteen) return s;
  s.slope = r.RES_DICOM_HUM->read(nullptr);
  s.intercept = r.RES_DICOM_HUB->read(nullptr);
  s.bmd_scale = r.RES_DICOM_BMD_SCALE->read(nullptr);
  s.bmd_offset = r.RES_DICOM_BMD_OFFSET->read(nullptr);
  // Scale 1 with offset 0 would change nothing, so it counts as no density calibration and the
  // data's own units are named.
  if (s.bmd_scale == 1.0 && s.bmd_offset == 0.0) {
    s.rescale = true;
    s.suffix = " " + r.RES_DICOM_UNITS->read(nullptr);
  } else {
    s.density = true;
    s.suffix = " (mg/ml)";
  }
  return s;
}

bool save_surface_info(const wxString &path, int object, target_naming naming) {
  const write_pass pass = pass_write_gate({{file_writer::object_table, path, naming}});
  if (!pass) return false;
  resource_t &r = *res;
  const table_scale scale = read_table_scale();
  // The units come from the data file and may hold a comma of their own.
  wxString header = "Object,Frame,Volume (cc),Area (sq mm),Perimeter (mm)," +
                    table_field("Average enclosed" + scale.suffix) + "," +
                    table_field("Minimum enclosed" + scale.suffix) + "," +
                    table_field("Maximum enclosed" + scale.suffix) + ",Centre x (mm),Centre y (mm),Centre z (mm)\n";
  // Gathered side by side in one pass over the objects, then joined so that the summaries precede
  // the frame rows.
  wxString summaries, frames;
  contour_object *records = r.RES_OBJECT->read(nullptr);
  surface_interp **surfaces = r.RES_SURFACE->read(nullptr);
  // The index runs over both arrays, so the smaller limit bounds it.
  const long slots = std::min<long>(base_res_t::get_max_objects(), user_objects);
  const long buffer_frames = r.RES_BUF_FRAMES->read(nullptr);
  for (long i = 0; i < slots; ++i) {
    if (object != -1 && i != object) continue;
    contour_object &o = records[i];
    enclosed_sums sums;
    if (surface_interp *s = surfaces[i]) {
      for (long f = 0; f < buffer_frames; ++f) {
        std::unique_ptr<contour_set> cut = s->intersection_contour((int)f, nullptr, 1, 0.0, 0.1);
        if (!cut || cut->contours.empty()) continue;
        // frame_row prints this number and looks up the pose with it, so it must be set before the
        // call.
        cut->frame = (int32_t)f;
        frames += frame_row(*cut, o.name, scale, sums) + "\n";
      }
      summaries += summary_row(o.name, s->volume, sums, &s->centroid) + "\n";
    } else if (!o.sets.empty()) {
      // Empty sets and sets of zero area give no frame row, but the object still gets its summary,
      // from the volume stored in its record.
      for (contour_set &set : o.sets)
        if (!set.contours.empty() && set.area != 0.0) frames += frame_row(set, o.name, scale, sums) + "\n";
      summaries += summary_row(o.name, o.volume, sums, nullptr) + "\n";
    }
  }
  const std::string text = (header + summaries + frames).utf8_string();
  atomic_file file(pass, path);
  if (file.ok()) file.stream().Write(text.data(), text.size());
  // The order matters: commit is reached only after the file has opened and finish has succeeded.
  if (!file.ok() || !file.finish() || !file.commit()) {
    log_file_error("Couldn't write the object table", "'" + path + "'", file.error());
    return false;
  }
  return true;
}
