// The section procedures of the object, contour, landmark, fiducial, curve,
// volume, reslice and frame lines, bound to the catalogue's records. In undo
// mode the writers measure the change against the undo engine's snapshots and
// the parsers accept the marker lines of undo records.

#include "core/dynabuf.h"
#include "resources/data_sections.h"
#include "resources/frame_file_lines.h"
#include "resources/frame_lines.h"
#include "resources/landmark_lines.h"
#include "resources/object_bookkeeping.h"
#include "resources/object_lines.h"
#include "resources/res_catalogue.h"
#include "resources/section_text.h"
#include "resources/undo_snapshots.h"
#include "resources/volume_lines.h"

#include <algorithm>
#include <wx/log.h>

namespace {

// What replaying one CONT line leaves behind for the next one during an undo or redo. It outlives
// a single call of parse_contour_dat, which clears between_dat_commands as soon as a line arrives
// outside undo and redo.
cont_replay_state cont_state;

// The last step of the writers. They build their whole text before coming here, so a writer that
// refuses earlier has put nothing into the stream.
bool finish_write(wxOutputStream &out, const std::string &text, const char *message) {
  if (write_text(out, text)) return true;
  wxLogError("%s", message);
  return false;
}

// Works on a tokenizer of its own, so the caller still parses the line from its start. A line
// without tokens gives false.
bool first_token_is(const wxString &text, const char *word) {
  line_tokens t(text);
  wxString first;
  return t.next(&first) && first == word;
}

// Hands the undo writers the saved objects together with the addresses of the two saved maxima.
// Both callers return before this when saved_res_object is null.
object_snapshot snapshot() { return {saved_res_object, &saved_max_contours, &saved_max_objects}; }

} // namespace

// --- CONT ---

bool parse_contour_dat(const wxString &text) {
  contour_object *objects = res->RES_OBJECT->value;
  if (base_res_t::undoing_or_redoing()) {
    bool notify = false;
    long o = 0, f = 0, c = 0;
    // The replay decides whether a line calls for a notice. When notify stays false the line has
    // been taken in silently, and o, f and c are not used.
    if (!replay_cont_line(text, objects, base_res_t::get_max_objects(), cont_state, &notify, &o, &f, &c)) return false;
    // The step puts back the surface the slot had, so the contours' own
    // notice must not throw the slot's surface away.
    if (notify) updated_object(false, true, true, o, f, c, true);
    return true;
  }
  cont_state.between_dat_commands = false;
  // Outside a replay a contour is accepted only once the header's RES_BUF_FRAMES line has been
  // read, so the header has to come before the body.
  if (!res->RES_BUF_FRAMES->written) {
    wxLogError("Header of data file does not contain RES_BUF_FRAMES line but body contains CONT lines");
    return false;
  }
  cont_fields line;
  // The result has three outcomes: failed refuses the line, taken stores the contour, and anything
  // else adds nothing but still returns true, so the reading can go on.
  const line_read r = read_cont_line(text, &line);
  if (r == line_read::failed) return false;
  if (r == line_read::taken) objects[line.object].insert_at_frame(static_cast<int>(line.frame), line.c);
  return true;
}

bool write_out_contour_dat(wxOutputStream &out) {
  flag_res_t *flag = res->CONT;
  contour_object *objects = res->RES_OBJECT->value;
  std::string text;
  if (flag->undo_writing) {
    // Without a snapshot there is nothing to measure the change against. That counts as success
    // with nothing written, and undo_kind keeps its earlier value.
    if (!saved_res_object) return true;
    long kind = 0;
    // The four extents limit what is compared with the snapshot. A failure returns before
    // finish_write, so no part of the record reaches the stream and no message is logged here.
    if (!append_contour_undo(text, objects, base_res_t::get_max_objects(), snapshot(), flag->extents[0],
                             flag->extents[1], flag->extents[2], flag->extents[3], flag->undo_step, &kind))
      return false;
    // The kind is passed back through the flag only for an undo step; in other undo writing it is
    // worked out and then dropped.
    if (flag->undo_step) flag->undo_kind = kind;
  } else {
    append_cont_lines(text, objects, base_res_t::get_max_objects());
  }
  return finish_write(out, text, "Error writing out CONT lines to ascii data file.");
}

