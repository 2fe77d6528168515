// Exporting chosen frames as images or as a new data set.

#include "volume/frame_export.h"
#include "core/atomic_file.h"

#include "core/dynabuf.h"
#include "core/ui_port.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "volume/data_file.h"
#include "volume/dicom_utility.h"
#include "volume/document_files.h"
#include "volume/image_toolkit.h"
#include "volume/rgb_image_file.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <cstring>

namespace {

// Up to three whole numbers of an item; reading stops at the first part that
// is not one.
int item_numbers(const wxString &item, long numbers[3]) {
  // Empty parts are returned as tokens, so an item's stray separators end the reading early: "-5"
  // begins with an empty part and gives no number, "3-" gives the one number 3, and "3--8" also
  // stops after the 3.
  wxStringTokenizer parts(item, "-:", wxTOKEN_RET_EMPTY_ALL);
  int read = 0;
  while (read < 3 && parts.HasMoreTokens()) {
    const wxString part = parts.GetNextToken();
    if (part.empty() || !part.ToLong(&numbers[read])) break;
    ++read;
  }
  return read;
}

// The numbers are the places in the extensions table of frame_image_name, with 2, PNG, left to the
// default. A format added to one has to be added to the other, or a file's name and its content
// would disagree.
wxBitmapType bitmap_type(int type) {
  switch (type) {
  case 1:
    return wxBITMAP_TYPE_BMP;
  case 3:
    return wxBITMAP_TYPE_JPEG;
  case 4:
    return wxBITMAP_TYPE_TIFF;
  default:
    return wxBITMAP_TYPE_PNG;
  }
}

} // namespace

// The frames come out ascending and without duplicates, whatever order they were typed in;
// cut_document_to_frames numbers the kept frames by this order.
std::vector<long> frame_selection::list() const {
  std::vector<long> out;
  for (size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) out.push_back((long)i);
  return out;
}

// Items are single frames, "first-last" ranges or "first:step:last" ranges; '-' and ':' mean the
// same. For 20 frames, "2, 5-8, 10:4:30" picks 2, then 5 to 8, then 10, 14 and 18, so count is 8.
// Frames outside the document are dropped without a message, and an item that starts with no
// number is skipped.
frame_selection parse_frame_list(const wxString &text, long frames) {
  frame_selection s;
  s.selected.assign((size_t)std::max(0L, frames), false);
  const auto pick = [&](long i) {
    // Counted only when newly picked, so that overlapping items such as "1-4, 3-6" leave count
    // equal to the length of list(): 6, not 8.
    if (!s.selected[(size_t)i]) ++s.count;
    s.selected[(size_t)i] = true;
  };
  int ranges = 0, singles = 0;
  wxStringTokenizer items(text, " \t\r\n,;", wxTOKEN_STRTOK);
  while (items.HasMoreTokens()) {
    long v[3];
    const int n = item_numbers(items.GetNextToken(), v);
    if (n == 0) continue;
    if (n == 1) {
      ++singles;
      if (v[0] >= 0 && v[0] < frames) pick(v[0]);
      continue;
    }
    ++ranges;
    // With three numbers the step is in the middle and the end comes last. A step of zero would
    // never leave the loop below, hence at least 1. A range that runs backwards, such as "8-5",
    // picks nothing.
    long a = std::max(v[0], 0L), step = 1, b = n == 2 ? v[1] : v[2];
    if (n == 3) step = std::max(v[1], 1L);
    b = std::min(b, frames - 1);
    s.range_first = a;
    s.range_last = b;
    for (long i = a; i <= b; i += step) {
      pick(i);
      if (b - i < step) break; // no overflow past b
    }
  }
  // A single item beside the range clears this even when its frame lies outside the document.
  // cut_manual_positioning works out an even spacing only where this is set.
  s.single_range = ranges == 1 && singles == 0;
  return s;
}

// With several frames the number goes before the extension: frame 7 of "out.png" becomes
// "out0007.png", the chosen extension winning over type. "out" without one and type 2 gives the
// same name.
wxString frame_image_name(const wxString &chosen, long frame, int type, long count) {
  if (count == 1) return chosen;
  static const char *const extensions[] = {"dq", "bmp", "png", "jpeg", "tiff"};
  const wxFileName name(chosen);
  const wxString number = wxString::Format("%04li.", frame);
  // The dot is looked for in the file name alone, as one in a folder's name is no extension.
  // `number` ends in its own dot, so either branch adds only what follows it.
  if (!name.GetFullName().Contains(".")) return chosen + number + extensions[std::clamp(type, 1, 4)];
  const size_t dot = chosen.rfind('.');
  return chosen.Left(dot) + number + chosen.Mid(dot + 1);
}

