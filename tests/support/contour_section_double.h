#pragma once
// A small contour section for the undo engine's tests and benchmark, standing
// in for the data file's own until that exists. It keeps the undo-mode contract
// of the section procedures: in undo mode, with `undo_step` set, the writer
// writes the old state of the frame named by CONT's extents (object, frame,
// contour, contour count) from the object snapshot between two "CONT DAT"
// markers and stores the kind of step; with or without `undo_step` it then
// copies the named object's contours into the snapshot. During a replay the
// parser reads the markers: the first clears the frame, the old contour lines
// refill it, the second writes CONT again with the marker's numbers.
//
// Lines: "CONT <object> <frame> <x> <y> <x> <y> ..." (one closed contour),
// "CONT DAT <object> <frame> <contour> <count>".
//
// Install with install_contour_section_double() after the catalogue is made.

#include "resources/res_catalogue.h"
#include "resources/undo_snapshots.h"

#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/txtstrm.h>

#include <algorithm>

namespace contour_double {

// The "CONT DAT" markers come in pairs: false before the first of a pair.
inline bool second_marker = false;

inline contour_set *find_set(contour_object &o, long frame) {
  for (contour_set &s : o.sets)
    if (s.frame == frame) return &s;
  return nullptr;
}

inline contour_set &make_set(contour_object &o, long frame) {
  if (contour_set *s = find_set(o, frame)) return *s;
  auto at = std::find_if(o.sets.begin(), o.sets.end(), [&](const contour_set &s) { return s.frame > frame; });
  contour_set fresh;
  fresh.frame = (int32_t)frame;
  return *o.sets.insert(at, fresh);
}

inline void erase_frame(contour_object &o, long frame) {
  o.sets.erase(std::remove_if(o.sets.begin(), o.sets.end(), [&](const contour_set &s) { return s.frame == frame; }),
               o.sets.end());
}

inline void write_contour(wxTextOutputStream &out, long object, long frame, const contour &c) {
  wxString line = wxString::Format("CONT %li %li", object, frame);
  for (const vertex2d &v : c.vertices)
    line << wxString::Format(" %.2f %.2f", v.x, v.y);
  out << line << "\n";
}

inline bool read_numbers(const wxString &text, std::vector<double> *numbers) {
  wxStringTokenizer t(text, " \t");
  while (t.HasMoreTokens()) {
    double d;
    if (!t.GetNextToken().ToCDouble(&d)) return false;
    numbers->push_back(d);
  }
  return true;
}

inline bool parse(const wxString &text) {
  contour_object *objects = res->RES_OBJECT->value;
  if (text.StartsWith("DAT")) {
    std::vector<double> n;
    if (!base_res_t::undoing_or_redoing() || !read_numbers(text.Mid(3), &n) || n.size() != 4 || n[0] < 0 ||
        n[0] >= saved_object_count) {
      wxLogDebug("Problem reading level in CONT DAT line");
      return false;
    }
    if (!second_marker)
      erase_frame(objects[(long)n[0]], (long)n[1]);
    else
      res->CONT->write_no_changeprocs((long)n[0], (long)n[1], (long)n[2], (long)n[3]);
    second_marker = !second_marker;
    return true;
  }
  std::vector<double> n;
  if (!read_numbers(text, &n) || n.size() < 2 || n.size() % 2 != 0 || n[0] < 0 || n[0] >= saved_object_count)
    return false;
  contour c;
  c.closed = true;
  for (size_t i = 2; i < n.size(); i += 2)
    c.vertices.push_back(vertex2d{n[i], n[i + 1]});
  make_set(objects[(long)n[0]], (long)n[1]).contours.push_back(c);
  return true;
}

inline bool write_out(wxOutputStream &stream) {
  wxTextOutputStream out(stream, wxEOL_UNIX, wxConvUTF8);
  contour_object *objects = res->RES_OBJECT->value;
  base_res_t *cont = res->CONT;
  if (!cont->undo_writing) {
    for (long o = 0; o < saved_object_count; ++o)
      for (const contour_set &s : objects[o].sets)
        for (const contour &c : s.contours)
          write_contour(out, o, s.frame, c);
    return stream.IsOk();
  }
  const long o = cont->extents[0], f = cont->extents[1];
  if (o >= saved_object_count || !saved_res_object) return false;
  if (o < 0 || f < 0) {
    // Only named frames are recorded here; the copy still follows.
    for (long i = 0; i < saved_object_count; ++i)
      saved_res_object[i].sets = objects[i].sets;
    res->CONT->undo_kind = 0;
    return stream.IsOk();
  }
  if (cont->undo_step) {
    const contour_set *before = find_set(saved_res_object[o], f);
    const contour_set *now = find_set(objects[o], f);
    const long had = before ? (long)before->contours.size() : 0;
    const long has = now ? (long)now->contours.size() : 0;
    long kind;
    if (cont->extents[2] >= 0)
      kind = (!before || had < cont->extents[3]) ? 1 : had == cont->extents[3] ? 0 : 2;
    else
      kind = has == 0 ? 2 : had == 0 ? 1 : 0;
    res->CONT->undo_kind = kind;
    const wxString marker = wxString::Format("CONT DAT %li %li %li %li", o, f, (long)cont->extents[2], had);
    out << marker << "\n";
    if (before)
      for (const contour &c : before->contours)
        write_contour(out, o, f, c);
    out << marker << "\n";
  }
  if (contour_set *now = find_set(objects[o], f))
    make_set(saved_res_object[o], f) = *now;
  else
    erase_frame(saved_res_object[o], f);
  saved_max_objects = saved_max_contours = base_res_t::get_max_objects();
  return stream.IsOk();
}

} // namespace contour_double

inline void install_contour_section_double() {
  contour_double::second_marker = false;
  res->CONT->set_parse_proc(contour_double::parse);
  res->CONT->set_write_out_proc(contour_double::write_out);
}
