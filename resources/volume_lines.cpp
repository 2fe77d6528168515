// VOLUME and RESLICE lines and their undo records.

#include "resources/volume_lines.h"

#include "core/geometry_limits.h"
#include "resources/section_text.h"

#include <algorithm>
#include <wx/log.h>

// Reads VOLUME and RESLICE lines into rows and plane fields, writes them back in the same field
// order, and produces the undo text for both. The readers return failed when a required field
// cannot be read, dropped when they refuse a value, and taken once the result is stored; the
// caller's data stays untouched in the first two cases. The undo writers print the old state from
// the saved copy and then bring that copy up to date, so they have to run after the document has
// changed.
line_read read_volume_line(const wxString &text, volume_object *rows, long *row) {
  line_tokens t(text);
  long r = 0;
  if (!t.next_long(&r) || r < 0) {
    wxLogError("Problem reading object number in VOLUME line");
    return line_read::failed;
  }
  if (r >= volume_rows) {
    wxLogWarning("Ignoring objects greater than %i in VOLUME line", (int)volume_rows - 1);
    return line_read::dropped;
  }
  long level = 0, red = 0, green = 0, blue = 0, alpha = 0;
  if (!t.next_long(&level)) {
    wxLogError("Problem reading object data in VOLUME line");
    return line_read::failed;
  }
  // The level indexes 256-entry tables of the renderer; a row beyond them is
  // left as it was.
  if (level < 0 || level > 255) {
    wxLogWarning("Ignoring data levels outside 0 to 255 in VOLUME line: VOLUME %s", text);
    return line_read::dropped;
  }
  if (!t.next_long(&red) || !t.next_long(&green) || !t.next_long(&blue)) {
    wxLogError("Problem reading colour in VOLUME line");
    return line_read::failed;
  }
  if (!t.next_long(&alpha)) {
    wxLogError("Problem reading alpha value in VOLUME line");
    return line_read::failed;
  }
  // Older files stop early; a field that is not a number ends the line.
  long enabled = 1, rough = 100, metal = 0, aniso = 0;
  // Optional fields are read through v, so a failed read leaves the default standing. The reads
  // are nested because fields are known only by position: a line ending in "1 50" after alpha
  // gives enabled 1, roughness 50, and 0 for the other two.
  long v = 0;
  if (t.next_long(&v)) {
    enabled = v;
    if (t.next_long(&v)) {
      rough = v;
      if (t.next_long(&v)) {
        metal = v;
        if (t.next_long(&v)) aniso = v;
      }
    }
  }
  // The first write to the row comes after the last early return, so a refused line cannot leave
  // it half changed.
  volume_object &o = rows[r];
  // Zero and negative numbers both mean off.
  o.enabled = enabled > 0;
  // Colour parts are not range-checked as the level is; only the low 8 bits are kept, so 300
  // becomes 44 and -1 becomes 255.
  o.colour = colour_t(static_cast<unsigned char>(red & 0xff), static_cast<unsigned char>(green & 0xff),
                      static_cast<unsigned char>(blue & 0xff), 255);
  o.level = level;
  o.opacity = static_cast<uint8_t>(alpha & 0xff);
  o.roughness = static_cast<uint8_t>(rough & 0xff);
  o.metallic = static_cast<uint8_t>(metal & 0xff);
  o.anisotropy = static_cast<uint8_t>(aniso & 0xff);
  *row = r;
  return line_read::taken;
}

// The field order must match read_volume_line. All the optional fields are written, so reading the
// line back does not fall back on the defaults. The fifth value is the row's opacity, not the
// alpha inside its colour.
void append_volume_line(std::string &out, long row, const volume_object &v) {
  out += "VOLUME ";
  append_long(out, row);
  // The casts give the list a single element type, which the loop needs, and make the byte fields
  // print as numbers.
  for (long x : {(long)v.level, (long)v.colour.Red(), (long)v.colour.Green(), (long)v.colour.Blue(), (long)v.opacity,
                 (long)(v.enabled ? 1 : 0), (long)v.roughness, (long)v.metallic, (long)v.anisotropy}) {
    out += ' ';
    append_long(out, x);
  }
  out += '\n';
}

void append_volume_lines(std::string &out, const volume_object *rows) {
  for (long r = 0; r < volume_rows; ++r)
    append_volume_line(out, r, rows[r]);
}