// --- OBJECT ---

bool parse_object_dat(const wxString &text) {
  // In a replay "DAT 3" carries no object data: it announces that object 3 has changed. Lines with
  // another first token fall through to the ordinary reader, in a replay as well.
  if (base_res_t::undoing_or_redoing() && first_token_is(text, "DAT")) {
    line_tokens t(text);
    t.next(nullptr);
    long o = 0;
    if (!t.next_long(&o)) {
      wxLogDebug("Problem reading level in OBJECT DAT line");
      return false;
    }
    // -1 is let through besides the real slots, from 0 to last_object_slot. Anything else is
    // refused before the notice goes out.
    if (o < -1 || o > last_object_slot) return false;
    updated_object(true, false, false, o, -1, -1, true);
    return true;
  }
  long slot = -1;
  // The reader writes straight into the catalogue's object array and reports the slot it filled,
  // which is needed below to keep the row count large enough.
  const line_read r = read_object_line(text, res->RES_OBJECT->value, &slot);
  // The row is shown as the file showed it, until the objects' notice after
  // the reading keeps it or not: a row holding something of the user's own
  // stays whatever the contours need.
  if (r == line_read::taken && slot >= base_res_t::get_max_objects()) base_res_t::set_max_objects(slot + 1);
  return r != line_read::failed;
}

bool write_out_object_dat(wxOutputStream &out) {
  flag_res_t *flag = res->OBJECT;
  std::string text;
  if (flag->undo_writing) {
    // Set before the snapshot test, so an undo step has kind 0 even when nothing is written. The
    // contour, curve and landmark writers set their kind only after comparing.
    if (flag->undo_step) flag->undo_kind = 0;
    if (!saved_res_object) return true;
    append_object_undo(text, res->RES_OBJECT->value, base_res_t::get_max_objects(), snapshot(), flag->extents[0],
                       flag->undo_step);
  } else {
    // The number of rows comes from object_rows_in_file here, while the undo branch compares up to
    // get_max_objects.
    append_object_lines(text, res->RES_OBJECT->value, object_rows_in_file());
  }
  return finish_write(out, text, "Error writing out OBJECT lines to ascii data file.");
}

// --- VOLUME ---

bool parse_volume_dat(const wxString &text) {
  const bool replay = base_res_t::undoing_or_redoing();
  if (replay && first_token_is(text, "DAT")) {
    line_tokens t(text);
    t.next(nullptr);
    long r = 0;
    if (!t.next_long(&r)) {
      wxLogDebug("Problem reading level in VOLUME DAT line");
      return false;
    }
    // The marker line gives the notice for the row it names. The volume lines of a replay change
    // their row without one, so the marker is what makes the change known.
    res->VOLUME->write_no_changeprocs(r, -2, -2, -2);
    return true;
  }
  long row = 0;
  const line_read r = read_volume_line(text, res->RES_VOLUME->value, &row);
  if (r == line_read::failed) return false;
  // Outside a replay there are no marker lines, so each line taken announces its own row. In a
  // replay this would announce the row a second time.
  if (r == line_read::taken && !replay) res->VOLUME->write_no_changeprocs(row, -2, -2, -2);
  return true;
}

bool write_out_volume_dat(wxOutputStream &out) {
  flag_res_t *flag = res->VOLUME;
  std::string text;
  if (flag->undo_writing) {
    if (flag->undo_step) flag->undo_kind = 0;
    if (!saved_res_volume) return true;
    append_volume_undo(text, res->RES_VOLUME->value, saved_res_volume, flag->extents[0], flag->undo_step);
  } else {
    append_volume_lines(text, res->RES_VOLUME->value);
  }
  return finish_write(out, text, "Error writing out VOLUME lines to ascii data file.");
}

// --- RESLICE ---

