// The Draw page's handlers: they only write resources (the page's refresh then shows
// the result), except the link box, which colours itself.

#include "app/control_ids.h"
#include "app/logic/draw_page_rules.h"
#include "app/main_frame.h"
#include "core/dynabuf.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "resources/object_lines.h"
#include "resources/res_catalogue.h"
#include "ui/config_dialogs.h"
#include "ui/draw_page.h"
#include "volume/dicom_utility.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/log.h>
#include <wx/textctrl.h>

namespace {

// The object a row control stands for, or -1.
long row_object(int id, int first) {
  // Control ids run in a row from first, so with first at 500 the id 503 gives object 3. An id
  // below first gives a negative i and so -1. The upper bound is the smaller of the two object
  // limits, which lets callers index RES_OBJECT with any result that is not -1.
  const long i = id - first;
  return i >= 0 && i < std::min<long>(base_res_t::get_max_objects(), user_objects) ? i : -1;
}

// Without the page or the box the objects count as unlinked, so an edit stays with its own object.
bool linked(const draw_page *draw) {
  auto *link = draw ? draw->get<wxCheckBox>(ID_LINK_OBJECT_PROPS) : nullptr;
  return link && link->GetValue();
}

} // namespace

// The id finds a table entry, the entry names a resource, and the converted value is written to
// it. An unknown id or resource name ends here with nothing written. All writes are held back
// until the single flush at the end, so the refresh sees them as one batch.
void MainFrame::apply_draw_setting(int id, long event_value) {
  const setting_handler *h = draw_setting_handler(id);
  base_res_t *r = h ? base_res_t::find_named_resource(h->resource) : nullptr;
  if (!r) return;
  if (h->value == setting_value::choice || h->value == setting_value::choice_less_one) {
    // A script sets the selection itself and sends an empty event.
    if (auto *choice = draw ? draw->get<wxChoice>(id) : nullptr) event_value = choice->GetSelection();
  }
  // DrawChanged shows a choice_less_one resource as its value plus one, so a resource at -1 stands
  // for entry 0. The two conversions must stay inverse to each other.
  const long value = setting_value_of(*h, event_value);
  // Both flags go up before the flush at the end, so whatever the flush sets running finds them
  // already set.
  if (h->flags & SETTING_GEOMETRY) surface_geometry_changed = true;
  if (h->flags & SETTING_COMPOUND) surface_compound_changed = true;
  // The cast that does not fit gives null, and its write below is skipped; one function thus
  // serves tick boxes and numbers.
  auto *as_bool = dynamic_cast<bool_res_t *>(r);
  auto *as_long = dynamic_cast<long_res_t *>(r);
  // A drag may report the same position again. That returns before dont_change_draw_task is set,
  // because the flag is cleared only by the next refresh and would otherwise swallow one that
  // matters.
  if (h->flags & SETTING_DRAG) {
    if (as_long && as_long->read(nullptr) == value) return;
    if (draw) draw->dont_change_draw_task = true;
  }
  if (as_bool) as_bool->write_no_changeprocs(value != 0);
  if (as_long) as_long->write_no_changeprocs(value);
  // Switching this setting on also switches the label colours off, in the same batch, so no
  // refresh sees both on. A value of 0 leaves the labels as they are.
  if ((h->flags & SETTING_LABELS_OFF) && value != 0 && res->RES_CMAP_LABELS->read(nullptr))
    res->RES_CMAP_LABELS->write_no_changeprocs(false);
  base_res_t::make_pending_writes_happen();
}