// rgb must have room for 3 * w * h bytes. The parameters are in the order in which
// write_frame_image calls its map.
void grey_to_rgb(const unsigned char *grey, int w, int h, unsigned char *rgb) {
  for (long i = 0, n = (long)w * h; i < n; ++i)
    rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = grey[i];
}

bool write_frame_image(const write_pass &pass, long frame, const wxString &path, int type, const colour_mapping &map) {
  const cip_t image = bufp->imagecp(frame);
  const long w = res->RES_BUF_WIDTH->read(nullptr), h = res->RES_BUF_HEIGHT->read(nullptr);
  if (!image.ptr || w <= 0 || h <= 0) return false;
  image.update(); // 16-bit data through the current window
  // Checked after the update, so the test is of the buffer that map is about to read; map is told
  // only w and h and could not notice a shorter one.
  if (!image.ptr->pixels || image.ptr->size < w * h) return false;
  std::vector<unsigned char> rgb;
  // A frame too large for memory is reported like a failed write and costs only this frame,
  // instead of ending the whole export with an exception.
  try {
    rgb.resize(size_t(w) * size_t(h) * 3);
  } catch (const std::bad_alloc &) {
    log_file_error("Error writing image file", "'" + path + "'", ENOMEM);
    return false;
  }
  map(image.ptr->pixels, (int)w, (int)h, rgb.data());
  int error = 0;
  if (!write_rgb_image(pass, rgb.data(), (int)w, (int)h, nullptr, path, bitmap_type(type), &error)) {
    log_file_error("Error writing image file", "'" + path + "'", error);
    return false;
  }
  return true;
}

bool export_frame_images(const frame_selection &selection, const wxString &chosen, int type,
                         const colour_mapping &map) {
  const std::vector<long> frames = selection.list();
  const long count = (long)frames.size();
  // One frame is written under the name chosen; several under numbered names.
  std::vector<write_target> targets;
  // The gate is asked once for all files before the first is written. The names must be built
  // exactly as in the loop below, since the pass was given for these.
  for (long frame : frames)
    targets.push_back({file_writer::frame_images, frame_image_name(chosen, frame, type, count),
                       count == 1 ? target_naming::chosen : target_naming::made_up});
  const write_pass pass = pass_write_gate(targets);
  if (!pass) return false;
  const bool progress = count > 1;
  if (progress)
    ui().progress_begin("Export frame", wxString::Format("Currently exporting frame %li to '%s'.\n", 0L, chosen),
                        (int)count, false);
  bool ok = true;
  for (long step = 0; step < count; ++step) {
    const wxString name = frame_image_name(chosen, frames[(size_t)step], type, count);
    if (progress)
      ui().progress_update((int)step,
                           wxString::Format("Currently exporting frame %li to '%s'.", frames[(size_t)step], name));
    // The write stands before `&& ok`, so a failed frame doesn't keep the later ones from being
    // written; the result is still false.
    ok = write_frame_image(pass, frames[(size_t)step], name, type, map) && ok;
  }
  if (progress) ui().progress_end();
  return ok;
}

manual_positioning cut_manual_positioning(const manual_positioning &m, const frame_selection &selection,
                                          long old_frames) {
  manual_positioning out = m;
  const long count = selection.count;
  if (!m.recorded || m.translation != 1 || m.rotation != 0 || count <= 1) return out;
  if (selection.single_range && old_frames > 1) {
    // The old span covers old_frames - 1 gaps, the kept range covers count - 1. With 21 frames
    // over a span of 100, the range 5-10 keeps 6 frames: 5 * 100 / (20 * 5) = 5 apart, so the new
    // span is 25 and zscale 0.5. The early return for count <= 1 keeps the divisor from being
    // zero.
    const double spacing =
        (selection.range_last - selection.range_first) * m.span / ((double)(old_frames - 1) * (double)(count - 1));
    out.span = (count - 1) * spacing;
    out.zscale = 0.1 * spacing;
  } else {
    // Frames picked singly or from several ranges may lie unevenly, which one span cannot
    // describe, so the translation is switched off.
    out.span = 0;
    out.translation = 0;
    out.zscale = 0;
  }
  return out;
}