bool parse_reslice(const wxString &text) {
  reslice_fields f;
  const line_read r = read_reslice_line(text, &f);
  // A dropped line returns true and leaves the planes alone; a failed one returns false. Only a
  // line that was taken goes on to the setters.
  if (r != line_read::taken) return r == line_read::dropped;
  // The setters announce a changed plane even without an image builder, so
  // that the views rebuild from the flag and the undo snapshot follows.
  reslice_info &p = res->RES_RESLICE->value[f.plane];
  // Plane 0 takes the size and the full position with normal, centre and up vector. The other
  // planes take only their centre from the line.
  if (f.plane == 0) {
    p.set_reslice_width(f.width);
    p.set_reslice_height(f.height);
    p.set_reslice_plane_position(f.normal, f.centre, f.up, true);
    // The callback is optional, hence the test. It runs after plane 0 already has its new size and
    // position.
    if (document_objects.reslice_size_read) document_objects.reslice_size_read(f.width, f.height);
  } else {
    p.set_reslice_plane_cent(f.centre, true);
  }
  return true;
}

bool write_out_reslice(wxOutputStream &out) {
  flag_res_t *flag = res->RESLICE;
  std::string text;
  if (flag->undo_writing) {
    if (flag->undo_step) flag->undo_kind = 0;
    if (!saved_res_reslice) return true;
    append_reslice_undo(text, res->RES_RESLICE->value, saved_res_reslice, flag->extents[0], flag->undo_step);
  } else {
    append_reslice_lines(text, res->RES_RESLICE->value);
  }
  return finish_write(out, text, "Error writing out RESLICE lines to ascii data file.");
}

// --- CURVE ---

bool parse_curve_dat(const wxString &text) {
  curve_set &curves = *res->RES_CURVE->value;
  if (base_res_t::undoing_or_redoing()) {
    bool was_dat = false;
    long a = 0, m = 0;
    // The curves are changed in place, guided by the first extent of the CURVE flag. Only a marker
    // line sets was_dat, and only then do a and m go out in a notice.
    if (!replay_curve_line(text, curves, res->CURVE->extents[0], &was_dat, &a, &m)) return false;
    if (was_dat) res->CURVE->write_no_changeprocs(a, m, -2, -2);
    return true;
  }
  curve c;
  const line_read r = read_curve_line(text, &c);
  if (r == line_read::failed) return false;
  if (r == line_read::taken) {
    // The curve is added before the notice, so whoever reacts to the flag finds it in the set.
    curves.push_back(std::move(c));
    res->CURVE->write_no_changeprocs(-1, -2, -2, -2);
  }
  return true;
}

bool write_out_curve_dat(wxOutputStream &out) {
  flag_res_t *flag = res->CURVE;
  std::string text;
  if (flag->undo_writing) {
    if (!saved_res_curve) return true;
    long kind = 0;
    append_curve_undo(text, *res->RES_CURVE->value, *saved_res_curve, flag->extents[0], flag->extents[1],
                      flag->undo_step, &kind);
    if (flag->undo_step) flag->undo_kind = kind;
  } else {
    const curve_set &curves = *res->RES_CURVE->value;
    // A negative result means that every curve can be read back. Otherwise the whole section is
    // refused, since a written line that cannot be read would lose the curve. Undo records do not
    // pass this test.
    if (const long k = first_curve_not_read_back(curves); k >= 0) {
      // k counts from 0 and the message from 1, so k = 0 is reported as curve 1.
      wxLogError("Curve %ld of object %d, named \"%s\", cannot be written: its CURVE line could not be read back.",
                 k + 1, (int)curves[(size_t)k].object, curves[(size_t)k].name);
      return false;
    }
    append_curve_lines(text, curves);
  }
  return finish_write(out, text, "Error writing out CURVE lines to ascii data file.");
}

// --- LANDMARK and FIDUCIAL ---

namespace {

// Both kinds of line fill the one list in RES_LANDMARKS and are announced through the LANDMARK
// flag. The fiducial argument only selects how the text is read or replayed.
bool parse_landmark_or_fiducial(const wxString &text, bool fiducial) {
  landmarks &list = *res->RES_LANDMARKS->value;
  if (base_res_t::undoing_or_redoing()) {
    bool was_dat = false;
    long a = 0, m = 0;
    if (!replay_landmark_line(text, fiducial, list, res->LANDMARK->extents[0], &was_dat, &a, &m)) return false;
    if (was_dat) res->LANDMARK->write_no_changeprocs(a, m, -2, -2);
    return true;
  }
  landmark_t l;
  const line_read r = fiducial ? read_fiducial_line(text, &l) : read_landmark_line(text, &l);
  if (r != line_read::taken) return r == line_read::dropped;
  // The list must hold the new landmark before the notice on the next line goes out.
  take_read_landmark(list, l);
  res->LANDMARK->write_no_changeprocs(-1, -2, -2, -2);
  return true;
}

} // namespace