// Each of these handlers names its own id instead of asking the event, so an empty event sent by a
// script still reaches the right setting. Command events carry the value in GetInt, scroll events
// in GetPosition.
void MainFrame::OnSurfaceResolution(wxCommandEvent &e) { apply_draw_setting(ID_SURFACE_RESOLUTION, e.GetInt()); }
void MainFrame::OnSurfaceSmoothing(wxCommandEvent &e) { apply_draw_setting(ID_SURFACE_SMOOTHING, e.GetInt()); }
void MainFrame::OnSurfaceConnectObjects(wxCommandEvent &e) {
  apply_draw_setting(ID_SURFACE_CONNECT_OBJECTS, e.GetInt());
}
void MainFrame::OnSurfaceConnectHoles(wxCommandEvent &e) { apply_draw_setting(ID_SURFACE_CONNECT_HOLES, e.GetInt()); }
void MainFrame::OnSurfaceCover(wxCommandEvent &e) { apply_draw_setting(ID_SURFACE_COVER, e.GetInt()); }
void MainFrame::OnSurfaceCompound(wxCommandEvent &e) { apply_draw_setting(ID_SURFACE_COMPOUND, e.GetInt()); }
void MainFrame::OnSurfaceThick(wxScrollEvent &e) { apply_draw_setting(ID_SURFACE_THICK, e.GetPosition()); }
void MainFrame::OnCmapBinary(wxCommandEvent &e) { apply_draw_setting(ID_CMAP_BINARY, e.GetInt()); }
void MainFrame::OnSegmentType(wxCommandEvent &e) { apply_draw_setting(ID_SEGMENT_TYPE, e.GetInt()); }
void MainFrame::OnSegmentFrame(wxScrollEvent &e) { apply_draw_setting(ID_SEGMENT_FRAME, e.GetPosition()); }
void MainFrame::OnSegmentRange(wxScrollEvent &e) { apply_draw_setting(ID_SEGMENT_RANGE, e.GetPosition()); }
void MainFrame::OnSegmentObjects(wxScrollEvent &e) { apply_draw_setting(ID_SEGMENT_OBJECTS, e.GetPosition()); }
void MainFrame::OnSegmentConnected(wxCommandEvent &e) { apply_draw_setting(ID_SEGMENT_CONNECTED, e.GetInt()); }
void MainFrame::OnSegmentRidges(wxCommandEvent &e) { apply_draw_setting(ID_SEGMENT_RIDGES, e.GetInt()); }
void MainFrame::OnSegmentValleys(wxCommandEvent &e) { apply_draw_setting(ID_SEGMENT_VALLEYS, e.GetInt()); }
void MainFrame::OnJumpThresh(wxScrollEvent &e) { apply_draw_setting(ID_JUMP_THRESH, e.GetPosition()); }
void MainFrame::OnConcavityStrength(wxScrollEvent &e) { apply_draw_setting(ID_CONCAVITY_STRENGTH, e.GetPosition()); }
void MainFrame::OnSimplifyThresh(wxScrollEvent &e) { apply_draw_setting(ID_SIMPLIFY_THRESH, e.GetPosition()); }
void MainFrame::OnGreyLo(wxScrollEvent &e) { apply_draw_setting(ID_GREY_LO, e.GetPosition()); }
void MainFrame::OnGreyHi(wxScrollEvent &e) { apply_draw_setting(ID_GREY_HI, e.GetPosition()); }
void MainFrame::OnGreyAnti(wxScrollEvent &e) { apply_draw_setting(ID_GREY_ANTI, e.GetPosition()); }
void MainFrame::OnRedLo(wxScrollEvent &e) { apply_draw_setting(ID_RED_LO, e.GetPosition()); }
void MainFrame::OnRedHi(wxScrollEvent &e) { apply_draw_setting(ID_RED_HI, e.GetPosition()); }
void MainFrame::OnBlueLo(wxScrollEvent &e) { apply_draw_setting(ID_BLUE_LO, e.GetPosition()); }
void MainFrame::OnBlueHi(wxScrollEvent &e) { apply_draw_setting(ID_BLUE_HI, e.GetPosition()); }

// The event is ignored and the choice itself is read, which works for a user and a script alike.
// In a script the draw task is opened first, and draw is looked at only after that.
void MainFrame::OnCurrentObject(wxCommandEvent &) {
  if (res->RES_IN_SCRIPT->read(nullptr)) {
    wxCommandEvent none;
    OnTaskDraw(none);
  }
  auto *choice = draw ? draw->get<wxChoice>(ID_CURRENT_OBJECT) : nullptr;
  // A choice with nothing selected reports -1, which must not become the current object.
  if (!choice || choice->GetSelection() < 0) return;
  res->CURRENT_OBJECT->write(choice->GetSelection());
}

// The slider position is an index into the object's contour sets, not a frame number. With sets on
// frames 4, 9 and 12, position 1 goes to frame 9.
void MainFrame::OnObjectSlider(wxScrollEvent &event) {
  const long n = event.GetPosition();
  const long current = res->CURRENT_OBJECT->read(nullptr);
  if (current < 0 || current >= user_objects) return;
  const contour_object &o = res->RES_OBJECT->read(nullptr)[current];
  // An object without sets has its slider at 0, and 0 >= 0 returns here before sets[0] is touched.
  if (n < 0 || n >= (long)o.sets.size()) return;
  const long frame = o.sets[n].frame;
  // A set may lie on a frame beyond those now loaded; the current frame then stays where it is.
  if (frame < 0 || frame >= res->RES_BUF_FRAMES->read(nullptr)) return;
  // Set before the write: the refresh the write causes is the one that reports. A write
  // that moves no frame (the drag's closing events) runs no refresh, and the flag must
  // not wait for a later, mere frame change.
  object_slider_moved = true;
  res->RES_BUF_CURRENT_FRAME->write(frame);
  object_slider_moved = false;
}