namespace {

// Stops at the first coordinate that fails, with the earlier ones already stored in p. That does
// no harm because read_reslice_line passes points of its local copy.
bool read_point(line_tokens &t, vertex3d *p, const char *what) {
  double *c[3] = {&p->x, &p->y, &p->z};
  const char axis[3] = {'x', 'y', 'z'};
  for (int k = 0; k < 3; ++k)
    if (!t.next_double(c[k])) {
      wxLogError("Problem reading %s %c coordinate in RESLICE line", what, axis[k]);
      return false;
    }
  return true;
}

void append_point(std::string &out, const vertex3d &p) {
  for (double v : {p.x, p.y, p.z}) {
    out += ' ';
    append_fixed(out, v, 6);
  }
}

} // namespace

// Plane 0 carries width, height, normal, centre and up, in that order; planes 1 and 2 carry only a
// centre. Everything is gathered in f and reaches out only on success.
line_read read_reslice_line(const wxString &text, reslice_fields *out) {
  line_tokens t(text);
  reslice_fields f;
  if (!t.next_long(&f.plane)) {
    wxLogError("Problem reading reslice number in RESLICE line");
    return line_read::failed;
  }
  if (f.plane < 0 || f.plane > 2) {
    wxLogWarning("Ignoring un-recognised reslice number %li in RESLICE line", f.plane);
    return line_read::dropped;
  }
  if (f.plane == 0) {
    if (!t.next_long(&f.width)) {
      wxLogError("Problem reading width in RESLICE line");
      return line_read::failed;
    }
    if (!t.next_long(&f.height)) {
      wxLogError("Problem reading height in RESLICE line");
      return line_read::failed;
    }
    // The size becomes image memory: keep it to something that can be made.
    f.width = std::clamp(f.width, 1L, max_reslice_side);
    // A size out of range is adjusted, not refused: a height of 0 or -5 is read as 1.
    f.height = std::clamp(f.height, 1L, max_reslice_side);
    if (!read_point(t, &f.normal, "normal")) return line_read::failed;
  }
  if (!read_point(t, &f.centre, "centre")) return line_read::failed;
  if (f.plane == 0 && !read_point(t, &f.up, "up")) return line_read::failed;
  // For planes 1 and 2 the normal and up vectors were not read, so the values reslice_fields
  // starts with are tested here and must pass.
  if (!geometry_value_ok(f.normal) || !geometry_value_ok(f.centre) || !geometry_value_ok(f.up)) {
    warn_geometry_line("RESLICE", "RESLICE", text);
    return line_read::dropped;
  }
  *out = f;
  return line_read::taken;
}

void append_reslice_line(std::string &out, long plane, const reslice_info &p) {
  if (plane < 0 || plane > 2) return;
  out += "RESLICE ";
  append_long(out, plane);
  if (plane == 0) {
    out += ' ';
    append_long(out, p.width);
    out += ' ';
    append_long(out, p.height);
    append_point(out, p.normal);
    append_point(out, p.centre);
    append_point(out, p.up);
  } else {
    append_point(out, p.centre);
  }
  out += '\n';
}

void append_reslice_lines(std::string &out, const reslice_info *planes) {
  for (long k = 0; k < 3; ++k)
    append_reslice_line(out, k, planes[k]);
}

// An r of -1 means all rows. With r = 5 the output is "VOLUME DAT 5" and the saved row 5, after
// which saved[5] takes the current values. An r outside the table writes just the header and
// leaves the copy alone.
void append_volume_undo(std::string &out, const volume_object *current, volume_object *saved, long r, bool record) {
  if (record) {
    out += "VOLUME DAT ";
    append_long(out, r);
    out += '\n';
    if (r == -1)
      append_volume_lines(out, saved);
    else if (r >= 0 && r < volume_rows)
      append_volume_line(out, r, saved[r]);
  }
  // This runs even when nothing is recorded; otherwise a later recorded change would write a state
  // older than the one it replaced.
  if (r == -1)
    std::copy(current, current + volume_rows, saved);
  else if (r >= 0 && r < volume_rows)
    saved[r] = current[r];
}

void append_reslice_undo(std::string &out, const reslice_info *current, reslice_info *saved, long p, bool record) {
  if (record && p != -2) {
    // For a p outside the planes, saved[0] only keeps the array access within bounds;
    // append_reslice_line then refuses p and writes nothing.
    if (p == -1)
      append_reslice_lines(out, saved);
    else
      append_reslice_line(out, p, saved[p >= 0 && p < reslice_planes ? p : 0]);
  }
  // A p of -1 refreshes every plane and a valid p just its own. Any other value, such as -2,
  // matches no plane and leaves the copy as it is.
  for (long k = 0; k < reslice_planes; ++k) {
    if (p != -1 && k != p) continue;
    saved[k] = current[k];
    saved[k].engine = nullptr; // the snapshot never owns an image builder
  }
}