bool parse_landmark_dat(const wxString &text) { return parse_landmark_or_fiducial(text, false); }
bool parse_fiducial_dat(const wxString &text) { return parse_landmark_or_fiducial(text, true); }

bool write_out_landmark_dat(wxOutputStream &out) {
  flag_res_t *flag = res->LANDMARK;
  std::string text;
  if (flag->undo_writing) {
    if (!saved_res_landmark) return true;
    long kind = 0;
    append_landmark_undo(text, *res->RES_LANDMARKS->value, *saved_res_landmark, flag->extents[0], flag->extents[1],
                         flag->undo_step, &kind);
    if (flag->undo_step) flag->undo_kind = kind;
  } else {
    const landmarks &marks = *res->RES_LANDMARKS->value;
    // As with the curves, one landmark that would not read back stops the section before anything
    // is written, and the message counts from 1.
    if (const long k = first_landmark_not_read_back(marks); k >= 0) {
      wxLogError("Landmark %ld, named \"%s\", cannot be written: its line could not be read back.", k + 1,
                 marks[(size_t)k].name);
      return false;
    }
    append_landmark_lines(text, marks);
  }
  return finish_write(out, text, "Error writing out LANDMARK lines to ascii data file.");
}

// The landmark writer writes the fiducials among the other landmarks.
bool write_out_fiducial_dat(wxOutputStream &) { return true; }

// --- IM ---

bool parse_image_dat(const wxString &text) {
  if (!res->RES_BUF_FRAMES->written) {
    wxLogError("Header of data file does not contain RES_BUF_FRAMES line but body contains IM lines.\n");
    return false;
  }
  // Whether the lines carry a pose is taken from the pending value here, whereas the writer goes
  // by the value itself.
  const bool positions = res->RES_POS_REC->pending_value;
  uint64_t stamp = 0;
  float pose[6] = {0, 0, 0, 0, 0, 0};
  // Nothing is stored until the whole line has been read, so a bad line leaves the timestamps and
  // positions with equal numbers of new entries.
  if (!read_im_line(text, positions, &stamp, pose)) return false;
  bufp->timestamps.push_back(stamp);
  if (positions) {
    // The list's element takes ownership of these six floats.
    float *p = new float[6];
    std::copy(pose, pose + 6, p);
    bufp->positions.emplace_back(p);
  }
  res->IM->write_no_changeprocs(-1, -2, -2, -2);
  return true;
}

bool write_out_image_dat(wxOutputStream &out) {
  // Frame lines are never part of an undo record.
  if (res->IM->undo_writing) return false;
  // A line for each frame held: lines for frames that are not there would
  // claim frames the frames file never holds.
  const long frames = std::min<long>(res->RES_BUF_FRAMES->value, static_cast<long>(bufp->images.size()));
  const bool positions = res->RES_POS_REC->value;
  static const float no_pose[6] = {0, 0, 0, 0, 0, 0};
  std::string text;
  // A negative count is raised to 0 first, as it would turn into a huge size when cast. For 100
  // frames this reserves 9600 bytes with poses and 2400 without; longer text still fits, because
  // the string grows.
  text.reserve(static_cast<size_t>(std::max(frames, 0L)) * (positions ? 96 : 24));
  for (long i = 0; i < frames; ++i) {
    // The timestamps may be fewer than the images. A frame without one is written with 0, so the
    // line count still matches the frames.
    const uint64_t stamp = i < (long)bufp->timestamps.size() ? bufp->timestamps[i] : 0;
    const float *pose = nullptr;
    if (positions) {
      // With positions on, a missing or null pose becomes six zeros, so each line keeps its pose
      // fields. With positions off, the null pointer tells append_im_line to leave them out.
      pose = i < (long)bufp->positions.size() ? bufp->positions[i].get() : nullptr;
      if (!pose) pose = no_pose;
    }
    append_im_line(text, stamp, pose);
  }
  // The records of the frames' files join the same text, so they are written together with the IM
  // lines or not at all.
  append_frame_file_lines(text);
  return finish_write(out, text, "Error writing out IM lines to ascii data file.\n");
}