void MainFrame::OnObjectName(wxCommandEvent &event) {
  const long i = row_object(event.GetId(), ID_OBJECT_NAME_FIRST);
  // There may be fewer rows than objects allowed, and the text comes from the row, so the index is
  // checked against both.
  if (i < 0 || !draw || i >= (long)draw->rows.size()) return;
  // This is a reference into the object record: assigning to it below changes the document in
  // place, which is why updated_object has to follow.
  wxString &name = res->RES_OBJECT->read(nullptr)[i].name;
  const wxString kept = kept_object_name(i, draw->rows[i].name->GetValue());
  // Kept as the name the object bears, it changes nothing and leaves no step
  // to undo; the field shows the name again, as the refresh of a change would.
  if (kept == name) {
    // ChangeValue sends no text event, unlike SetValue, so putting the name back is not taken for
    // typing.
    draw->rows[i].name->ChangeValue(kept);
    return;
  }
  // The refresh shows the name as kept, cut or joined.
  name = kept;
  updated_object(true, false, false, i, -1, -1, true);
  base_res_t::make_pending_writes_happen();
}

// The slider's 0 to 255 becomes 0 to 1, so 51 is stored as 0.2. When linked, every object gets
// this same value, not a shift from its own.
void MainFrame::OnObjectOpacity(wxCommandEvent &event) {
  const long i = row_object(event.GetId(), ID_OBJECT_OPACITY_FIRST);
  if (i < 0) return;
  const double opacity = event.GetInt() / 255.0;
  contour_object *records = res->RES_OBJECT->read(nullptr);
  const bool all = linked(draw);
  if (all) {
    for (long k = 0; k < std::min<long>(base_res_t::get_max_objects(), user_objects); ++k)
      records[k].opacity = opacity;
  } else {
    records[i].opacity = opacity;
    // The slider is where the user left it: no refresh for this one object.
    if (draw) draw->dont_change_draw_task = true;
  }
  // Object -1 stands for all of them. In the linked case the refresh is left to run, since the
  // other rows' sliders have to move too.
  updated_object(true, false, false, all ? -1 : i, -1, -1, true);
  base_res_t::make_pending_writes_happen();
}

// The solid flag goes to this one object even when the link box is ticked.
void MainFrame::OnObjectSolid(wxCommandEvent &event) {
  const long i = row_object(event.GetId(), ID_OBJECT_SOLID_FIRST);
  if (i < 0) return;
  res->RES_OBJECT->read(nullptr)[i].solid = event.IsChecked();
  updated_object(true, false, false, i, -1, -1, true);
  base_res_t::make_pending_writes_happen();
}

void MainFrame::OnObjectMaterial(wxCommandEvent &event) {
  const long i = row_object(event.GetId(), ID_OBJECT_MATERIAL_FIRST);
  if (i < 0) return;
  contour_object *records = res->RES_OBJECT->read(nullptr);
  const contour_object &o = records[i];
  // The dialog works on a copy, so cancelling it leaves every record untouched. The colour travels
  // as text: 255, 128, 0 becomes #FF8000.
  material_values m;
  m.colour = wxColour(o.colour.r, o.colour.g, o.colour.b).GetAsString(wxC2S_HTML_SYNTAX);
  m.roughness = o.roughness;
  m.metallic = o.metallic;
  m.anisotropy = o.anisotropy;
  if (!edit_material(&m)) return;

  // A colour the toolkit cannot read (a hand-written material file) leaves each
  // object's own colour.
  wxColour c;
  {
    // The toolkit logs a message for a colour it cannot parse. This object silences the log only
    // until the closing brace.
    wxLogNull quiet;
    c.Set(m.colour);
  }
  const bool all = linked(draw);
  // The range is half open: object 3 alone is 3 to 4, and linked objects run from 0 to the object
  // limit.
  const long first = all ? 0 : i;
  const long end = all ? std::min<long>(base_res_t::get_max_objects(), user_objects) : i + 1;
  for (long k = first; k < end; ++k) {
    if (c.IsOk()) records[k].colour = colour_t(c.Red(), c.Green(), c.Blue());
    // These three are stored even when the colour could not be read.
    records[k].metallic = m.metallic;
    records[k].roughness = m.roughness;
    records[k].anisotropy = m.anisotropy;
  }
  updated_object(true, false, false, all ? -1 : i, -1, -1, true);
  base_res_t::make_pending_writes_happen();
}