void cut_document_to_frames(const frame_selection &selection) {
  const long n = (long)selection.selected.size();
  const std::vector<long> kept = selection.list();
  if (res->RES_BUF_DICOM->read(nullptr)) {
    dicom_utility::update_dicom_frame_list(kept);
    res->RES_DICOM_FRAME_LIST->write_no_changeprocs(res->RES_DICOM_FRAME_LIST->value);
  }
  // Runs from the end so that an erase doesn't shift the frames still to be visited. Positions and
  // timestamps may be shorter than the images, so each is checked for itself.
  for (long i = std::min(n, (long)bufp->images.size()) - 1; i >= 0; --i) {
    if (selection.selected[(size_t)i]) continue;
    bufp->images.erase(bufp->images.begin() + i);
    if (i < (long)bufp->positions.size()) bufp->positions.erase(bufp->positions.begin() + i);
    if (i < (long)bufp->timestamps.size()) bufp->timestamps.erase(bufp->timestamps.begin() + i);
  }

  // New frame number of each old frame, -1 for a frame that goes.
  std::vector<long> renumber((size_t)n, -1);
  // Keeping frames 2, 5 and 6 maps 2 to 0, 5 to 1 and 6 to 2. Contour sets follow their frame by
  // this table, and those on a frame marked -1 are dropped.
  for (size_t c = 0; c < kept.size(); ++c)
    renumber[(size_t)kept[c]] = (long)c;
  contour_object *objects = res->RES_OBJECT->value;
  for (long o = 0; o < base_res_t::get_max_objects(); ++o) {
    std::vector<contour_set> sets;
    for (contour_set &set : objects[o].sets)
      if (set.frame >= 0 && set.frame < n && renumber[(size_t)set.frame] >= 0) {
        set.frame = (int32_t)renumber[(size_t)set.frame];
        sets.push_back(std::move(set));
      }
    objects[o].sets = std::move(sets);
    updated_object(false, true, false, o, -1, -1, true);
  }

  manual_positioning m;
  m.recorded = res->RES_POS_REC->read(nullptr);
  m.translation = res->RES_POS_MANUAL_TRAN->read(nullptr);
  m.rotation = res->RES_POS_MANUAL_ROT->read(nullptr);
  m.span = res->RES_POS_MANUAL_SPAN->read(nullptr);
  m.zscale = res->RES_ZSCALE->read(nullptr);
  // Takes n, the frame count before the cut, because the recorded span still belongs to the old
  // frames.
  const manual_positioning cut = cut_manual_positioning(m, selection, n);
  res->RES_POS_MANUAL_SPAN->write_no_changeprocs(cut.span);
  res->RES_POS_MANUAL_TRAN->write_no_changeprocs(cut.translation);
  res->RES_ZSCALE->write_no_changeprocs(cut.zscale);

  res->RES_POS_MANUAL->write_no_changeprocs(false);
  // The frame shown so far may no longer exist under its number; frame 0 does whenever a frame was
  // kept.
  res->RES_BUF_CURRENT_FRAME->write_no_changeprocs(0);
  res->RES_BUF_FRAMES->write_no_changeprocs(selection.count);
  base_res_t::make_pending_writes_happen();
}

bool export_frames_as_data_set(const frame_selection &selection, const wxString &chosen) {
  const save_as_plan plan = plan_save_as(chosen, res->RES_BUF_DICOM->read(nullptr), 0);
  wxString frames_name;
  // Everything that can stop the export is asked here, before the document is touched. A false
  // from here leaves it as it was, whereas a false from the write below comes with the document
  // already cut and renamed.
  if (!plan_pass(plan, "Export specific frames") || !saved_frames_name(plan, &frames_name) || !can_write_targets(plan))
    return false;
  res->RES_ASCII_FILENAME->write_no_changeprocs(wxFileName(plan.data_path));
  res->RES_BIN_IM_FILENAME->write_no_changeprocs(frames_name);
  cut_document_to_frames(selection);
  // A write that failed leaves the cut document unsaved under the name it was
  // meant to have: under the old name a later Save would put the cut frames
  // over the whole data set.
  const bool written = try_write_dorvanix_file(plan.data_path);
  // The history undoes steps on frames that are gone either way.
  base_res_t::clear_undo_and_redo();
  return written;
}