// Nothing is written to a resource here; the tick is read from the box by linked() when a row is
// edited.
void MainFrame::OnLinkObjectProps(wxCommandEvent &event) {
  auto *link = draw ? draw->get<wxCheckBox>(ID_LINK_OBJECT_PROPS) : nullptr;
  if (!link) return;
  if (event.IsChecked()) {
    const wxColour bg = link->GetBackgroundColour();
    // Halving green and blue turns the background reddish, 240, 240, 240 into 240, 120, 120.
    // Unticking goes back to the default colour, so the tint does not deepen with each new tick.
    link->SetBackgroundColour(wxColour(bg.Red(), bg.Green() / 2, bg.Blue() / 2, 255));
  } else {
    link->SetBackgroundColour(wxNullColour);
  }
  link->Refresh();
}

// There are three paths. Data that are not 16-bit just switch the flag; 16-bit data being ticked
// are checked first and then get a fixed window; unticking 16-bit data brings the kept window and
// filters back.
void MainFrame::OnCmapLabels(wxCommandEvent &event) {
  const bool ticked = event.IsChecked();
  const bool was_loading = base_res_t::loading_file;
  const bool sixteen = res->RES_BUF_DICOM->read(nullptr) && !dicom_utility::dicom.eight_bit;
  if (!sixteen) {
    // Binary and label colouring exclude each other, so ticking labels clears binary in the same
    // batch.
    if (ticked && res->RES_CMAP_BINARY->read(nullptr)) res->RES_CMAP_BINARY->write_no_changeprocs(false);
    res->RES_CMAP_LABELS->write_no_changeprocs(ticked);
  } else if (ticked) {
    // A frame without 16-bit pixels cannot be checked, so it is refused like data that
    // are not labels.
    const cip_t image = bufp ? bufp->imagecp(res->RES_BUF_CURRENT_FRAME->read(nullptr)) : cip_t();
    // Each factor is widened before multiplying, because long may have 32 bits: 50000 by 50000 is
    // 2.5 thousand million and would not fit.
    const size_t pixels = (size_t)res->RES_BUF_WIDTH->read(nullptr) * (size_t)res->RES_BUF_HEIGHT->read(nullptr);
    const bool labels = image.ptr && image.ptr->pixels16 &&
                        labels_acceptable(image.ptr->pixels16, pixels, dicom_utility::dicom.padding,
                                          res->RES_DICOM_HUM->read(nullptr), res->RES_DICOM_HUB->read(nullptr));
    if (labels) {
      // Not a change of the document: nothing to save, and the window to go back to stays.
      base_res_t::set_loading_file(true);
      // Centre 127 with width 256 reaches 128 to either side, from -1 to 255.
      res->RES_DICOM_WIN_CENTRE->write_no_changeprocs(127);
      res->RES_DICOM_WIN_WIDTH->write_no_changeprocs(256);
      res->RES_DICOM_FILTER->write_no_changeprocs(0);
      res->RES_DICOM_FILTER_Z->write_no_changeprocs(0);
      res->RES_DICOM_REDRAW->write_no_changeprocs(-1, -2, -2, -2);
      if (res->RES_CMAP_BINARY->read(nullptr)) res->RES_CMAP_BINARY->write_no_changeprocs(false);
      res->RES_CMAP_LABELS->write_no_changeprocs(true);
    } else {
      wxLogWarning("This is not categorical data, or there are more labels than available objects.");
      // SetValue on a check box sends no event, so this does not call the handler again.
      if (auto *box = draw ? draw->get<wxCheckBox>(ID_CMAP_LABELS) : nullptr) box->SetValue(false);
      res->RES_CMAP_LABELS->write_no_changeprocs(false);
    }
  } else {
    // These values are those from before the labels went on, which the writes under the loading
    // flag left in place.
    res->RES_DICOM_WIN_CENTRE->restore_kept_value();
    res->RES_DICOM_WIN_WIDTH->restore_kept_value();
    res->RES_DICOM_FILTER->restore_kept_value();
    res->RES_DICOM_FILTER_Z->restore_kept_value();
    res->RES_DICOM_REDRAW->write_no_changeprocs(-1, -2, -2, -2);
    res->RES_CMAP_LABELS->write_no_changeprocs(false);
  }
  base_res_t::make_pending_writes_happen();
  // The flag goes back only after the flush, so that the whole batch runs under it, and it returns
  // to what it was, not simply to false.
  base_res_t::set_loading_file(was_loading);
}
